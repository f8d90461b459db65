// A rippled water sheet: inputs v0 position, v3 normal, v5 edge factor, v7 grid
// coordinates, v8 up vector; constants as the ocean surface sets them.
vs.1.1
mul r0.x, v7.x, c14.x          ; phase of the first wave
mad r0.x, v7.y, c14.y, r0.x
add r0.x, r0.x, c16.x          // + time
mul r0.x, r0.x, c1.w           ; into radians
mul r1.x, r0.x, r0.x           ; sine series: x, x^2, x^3, ...
mul r1.y, r1.x, r0.x
mul r1.z, r1.y, r1.x
mul r1.w, r1.z, r1.x
mov r2.x, r0.x
mov r2.y, r1.y
mov r2.z, r1.z
mov r2.w, r1.w
dp4 r3.x, r2, c2               ; sin
mov r2.x, c0.z
mov r2.yzw, r1.xxyz
dp4 r3.y, r2, c3               ; cos (even powers)
mov r4, v0
mul r5.x, r3.x, c11.x
mul r5.x, r5.x, v5.x
add r4.y, r4.y, r5.x           ; lift by the wave, damped toward the border
m4x4 oPos, r4, c4
m4x4 r6, r4, c18
add r7, c8, -r6                ; eye vector
dp3 r8.x, r7, r7
rsq r8.x, r8.x
mul r7, r7, r8.x
mov r9, v8
mad r9.xyz, v3, c0.z, r9       ; tilt the normal
mad r9.x, r3.y, c13.x, r9.x
dp3 r8.y, r9, r9
rsq r8.y, r8.y
mul r9, r9, r8.y
dp3 r10.x, r7, r9
max r10.x, r10.x, c0.x
mov oT0.xy, v7
mov r11, c17
mad oT1.xy, v7, c10.x, r11
mov oT2.xyz, r7
mov oT3.xy, r10.x
mov oD0, c15
mov oFog, c15.w
