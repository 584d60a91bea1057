#include "engine/PreferencesSlideshowSettings.h"

#include "engine/Preferences.h"

int PreferencesSlideshowSettings::GetSlideshowTime()
{
    // Never creates the preferences: folder players ask from their own threads.
    const Preferences* preferences = Preferences::PeekInstance();
    return preferences ? preferences->GetSlideshowTime() : kDefaultSlideshowTime;
}
