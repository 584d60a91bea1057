// Matrix helpers of the layer's utility library, in Direct3D's convention:
// row-major 4x4 floats, points as row vectors (p' = p * M), right-handed
// projections. Plus the matrix stack that saves transforms.
#pragma once

#include "platform/d3d9/Types.h"

#include <vector>

namespace d3d9 {

struct Vector3f {
    float x = 0, y = 0, z = 0;
};

Matrix MatrixIdentity();
// a * b: a applies to points first.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
Matrix MatrixTranspose(const Matrix& m);
Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixScaling(float x, float y, float z);
// Rotation by `radians` about `axis` through the origin (the axis is
// normalised first); counter-clockwise looking down the axis towards the
// origin in a right-handed frame.
Matrix MatrixRotationAxis(const Vector3f& axis, float radians);
// Right-handed perspective: fovY vertical field of view in radians.
Matrix MatrixPerspectiveFovRH(float fovY, float aspect, float zNear, float zFar);
// The unit vector along v; v itself when its length is 0.
Vector3f Vec3Normalize(const Vector3f& v);
// p * m for the point (x, y, z, 1), divided by the resulting w.
Vector3f Vec3TransformCoord(const Vector3f& p, const Matrix& m);

// Saved transforms, starting with one identity entry.
class MatrixStack {
public:
    MatrixStack();
    // The top entry becomes m.
    void LoadMatrix(const Matrix& m);
    // A copy of the top goes on top.
    void Push();
    // Drops the top entry; the single last entry stays.
    void Pop();
    const Matrix& GetTop() const { return m_entries.back(); }

private:
    std::vector<Matrix> m_entries;
};

} // namespace d3d9
