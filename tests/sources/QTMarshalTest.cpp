// The QuickTime marshal: a movie that refuses to open off the user-interface
// thread is opened there, and from then on the player's calls run there,
// one sender at a time, each within its time limit.
#include "QTFixture.h"

#include "sources/MainThreadWork.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct QTMarshalTest : QTFixture {
    void SetUp() override
    {
        QTFixture::SetUp();
        mainThread = std::this_thread::get_id();
        quicktime::SetCallObserver([this](const char* call) {
            std::lock_guard<std::mutex> lock(callsMutex);
            calls.emplace_back(call, std::this_thread::get_id());
        });
    }

    // Runs work on a thread of its own while this thread serves the
    // user-interface work; false when it did not end within the limit.
    template <class Work> bool OffThread(Work work)
    {
        std::atomic<bool> done{false};
        std::thread thread([&] {
            work();
            done = true;
        });
        const bool served = application->ServeUntil([&] { return done.load(); });
        if (served)
            thread.join();
        else
            thread.detach();  // a sender still waiting: the test has failed already
        return served;
    }
    // A player opened from another thread, with the toolbox refusing that
    // thread: it now runs every call through the marshal.
    std::unique_ptr<QTMoviePlayer> OpenMarshalled(const std::string& path)
    {
        quicktime::SetThreadSafetyTest(quicktime::ThreadSafetyTest::kOffInitialThread);
        auto player = std::make_unique<QTMoviePlayer>(Wide(path));
        EXPECT_TRUE(OffThread([&] { player->OpenIfNeeded(); }));
        EXPECT_FALSE(player->MakesDirectCalls());
        return player;
    }
    std::vector<std::pair<std::string, std::thread::id>> Calls()
    {
        std::lock_guard<std::mutex> lock(callsMutex);
        return calls;
    }
    int CountCalls(const std::string& name)
    {
        int count = 0;
        for (const auto& call : Calls())
            count += call.first == name;
        return count;
    }

    std::thread::id mainThread;
    std::mutex callsMutex;
    std::vector<std::pair<std::string, std::thread::id>> calls;
};

TEST_F(QTMarshalTest, AfterARefusedOpenEveryToolboxCallRunsOnTheMainThread)
{
    auto player = OpenMarshalled(H264Movie());
    ASSERT_TRUE(player->IsOpen());
    ASSERT_TRUE(player->Acquire(true));
    for (int step = 1; step <= 3; ++step) {
        const int tasks = CountCalls("MoviesTask");
        (*clock)->Advance(100);
        player->Tick(step, false);
        EXPECT_TRUE(application->ServeUntil([&] { return CountCalls("MoviesTask") > tasks; }));
    }
    player->SetPosition(1.0);
    player->Release();
    player.reset();

    // Only the first try, made on the opening thread, ran elsewhere.
    std::set<std::string> elsewhere;
    for (const auto& call : Calls())
        if (call.second != mainThread)
            elsewhere.insert(call.first);
    EXPECT_EQ(elsewhere, (std::set<std::string>{"NativePathToFileSpec", "NewMovieFromFile"}));
    EXPECT_EQ(CountCalls("NewMovieFromFile"), 2);
    EXPECT_GE(CountCalls("MoviesTask"), 4);
    EXPECT_GE(CountCalls("StopMovie"), 1);
}

TEST_F(QTMarshalTest, ASecondRefusalFailsTheOpen)
{
    quicktime::SetThreadSafetyTest(quicktime::ThreadSafetyTest::kAlways);
    auto player = std::make_unique<QTMoviePlayer>(Wide(H264Movie()));
    bool opened = true;
    EXPECT_TRUE(OffThread([&] { opened = player->OpenIfNeeded(); }));
    EXPECT_FALSE(opened);
    EXPECT_FALSE(player->MakesDirectCalls());
    EXPECT_EQ(CountCalls("NewMovieFromFile"), 2);
    EXPECT_EQ(player->GetMovie(), nullptr);
}

