// The slideshow time that folder players ask for, answered from the
// preferences. Installed as SlideshowSettings at start-up; the installed slot
// deletes this forwarder, the singleton registry the preferences. Before the
// preferences exist, and after they are gone, folders use the default.
// Any thread.
#pragma once

#include "sources/stills/SlideshowSettings.h"

class PreferencesSlideshowSettings : public SlideshowSettings {
public:
    int GetSlideshowTime() override;
};
