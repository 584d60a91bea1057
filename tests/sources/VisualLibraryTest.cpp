// The visual library's sharing, its removals and their announcements, over
// fake users, a fake generator finder and a recording observer; and the
// text library's listing.
#include "SourcesFixture.h"

#include "sources/GeneratorFinder.h"
#include "sources/TextLibrary.h"
#include "sources/VisualHandler.h"
#include "sources/VisualLibrary.h"
#include "sources/VisualUsers.h"
#include "tests/support/FakeCamera.h"
#include "tests/support/FakeVisualSource.h"
#include "tests/support/FileTestSupport.h"

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Counts its living objects, so a test can see a deletion by the library without touching the
// deleted source. The count is static and outlasts a test, so SetUp sets it back to zero.
class CountedSource : public FakeVisualSource {
public:
    explicit CountedSource(VisualKind kind) : FakeVisualSource(kind) { ++live; }
    ~CountedSource() override { --live; }
    static inline int live = 0;
};

// Takes JPEG files; a file named "*live.jpg" gives a live source and one
// named "*throw.jpg" throws.
class FakeLoader : public VisualHandler {
public:
    FakeLoader() : VisualHandler(MakeFourCC("JPEG"), L"fake loader") {}
    VisualSource* CreateSource(Path& path) override
    {
        // The words are looked for in the file name alone, so the temporary folder's own name
        // cannot trigger them. They match anywhere in it, so a test that wants a plain still must
        // avoid both.
        const std::wstring name = path.GetFileName();
        if (name.find(L"throw") != std::wstring::npos)
            throw std::runtime_error("damaged");
        return new CountedSource(name.find(L"live") != std::wstring::npos ? VisualKindLive : VisualKindStill);
    }
    bool Accepts(MediaKind kind) override { return kind == MediaJpeg; }
};

// Holds a reference to the test's set, not a copy: a test assigns `used` after the fixture has
// installed this object, and the next question already sees the change.
class FakeUsers : public VisualUsers {
public:
    explicit FakeUsers(std::set<const VisualSource*>& used) : used(used) {}
    bool IsInUse(const VisualSource* visual) override { return used.count(visual) > 0; }
    std::set<const VisualSource*>& used;
};

class FakeGenerators : public GeneratorFinder {
public:
    explicit FakeGenerators(VisualSource* plasma) : plasma(plasma) {}
    // Hands out the same object each time, a member of the fixture, so the library must not delete
    // it.
    VisualSource* FindGenerator(const std::wstring& name) override { return name == L"Plasma" ? plasma : nullptr; }
    VisualSource* plasma;
};

struct Recorder : Observer {
    void Update(Observable*, ObservableData* data) override
    {
        // The cast relies on the library sending nothing but VisualLibraryEvent to its observers.
        // The tests expect code 0 for a load, 1 for a removal and 2, with a null visual, for a
        // clear.
        auto* event = static_cast<VisualLibraryEvent*>(data);
        events.push_back({event->GetCode(), event->GetVisual()});
        // A removal is announced while the visual is still alive.
        if (event->GetCode() == VisualLibraryEvent::kRemoving)
            aliveAtRemoval.push_back(CountedSource::live);
    }
    std::vector<std::pair<int, VisualSource*>> events;
    std::vector<int> aliveAtRemoval;
};

