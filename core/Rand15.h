// The system's one random source: 15 bits, 0..32767, whatever the C
// library's RAND_MAX is, so that a seed gives the same values everywhere.
// Thread-safe. Tests seed it or script the values it returns.
#pragma once

#include <vector>

constexpr int kRand15Max = 32767;

int Rand15();
void SeedRand15(unsigned int seed);
// Until cleared, Rand15 returns these values in turn, wrapping round
// (each is masked into 0..32767). An empty script clears it.
void ScriptRand15(const std::vector<int>& values);
