// How the visual source service turns paths into open sources: the loaders'
// registration order, the fall-through from a loader whose source fails to
// open, cameras by name, and natural-size opens.
#include "SourcesFixture.h"

#include "gpu/display/VisualSizer.h"
#include "sources/cameras/CameraHandler.h"
#include "sources/VisualHandler.h"
#include "tests/support/FakeCamera.h"
#include "tests/support/FakeVisualSource.h"
#include "tests/support/FileTestSupport.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The live count is atomic because one test creates and deletes sources on two threads at once.
class CountedSource : public FakeVisualSource {
public:
    CountedSource() { ++live; }
    ~CountedSource() override { --live; }
    bool Open() override
    {
        // Noted at the moment of opening, since that is when the service decides whether this
        // thread gets a sizer; asking later would miss a natural-size open.
        seenSizer = GetOutputSizer(VisualKindStill);
        return FakeVisualSource::Open();
    }
    VisualSizer* seenSizer = nullptr;
    static inline std::atomic<int> live{0};
};

// A loader of one media kind whose sources open or fail as the test says.
class FakeLoader : public VisualHandler {
public:
    FakeLoader(FourCC id, MediaKind kind, bool opens)
        : VisualHandler(id, L"fake loader"), kind(kind), opens(opens)
    {
    }
    VisualSource* CreateSource(Path&) override
    {
        ++created;
        auto* source = new CountedSource;
        // A source is handed out even when it is going to fail: the failure comes from its Open,
        // so the service has an object to delete before it goes on.
        source->openResult = opens;
        source->SetLoader(this);
        return source;
    }
    bool Accepts(MediaKind k) override { return k == kind; }
    MediaKind kind;
    bool opens;
    // Counted from every thread that opens through the loader.
    std::atomic<int> created{0};
};

class NoSizer : public VisualSizer {
public:
    void Adjust(std::int32_t&, std::int32_t&) override {}
};

struct VisualSourceLoadingTest : SourcesFixture {
    void SetUp() override
    {
        SourcesFixture::SetUp();
        CountedSource::live = 0;
        VisualSourceService::GetInstance(); // before the loaders, which join it
        jpeg = dir.File("picture.jpg");
        WriteBytes(jpeg, Bytes{0xFF, 0xD8, 0xFF});
    }
    void TearDown() override
    {
        // Runs after every test, also after those that installed no enumerator.
        CameraEnumerator::Uninstall();
        SourcesFixture::TearDown();
    }
    VisualSourceService* Service() { return VisualSourceService::GetInstance(); }
    TempDir dir;
    std::string jpeg;
};

// Loaders are chosen by the media kind they accept, not by their id: the one called GIF takes JPEG
// files here and is the second to be tried. The PNG loader between them is passed over without
// creating anything.
TEST_F(VisualSourceLoadingTest, FailedSourceIsDeletedAndTheNextLoaderTried)
{
    auto* failing = new FakeLoader(MakeFourCC("JPEG"), MediaJpeg, false);
    auto* other = new FakeLoader(MakeFourCC("PNG "), MediaPng, true);
    auto* opening = new FakeLoader(MakeFourCC("GIF "), MediaJpeg, true);
    Path path(Wide(jpeg));
    std::unique_ptr<VisualSource> source(Service()->CreateSource(path));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetLoader(), opening);
    EXPECT_EQ(source->GetPath().GetGivenPath(), Wide(jpeg));
    EXPECT_TRUE(source->IsOpen());
    EXPECT_EQ(failing->created.load(), 1);
    EXPECT_EQ(other->created.load(), 0);
    // Two sources were created and one lives, so the failed one was deleted.
    EXPECT_EQ(CountedSource::live, 1);

    Path missing(Wide(dir.File("missing.jpg")));
    // A file that does not exist has no media kind, so no loader is asked and the failing loader's
    // count stays at 1.
    EXPECT_EQ(missing.GetKind(), MediaNone);
    EXPECT_EQ(Service()->CreateSource(missing), nullptr);
    EXPECT_EQ(failing->created.load(), 1);
    EXPECT_TRUE(trace->Lines().empty());
}

// The id is not a unique key: the program's own order, listed further down, has SWF_ twice. A
// search by id gives the loader that joined first.
TEST_F(VisualSourceLoadingTest, FindHandlerGivesTheFirstOfTwoLoadersWithOneId)
{
    auto* first = new FakeLoader(MakeFourCC("SWF_"), MediaFlash, true);
    new FakeLoader(MakeFourCC("SWF_"), MediaFlash, true);
    EXPECT_EQ(Service()->FindHandler(MakeFourCC("SWF_")), first);
    EXPECT_EQ(Service()->FindHandler(MakeFourCC("FFMG")), nullptr);
}

