/*
 * Every reading comes from the installed clock when there is one, otherwise from the system clock,
 * which counts as following real time.
 */
#include "core/system/SysTime.h"

#include "platform/win32/Clock.h"

std::uint32_t WXWSysTime::GetMilliseconds()
{
    return win32::GetTickMilliseconds();
}

std::uint32_t ReadSysMilliseconds()
{
    SysTime* clock = SysTime::Get();
    return clock ? clock->GetMilliseconds() : win32::GetTickMilliseconds();
}

bool SysTimeFollowsRealTime()
{
    const SysTime* clock = SysTime::Get();
    return !clock || clock->FollowsRealTime();
}
