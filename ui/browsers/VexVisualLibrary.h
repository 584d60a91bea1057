// The browsers family: the visual, source, effect and file browsers and their
// tree pictures. It uses the top of ui/ (drag and drop) and the cells' gesture.

// The visual library browser: one row per file visual of the visual library
// (cameras and generators, whose paths begin with "#", get none), in the
// library's order, each 274 x 58 pixels under the one before. Files and
// folders dropped on it are loaded into the library.
//
// The library tells the browser of its changes on the thread that makes
// them, the project-loading thread among them; Update then only marks the
// browser dirty and queues a call to itself on the user-interface thread,
// which rebuilds the rows. While a project loads that call does nothing
// (the loader appends to the library meanwhile, without a lock); the idle
// handler rebuilds once the load has ended. Removals and clearing come on
// the user-interface thread, where the rows that showed those visuals lose
// them at once.
//
// Contract: user-interface thread, except Update. The layout makes the
// browser ("wxScrolledWindow" with the subclass "VexVisualLibrary"); the
// main window calls Init once the visual library exists.
#pragma once

#include "core/Observable.h"
#include "ui/VexDropTarget.h"

#include <wx/scrolwin.h>

#include <atomic>
#include <string>
#include <vector>

class VexVisualLibraryItem;

class VexVisualLibrary : public wxScrolledWindow, public Observer, public VexDropWindow {
public:
    static constexpr int kRowWidth = 274;
    static constexpr int kRowHeight = 58;

    VexVisualLibrary() = default;
    ~VexVisualLibrary() override;

    // Observes the visual library, builds the rows and takes drops.
    void Init();

    void Update(Observable* source, ObservableData* data) override;
    void OnDrop(VexRecieverDataObject& record) override;

    // Brings the rows in line with the library: rows whose visual went are
    // deleted, a row showing another visual than the one at its place is
    // replaced, missing rows are appended.
    void Rebuild();
    // Places row i at (0, 58 i) and sizes the scrolled area to the rows.
    bool Layout() override;

    // The row pressed last, or null.
    VexVisualLibraryItem* GetSelected() const { return m_selected; }
    // Deselects the row selected before and selects this one.
    void Select(VexVisualLibraryItem* item);
    const std::vector<VexVisualLibraryItem*>& GetItems() const { return m_items; }
    bool IsDirty() const { return m_dirty.load(); }

private:
    // Marks the rows for a rebuild and, when they were not marked yet,
    // queues RebuildIfDue on the user-interface thread.
    void MarkDirty();
    // Rebuilds, lays out and repaints when marked, unless a project loads or
    // a row's menu is up.
    void RebuildIfDue();
    void DeleteItem(VexVisualLibraryItem* item);
    // Loads the path, or every entry of it when it is a folder.
    static void LoadPath(const std::wstring& text);

    void OnPaint(wxPaintEvent& event);
    void OnIdle(wxIdleEvent& event);

    std::atomic<bool> m_dirty{true};
    std::vector<VexVisualLibraryItem*> m_items;
    VexVisualLibraryItem* m_selected = nullptr;
    bool m_observing = false;

    wxDECLARE_DYNAMIC_CLASS(VexVisualLibrary);
    wxDECLARE_EVENT_TABLE();
};