struct VisualLibraryTest : SourcesFixture {
    void SetUp() override
    {
        SourcesFixture::SetUp();
        CountedSource::live = 0;
        DeleteSingleton<VisualLibrary>();
        VisualSourceService::GetInstance();
        // Made before InstallHandlers adds the program's loaders: the service tries loaders in the
        // order they joined, so this one gets JPEG files first.
        new FakeLoader;
        VisualUsers::Install(new FakeUsers(used));
        GeneratorFinder::Install(new FakeGenerators(&plasma));
        enumerator = new FakeCameraEnumerator;
        CameraEnumerator::Install(enumerator);
        camera = enumerator->Add(L"Cam");
        VisualSourceService::GetInstance()->InstallHandlers(false);
        library = VisualLibrary::GetInstance();
        // The recorder is a member and the library is deleted in TearDown, so the library never
        // outlives its observer.
        library->AddObserver(&recorder);
    }
    void TearDown() override
    {
        // The library goes first, while the enumerator is still installed, because deleting the
        // library closes the cameras it holds.
        DeleteSingleton<VisualLibrary>();
        CameraEnumerator::Uninstall();
        GeneratorFinder::Uninstall();
        VisualUsers::Uninstall();
        SourcesFixture::TearDown();
    }
    // Names starting with '#' are passed on as they are. Others stand for files in the temporary
    // folder, made on first use with the two bytes that start a JPEG file, so a file that must be
    // missing cannot be asked for through here.
    VisualSource* Load(const std::string& name)
    {
        if (name[0] != '#' && !std::filesystem::exists(dir.File(name)))
            WriteBytes(dir.File(name), Bytes{0xFF, 0xD8});
        Path path(name[0] == '#' ? Wide(name) : Wide(dir.File(name)));
        return library->LoadVisual(path);
    }

    TempDir dir;
    std::set<const VisualSource*> used;
    FakeVisualSource plasma{VisualKindLive};
    FakeCameraEnumerator* enumerator = nullptr;
    FakeCamera* camera = nullptr;
    VisualLibrary* library = nullptr;
    Recorder recorder;
};

TEST_F(VisualLibraryTest, LoadsSharesAndAnnouncesByKind)
{
    VisualSource* a = Load("a.jpg");
    ASSERT_NE(a, nullptr);
    // The second load gives the same object: one source lives and one event was sent.
    EXPECT_EQ(Load("a.jpg"), a);
    EXPECT_EQ(CountedSource::live, 1);
    EXPECT_EQ(recorder.events, (std::vector<std::pair<int, VisualSource*>>{{0, a}}));
    EXPECT_TRUE(trace->Has(L"Trying to load visual " + Wide(dir.File("a.jpg"))));

    // The rows build on each other. `kept` starts at 1 for a.jpg, stays there for the generator,
    // which the library does not keep, and becomes 2 with the camera, which the second request
    // shares.
    struct Case {
        const char* path;
        VisualSource* expected;
        int kept;
    } cases[] = {
        {"#generator:Plasma", &plasma, 1},
        {"#generator:", nullptr, 1},
        {"#generator:Nobody", nullptr, 1},
        {"#camera:Cam", camera, 2},
        {"#camera:Cam", camera, 2},
        {"missing.png", nullptr, 2},
    };
    for (const Case& c : cases) {
        // Not through Load, which would create missing.png.
        Path path(Wide(c.path[0] == '#' ? std::string(c.path) : dir.File(c.path)));
        EXPECT_EQ(library->LoadVisual(path), c.expected) << c.path;
        EXPECT_EQ(library->GetCount(), c.kept) << c.path;
    }
    // Still the event of a.jpg alone: neither the generator nor the camera was announced.
    EXPECT_EQ(recorder.events.size(), 1u);
    // The two generator names that find nothing, and the missing file.
    EXPECT_EQ(trace->Count(L"Failed to load visual.."), 3);

    EXPECT_EQ(Load("throw.jpg"), nullptr);
    EXPECT_TRUE(trace->Has(L"Got exception when loading visual"));
    EXPECT_EQ(library->GetCount(), 2);
}

TEST_F(VisualLibraryTest, ClearKeepsCamerasAndDeletesTheRest)
{
    Load("a.jpg");
    Load("b.jpg");
    ASSERT_EQ(Load("#camera:Cam"), camera);
    library->Clear();
    EXPECT_EQ(CountedSource::live, 0);
    // The one left is the camera, which belongs to its enumerator.
    EXPECT_EQ(library->GetCount(), 1);
    EXPECT_EQ(recorder.events.back(), (std::pair<int, VisualSource*>{2, nullptr}));
}

