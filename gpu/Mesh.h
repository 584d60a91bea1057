// The geometry of a draw as the renderer sees it: it belongs to one
// renderer and draws itself.
#pragma once

#include "gpu/Object.h"

namespace GPU {

class Renderer;

class Mesh : public Object {
public:
    explicit Mesh(Renderer* owner) : Object(L"Mesh"), renderer(owner) {}
    // Called by `Renderer::DrawMesh` only, inside a scene.
    virtual ErrorCode Draw() = 0;

    Renderer* renderer;
};

} // namespace GPU
