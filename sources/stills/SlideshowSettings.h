// How long a folder player shows each of its visuals. The engine installs an
// implementation backed by the preferences; with none installed, folders use
// the preference's default. Any thread.
#pragma once

#include "core/Singleton.h"

class SlideshowSettings : public T_Installable<SlideshowSettings> {
public:
    static constexpr int kDefaultSlideshowTime = 3;

    // Whole seconds per visual.
    virtual int GetSlideshowTime() = 0;
};
