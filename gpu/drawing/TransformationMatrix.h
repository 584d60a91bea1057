// The world and projection matrices of a renderer. A matrix object holds no
// copy: every operation reads and writes the device's current transform of
// its kind, and a stack keeps the saved values. Direct3D's convention: row
// vectors, p' = p * M, so "A then B" is A * B.
//
// Used on the renderer's thread only. All operations but `Get` return the
// result of their last device call (0 on success).
#pragma once

#include "core/ValueTypes.h"
#include "gpu/Object.h"

#include <cstdint>

namespace GPU {

class Renderer;

enum MatrixKind : std::int32_t { kMatrixWorld = 0, kMatrixProjection = 1 };

class TransformationMatrix : public Object {
public:
    TransformationMatrix(Renderer* owner, std::int32_t matrixKind)
        : Object(L"TransformationMatrix"), renderer(owner), kind(matrixKind)
    {
    }

    virtual Matrix4x4 Get() = 0;
    virtual ErrorCode Set(const Matrix4x4& matrix) = 0;
    virtual ErrorCode LoadIdentity() = 0;
    // The translation applies to points before the current transform.
    virtual ErrorCode Translate(const Vector3& offset) = 0;
    // Degrees about an axis through the origin, before the current
    // transform. A zero axis leaves the transform unchanged.
    virtual ErrorCode Rotate(float degrees, const Vector3& axis) = 0;
    virtual ErrorCode Scale(const Vector3& factors) = 0;
    // The given matrix applies after the current transform.
    virtual ErrorCode Multiply(const Matrix4x4& matrix) = 0;
    // Replaces the transform by a right-handed perspective projection; a
    // field of view or aspect of 0, or near equal to far, changes nothing.
    virtual ErrorCode SetPerspective(float fovDegrees, float aspect, float zNear, float zFar) = 0;
    // Saves the current transform; `Pop` restores the last saved one.
    // `Pop` without a matching `Push` restores the oldest saved value, the
    // identity when nothing was saved.
    virtual ErrorCode Push() = 0;
    virtual ErrorCode Pop() = 0;

    Renderer* renderer;
    std::int32_t kind;
};

// The Direct3D matrix of the renderer, owned by the caller (the renderer).
TransformationMatrix* CreateTransformationMatrix(Renderer* renderer, std::int32_t kind);

} // namespace GPU
