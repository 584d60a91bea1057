/*
 * Computes 4x4 transforms and returns each by value, so a result may overwrite one of its own
 * inputs. Translation, scaling and rotation start from the identity and replace just the cells
 * they need, while the perspective matrix starts from zeros. Offsets sit in the fourth row, where
 * a point's implied fourth component of 1 picks them up.
 */
#include "platform/d3d9/MatrixMath.h"

#include <cmath>

namespace d3d9 {

Matrix MatrixIdentity()
{
    return Matrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

Matrix MatrixMultiply(const Matrix& a, const Matrix& b)
{
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

Matrix MatrixTranspose(const Matrix& m)
{
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m.m[j][i];
    return r;
}

Matrix MatrixTranslation(float x, float y, float z)
{
    Matrix r = MatrixIdentity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix MatrixScaling(float x, float y, float z)
{
    Matrix r = MatrixIdentity();
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

Matrix MatrixRotationAxis(const Vector3f& axis, float radians)
{
    // The formula below holds for a unit axis only. With axis (0, 0, 1) and 90 degrees, c = 0, s =
    // 1 and t = 1, so row 0 becomes (0, 1, 0) and the point (1, 0, 0) turns to (0, 1, 0).
    const Vector3f n = Vec3Normalize(axis);
    const float c = std::cos(radians), s = std::sin(radians), t = 1.0f - c;
    Matrix r = MatrixIdentity();
    r.m[0][0] = t * n.x * n.x + c;
    r.m[0][1] = t * n.x * n.y + s * n.z;
    r.m[0][2] = t * n.x * n.z - s * n.y;
    r.m[1][0] = t * n.x * n.y - s * n.z;
    r.m[1][1] = t * n.y * n.y + c;
    r.m[1][2] = t * n.y * n.z + s * n.x;
    r.m[2][0] = t * n.x * n.z + s * n.y;
    r.m[2][1] = t * n.y * n.z - s * n.x;
    r.m[2][2] = t * n.z * n.z + c;
    return r;
}

Matrix MatrixPerspectiveFovRH(float fovY, float aspect, float zNear, float zFar)
{
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    const float xScale = yScale / aspect;
    // Column 3 makes w = -z, and the two depth terms map -zNear to 0 and -zFar to 1 after the
    // division. With planes 1 and 3 both terms are -1.5: z = -1 gives 1.5 - 1.5 = 0, and z = -3
    // gives 3 with w = 3.
    Matrix r{};
    r.m[0][0] = xScale;
    r.m[1][1] = yScale;
    r.m[2][2] = zFar / (zNear - zFar);
    r.m[2][3] = -1.0f;
    r.m[3][2] = zNear * zFar / (zNear - zFar);
    return r;
}

Vector3f Vec3Normalize(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0f)
        return v;
    return Vector3f{v.x / length, v.y / length, v.z / length};
}

Vector3f Vec3TransformCoord(const Vector3f& p, const Matrix& m)
{
    float out[4];
    for (int j = 0; j < 4; ++j)
        out[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
    // A w of 0 counts as 1, so such a point comes back undivided instead of infinite.
    const float w = out[3] != 0.0f ? out[3] : 1.0f;
    return Vector3f{out[0] / w, out[1] / w, out[2] / w};
}

MatrixStack::MatrixStack() : m_entries{MatrixIdentity()} {}

void MatrixStack::LoadMatrix(const Matrix& m)
{
    m_entries.back() = m;
}

void MatrixStack::Push()
{
    m_entries.push_back(m_entries.back());
}

void MatrixStack::Pop()
{
    // LoadMatrix, Push and GetTop use back() without a check, so the vector must never become
    // empty.
    if (m_entries.size() > 1)
        m_entries.pop_back();
}

} // namespace d3d9
