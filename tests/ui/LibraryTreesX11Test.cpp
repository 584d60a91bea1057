// The effect, folder and source trees made by the layout loader from their
// class names: what each lists, what each drag carries (recorded by the drag
// hook instead of a real drag), the folder browser's choice among nested
// top-level entries, and the camera menu.
#include "CellWindowFixture.h"
#include "TestLayout.h"

#include "effects/EffectCategory.h"
#include "generators/cameras/GeneratorCameraModuleLibrary.h"
#include "generators/GeneratorLibrary.h"
#include "generators/GeneratorModuleLibrary.h"
#include "generators/GeneratorParameterService.h"
#include "core/SetupData.h"
#include "platform/dshow/CaptureDevices.h"
#include "platform/dshow/CaptureSettings.h"
#include "sources/cameras/DSCameraEnumerator.h"
#include "sources/TextLibrary.h"
#include "tests/generators/TestModules.h"
#include "ui/browsers/VexEffectLibrary.h"
#include "ui/browsers/VexFileBrowser.h"
#include "tests/support/ScriptedModalHook.h"
#include "ui/browsers/VexSourceLibrary.h"

#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/xrc/xmlres.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Last: it brings in Xlib, whose macros would clash with the names above.
#include "tests/support/X11PixelFixture.h"

namespace {

// An effect that needs a GPU level.
class LevelledEffect : public FakeEffect {
public:
    // The level is set once the base has its name. Two effects of one name and different levels
    // let a test see which of them the library keeps.
    LevelledEffect(const wchar_t* name, std::int32_t level) : FakeEffect(name) { SetRequiredLevel(level); }
};

// One call of the drag hook. The record is a copy, so it can be checked after the drag has ended.
struct Drag {
    wxWindow* source;
    VexDataRecord record;
    bool movesByDefault;
};

// The folder is pasted between two raw strings without XML escaping, so its path must not hold
// characters such as & or <.
std::string Layout(const std::string& folder)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxPanel" name="ID_TREES_PANEL">
    <object class="wxTreeCtrl" name="ID_EFFECT_TREE" subclass="VexEffectLibrary">
      <pos>0,0</pos>
      <size>150,200</size>
      <style>wxTR_HAS_BUTTONS|wxTR_HIDE_ROOT</style>
    </object>
    <object class="wxGenericDirCtrl" name="ID_DIRCTRL" subclass="VexFileBrowser">
      <pos>160,0</pos>
      <size>150,200</size>
      <defaultfolder>)" +
           folder + R"(</defaultfolder>
    </object>
    <object class="wxTreeCtrl" name="ID_SOURCE_TREE" subclass="VexSourceLibrary">
      <pos>320,0</pos>
      <size>150,200</size>
      <style>wxTR_HAS_BUTTONS|wxTR_HIDE_ROOT</style>
    </object>
  </object>
</resource>
)";
}

struct LibraryTrees : CellWindowFixture {
    // The libraries are singletons shared by the whole process, so they are dropped before the
    // test as well as after it: entries left by another test would show up in the trees.
    void SetUp() override
    {
        CellWindowFixture::SetUp();
        DropSourceLibraries();
        // The default action belongs to the running drag, so it is read inside the hook and stored
        // with the record. The hook's return value stands for the result of a real drag, here a
        // copy.
        SetVexDragHook([this](wxWindow* source, const VexDataRecord& record) {
            drags.push_back({source, record, RunningVexDragMovesByDefault()});
            return wxDragCopy;
        });
        std::filesystem::create_directories(dir.File("media/sub"));
        // The drag test needs one file that is media, one that is not, and a folder.
        MakeFile("media/a.jpg");
        MakeFile("media/notes.txt");
    }
    void TearDown() override
    {
        // A panel exists only if the layout was loaded, so a test that never called LoadTrees has
        // nothing to unload. Each test writes its own layout with its own folder in it, so the old
        // one must not stay in the resource system.
        if (panel)
            wxXmlResource::Get()->Unload(wxString::FromUTF8(layoutFile));
        // The enumerator goes first, then the stored settings, and only then the test devices and
        // the backend that its cameras came from.
        CameraEnumerator::Uninstall();
        // The camera format that the pin page stores is held here and must not reach the next
        // test's camera, which has the same name.
        DeleteSingleton<SetupData>();
        dshow::ClearTestCaptureDevices();
        dshow::SetCaptureBackend("");
        DropSourceLibraries();
        CellWindowFixture::TearDown();
    }
    // Runs in TearDown while the fixture's members still live, because the module that AddSources
    // appends points at drawScript.
    static void DropSourceLibraries()
    {
        DeleteSingleton<TextLibrary>();
        DeleteSingleton<GeneratorLibrary>();
        DeleteSingleton<GeneratorModuleLibrary>();
        DeleteSingleton<GeneratorCameraModuleLibrary>();
        DeleteSingleton<GeneratorParameterService>();
    }

