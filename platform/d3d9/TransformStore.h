// Where the current world, view and projection transforms live: the device.
// Matrix objects read and write them through this interface only.
#pragma once

#include "platform/d3d9/Types.h"

namespace d3d9 {

class TransformStore {
public:
    virtual Result SetTransform(TransformState state, const Matrix& matrix) = 0;
    virtual Result GetTransform(TransformState state, Matrix* matrix) = 0;

protected:
    ~TransformStore() = default;
};

} // namespace d3d9
