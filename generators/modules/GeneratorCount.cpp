#include "generators/modules/GeneratorCount.h"

#include "generators/modules/GeneratorVertexLimit.h"

#include <cmath>
#include <cstddef>

double WholeGeneratorCount(float value, double least)
{
    const double whole = std::trunc(double(value));
    return whole >= least ? whole : least;
}

bool AcceptGeneratorVertices(const wchar_t* moduleName, double vertices)
{
    // Anything past the limit is refused alike; the cap only keeps the
    // conversion defined.
    constexpr double kCap = 1e18;
    return AcceptGeneratorVertexCount(moduleName, std::size_t(vertices < kCap ? vertices : kCap));
}
