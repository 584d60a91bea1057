// A light as the renderer switches it.
#pragma once

#include "gpu/Object.h"

namespace GPU {

class Renderer;

class Light : public Object {
public:
    explicit Light(Renderer* owner) : Object(L"Light"), renderer(owner) {}
    virtual ErrorCode On() = 0;
    virtual ErrorCode Off() = 0;

    Renderer* renderer;
};

} // namespace GPU