    // The trees of the layout, with the folder browser on the media folder.
    void LoadTrees()
    {
        layoutFile = skin.File("trees.xrc");
        // The stream is a temporary: it is closed at the end of this statement, so the loader on
        // the next line reads a complete file.
        std::ofstream(layoutFile) << Layout(dir.File("media"));
        ASSERT_TRUE(LoadTestLayout(layoutFile));
        panel = wxXmlResource::Get()->LoadPanel(frame, "ID_TREES_PANEL");
        ASSERT_NE(panel, nullptr);
        // The casts also check the loader: a plain wxTreeCtrl or wxGenericDirCtrl in place of the
        // subclass would give null here and fail the assertions below.
        effects = wxDynamicCast(frame->FindWindow(XRCID("ID_EFFECT_TREE")), VexEffectLibrary);
        files = wxDynamicCast(frame->FindWindow(XRCID("ID_DIRCTRL")), VexFileBrowser);
        sources = wxDynamicCast(frame->FindWindow(XRCID("ID_SOURCE_TREE")), VexSourceLibrary);
        ASSERT_NE(effects, nullptr);
        ASSERT_NE(files, nullptr);
        ASSERT_NE(sources, nullptr);
        // What the main window does with the folder browser.
        files->Bind(wxEVT_TREE_BEGIN_DRAG, &VexFileBrowser::OnBeginDrag, files);
    }

    // A camera "Cam" of the test capture backend, two generators and the text movie intro.swf.
    void AddSources()
    {
        // The backend is chosen and its device list emptied before "Cam" is added, so that it is
        // the one test device when the enumerator is made.
        dshow::SetCaptureBackend("test");
        dshow::ClearTestCaptureDevices();
        dshow::AddTestCaptureDevice(L"Cam", "smpte", 32, 24);
        CameraEnumerator::Install(new DSCameraEnumerator);
        std::filesystem::create_directories(dir.File("gen"));
        // The alias must point at the test's folder before the library loads.
        Path::SetAlias(L"gen", Wide(dir.File("gen")));
        for (const char* name : {"Plasma", "Tunnel"})
            std::ofstream(dir.File("gen/" + std::string(name) + ".xml"))
                << "<Generator name='" << name << "'><Passes><pass module='Draw'/></Passes></Generator>";
        GeneratorLibrary* generators = GeneratorLibrary::GetInstance();
        // Both generator files name the module Draw in their pass, so it is registered before Load
        // reads them.
        GeneratorModuleLibrary::GetInstance()->Append(new ScriptedModule(L"Draw", &drawScript));
        ASSERT_TRUE(generators->Load());
        ASSERT_EQ(generators->GetCount(), 2);
        MakeFile("bin/texts/intro.swf");
    }

