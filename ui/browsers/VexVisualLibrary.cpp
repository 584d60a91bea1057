/*
 * Keeps a column of row windows in step with the visual library. Each library change goes through
 * Update, which detaches rows from visuals about to vanish and sets a dirty flag; RebuildIfDue
 * later does the real work, from a queued call or from idle time. Rebuild matches rows to visuals
 * by place and path, and Layout then positions them. Drops feed the library, and the rows follow
 * by the same route. The rows hold plain pointers to visuals, so Forget has to reach them before a
 * visual is deleted.
 */
#include "ui/browsers/VexVisualLibrary.h"

#include "core/files/Dir.h"
#include "core/files/Path.h"
#include "engine/project/ProjectGuard.h"
#include "sources/VisualLibrary.h"
#include "sources/VisualSource.h"
#include "ui/browsers/VexVisualLibraryItem.h"

#include <wx/dcclient.h>

#include <algorithm>

namespace {

bool IsFileVisual(VisualSource* visual)
{
    // Searching backwards from position 0 tests the first character alone: "#1" is no file, while
    // "/clips/#1.avi" is one.
    return visual->GetPath().GetFullPath().rfind(L"#", 0) != 0;
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(VexVisualLibrary, wxScrolledWindow);

wxBEGIN_EVENT_TABLE(VexVisualLibrary, wxScrolledWindow)
    EVT_PAINT(VexVisualLibrary::OnPaint)
    EVT_IDLE(VexVisualLibrary::OnIdle)
wxEND_EVENT_TABLE()

VexVisualLibrary::~VexVisualLibrary()
{
    if (m_observing)
        if (VisualLibrary* library = VisualLibrary::PeekInstance())
            library->RemoveObserver(this);
    // wxWidgets deletes the old target when another is set, so this one goes while the browser it
    // points to is still whole.
    if (GetDropTarget())
        SetDropTarget(nullptr);
    m_selected = nullptr;
    // Deleting a child window also takes it off its parent's list, so the base destructor does not
    // delete the rows a second time.
    for (VexVisualLibraryItem* item : m_items)
        delete item;
    m_items.clear();
}

void VexVisualLibrary::Init()
{
    // A repeated Init must not register the observer twice, as the destructor removes it once.
    if (!m_observing) {
        VisualLibrary::GetInstance()->AddObserver(this);
        m_observing = true;
    }
    m_dirty = false;
    Rebuild();
    Layout();
    SetDropTarget(new VexCompositeDropTarget(this));
}

void VexVisualLibrary::Update(Observable*, ObservableData* data)
{
    // Removals and clearing run on the user-interface thread only.
    if (auto* event = dynamic_cast<VisualLibraryEvent*>(data)) {
        // The rows lose the visual now, not at the queued rebuild, because a paint or Rebuild
        // itself would read it before then.
        if (event->GetCode() == VisualLibraryEvent::kRemoving) {
            for (VexVisualLibraryItem* item : m_items)
                if (item->GetVisual() == event->GetVisual()) {
                    if (item == m_selected) {
                        item->SetSelected(false);
                        m_selected = nullptr;
                    }
                    item->Forget();
                }
        } else if (event->GetCode() == VisualLibraryEvent::kCleared) {
            if (m_selected)
                m_selected->SetSelected(false);
            m_selected = nullptr;
            for (VexVisualLibraryItem* item : m_items)
                item->Forget();
        }
    }
    MarkDirty();
}

void VexVisualLibrary::MarkDirty()
{
    // A paint event queued from another thread is not valid on GTK; a queued call is.
    if (!m_dirty.exchange(true))
        CallAfter(&VexVisualLibrary::RebuildIfDue);
}

void VexVisualLibrary::RebuildIfDue()
{
    // Returning leaves the flag set, so OnIdle tries again later. The flag also starts out true,
    // and m_observing keeps idle events from building rows before Init.
    if (!m_observing || !m_dirty.load() || ProjectGuard::IsBusy() || VexVisualLibraryItem::IsMenuShown())
        return;
    // Cleared before the rebuild, so that a change arriving during it sets the flag again and
    // queues another call.
    m_dirty = false;
    Rebuild();
    Layout();
    Refresh();
}

void VexVisualLibrary::DeleteItem(VexVisualLibraryItem* item)
{
    if (item == m_selected)
        m_selected = nullptr;
    delete item;
}

void VexVisualLibrary::Rebuild()
{
    // Forgotten rows must go first, since the loop below reads the visual of each row it compares.
    // A partition keeps their pointers at the end for deletion, which std::remove_if would not
    // guarantee.
    const auto gone = std::stable_partition(m_items.begin(), m_items.end(),
                                            [](VexVisualLibraryItem* item) { return item->GetVisual() != nullptr; });
    std::for_each(gone, m_items.end(), [this](VexVisualLibraryItem* item) { DeleteItem(item); });
    m_items.erase(gone, m_items.end());

    // k counts the rows placed: a visual that gets no row takes no place, so
    // the rows after it keep theirs at the next rebuild.
    std::size_t k = 0;
    IteratorPtr<VisualLibraryItem> it(VisualLibrary::GetInstance()->CreateIterator());
    for (; !it->IsDone(); it->Next()) {
        VisualSource* visual = it->Current()->GetVisual();
        if (!IsFileVisual(visual))
            continue;
        // With rows A, B and a library of A, X, B, row A stays, B's row is replaced by one for X,
        // and a new row for B is appended.
        if (k < m_items.size() && m_items[k]->GetVisual()->GetPath().GetFullPath() == visual->GetPath().GetFullPath()) {
            ++k;
            continue;
        }
        auto* item = new VexVisualLibraryItem;
        // The new row is made before the old one is deleted, so on failure the row at this place
        // stays and is compared with the next visual.
        if (!item->Init(visual, this)) {
            delete item;
            continue;
        }
        if (k < m_items.size()) {
            DeleteItem(m_items[k]);
            m_items[k] = item;
        } else {
            m_items.push_back(item);
        }
        ++k;
    }
}

bool VexVisualLibrary::Layout()
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        // Child windows are placed relative to the visible area: row 2 lies at 116, and with the
        // view scrolled down by 20 pixels it goes to 96.
        const wxPoint at = CalcScrolledPosition(wxPoint(0, kRowHeight * int(i)));
        m_items[i]->SetSize(wxRect(at, wxSize(kRowWidth, kRowHeight)));
    }
    SetScrollRate(10, 10);
    SetVirtualSize(kRowWidth, kRowHeight * int(m_items.size()));
    return true;
}

