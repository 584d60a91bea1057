// The built-in effects whose processors the program does not have yet:
// their descriptors are listed in the library (menus and saved cells keep
// their names), but they cannot run. Each moves to a file of its own, with
// its processor, when that processor is written.
#pragma once

#include "effects/BuiltInEffect.h"

class Comic : public UnavailableBuiltInEffect {
public:
    Comic() : UnavailableBuiltInEffect(L"Comic", {{L"BPM Sync Off/On", 0.0f}, {L"Speed", 0.2f}}) {}
};
