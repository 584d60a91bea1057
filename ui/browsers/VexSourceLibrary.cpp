/*
 * Fills the tree with one group each for cameras, generators and text movies, then serves drags
 * and the camera menu from it. The tree holds labels alone: each drag or menu command turns an
 * item's label back into an object through the library of its group. The three group items kept by
 * Init tell which library that is, so Init must run before the events mean anything. Right-click
 * and menu handling share the tree's selection, which carries the chosen camera from one to the
 * other.
 */
#include "ui/browsers/VexSourceLibrary.h"

#include "core/files/Path.h"
#include "core/SimpleList.h"
#include "core/Trace.h"
#include "generators/GeneratorLibrary.h"
#include "sources/cameras/CameraEnumerator.h"
#include "sources/TextLibrary.h"
#include "ui/PVApplication.h"
#include "ui/browsers/TreeImageList.h"
#include "ui/VexDragObject.h"

#include <wx/intl.h>
#include <wx/menu.h>

#include <memory>

wxIMPLEMENT_DYNAMIC_CLASS(VexSourceLibrary, wxTreeCtrl);

namespace {

// These follow the order in which Init hands the pictures to MakeTreeImageList; reordering one
// means reordering the other.
constexpr int kCameraImage = 1;
constexpr int kGeneratorImage = 2;
constexpr int kTextImage = 3;

// TextEntryName cuts the extension from the label and DragPath puts this one back for the lookup.
const wchar_t kTextExtension[] = L".swf";

// A text movie's entry: its file name cut before the last '.'.
wxString TextEntryName(Path& text)
{
    const std::wstring name = text.GetFileName();
    // Searching from the end cuts one extension at most: "intro.v2.swf" is listed as "intro.v2",
    // and a name without a dot stays whole.
    const std::size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

} // namespace

void VexSourceLibrary::Init()
{
    AssignImageList(MakeTreeImageList(
        {L"res:bitmaps/skin/cameras.png", L"res:bitmaps/skin/generators.png", L"res:bitmaps/skin/texts.png"}));
    const wxTreeItemId root = AddRoot(wxS("rootItem"));

    CameraEnumerator* cameras = CameraEnumerator::Get();
    if (cameras)
        cameras->Boot();
    m_cameras = AppendItem(root, wxS("Live Inputs"));
    if (cameras) {
        IteratorPtr<Camera> camera(cameras->CreateIterator());
        for (; !camera->IsDone(); camera->Next())
            AppendItem(m_cameras, camera->Current()->GetName(), kCameraImage);
    }
    Expand(m_cameras);

    m_generators = AppendItem(root, wxS("Live Generators"));
    IteratorPtr<Generator> generator(GeneratorLibrary::GetInstance()->CreateIterator(false));
    for (; !generator->IsDone(); generator->Next())
        AppendItem(m_generators, generator->Current()->GetName(), kGeneratorImage);
    Expand(m_generators);

    // The visual library browser lists the texts too: whichever browser comes
    // first scans, so that no text is listed twice.
    TextLibrary* texts = TextLibrary::GetInstance();
    if (texts->GetCount() == 0)
        texts->Scan();
    m_texts = AppendItem(root, wxS("Texts"));
    IteratorPtr<Path> text(texts->CreateIterator());
    for (; !text->IsDone(); text->Next())
        AppendItem(m_texts, TextEntryName(*text->Current()), kTextImage);
    Expand(m_texts);

    Bind(wxEVT_TREE_BEGIN_DRAG, &VexSourceLibrary::OnBeginDrag, this);
    Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, &VexSourceLibrary::OnItemRightClick, this);
    Bind(wxEVT_MENU, &VexSourceLibrary::OnMenu, this);
}

