; Every vs.1.1 instruction, output register and source form at least once.
vs.1.1
def c90, 1.0, -0.5, 0.25f, 20.0
def c91, 0, 1, 2, 3

m4x4 oPos, v0, c0              // transform
m4x3 r0.xyz, v3, c4
m3x4 r1, v3, c8
m3x3 r2.xyz, v5, c12
m3x2 r3.xy, v7, c16
mov a0.x, c20.x
mov r4, c[a0.x + 21]
add r5, r4, c22[a0.x]
mad r6, v0, c23.xxxx, r5
mul r7.xw, r6.wzyx, -c24.y
sub r8, r0, -r1
dp3 r9.x, r2, c25
dp4 r9.y, r3, -c[ 1 + a0.x + 24 ]
rcp r10.x, r9.x
rsq r10.y, r9.y
min r11, r10, c26
max r11, r11, -c26.zwxy
slt r0, r11, c27
sge r1, r11, c27
exp r2, r0.x
expp r3, r0.y
log r4, r1.z
logp r5, r1.w
lit r6, r4
dst r7, r6, r5
frc r8.xy, v8
mov oD0, r7
mov oD1.xyz, r6
mov oT0, v7
mov oT1.xy, r8
mov oT2, r0
mov oT3, r1
mov oT4, r2
mov oT5, r3
mov oT6, c90
mov oT7.zw, c91.zzyx
mov oFog, r9.x
mov oPts.x, c28.x
nop
