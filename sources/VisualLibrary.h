// The front door for visuals asked for by path: a path already loaded gives
// the visual already open, so one file on several cells is opened once. The
// library owns the visuals it keeps, except cameras, which stay with the
// camera enumerator: removing a camera's item only closes it. Observers hear
// of every addition and removal, on the thread that made it.
//
// The user-interface thread and the project-loading thread use the library,
// never at the same time (the main window is disabled while a project loads);
// it takes no lock.
#pragma once

#include "core/Observable.h"
#include "core/SimpleList.h"
#include "core/Singleton.h"

#include <cstdint>

class Path;
class VisualSource;

class VisualLibraryItem {
public:
    explicit VisualLibraryItem(VisualSource* visual) : m_visual(visual) {}
    // Closes the visual and deletes it, unless it is a camera.
    ~VisualLibraryItem();
    VisualLibraryItem(const VisualLibraryItem&) = delete;
    VisualLibraryItem& operator=(const VisualLibraryItem&) = delete;

    VisualSource* GetVisual() const { return m_visual; }
    bool IsMarked() const { return m_purgeMark; }
    void SetMarked(bool marked) { m_purgeMark = marked; }

private:
    VisualSource* m_visual;
    bool m_purgeMark = false;
};

class VisualLibraryEvent : public ObservableData {
public:
    enum Code : std::int32_t { kAdded = 0, kRemoving = 1, kCleared = 2 };
    VisualLibraryEvent(Code code, VisualSource* visual) : m_code(code), m_visual(visual) {}
    Code GetCode() const { return m_code; }
    // Null for kCleared.
    VisualSource* GetVisual() const { return m_visual; }

private:
    Code m_code;
    VisualSource* m_visual;
};

class VisualLibrary : public T_Singleton<VisualLibrary>, public T_SimpleList<VisualLibraryItem>, public Observable {
public:
    // The kept visual of an equal path, else a newly loaded one (kept, and
    // announced unless its path begins with "#"), else null. "#generator:"
    // and a name gives that generator, which the library does not keep.
    // A path's final separators are left out first, so that a folder named
    // with and without one is one visual, named after the folder.
    VisualSource* LoadVisual(Path& path);
    // Removes every visual whose path does not begin with "#" (cameras and
    // generators stay), then announces the clearing.
    void Clear();
    // Removes every visual that is not in use and not live, announcing each
    // before it goes.
    void Purge();
    // Removes the visual when nothing uses it; true when it was unused (also
    // when the library did not hold it).
    bool RemoveIfUnused(VisualSource* visual);

private:
    friend class T_Singleton<VisualLibrary>;
    VisualLibrary() : T_SimpleList<VisualLibraryItem>(true, false) {}

    // In a cell, the background or held by the engine, or acquired by
    // anybody (a deck or a preview may still play a visual that left its
    // cell).
    static bool IsInUse(VisualSource* visual);
    void Announce(VisualLibraryEvent::Code code, VisualSource* visual);
};
