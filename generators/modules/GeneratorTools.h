// Polar coordinates of the deforming modules: the radius is scaled by 1/√2
// so that the corners (±1, ±1) lie on radius 1, and the angle runs from the
// negative y axis towards the positive x axis. The two are inverses; every
// result is a float. No state.
#pragma once

#include "core/Singleton.h"

class GeneratorTools : public T_Singleton<GeneratorTools> {
public:
    void CartesianToPolar(float x, float y, float& radius, float& angle) const;
    void PolarToCartesian(float radius, float angle, float& x, float& y) const;

private:
    friend class T_Singleton<GeneratorTools>;
    GeneratorTools() = default;
};
