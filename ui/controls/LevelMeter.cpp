/*
 * Filters the analyser's readings by time and by visible movement, and turns an accepted level
 * into whole bars.
 */
#include "ui/controls/LevelMeter.h"

#include "control/Channel.h"
#include "control/ControllerService.h"

#include <algorithm>
#include <cmath>

float LevelMeter::ReadVolume()
{
    const Channel* volume = ControllerService::Get()->FindChannel(L"audio:0:volume");
    return volume ? volume->GetValue() : 0.0f;
}

int LevelMeter::BarCount(float level)
{
    // Written as a negated test so that NaN, too, gives no bars and never reaches the cast.
    if (!(level > 0.0f))
        return 0;
    return static_cast<int>(std::min(std::floor(level * kBarCount), float(kBarCount)));
}

bool LevelMeter::Take(float reading, double now, int width)
{
    if (now - 0.05 < m_lastUpdate)
        return false;
    // Noted before the reading is judged, so a rejected reading also uses up its 50 ms.
    m_lastUpdate = now;
    if (width <= 0 || !std::isfinite(reading) || !(std::fabs(m_level - reading) > 2.0f / float(width)))
        return false;
    m_level = reading;
    return true;
}