    // Sends the tree's begin-drag event for the item, as a press-and-move does.
    static void BeginDrag(wxTreeCtrl* tree, const wxTreeItemId& item)
    {
        wxTreeEvent event(wxEVT_TREE_BEGIN_DRAG, tree, item);
        tree->GetEventHandler()->ProcessEvent(event);
    }
    // Looks at direct children only and returns the first with that text, or an invalid item. A
    // nested entry takes two calls, first for its group and then for itself.
    static wxTreeItemId Child(wxTreeCtrl* tree, const wxTreeItemId& parent, const wxString& text)
    {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree->GetFirstChild(parent, cookie); child.IsOk();
             child = tree->GetNextChild(parent, cookie))
            if (tree->GetItemText(child) == text)
                return child;
        return wxTreeItemId();
    }
    // The item's children as "text:image", a child with children of its own
    // followed by them in brackets, "+" after an expanded one.
    static std::string Describe(wxTreeCtrl* tree, const wxTreeItemId& parent)
    {
        std::string text;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree->GetFirstChild(parent, cookie); child.IsOk();
             child = tree->GetNextChild(parent, cookie)) {
            if (!text.empty())
                text += " ";
            text += tree->GetItemText(child).utf8_string() + ":" + std::to_string(tree->GetItemImage(child));
            if (tree->ItemHasChildren(child))
                text += std::string(tree->IsExpanded(child) ? "+" : "") + "[" + Describe(tree, child) + "]";
        }
        return text;
    }
    // The drag of the item, or none.
    std::optional<Drag> DragOf(wxTreeCtrl* tree, const wxTreeItemId& item)
    {
        drags.clear();
        BeginDrag(tree, item);
        EXPECT_LE(drags.size(), 1u);
        return drags.empty() ? std::nullopt : std::optional<Drag>(drags.front());
    }

    // Kept after loading because TearDown unloads the layout by the same name.
    std::string layoutFile;
    // A child of the frame, which destroys it. It stays null until LoadTrees has made it, and
    // TearDown relies on that.
    wxPanel* panel = nullptr;
    VexEffectLibrary* effects = nullptr;
    VexFileBrowser* files = nullptr;
    VexSourceLibrary* sources = nullptr;
    // Filled by the hook from SetUp, in the order of the drags.
    std::vector<Drag> drags;
    // The Draw module holds a pointer to this, so it has to outlive the module library.
    ModuleScript drawScript;
};

