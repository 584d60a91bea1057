#pragma once

#include "gpu/drawing/TransformationMatrix.h"
#include "platform/d3d9/MatrixMath.h"
#include "platform/d3d9/Types.h"

#include "platform/d3d9/TransformStore.h"

namespace GPU {

class TransformationMatrixD3D : public TransformationMatrix {
public:
    // transforms: the renderer's device, where the current transform lives.
    TransformationMatrixD3D(Renderer* renderer, std::int32_t kind, d3d9::TransformStore* transforms);

    Matrix4x4 Get() override;
    ErrorCode Set(const Matrix4x4& matrix) override;
    ErrorCode LoadIdentity() override;
    ErrorCode Translate(const Vector3& offset) override;
    ErrorCode Rotate(float degrees, const Vector3& axis) override;
    ErrorCode Scale(const Vector3& factors) override;
    ErrorCode Multiply(const Matrix4x4& matrix) override;
    ErrorCode SetPerspective(float fovDegrees, float aspect, float zNear, float zFar) override;
    ErrorCode Push() override;
    ErrorCode Pop() override;

private:
    d3d9::Matrix Current();
    ErrorCode Store(const d3d9::Matrix& matrix);

    d3d9::TransformState m_state;
    d3d9::TransformStore* m_transforms;  // not owned
    d3d9::MatrixStack m_stack;
};

// Conversions between the value type and the device's matrix: the same
// sixteen floats row by row.
d3d9::Matrix ToDeviceMatrix(const Matrix4x4& matrix);
Matrix4x4 FromDeviceMatrix(const d3d9::Matrix& matrix);

} // namespace GPU
