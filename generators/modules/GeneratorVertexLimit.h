// Counts read from a generator file (a shape's resolution, a particle count,
// a grid's columns and rows) size meshes and draw loops. A processor refuses
// at Start a request above this many vertices, so that a slip in a file
// cannot take the render thread's memory and time.
#pragma once

#include <cstddef>

constexpr std::size_t kMaxGeneratorVertices = 4'000'000;

// True when vertices is within the limit; otherwise writes one log line
// naming the module and the count, and answers false.
bool AcceptGeneratorVertexCount(const wchar_t* moduleName, std::size_t vertices);