// Seven sources are loaded and five have a reason to stay: three are in the users' set, one is
// live and one is acquired. That leaves two to remove.
TEST_F(VisualLibraryTest, PurgeRemovesOnlyWhatNothingUses)
{
    VisualSource* inCell = Load("cell.jpg");
    VisualSource* background = Load("background.jpg");
    VisualSource* live = Load("live.jpg");
    VisualSource* held = Load("held.jpg");
    VisualSource* acquired = Load("acquired.jpg");
    VisualSource* unused1 = Load("unused1.jpg");
    VisualSource* unused2 = Load("unused2.jpg");
    used = {inCell, background, held};
    ASSERT_TRUE(acquired->Acquire(true));
    // Drops the seven load events, so the comparison below sees what the purge sent.
    recorder.events.clear();

    library->Purge();
    EXPECT_EQ(recorder.events, (std::vector<std::pair<int, VisualSource*>>{{1, unused1}, {1, unused2}}));
    // The first removal is announced with all seven alive and the second with six, so each visual
    // is deleted before the next is announced. Deleting before announcing would give 6 and 5.
    EXPECT_EQ(recorder.aliveAtRemoval, (std::vector<int>{7, 6}));
    EXPECT_EQ(CountedSource::live, 5);
    EXPECT_EQ(library->GetCount(), 5);
    EXPECT_EQ(Load("live.jpg"), live);
    acquired->Release();
}

TEST_F(VisualLibraryTest, RemoveIfUnusedLeavesUsedVisualsAndCameraStaysWithItsEnumerator)
{
    VisualSource* inCell = Load("cell.jpg");
    VisualSource* other = Load("other.jpg");
    used = {inCell};
    recorder.events.clear();
    EXPECT_FALSE(library->RemoveIfUnused(inCell));
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(library->GetCount(), 2);

    EXPECT_TRUE(library->RemoveIfUnused(other));
    EXPECT_EQ(recorder.events, (std::vector<std::pair<int, VisualSource*>>{{1, other}}));
    EXPECT_EQ(CountedSource::live, 1);
    CountedSource stranger(VisualKindStill);
    // A visual the library never loaded also answers true, and it must not be deleted: this one is
    // on the stack.
    EXPECT_TRUE(library->RemoveIfUnused(&stranger));

    ASSERT_EQ(Load("#camera:Cam"), camera);
    EXPECT_TRUE(camera->IsOpen());
    // Removing a camera closes it but leaves the object with its enumerator, so it can be loaded
    // again below.
    EXPECT_TRUE(library->RemoveIfUnused(camera));
    EXPECT_FALSE(camera->IsOpen());
    EXPECT_EQ(enumerator->FindByName(L"Cam"), camera);

    ASSERT_EQ(Load("#camera:Cam"), camera);
    DeleteSingleton<VisualLibrary>();
    EXPECT_EQ(enumerator->FindByName(L"Cam"), camera);
    // One close from RemoveIfUnused and one from deleting the library while it held the reopened
    // camera.
    EXPECT_EQ(camera->closes, 2);
    EXPECT_EQ(FakeCamera::live, 1);
}

TEST_F(VisualLibraryTest, TextLibraryListsTheTextMoviesByExactName)
{
    std::filesystem::create_directory(dir.File("texts"));
    WriteBytes(dir.File("texts/title.swf"), Bytes{1});
    WriteBytes(dir.File("texts/notes.txt"), Bytes{1});
    // The text library looks for its folder under the alias "bin", so pointing that at the
    // temporary folder makes it list the files written above.
    Path::SetAlias(L"bin", Wide(dir.Path()));
    DeleteSingleton<TextLibrary>();
    TextLibrary* texts = TextLibrary::GetInstance();
    EXPECT_TRUE(texts->Scan());
    EXPECT_EQ(texts->GetCount(), 1);
    ASSERT_NE(texts->FindByName(L"title.swf"), nullptr);
    EXPECT_EQ(texts->FindByName(L"title.swf")->GetFileName(), L"title.swf");
    EXPECT_EQ(texts->FindByName(L"TITLE.SWF"), nullptr);
    EXPECT_TRUE(trace->HasPrefix(L"Adding "));
    // TearDown does not delete this singleton, so it is done here; otherwise its list would
    // outlast the temporary folder.
    DeleteSingleton<TextLibrary>();
}

} // namespace