// The fixture's own library already holds Wobble under "Test", which is why that category comes
// first. Gamma is added after Motion exists and still has to appear beside Alpha, so the order is
// that of the categories and then of the effects within each.
TEST_F(LibraryTrees, TheEffectTreeFilesEffectsUnderTheLibrarysCategoriesInOrder)
{
    EffectLibrary* library = EffectLibrary::GetInstance();
    library->AddEffect(new FakeEffect(L"Alpha"), L"Colour");
    library->AddEffect(new FakeEffect(L"Beta"), L"Motion");
    // The category "Empty" outlives the effect it was made for, which a
    // same-named effect of a higher level replaces under "Motion".
    library->AddEffect(new LevelledEffect(L"Twin", 0), L"Empty");
    library->AddEffect(new FakeEffect(L"Gamma"), L"Colour");
    auto* lost = new FakeEffect(L"Lost");
    library->AddEffect(lost, L"Motion");
    library->AddEffect(new LevelledEffect(L"Twin", 1), L"Motion");
    EffectCategory unlisted(L"Nowhere");
    // Lost now points at a category that the library does not list. The tree goes by the library's
    // categories, so Lost must appear nowhere, not even under Motion where it was added.
    lost->SetCategory(&unlisted);

    LoadTrees();
    effects->Init(library);
    EXPECT_EQ(effects->GetItemText(effects->GetRootItem()), "EffectList");
    // Twin at level 1 has taken the place of Twin at level 0, so Motion shows it once and Empty is
    // left without children. Categories have no image (-1), effects have image 1.
    EXPECT_EQ(Describe(effects, effects->GetRootItem()),
              "Test:-1+[Wobble:1] Colour:-1+[Alpha:1 Gamma:1] Motion:-1+[Beta:1 Twin:1] Empty:-1");
    EXPECT_EQ(effects->GetImageList()->GetImageCount(), 2);

    const wxTreeItemId colour = Child(effects, effects->GetRootItem(), "Colour");
    // A category that holds effects drags nothing; a leaf drags its name as an effect.
    EXPECT_FALSE(DragOf(effects, colour));
    const std::optional<Drag> gamma = DragOf(effects, Child(effects, colour, "Gamma"));
    ASSERT_TRUE(gamma);
    EXPECT_EQ(gamma->source, effects);
    EXPECT_EQ(gamma->record.kind, kVexDataEffect);
    EXPECT_EQ(gamma->record.text, L"Gamma");
    EXPECT_EQ(gamma->record.token, 0u);
    EXPECT_TRUE(gamma->movesByDefault);
    // A category without children counts as a leaf, so it does drag, with its own name as the
    // effect's.
    const std::optional<Drag> empty = DragOf(effects, Child(effects, effects->GetRootItem(), "Empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->record.kind, kVexDataEffect);
    EXPECT_EQ(empty->record.text, L"Empty");
}

TEST_F(LibraryTrees, TheTreesShowTheirIconsAtSixteenPixelsAndBuildWithoutThem)
{
    // Only the effects' picture, of another size; the source tree finds none.
    std::filesystem::create_directories(dir.File("res/bitmaps/skin"));
    // 32 by 20 is neither square nor the icon size, so the picture has to be scaled to pass the
    // size check below.
    ASSERT_TRUE(WritePicture(dir.File("res/bitmaps/skin/effects.png"), 32, 20, wxBITMAP_TYPE_PNG, {250, 0, 0}));
    LoadTrees();
    effects->Init(EffectLibrary::GetInstance());
    sources->Init();
    wxImageList* effectIcons = effects->GetImageList();
    ASSERT_EQ(effectIcons->GetImageCount(), 2);
    const wxImage icon = effectIcons->GetBitmap(1).ConvertToImage();
    EXPECT_EQ(icon.GetSize(), wxSize(16, 16));
    // The pixel value has red in its highest byte: red 250 is FA, which gives FA0000. The middle
    // of the icon is read, away from edges that scaling could blend.
    EXPECT_EQ(ImagePixel(icon, 8, 8), 0xFA0000ul);
    EXPECT_EQ(ImagePixel(effectIcons->GetBitmap(0).ConvertToImage(), 8, 8), 0xFFFFFFul);
    // The count stays at four without any picture, because the entries refer to images by index:
    // cameras use 1, generators 2 and texts 3. A missing picture leaves a white image in its
    // place.
    ASSERT_EQ(sources->GetImageList()->GetImageCount(), 4);
    EXPECT_EQ(ImagePixel(sources->GetImageList()->GetBitmap(3).ConvertToImage(), 8, 8), 0xFFFFFFul);
    EXPECT_EQ(Describe(effects, effects->GetRootItem()), "Test:-1+[Wobble:1]");
    // No sources were added, yet the three groups are still listed, empty.
    EXPECT_EQ(Describe(sources, sources->GetRootItem()), "Live Inputs:-1 Live Generators:-1 Texts:-1");
}

TEST_F(LibraryTrees, ARealPressAndMoveOnAnEffectDragsItsName)
{
    LoadTrees();
    effects->Init(EffectLibrary::GetInstance());
    frame->Show();
    const wxTreeItemId wobble = Child(effects, Child(effects, effects->GetRootItem(), "Test"), "Wobble");
    ASSERT_TRUE(wobble.IsOk());
    ASSERT_TRUE(PumpUntil([&] { return effects->IsShownOnScreen(); }));
    wxRect box;
    // The rectangle of the text alone is asked for, and it may be missing or empty until the tree
    // has been laid out, hence the wait.
    ASSERT_TRUE(PumpUntil([&] { return effects->GetBoundingRect(wobble, box, true) && box.width > 0; }));
    const wxPoint at(box.x + box.width / 2, box.y + box.height / 2);
    // XSync waits until the X server has handled the simulated input, so the events it causes are
    // there to be pumped. Without it a step could run before the one before it has arrived.
    const auto settle = [] {
        XSync(wxGetX11Display(), False);
        PumpPending();
    };
    wxUIActionSimulator pointer;
    pointer.MouseMove(effects->ClientToScreen(at));
    settle();
    pointer.MouseDown();
    settle();
    // A press becomes a drag only once the pointer has moved some way. The steps go from (3, 2) to
    // at most (18, 12) pixels off the press and end as soon as the hook has recorded a drag.
    for (int step = 1; step <= 6 && drags.empty(); ++step) {
        pointer.MouseMove(effects->ClientToScreen(at + wxPoint(3 * step, 2 * step)));
        settle();
    }
    // Releases the button in every case before the assertions, so that a failure does not leave it
    // held down for later tests.
    pointer.MouseUp();
    settle();
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].record.kind, kVexDataEffect);
    EXPECT_EQ(drags[0].record.text, L"Wobble");
}

