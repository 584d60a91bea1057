/*
 * Holds a named value whose changes are marked when set and delivered later by Notify, once per
 * mark.
 */
#include "control/Channel.h"

Channel::Channel() : m_name(L"unnamed") {}

Channel::Channel(const std::wstring& name) : m_name(name) {}

void Channel::SetValue(float value, bool markChanged)
{
    if (value == GetValue())
        return;
    StoreValue(value);
    if (markChanged)
        SetChanged();
}

void Channel::Notify()
{
    NotifyObservers();
}

void Channel::SetResolution(int) {}
