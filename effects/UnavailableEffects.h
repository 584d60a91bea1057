// The built-in effects whose processors the program does not have yet:
// their descriptors are listed in the library (menus and saved cells keep
// their names), but they cannot run. Each moves to a file of its own, with
// its processor, when that processor is written.
#pragma once

#include "effects/BuiltInEffect.h"

class Tiling : public UnavailableBuiltInEffect {
public:
    Tiling() : UnavailableBuiltInEffect(L"Tiling", {{L"Level", 0.5f}}) {}
};

class TwirlFeedback : public UnavailableBuiltInEffect {
public:
    TwirlFeedback() : UnavailableBuiltInEffect(L"Twirl Feedback", {{L"Blur level", 0.7f}, {L"Rotation", 0.8f}}) {}
};

class RotoZoom : public UnavailableBuiltInEffect {
public:
    RotoZoom() : UnavailableBuiltInEffect(L"RotoZoom", {{L"Rotation Speed", 0.5f}, {L"Zoom Speed", 0.8f}}) {}
};

class Kaleido : public UnavailableBuiltInEffect {
public:
    Kaleido() : UnavailableBuiltInEffect(L"Kaleido", {{L"Speed", 0.5f}, {L"Divisions", 0.2f}}) {}
};

class SplitScrolling : public UnavailableBuiltInEffect {
public:
    SplitScrolling() : UnavailableBuiltInEffect(L"Split Scrolling", {{L"Speed", 0.25f}, {L"Mode", 0.0f}}) {}
};

class Irisation : public UnavailableBuiltInEffect {
public:
    Irisation() : UnavailableBuiltInEffect(L"Irisation", {{L"Offset", 0.2f}, {L"Rotation", 0.0f}}) {}
};

class Mirror : public UnavailableBuiltInEffect {
public:
    Mirror() : UnavailableBuiltInEffect(L"Mirror", {{L"X", 0.5f}, {L"Y", 0.5f}}) {}
};

class Comic : public UnavailableBuiltInEffect {
public:
    Comic() : UnavailableBuiltInEffect(L"Comic", {{L"BPM Sync Off/On", 0.0f}, {L"Speed", 0.2f}}) {}
};
