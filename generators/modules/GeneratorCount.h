// Counts read from a generator file as floats (a resolution, a grid's
// columns and rows) become whole numbers before they size a mesh or a draw
// loop. They stay doubles until the vertex limit has accepted them, so that
// a huge value is refused rather than wrapped into a small integer.
#pragma once

// The whole part of value (towards zero), raised to least; a value that is
// not a number reads as least.
double WholeGeneratorCount(float value, double least);

// AcceptGeneratorVertexCount for a vertex count worked out in doubles.
bool AcceptGeneratorVertices(const wchar_t* moduleName, double vertices);
