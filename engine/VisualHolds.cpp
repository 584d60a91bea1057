/*
 * Counts holds per visual, by address, so that one held twice stays held until it is let go twice.
 * An entry exists only while its count is 1 or more, which is why IsHeld need only look for the
 * entry.
 */
#include "engine/VisualHolds.h"

#include <algorithm>

void VisualHolds::Hold(const VisualSource* visual)
{
    if (!visual)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find_if(m_counts.begin(), m_counts.end(), [&](const auto& entry) { return entry.first == visual; });
    if (it != m_counts.end())
        ++it->second;
    else
        m_counts.emplace_back(visual, 1);
}

void VisualHolds::LetGo(const VisualSource* visual)
{
    if (!visual)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::find_if(m_counts.begin(), m_counts.end(), [&](const auto& entry) { return entry.first == visual; });
    // A LetGo without a matching Hold is ignored.
    if (it == m_counts.end())
        return;
    if (--it->second == 0)
        m_counts.erase(it);
}

bool VisualHolds::IsHeld(const VisualSource* visual) const
{
    // The answer can be out of date once the lock is released.
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::any_of(m_counts.begin(), m_counts.end(), [&](const auto& entry) { return entry.first == visual; });
}
