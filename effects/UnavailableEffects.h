// The built-in effects whose processors the program does not have yet:
// their descriptors are listed in the library (menus and saved cells keep
// their names), but they cannot run. Each moves to a file of its own, with
// its processor, when that processor is written.
#pragma once

#include "effects/BuiltInEffect.h"

class Strips : public UnavailableBuiltInEffect {
public:
    Strips() : UnavailableBuiltInEffect(L"Strips", {{L"Speed", 0.2f}, {L"Mode", 0.0f}}) {}
};

class RGBCycle : public UnavailableBuiltInEffect {
public:
    RGBCycle() : UnavailableBuiltInEffect(L"RGB Cycle", {{L"Speed", 0.5f}, {L"Pattern", 0.0f}}) {}
};

class Stroboscope : public UnavailableBuiltInEffect {
public:
    Stroboscope()
        : UnavailableBuiltInEffect(L"Stroboscope", {{L"Mode", 0.0f}, {L"Speed", 0.4f}, {L"Hard/soft", 1.0f}})
    {
    }
};

class EarthQuake : public UnavailableBuiltInEffect {
public:
    EarthQuake() : UnavailableBuiltInEffect(L"EarthQuake", {{L"EarthQuake", 0.5f}, {L"Update Speed", 0.5f}}) {}
};

class LarsenSimple : public UnavailableBuiltInEffect {
public:
    LarsenSimple() : UnavailableBuiltInEffect(L"Larsen", {{L"Size", 0.2f}, {L"Rotation", 0.5f}}) {}
};

class Comic : public UnavailableBuiltInEffect {
public:
    Comic() : UnavailableBuiltInEffect(L"Comic", {{L"BPM Sync Off/On", 0.0f}, {L"Speed", 0.2f}}) {}
};