TEST_F(VisualSourceLoadingTest, CamerasAreFoundByExactNameAndNeverDeleted)
{
    auto* enumerator = new FakeCameraEnumerator;
    CameraEnumerator::Install(enumerator);
    FakeCamera* camera = enumerator->Add(L"Desk Cam");
    FakeCamera* broken = enumerator->Add(L"Broken");
    broken->openResult = false;
    EXPECT_EQ(camera->GetPath().GetGivenPath(), L"#camera:Desk Cam");
    EXPECT_EQ(camera->GetKind(), VisualKindLive);
    EXPECT_FALSE(camera->IsFileBased());
    // The sum is an int, so it is cast back to a byte: after number 255 comes 0, not 256.
    EXPECT_EQ(broken->GetNumber(), std::uint8_t(camera->GetNumber() + 1));
    Service()->InstallHandlers(false);

    Path found(L"#camera:Desk Cam");
    // Compared as a plain pointer and never put in a unique_ptr, because the camera belongs to the
    // enumerator.
    EXPECT_EQ(Service()->CreateSource(found), camera);
    EXPECT_EQ(camera->GetLoader(), Service()->FindHandler(MakeFourCC("CAMH")));
    // Wrong case, an unknown name and an empty name all find nothing.
    for (const wchar_t* text : {L"#camera:desk cam", L"#camera:Nobody", L"#camera:"}) {
        Path path(text);
        EXPECT_EQ(Service()->CreateSource(path), nullptr) << text;
    }
    Path failing(L"#camera:Broken");
    EXPECT_EQ(Service()->CreateSource(failing), nullptr);
    // The broken camera was found and tried once; unlike a file's source, it outlives its failed
    // open.
    EXPECT_EQ(broken->opens, 1);
    EXPECT_EQ(enumerator->FindByName(L"Broken"), broken);
    EXPECT_EQ(FakeCamera::live, 2);
}

TEST_F(VisualSourceLoadingTest, RegistersTheBuiltLoadersInTheirOrder)
{
    // Every loader of the program in its place; those not built yet are
    // simply absent from the service.
    const std::vector<FourCC> order = {
        MakeFourCC("JPEG"), MakeFourCC("BMP "), MakeFourCC("FFMG"), MakeFourCC("DS__"),
        MakeFourCC("QT  "), MakeFourCC("GIF "), MakeFourCC("PNG "), MakeFourCC("CAMH"),
        MakeFourCC("SWF_"), MakeFourCC("SWF_"), MakeFourCC("VFW_"), MakeFourCC("FOLD"),
    };
    Service()->InstallHandlers(false);
    std::vector<FourCC> registered;
    IteratorPtr<Device> it(Service()->CreateIterator());
    for (; !it->IsDone(); it->Next())
        registered.push_back(it->Current()->GetId());

    // An empty list would pass the loop below without checking anything.
    ASSERT_FALSE(registered.empty());
    std::size_t slot = 0;
    // Checks that the registered ids appear in `order` in the same sequence, with gaps allowed.
    // With JPEG and GIF registered, JPEG matches slot 0, then slots 1 to 4 are skipped and GIF
    // matches slot 5. A BMP after that would run to slot 12, the end, and fail. Stepping past each
    // match makes a second SWF_ need its own entry.
    for (FourCC id : registered) {
        while (slot < order.size() && order[slot] != id)
            ++slot;
        ASSERT_LT(slot, order.size()) << "loader out of order or unknown: " << id;
        ++slot;
    }
    EXPECT_NE(Service()->FindHandler(MakeFourCC("CAMH")), nullptr);
}

// Both threads open the same file 200 times, one with sizers and one without. Leaving the sizers
// out has to apply to the opening thread alone: a switch shared by both would now and then show
// the sized thread a null sizer.
TEST_F(VisualSourceLoadingTest, NaturalSizeOpenSeesNoSizerWhileAnotherThreadUsesThem)
{
    NoSizer sizer;
    Service()->SetSizer(VisualKindStill, &sizer);
    new FakeLoader(MakeFourCC("JPEG"), MediaJpeg, true);
    auto openMany = [this](bool applySizers, VisualSizer* expected) {
        for (int i = 0; i < 200; ++i) {
            Path path(Wide(jpeg));
            std::unique_ptr<VisualSource> source(Service()->CreateSource(path, applySizers));
            // A fatal failure returns from the lambda, not from the test, so the join below is
            // still reached; destroying a thread that was not joined would end the program.
            ASSERT_NE(source, nullptr);
            EXPECT_EQ(static_cast<CountedSource*>(source.get())->seenSizer, expected);
        }
    };
    std::thread sized(openMany, true, &sizer);
    openMany(false, nullptr);
    sized.join();
    // The natural-size opens went past the sizer without taking it out of the table.
    EXPECT_EQ(Service()->GetSizer(VisualKindStill), &sizer);
}

} // namespace
