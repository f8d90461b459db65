#pragma once
// 4 x 4 float matrices in the row-vector convention (a point is the row vector v, transformed
// as v * M; translation in the fourth row), laid out as Direct3D's D3DMATRIX: 16 floats, row
// by row. Portable replacements for the D3DX 8 matrix helpers the scene uses.
#include "gfx/Vector.h"

namespace gfx {

struct Matrix4 {
  float m[4][4];
};
static_assert(sizeof(Matrix4) == 64, "Matrix4 must match the 16-float D3DMATRIX layout");

struct Quaternion {
  float x, y, z, w;
};


// out = a * b (a's transform first, then b's). out may be a or b. Returns out.
Matrix4* MatrixMultiply(Matrix4* out, const Matrix4* a, const Matrix4* b);

// out = transpose of m. out may be m. Returns out.
Matrix4* MatrixTranspose(Matrix4* out, const Matrix4* m);

// The rotation of a unit quaternion (x, y, z, w) as a row-vector matrix; the quaternion is
// used as given, not normalised. Returns out.
Matrix4* MatrixRotationQuaternion(Matrix4* out, const Quaternion* q);

// out = identity. Returns out.
Matrix4* MatrixIdentity(Matrix4* out);

// Left-handed perspective projection from the vertical field of view fovY (radians), the
// aspect ratio width / height and the distances of the near and far planes. A view-space point
// at depth zn lands on z / w = 0, one at zf on z / w = 1; w is the depth. Returns out.
Matrix4* MatrixPerspectiveFovLH(Matrix4* out, float fovY, float aspect, float zn, float zf);

// Left-handed view matrix of an eye at `eye` looking at `at` with `up` as the upward
// direction: the eye lands on the origin, the view direction on +z, up on +y (as far as it is
// perpendicular to the view direction) and +x on the right. When eye equals at or up is parallel
// to the view direction the axes concerned are zero vectors (no NaN). Returns out.
Matrix4* MatrixLookAtLH(Matrix4* out, const Vec3* eye, const Vec3* at, const Vec3* up);

// A quad that faces a camera turned by yaw and pitch (degrees, as the scene's cameras keep
// them): scale (sx, sy, 0), then X(-pitch), then Y(90 - yaw). The unit square of the xy plane
// then faces the camera, x to its right and y up; the translation is zero.
Matrix4 BillboardMatrix(float yawDegrees, float pitchDegrees, float sx, float sy);

}  // namespace gfx
