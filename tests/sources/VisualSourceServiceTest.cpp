// The visual source service's sizer table and its forwarding of the service
// operations to the loaders it owns.
#include "SourcesFixture.h"

#include "core/Device.h"
#include "gpu/display/VisualSizer.h"
#include "sources/VisualSource.h"

#include <string>
#include <vector>

namespace {

// One list shared by the loaders, so it shows the order of calls between them as well as within
// each.
std::vector<std::wstring> g_calls;
// Not reset between tests: it returns to zero because the service deletes the loaders that joined
// it.
int g_liveLoaders = 0;

// A loader that joins the service as the real ones do, answering false
// where it can, and records every call.
class RecordingLoader : public Device {
public:
    explicit RecordingLoader(const wchar_t* name) : Device(MakeFourCC("TEST"), name)
    {
        ++g_liveLoaders;
        // VISS is the id of the visual source service, which must already exist for the loader to
        // be added to it.
        DeviceRegistry::GetInstance()->AddToContainers(MakeFourCC("VISS"), this);
    }
    ~RecordingLoader() override { --g_liveLoaders; }
    bool Init(int argument) override
    {
        g_calls.push_back(std::wstring(GetName()) + L" init " + std::to_wstring(argument));
        return false;
    }
    void Exit() override { g_calls.push_back(std::wstring(GetName()) + L" exit"); }
    bool IsReady() override
    {
        g_calls.push_back(std::wstring(GetName()) + L" ready");
        return false;
    }
    void Refresh() override { g_calls.push_back(std::wstring(GetName()) + L" refresh"); }
};

class NamedSizer : public VisualSizer {
public:
    void Adjust(std::int32_t&, std::int32_t&) override {}
};

struct VisualSourceServiceTest : SourcesFixture {
    void SetUp() override
    {
        SourcesFixture::SetUp();
        // The list is global and would otherwise still hold an earlier test's calls.
        g_calls.clear();
    }
};

TEST_F(VisualSourceServiceTest, KeepsOneSizerPerKindAndTheSnapshotSizer)
{
    VisualSourceService* service = VisualSourceService::GetInstance();
    EXPECT_EQ(service->GetId(), MakeFourCC("VISS"));
    EXPECT_EQ(std::wstring(service->GetName()), L"Visual source service");

    NamedSizer sizers[5], stray, snapshot;
    for (int kind = 0; kind < 5; ++kind)
        service->SetSizer(kind, &sizers[kind]);
    // Just outside the valid kinds 0 to 4 on either side. Both calls must be ignored, so `stray`
    // must not turn up in a neighbouring entry.
    service->SetSizer(-1, &stray);
    service->SetSizer(5, &stray);
    for (int kind = 0; kind < 5; ++kind)
        EXPECT_EQ(service->GetSizer(kind), &sizers[kind]) << kind;
    EXPECT_EQ(service->GetSizer(-1), nullptr);
    EXPECT_EQ(service->GetSizer(5), nullptr);

    service->SetSizer(VisualKindMovie, nullptr);
    EXPECT_EQ(service->GetSizer(VisualKindMovie), nullptr);
    EXPECT_EQ(service->GetSnapshotSizer(), nullptr);
    // The snapshot sizer has its own place: it was still null after the five kinds were set.
    service->SetSnapshotSizer(&snapshot);
    EXPECT_EQ(service->GetSnapshotSizer(), &snapshot);
}

TEST_F(VisualSourceServiceTest, ForwardsServiceOperationsToItsLoadersInOrderAndOwnsThem)
{
    VisualSourceService* service = VisualSourceService::GetInstance();
    new RecordingLoader(L"first");
    new RecordingLoader(L"second");
    ASSERT_EQ(service->GetCount(), 2);

    // Both loaders answer false to Init and IsReady, yet the service answers true and still goes
    // on to the second one.
    EXPECT_TRUE(service->Init(7));
    EXPECT_TRUE(service->IsReady());
    service->Refresh();
    // Exit runs in the order of joining too, not in reverse.
    service->Exit();
    EXPECT_EQ(g_calls, (std::vector<std::wstring>{L"first init 7", L"second init 7", L"first ready", L"second ready",
                                                  L"first refresh", L"second refresh", L"first exit", L"second exit"}));

    // Deleting the service deletes its loaders, which is why the test made them with new and kept
    // no pointer.
    DeleteSingleton<VisualSourceService>();
    EXPECT_EQ(g_liveLoaders, 0);
}

} // namespace