Camera* VexSourceLibrary::FindCamera(const wxTreeItemId& item)
{
    // The item is tested before GetItemParent, which needs a valid one. Comparing the parent keeps
    // a generator or text with a camera's name from being taken for that camera.
    if (!item.IsOk() || !m_cameras.IsOk() || GetItemParent(item) != m_cameras)
        return nullptr;
    CameraEnumerator* cameras = CameraEnumerator::Get();
    return cameras ? cameras->FindByName(GetItemText(item).ToStdWstring()) : nullptr;
}

std::wstring VexSourceLibrary::DragPath(const wxTreeItemId& item)
{
    // The groups are ruled out here because their parent is the root, so their labels would
    // otherwise fall through to the text lookup at the end.
    if (!item.IsOk() || item == GetRootItem() || item == m_cameras || item == m_generators || item == m_texts)
        return {};
    const wxTreeItemId parent = GetItemParent(item);
    const std::wstring name = GetItemText(item).ToStdWstring();
    if (parent == m_cameras) {
        Camera* camera = FindCamera(item);
        return camera ? camera->GetPath().GetFullPath() : std::wstring();
    }
    if (parent == m_generators) {
        Generator* generator = GeneratorLibrary::GetInstance()->FindGenerator(name);
        if (!generator)
            return {};
        const std::wstring path = generator->GetPath().GetFullPath();
        TraceDebug(L"got generator %ls", path);
        return path;
    }
    // What is left is an entry of the text group: "intro" is looked up as "intro.swf".
    Path* text = TextLibrary::GetInstance()->FindByName(name + kTextExtension);
    return text ? text->GetFullPath() : std::wstring();
}

void VexSourceLibrary::OnBeginDrag(wxTreeEvent& event)
{
    try {
        // wxTreeCtrl makes no drag of its own unless the event is allowed, which is not done here;
        // StartVexDrag does the work, and an empty path starts nothing.
        const std::wstring path = DragPath(event.GetItem());
        if (!path.empty())
            StartVexDrag(this, kVexDataVisual, path, false);
    } catch (...) {
        TraceDebug(L"Got exception doing source drag");
    }
}

wxMenu* VexSourceLibrary::CreateCameraMenu(Camera* camera)
{
    auto* menu = new wxMenu;
    if (PVApplication* application = PVApplication::GetInstance())
        application->AppendCameraMenu(menu, camera);
    menu->AppendCheckItem(kDeinterlaceId, wxGetTranslation(wxS("Deinterlace")));
    // The item has to be in the menu before it can be ticked. A null camera leaves it unticked.
    menu->Check(kDeinterlaceId, camera && camera->IsDeinterlacing());
    return menu;
}

void VexSourceLibrary::OnItemRightClick(wxTreeEvent& event)
{
    try {
        const wxTreeItemId item = event.GetItem();
        if (!item.IsOk())
            return;
        // OnMenu finds its camera through the selection, so the clicked item must be selected
        // before the menu opens; otherwise the command would go to the camera selected earlier.
        SelectItem(item);
        if (Camera* camera = FindCamera(item)) {
            // The menu is ours to delete, once PopupMenu has returned. PopupMenu wants client
            // coordinates while the mouse position is in screen coordinates.
            std::unique_ptr<wxMenu> menu(CreateCameraMenu(camera));
            PopupMenu(menu.get(), ScreenToClient(wxGetMousePosition()));
        }
    } catch (...) {
        TraceDebug(L"Got exception opening camera setup menu");
    }
}

void VexSourceLibrary::OnMenu(wxCommandEvent& event)
{
    try {
        // The camera is looked up again instead of being kept from the right click, so one that
        // has gone while the menu was up gives null and the command is dropped.
        Camera* camera = FindCamera(GetSelection());
        if (!camera)
            return;
        const int id = event.GetId();
        if (id >= 1 && id <= 6)
            camera->ShowSetupPage(id);
        else if (id == kDeinterlaceId)
            camera->SetDeinterlacing(!camera->IsDeinterlacing());
    } catch (...) {
        TraceDebug(L"Got exception doing camera setup");
    }
}