// A folder browser whose top-level entries are the test's folders.
class SectionedBrowser : public VexFileBrowser {
public:
    explicit SectionedBrowser(std::vector<std::wstring> paths) : m_paths(std::move(paths)) {}

    void SetupSections() override
    {
        // The path serves as the entry's label too. Items are added in the order of the paths, so
        // sections[i] belongs to path i.
        for (const std::wstring& path : m_paths)
            sections.push_back(AddSection(path, path));
    }

    std::vector<wxTreeItemId> sections;

private:
    std::vector<std::wstring> m_paths;
};

TEST_F(LibraryTrees, TheFolderBrowserTakesTheLongestTopLevelEntryThatHoldsThePath)
{
    const std::wstring outer = Wide(dir.File("disk"));
    const std::wstring inner = outer + L"/shortcut";
    std::filesystem::create_directories(dir.File("disk/shortcut/deep"));

    // "none" for an invalid item; -1 for a done flag left as it was.
    struct Row {
        // The entries in the order they are added; found is an index into them.
        std::vector<std::wstring> sections;
        std::wstring path;
        int found;
        int done;
    };
    // For disk/shortcut/deep both entries hold the path and the longer one, index 1, wins; done is
    // 0 because the path lies below it. A trailing slash still names the entry itself, so done is
    // 1. "/shortcutted" only begins with the same letters as "/shortcut": an entry matches whole
    // folder names, so outer is taken.
    const Row rows[] = {
        {{outer, inner}, inner + L"/deep", 1, 0},
        {{outer, inner}, inner, 1, 1},
        {{outer, inner}, inner + L"/", 1, 1},
        {{outer, inner}, outer + L"/other", 0, 0},
        {{outer, inner}, outer + L"/shortcutted", 0, 0},
        {{outer, inner}, outer, 0, 1},
        // Case counts.
        {{outer, inner}, outer + L"/SHORTCUT", 0, 0},
        {{outer, inner}, Wide(dir.File("elsewhere")), -1, -1},
        // Of equal entries the earlier; the flag follows the last match in
        // order, not the one returned.
        {{inner, outer, outer + L"/"}, outer + L"/x", 1, 0},
        {{inner, outer, outer + L"/"}, inner, 0, 0},
    };
    for (const Row& row : rows) {
        // Each row needs a browser of its own, since the entries are laid down while it is
        // created.
        auto* browser = new SectionedBrowser(row.sections);
        ASSERT_TRUE(browser->Create(frame, wxID_ANY, wxEmptyString));
        // Both starting values are tried: with only one, a flag left alone could not be told from
        // a flag set to that value.
        for (const bool before : {false, true}) {
            bool done = before;
            const wxTreeItemId found = browser->FindChild(browser->GetRootId(), row.path, done);
            SCOPED_TRACE(wxString(row.path).utf8_string());
            if (row.found < 0)
                EXPECT_FALSE(found.IsOk());
            else
                EXPECT_EQ(found, browser->sections[std::size_t(row.found)]);
            EXPECT_EQ(done, row.done < 0 ? before : row.done == 1);
        }
        browser->Destroy();
    }

    // The folder "shortcut" can be reached in two ways, as an entry of its own and as a subfolder
    // of outer. SetPath must take the entry, and "deep" must then hang below that entry and not
    // below outer's subfolder.
    auto* browser = new SectionedBrowser({outer, inner});
    ASSERT_TRUE(browser->Create(frame, wxID_ANY, wxEmptyString));
    browser->SetPath(inner);
    EXPECT_EQ(browser->GetTreeCtrl()->GetSelection(), browser->sections[1]);
    browser->SetPath(inner + L"/deep");
    const wxTreeItemId deep = browser->GetTreeCtrl()->GetSelection();
    EXPECT_EQ(browser->GetPath(), inner + L"/deep");
    EXPECT_EQ(browser->GetTreeCtrl()->GetItemParent(deep), browser->sections[1]);
}

