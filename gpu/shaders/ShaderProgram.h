// A shader program: a vertex shader, a pixel shader or both, of one
// renderer; what the renderer binds before drawing. A missing half is the
// device's fixed-function stage. The program binds and unbinds its shaders
// itself (the device needs no call of its own for a program).
//
// The constructors acquire the shaders at once (their device objects then
// exist); a program that cannot is in error: -73 / -74 when a shader is in
// error, -11 for shaders of two renderers, or the acquisition's own error;
// the constructors that take a vertex shader record -2 instead. The program
// never deletes its shaders and is destroyed before them; its destructor
// releases what it acquired. Used on the renderer's thread only.
#pragma once

#include "gpu/Object.h"

namespace GPU {

class PixelShader;
class Renderer;
class VertexShader;

class ShaderProgram : public Object {
public:
    ShaderProgram(VertexShader* vertexShader, PixelShader* pixelShader);
    explicit ShaderProgram(VertexShader* vertexShader);
    explicit ShaderProgram(PixelShader* pixelShader);
    // A program of the renderer without shaders of this layer (it binds by
    // overriding Bind and Unbind).
    explicit ShaderProgram(Renderer* owner) : Object(L"ShaderProgram"), renderer(owner) {}
    ~ShaderProgram() override;

    // Sets the vertex shader and then the pixel shader, each uploading its
    // parameters; the first failure ends it and is returned.
    virtual ErrorCode Bind();
    // Clears the device's shaders of this program, vertex first.
    virtual ErrorCode Unbind();
    // Releases what the program acquired, vertex shader first, stopping at
    // the first error; a second call releases nothing.
    ErrorCode Release();

    VertexShader* GetVertexShader() const { return m_vertexShader; }
    PixelShader* GetPixelShader() const { return m_pixelShader; }

    Renderer* renderer = nullptr;

private:
    ErrorCode Acquire();

    VertexShader* m_vertexShader = nullptr;
    PixelShader* m_pixelShader = nullptr;
    // Which shaders this program holds: a failed assembly holds only those
    // it got to, and releases no more than that.
    bool m_holdsVertexShader = false;
    bool m_holdsPixelShader = false;
};

} // namespace GPU
