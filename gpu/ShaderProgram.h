// A shader program as the renderer binds it: it belongs to one renderer and
// binds and unbinds its shaders itself (the device needs no call of its
// own for a program).
#pragma once

#include "gpu/Object.h"

namespace GPU {

class Renderer;

class ShaderProgram : public Object {
public:
    explicit ShaderProgram(Renderer* owner) : Object(L"ShaderProgram"), renderer(owner) {}
    // Sets the vertex shader and then the pixel shader, each uploading its
    // parameters; the first failure is returned.
    virtual ErrorCode Bind() = 0;
    // Clears the device's shaders.
    virtual ErrorCode Unbind() = 0;

    Renderer* renderer;
};

} // namespace GPU