TEST_F(LibraryTrees, AFileDragCarriesTheFolderOrMediaPathAndCopiesByDefault)
{
    LoadTrees();
    wxTreeCtrl* tree = files->GetTreeCtrl();
    struct Row {
        const char* entry;
        bool drags;
    };
    for (const Row& row : {Row{"media/notes.txt", false}, Row{"media/a.jpg", true}, Row{"media/sub", true}}) {
        SCOPED_TRACE(row.entry);
        const std::wstring path = Wide(dir.File(row.entry));
        files->SetPath(path);
        const wxTreeItemId item = tree->GetSelection();
        ASSERT_EQ(files->GetPath(item), path);
        // SetPath has selected the item already. Clearing the selection makes the check after the
        // drag mean something: the handler has to select the item again, even for notes.txt, which
        // drags nothing.
        tree->Unselect();
        const std::optional<Drag> drag = DragOf(tree, item);
        EXPECT_EQ(tree->GetSelection(), item);
        ASSERT_EQ(drag.has_value(), row.drags);
        if (!drag)
            continue;
        EXPECT_EQ(drag->source, files);
        EXPECT_EQ(drag->record.kind, kVexDataVisual);
        EXPECT_EQ(drag->record.text, path);
        EXPECT_EQ(drag->record.token, 0u);
        // Unlike an effect, which moves by default, a file is copied.
        EXPECT_FALSE(drag->movesByDefault);
    }
}

