#include "ui/InformationManager.h"

bool InformationManager::SetZone(InformationDisplay* zone)
{
    m_zone = zone;
    // A new zone shows nothing yet, so no earlier control's leave may empty it.
    m_currentKey = nullptr;
    return true;
}

void InformationManager::SetInfo(const void* key, HelpTopic topic)
{
    if (!m_zone)
        return;
    m_zone->SetText(HelpText(topic));
    m_currentKey = key;
}

void InformationManager::ClearInfo(const void* key, HelpTopic)
{
    // The current key stays, so a second leave of the same control empties the zone again.
    if (!m_zone || key != m_currentKey)
        return;
    m_zone->SetText(std::wstring());
}
