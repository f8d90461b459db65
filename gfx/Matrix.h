#pragma once
// 4 x 4 float matrices in the row-vector convention (a point is the row vector v, transformed
// as v * M; translation in the fourth row), laid out as Direct3D's D3DMATRIX: 16 floats, row
// by row. Portable replacements for the D3DX 8 matrix helpers the scene uses.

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

}  // namespace gfx