void VexVisualLibrary::Select(VexVisualLibraryItem* item)
{
    if (m_selected && m_selected != item)
        m_selected->SetSelected(false);
    m_selected = item;
    if (item)
        item->SetSelected(true);
}

void VexVisualLibrary::LoadPath(const std::wstring& text)
{
    VisualLibrary* library = VisualLibrary::GetInstance();
    Path path(text);
    if (!path.IsDirectory()) {
        library->LoadVisual(path);
        return;
    }
    // Entries join the folder and the name with '/'.
    std::wstring folder = text;
    // "/clips//" becomes "/clips", while the root "/" keeps its one slash.
    while (folder.size() > 1 && folder.back() == L'/')
        folder.pop_back();
    Dir dir{Path(folder)};
    dir.Read(L"*.*");
    IteratorPtr<Path> entry(dir.CreateIterator());
    // Subfolders are not walked here; their paths are passed on like the other entries.
    for (; !entry->IsDone(); entry->Next())
        library->LoadVisual(*entry->Current());
}

void VexVisualLibrary::OnDrop(VexRecieverDataObject& record)
{
    // While a project loads, its thread fills the library, which takes no lock.
    if (ProjectGuard::IsBusy())
        return;
    switch (record.GetKind()) {
    case kVexDataVisual:
        LoadPath(record.GetText());
        break;
    case kVexDataFiles:
        for (const std::wstring& file : record.GetFiles())
            LoadPath(file);
        break;
    default:
        return;
    }
    MarkDirty();
}

// Rows are child windows that paint themselves; they are never made or
// deleted here.
void VexVisualLibrary::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
}

void VexVisualLibrary::OnIdle(wxIdleEvent& event)
{
    RebuildIfDue();
    event.Skip();
}
