/*
 * Converts both ways in double precision, narrowing only the results to float.
 */
#include "generators/modules/GeneratorTools.h"

#include <cmath>

void GeneratorTools::CartesianToPolar(float x, float y, float& radius, float& angle) const
{
    // The corner (1, 1) gives sqrt(2 x 0.5) = 1.
    radius = float(std::sqrt((double(x) * x + double(y) * y) * 0.5));
    angle = float(std::atan2(double(x), -double(y)));
}

void GeneratorTools::PolarToCartesian(float radius, float angle, float& x, float& y) const
{
    x = float(double(radius) * M_SQRT2 * std::sin(double(angle)));
    y = float(-double(radius) * M_SQRT2 * std::cos(double(angle)));
}
