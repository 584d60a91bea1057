/*
 * Edits one device transform, projection or world, in place. The device holds the current matrix:
 * each relative change reads it with Current, multiplies and writes it back with Store, so changes
 * made elsewhere on the device are picked up. The stack holds just the matrices saved by Push.
 */
#include "gpu/d3d/TransformationMatrixD3D.h"

#include "gpu/d3d/RendererD3D.h"
#include "platform/d3d9/Device.h"

#include <cstring>
#include <new>

namespace GPU {
namespace {

// Degrees to radians with the single-precision pi of the rotation and the
// slightly smaller constant of the perspective.
constexpr float kRotationPi = 3.1415927f;
constexpr float kPerspectivePi = 3.1415925f;

} // namespace

d3d9::Matrix ToDeviceMatrix(const Matrix4x4& matrix)
{
    d3d9::Matrix m;
    // A plain copy of 64 bytes without transposing, so both types must keep the same row order.
    std::memcpy(m.m, matrix.m.data(), sizeof(m.m));
    return m;
}

Matrix4x4 FromDeviceMatrix(const d3d9::Matrix& matrix)
{
    Matrix4x4 m;
    std::memcpy(m.m.data(), matrix.m, sizeof(matrix.m));
    return m;
}

// The renderer must be a non-null RendererD3D, as its device is fetched before the allocation.
TransformationMatrix* CreateTransformationMatrix(Renderer* renderer, std::int32_t kind)
{
    auto* d3d = static_cast<RendererD3D*>(renderer);
    return new (std::nothrow) TransformationMatrixD3D(renderer, kind, d3d->GetDevice());
}

TransformationMatrixD3D::TransformationMatrixD3D(Renderer* owner, std::int32_t matrixKind,
                                                 d3d9::TransformStore* transforms)
    : TransformationMatrix(owner, matrixKind),
      m_state(matrixKind == kMatrixProjection ? d3d9::TransformState::Projection : d3d9::TransformState::World),
      m_transforms(transforms)
{
}

d3d9::Matrix TransformationMatrixD3D::Current()
{
    // The result of GetTransform is not checked; if it writes nothing, the identity stands.
    d3d9::Matrix m = d3d9::MatrixIdentity();
    m_transforms->GetTransform(m_state, &m);
    return m;
}

ErrorCode TransformationMatrixD3D::Store(const d3d9::Matrix& matrix)
{
    return m_transforms->SetTransform(m_state, matrix);
}

Matrix4x4 TransformationMatrixD3D::Get()
{
    return FromDeviceMatrix(Current());
}

ErrorCode TransformationMatrixD3D::Set(const Matrix4x4& matrix)
{
    return Store(ToDeviceMatrix(matrix));
}

ErrorCode TransformationMatrixD3D::LoadIdentity()
{
    return Store(d3d9::MatrixIdentity());
}

ErrorCode TransformationMatrixD3D::Translate(const Vector3& offset)
{
    const d3d9::Matrix current = Current();
    // The new matrix goes on the left, so with Direct3D's row vectors it acts before the current
    // one. With a current translation of 10, Scale by 2 takes x = 1 to 2 and then to 12.
    return Store(d3d9::MatrixMultiply(d3d9::MatrixTranslation(offset.x, offset.y, offset.z), current));
}

ErrorCode TransformationMatrixD3D::Rotate(float degrees, const Vector3& axis)
{
    const d3d9::Matrix current = Current();
    // A zero axis has no direction to turn about; normalising it would fill
    // the transform with NaN.
    if (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f)
        return kSuccess;
    const d3d9::Matrix r = d3d9::MatrixRotationAxis({axis.x, axis.y, axis.z}, degrees * kRotationPi / 180.0f);
    return Store(d3d9::MatrixMultiply(r, current));
}

ErrorCode TransformationMatrixD3D::Scale(const Vector3& factors)
{
    const d3d9::Matrix current = Current();
    return Store(d3d9::MatrixMultiply(d3d9::MatrixScaling(factors.x, factors.y, factors.z), current));
}

ErrorCode TransformationMatrixD3D::Multiply(const Matrix4x4& matrix)
{
    const d3d9::Matrix current = Current();
    // The order is reversed here: the given matrix acts after the current one. Scaling by 2 after
    // a translation of 10 takes x = 1 to 11 and then to 22.
    return Store(d3d9::MatrixMultiply(current, ToDeviceMatrix(matrix)));
}

ErrorCode TransformationMatrixD3D::SetPerspective(float fovDegrees, float aspect, float zNear, float zFar)
{
    // These values would lead to a division by zero, so the transform is left as it was and the
    // call still succeeds. Otherwise the projection replaces the current matrix and is not
    // multiplied into it.
    if (fovDegrees == 0.0f || aspect == 0.0f || zNear == zFar)
        return kSuccess;
    return Store(d3d9::MatrixPerspectiveFovRH(fovDegrees * kPerspectivePi / 180.0f, aspect, zNear, zFar));
}

ErrorCode TransformationMatrixD3D::Push()
{
    // The top is overwritten with the device's matrix and then duplicated. Later changes reach the
    // device alone, so Pop drops the duplicate and finds the saved matrix beneath it, also when
    // pushes are nested.
    m_stack.LoadMatrix(Current());
    m_stack.Push();
    return kSuccess;
}

ErrorCode TransformationMatrixD3D::Pop()
{
    m_stack.Pop();
    return Store(m_stack.GetTop());
}

} // namespace GPU