TEST_F(QTMarshalTest, ASpeedRightAfterAPositionIsSkipped)
{
    auto player = OpenMarshalled(H264Movie());
    ASSERT_TRUE(player->IsOpen());
    EXPECT_TRUE(OffThread([&] {
        player->ShowFrameAt(1.0);
        player->ApplySpeed(2.0f);
    }));
    EXPECT_DOUBLE_EQ(player->GetCurrentTime(), 1.0);
    EXPECT_EQ(player->GetSpeed(), 1.0f);
    EXPECT_EQ(CountCalls("SetMovieRate"), 0);

    // A speed after anything else is applied.
    EXPECT_TRUE(OffThread([&] { player->ApplySpeed(2.0f); }));
    EXPECT_EQ(player->GetSpeed(), 2.0f);
    EXPECT_EQ(player->GetMovie()->GetRate(), 2 * quicktime::kFixedOne);
}

TEST_F(QTMarshalTest, AWithdrawnCommandNeverRunsLater)
{
    auto player = OpenMarshalled(H264Movie());
    ASSERT_TRUE(player->IsOpen());
    SetQTMarshalTimeout(0);
    bool started = true;
    std::thread sender([&] {
        player->ShowFrameAt(1.5);
        started = player->Start();
    });
    sender.join();
    EXPECT_FALSE(started);
    EXPECT_FALSE(RunPendingQTCommand());
    RunSourcesMainThreadWork();
    EXPECT_EQ(CountCalls("SetMovieTimeValue"), 0);
    EXPECT_EQ(CountCalls("NewGWorld"), 0);
    EXPECT_DOUBLE_EQ(player->GetCurrentTime(), 0.0);
}

TEST_F(QTMarshalTest, ACommandTakenAtTheTimeOutCompletesAndItsEndReleasesNoOtherSender)
{
    auto player = OpenMarshalled(H264Movie());
    ASSERT_TRUE(player->IsOpen());
    SetQTMarshalTimeout(0);
    // The sender's wait runs out; the user-interface thread takes the
    // command before the sender looks whether it can withdraw it.
    std::mutex gate;
    std::condition_variable changed;
    bool timedOut = false, taken = false;
    SetQTMarshalTimeOutObserver([&] {
        std::unique_lock<std::mutex> lock(gate);
        timedOut = true;
        changed.notify_all();
        changed.wait(lock, [&] { return taken; });
    });
    double seenBySender = -1;
    std::thread first([&] {
        player->ShowFrameAt(1.0);
        seenBySender = player->GetCurrentTime();
    });
    {
        std::unique_lock<std::mutex> lock(gate);
        changed.wait(lock, [&] { return timedOut; });
    }
    quicktime::SetCallObserver([&](const char*) {
        std::lock_guard<std::mutex> lock(gate);
        taken = true;
        changed.notify_all();
    });
    EXPECT_TRUE(RunPendingQTCommand());
    first.join();
    EXPECT_DOUBLE_EQ(seenBySender, 1.0);

    // The next sender is not released by the first one's end: it withdraws.
    SetQTMarshalTimeOutObserver(nullptr);
    std::thread second([&] { player->ShowFrameAt(0.5); });
    second.join();
    EXPECT_FALSE(RunPendingQTCommand());
    EXPECT_DOUBLE_EQ(player->GetCurrentTime(), 1.0);
    quicktime::SetCallObserver(nullptr);
}

TEST_F(QTMarshalTest, TwoSendersAtOnceEachGetTheirOwnResult)
{
    const std::string movie = H264Movie();
    auto playing = OpenMarshalled(movie);
    auto closed = OpenMarshalled(movie);
    ASSERT_TRUE(playing->IsOpen());
    closed->Close();  // runs at once here; its starts now fail
    constexpr int kEach = 20;
    std::atomic<int> done{0}, wrong{0};
    const auto send = [&](QTMoviePlayer& player, bool expected) {
        for (int i = 0; i < kEach; ++i)
            if (player.Start() != expected)
                ++wrong;
        ++done;
    };
    std::thread a(send, std::ref(*playing), true);
    std::thread b(send, std::ref(*closed), false);
    const bool served = application->ServeUntil([&] { return done.load() == 2; });
    EXPECT_TRUE(served);
    if (!served) {
        a.detach();
        b.detach();
        return;
    }
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