TEST_F(LibraryTrees, TheSourceTreeDragsCamerasGeneratorsAndTextsAsTheirPaths)
{
    AddSources();
    LoadTrees();
    sources->Init();
    EXPECT_EQ(sources->GetItemText(sources->GetRootItem()), "rootItem");
    EXPECT_EQ(Describe(sources, sources->GetRootItem()),
              "Live Inputs:-1+[Cam:1] Live Generators:-1+[Plasma:2 Tunnel:2] Texts:-1+[intro:3]");

    // The groups have children here, and none of them drags anything.
    for (const wxTreeItemId& group : {sources->GetCameraGroup(), sources->GetGeneratorGroup(), sources->GetTextGroup()})
        EXPECT_FALSE(DragOf(sources, group));
    struct Row {
        wxTreeItemId item;
        std::wstring path;
    };
    // Cameras and generators travel as "#camera:" or "#generator:" followed by the entry's name, a
    // text as the path of its file with the extension that the tree leaves out.
    const Row rows[] = {
        {Child(sources, sources->GetCameraGroup(), "Cam"), L"#camera:Cam"},
        {Child(sources, sources->GetGeneratorGroup(), "Tunnel"), L"#generator:Tunnel"},
        {Child(sources, sources->GetTextGroup(), "intro"), Wide(dir.File("bin")) + L"/texts/intro.swf"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(wxString(row.path).utf8_string());
        const std::optional<Drag> drag = DragOf(sources, row.item);
        ASSERT_TRUE(drag);
        EXPECT_EQ(drag->source, sources);
        EXPECT_EQ(drag->record.kind, kVexDataVisual);
        // Compared as paths, not as strings, so that a doubled separator makes no difference.
        EXPECT_EQ(std::filesystem::path(drag->record.text), std::filesystem::path(row.path));
        EXPECT_EQ(drag->record.token, 0u);
        EXPECT_FALSE(drag->movesByDefault);
    }
    EXPECT_TRUE(trace->Has(L"got generator #generator:Tunnel"));

    // Entries whose camera or text has gone drag nothing.
    CameraEnumerator::Get()->ReleaseAll();
    DeleteSingleton<TextLibrary>();
    EXPECT_FALSE(DragOf(sources, rows[0].item));
    EXPECT_FALSE(DragOf(sources, rows[2].item));
}

TEST_F(LibraryTrees, TheCameraMenuOffersTheDevicesPagesAndDeinterlacingWhichItsCommandTurnsOver)
{
    AddSources();
    LoadTrees();
    sources->Init();
    Camera* camera = CameraEnumerator::Get()->FindByName(L"Cam");
    ASSERT_NE(camera, nullptr);
    const wxTreeItemId cam = Child(sources, sources->GetCameraGroup(), "Cam");
    EXPECT_EQ(sources->FindCamera(cam), camera);
    EXPECT_EQ(sources->FindCamera(Child(sources, sources->GetGeneratorGroup(), "Plasma")), nullptr);

    // Builds a new menu on each call, because the tick shows the camera's state at the time the
    // menu is made. The caller owns the menu, hence the unique_ptr.
    const auto menuTicked = [&] {
        std::unique_ptr<wxMenu> menu(sources->CreateCameraMenu(camera));
        // A test device has controls, formats and two inputs, but no tuner.
        std::vector<std::string> labels;
        for (const wxMenuItem* item : menu->GetMenuItems())
            labels.push_back(std::to_string(item->GetId()) + " " + item->GetItemLabelText().utf8_string());
        EXPECT_EQ(labels, (std::vector<std::string>{"1 Setup Filter...", "2 Setup Pin...", "3 Select Input...",
                                                     "7 Deinterlace"}));
        wxMenuItem* item = menu->FindItem(VexSourceLibrary::kDeinterlaceId);
        EXPECT_NE(item, nullptr);
        EXPECT_TRUE(item && item->IsCheckable());
        // The expectations above do not end the lambda, so a missing entry must still be guarded
        // against here.
        return item && item->IsChecked();
    };
    // The event carries an id and no camera: the tree applies it to the selected item. A camera
    // must therefore be selected before a command can reach it.
    const auto command = [&](int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        sources->GetEventHandler()->ProcessEvent(event);
    };
    ASSERT_FALSE(camera->IsDeinterlacing());
    EXPECT_FALSE(menuTicked());
    sources->SelectItem(cam);
    command(VexSourceLibrary::kDeinterlaceId);
    EXPECT_TRUE(camera->IsDeinterlacing());
    EXPECT_TRUE(menuTicked());
    // A page's command shows that page; other ids change nothing.
    ScriptedModalHook hook;
    // The answer closes the page's dialog at once; its title is recorded and shows which page was
    // opened.
    hook.Answer(wxID_CANCEL);
    command(1);
    EXPECT_EQ(hook.Titles(), std::vector<std::string>{"Video Capture Filter - Cam"});
    command(8);
    EXPECT_TRUE(camera->IsDeinterlacing());
    command(VexSourceLibrary::kDeinterlaceId);
    EXPECT_FALSE(camera->IsDeinterlacing());

    // With a generator selected the command names no camera.
    sources->SelectItem(Child(sources, sources->GetGeneratorGroup(), "Plasma"));
    command(VexSourceLibrary::kDeinterlaceId);
    // Deinterlacing was off before this command, so a command that wrongly reached the camera
    // would have turned it on.
    EXPECT_FALSE(camera->IsDeinterlacing());
}

TEST_F(LibraryTrees, ThePinPageFromTheCameraMenuChoosesTheFormatThroughItsOwnWidgets)
{
    Path::SetAlias(L"prefs", Wide(dir.Path()));
    AddSources();
    LoadTrees();
    sources->Init();
    Camera* camera = CameraEnumerator::Get()->FindByName(L"Cam");
    ASSERT_NE(camera, nullptr);
    // The camera runs before the page opens, so the later size check also covers changing the
    // format of a running camera. The width of 32 is the starting point for that change.
    ASSERT_TRUE(camera->Start());
    EXPECT_EQ(camera->GetWidth(), 32);
    const wxTreeItemId cam = Child(sources, sources->GetCameraGroup(), "Cam");
    sources->SelectItem(cam);
    std::unique_ptr<wxMenu> menu(sources->CreateCameraMenu(camera));
    wxMenuItem* pin = menu->FindItem(2);
    ASSERT_NE(pin, nullptr);
    ASSERT_EQ(pin->GetItemLabelText(), "Setup Pin...");

    ScriptedModalHook hook;
    std::vector<wxString> sizes;
    // Runs while the dialog is open. An assertion in here leaves only the lambda, so the sizes are
    // collected and compared after the dialog has closed.
    hook.Show([&](wxDialog& dialog) {
        auto* size = dynamic_cast<wxChoice*>(wxWindow::FindWindowByName("ID_CAMERA_SIZE", &dialog));
        auto* pixels = dynamic_cast<wxChoice*>(wxWindow::FindWindowByName("ID_CAMERA_PIXELS", &dialog));
        ASSERT_TRUE(size && pixels);
        for (unsigned i = 0; i < size->GetCount(); ++i)
            sizes.push_back(size->GetString(i));
        // SetStringSelection changes the choice without sending an event, so the event a user's
        // pick would cause is sent by hand. Without it the dialog would not hear of the new value.
        const auto choose = [](wxChoice* choice, const char* text) {
            choice->SetStringSelection(text);
            wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
            event.SetEventObject(choice);
            event.SetInt(choice->GetSelection());
            choice->GetEventHandler()->ProcessEvent(event);
        };
        choose(size, "16 x 12");
        choose(pixels, "I420");
        // The dialog is accepted through its own OK button, so the page's handling of OK runs as
        // well.
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        ok.SetEventObject(dialog.FindWindow(wxID_OK));
        dialog.FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(ok);
    });
    // Choosing the menu's entry sends its command to the tree.
    wxCommandEvent chosen(wxEVT_MENU, pin->GetId());
    sources->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(hook.Titles(), std::vector<std::string>{"Video Capture Pin - Cam"});
    EXPECT_EQ(sizes, (std::vector<wxString>{"32 x 24", "16 x 12"}));
    // The camera runs again at the chosen format, and the store keeps it.
    EXPECT_EQ(camera->GetWidth(), 16);
    EXPECT_EQ(camera->GetHeight(), 12);
    std::uint8_t bytes[32];
    std::size_t length = 0;
    // The key is made of the camera's name between "cam:" and ":format". The length returned, not
    // the size of the buffer, tells the reader how many bytes count.
    ASSERT_TRUE(SetupData::GetInstance()->GetBinary(L"cam:Cam:format", bytes, sizeof bytes, length));
    dshow::CaptureFormat saved;
    ASSERT_TRUE(dshow::ReadCaptureFormat(bytes, length, saved));
    EXPECT_EQ(saved.width, 16);
    EXPECT_EQ(dshow::PixelFormatName(saved.pixelFormat), L"I420");
    // Stops the capture before TearDown removes the enumerator and the test devices.
    camera->Close();
}

} // namespace
