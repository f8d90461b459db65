; The sea surface seen from below: a slow swell lifts and tilts the sheet, two layers of
; ripples drift across it, and the view ray through each point is handed on as a tangent
; (divided per pixel) so that the pixel program can refract the sky through it.
;
; Inputs: v0 position, v3 normal (0, 1, 0), v5.x edge factor (0 centre .. 1 border),
; v7.xy grid coordinates 0..1, v8 (0, 0, 1).
; Constants: c0 (0, 1/2, 1, 2), c1 (4, pi/2, pi, 2pi), c2 and c3 the power series of sine
; and cosine, c4-c7 world x view x projection (transposed), c8 camera, c10 sky scale and
; swell shading, c11 ripple tiling, c12 sun spread, c13 swell height and tilt, c14/c15 swell
; counts across the sheet, c16 (time, sin time), c17 ripple drift, c18-c21 world (transposed).
vs.1.1

; Time and camera (an instruction reads at most one constant).
mov r5.zw, c16.xxxy

; Swell phase in turns, brought into -pi..pi.
mul r1.x, v7.x, c14.x
mad r1.x, v7.y, c15.y, r1.x
mad r1.x, r5.z, c0.y, r1.x
add r1.x, r1.x, c0.y
frc r1.y, r1.x
sub r1.y, r1.y, c0.y
mul r1.x, r1.y, c1.w

; r2 = (1, x^2, x^4, x^6); sine and cosine by their series.
mul r2.y, r1.x, r1.x
mul r2.z, r2.y, r2.y
mul r2.w, r2.z, r2.y
mov r2.x, c0.z
dp4 r3.x, r2, c2
mul r3.x, r3.x, r1.x
mov r4.xyz, r2.yzw
mul r4.w, r2.w, r2.y
dp4 r3.y, r4, c3
sub r3.y, c0.z, r3.y

; The swell dies out towards the border of the sheet.
sub r5.x, c0.z, v5.x
mul r6.x, r3.x, r5.x
mul r9.x, r3.y, r5.x

; Lifted along the normal; screen position, world position.
mul r6.w, r6.x, c13.x
mov r0, v0
mad r0.xyz, v3, r6.w, r0
m4x4 oPos, r0, c4
m4x4 r7, r0, c18

; View ray from the eye to the surface point (upwards: y > 0).
sub r8, r7, c8

; Tangent of the refracted ray, divided by y per pixel: the sky scale, the swell's tilt and
; a slow drift of the clouds (the tilt across the sheet along v8).
mul r10.x, r5.z, c11.z
mul r9.y, r9.x, v8.z
mad r10.y, r9.y, c13.x, r10.x
mad r10.x, r9.x, c13.y, r10.x
mul r11, r8, c0.y
mul r11, r11, c10.x
mad oT2.x, r10.x, r8.y, r11.x
mad oT2.y, r10.y, r8.y, r11.z
mov oT2.z, c0.x
mov oT2.w, r8.y

; Two ripple layers of different size, drifting in different directions.
mul r6.y, r5.z, c1.w
mad r6.z, r5.w, c12.y, r6.y
mul r11.xy, r7.xzzz, c11.zwww
mad oT0.xy, r6.y, c17.xy, r11.xy
mul r11.zw, r7.zxzx, c11.zzzz
mul r11.zw, r11, c15.y
mad oT1.xy, r6.z, c17.zw, r11.zw

; Where the sun shows through the surface, in the same tangent space as oT2.
mov r11, -c8
mul r11.xy, r11.xzzz, c11.z
mul r11.xy, r11, c12.y
mul r11.xy, r11, c0.y
mov r11.zw, c0.xxxz
mov oT4, r11

; Crests a little brighter than troughs.
mul r6.w, r6.x, c10.y
add oD0, r6.w, c0.y
