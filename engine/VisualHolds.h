// The visuals the engine still holds: the one each deck's source element
// plays, and (added by the engine adapter) those of graph events not applied
// yet. The visual library asks it before it deletes a visual, so a visual
// the render thread plays is never deleted under it.
//
// A visual may be held several times (two decks, a deck and a queued event):
// each Hold counts once and needs its own LetGo. Any thread; the table keeps
// its own lock, held only for the look-up. The engine creates the table on
// the user-interface thread (a source element does so when it is made),
// before the render thread can use it.
#pragma once

#include "core/Singleton.h"

#include <mutex>
#include <utility>
#include <vector>

class VisualSource;

class VisualHolds : public T_Singleton<VisualHolds> {
public:
    // One hold more on the visual; nothing for null.
    void Hold(const VisualSource* visual);
    // One hold less; nothing for null or a visual that is not held.
    void LetGo(const VisualSource* visual);
    bool IsHeld(const VisualSource* visual) const;

private:
    friend class T_Singleton<VisualHolds>;
    VisualHolds() = default;

    mutable std::mutex m_mutex;
    // A handful of visuals at most: a list beats a hash table here.
    std::vector<std::pair<const VisualSource*, int>> m_counts;
};

// One hold on a visual for the object's lifetime: what a queued graph event
// keeps, so the visual it names outlives it. Made on any thread once the
// table exists; the let-go is skipped when the table is already gone.
class VisualHold {
public:
    explicit VisualHold(const VisualSource* visual) : m_visual(visual) { VisualHolds::GetInstance()->Hold(visual); }
    ~VisualHold()
    {
        if (VisualHolds* holds = VisualHolds::PeekInstance())
            holds->LetGo(m_visual);
    }
    VisualHold(const VisualHold&) = delete;
    VisualHold& operator=(const VisualHold&) = delete;

private:
    const VisualSource* m_visual;
};
