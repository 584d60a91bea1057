#include "control/TempoService.h"

#include "control/beat/BeatDetection.h"

#include "tests/support/FakeSysTime.h"
#include "tests/support/FakeTempoSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

class TempoServiceTest : public ::testing::Test {
protected:
    void SetUp() override { service = TempoService::GetInstance(); }
    void TearDown() override { SingletonRegistry::DeleteAll(); }

    // Ticks every 30 ms from start for the given time; the ticks that beat.
    std::vector<int> Run(double start, double seconds)
    {
        std::vector<int> beats;
        const int ticks = int(seconds / 0.030 + 0.5);
        for (int i = 0; i < ticks; ++i) {
            service->UpdateAt(start + 0.030 * i);
            if (service->IsBeat())
                beats.push_back(i);
        }
        return beats;
    }

    TempoService* service = nullptr;
};

} // namespace

TEST_F(TempoServiceTest, AtOneHundredTwentyAboutOneTickInSeventeenBeats)
{
    EXPECT_EQ(service->GetBPM(), 120.0f);
    const auto beats = Run(0.0, 10.0);
    // The first beat comes once more than 0.5 s have passed, then every 0.5 s on the grid.
    ASSERT_EQ(beats.size(), 19u);
    EXPECT_EQ(beats[0], 17); // 0.51 s
    for (std::size_t i = 1; i < beats.size(); ++i) {
        const int gap = beats[i] - beats[i - 1];
        EXPECT_TRUE(gap == 16 || gap == 17) << gap;
    }
    // The grid stays on whole periods from 0, not on the tick times.
    EXPECT_DOUBLE_EQ(service->GetLastBeatTime(), 9.5);
}

TEST_F(TempoServiceTest, CatchesUpByWholePeriodsWithOneBeat)
{
    service->UpdateAt(10.0); // exactly 20 periods after the last beat time 0
    EXPECT_TRUE(service->IsBeat());
    EXPECT_DOUBLE_EQ(service->GetLastBeatTime(), 9.5); // 19 periods: one period behind now
    // One period behind: the next tick past the period beats at once, the one after does not.
    service->UpdateAt(10.03);
    EXPECT_TRUE(service->IsBeat());
    EXPECT_DOUBLE_EQ(service->GetLastBeatTime(), 10.0);
    service->UpdateAt(10.06);
    EXPECT_FALSE(service->IsBeat());
    service->UpdateAt(10.2 + 3600.0); // an hour later: still one beat
    EXPECT_TRUE(service->IsBeat());
    EXPECT_GT(10.2 + 3600.0 - service->GetLastBeatTime(), 0.0);
    EXPECT_LE(10.2 + 3600.0 - service->GetLastBeatTime(), 0.5);
    EXPECT_NEAR(10.2 + 3600.0 - service->GetLastBeatTime(), 0.2, 1e-9);
}

TEST_F(TempoServiceTest, TempoIsClampedAndZeroNeverBeats)
{
    const struct {
        float in, out;
    } cases[] = {{-5, 0}, {0, 0}, {2000, 1000}, {1000, 1000}, {90.5f, 90.5f}};
    for (const auto& c : cases) {
        service->SetBPM(c.in);
        EXPECT_EQ(service->GetBPM(), c.out) << c.in;
    }

    service->SetBPM(0);
    EXPECT_TRUE(Run(0.0, 30.0).empty());

    // 1000 BPM is a 60 ms period: a 30 ms tick carries at most one beat, so
    // 3 s of ticks give the 50 beats of the grid, not more.
    service->SetBPM(1000);
    service->UpdateAt(100.0);
    const auto beats = Run(100.03, 3.0);
    EXPECT_GE(beats.size(), 49u);
    EXPECT_LE(beats.size(), 51u);
    EXPECT_LE(100.03 + 0.03 * 99 - service->GetLastBeatTime(), 0.06 + 1e-9);
}

TEST_F(TempoServiceTest, AnAttachedSourceAnswersEverythingAndTheOwnClockStandsStill)
{
    FakeTempoSource source;
    service->UpdateAt(0.7);
    ASSERT_TRUE(service->IsBeat());
    service->SetTempoSource(&source);
    source.beat = false;
    EXPECT_EQ(service->GetBPM(), 133.0f);
    service->SetBPM(90);
    EXPECT_EQ(service->GetBPM(), 133.0f); // setting the own tempo keeps the source
    EXPECT_FALSE(service->IsBeat());
    service->UpdateAt(5.0);
    EXPECT_EQ(source.updates, 1);
    EXPECT_DOUBLE_EQ(service->GetLastBeatTime(), 0.5);

    service->ClearTempoSource();
    EXPECT_EQ(service->GetBPM(), 90.0f);
    service->UpdateAt(5.0); // the first step after the source beats and catches up
    EXPECT_TRUE(service->IsBeat());
    EXPECT_EQ(source.updates, 1);
    service->SetTempoSource(nullptr);
    EXPECT_EQ(service->GetTempoSource(), nullptr);
}

TEST_F(TempoServiceTest, ADeletedSourceIsNoLongerTheServicesSource)
{
    FakeTempoSource other;
    {
        FakeTempoSource doomed;
        service->SetTempoSource(&doomed);
    }
    EXPECT_EQ(service->GetTempoSource(), nullptr);
    EXPECT_EQ(service->GetBPM(), 120.0f);
    // Deleting a source that is not attached leaves the attached one alone.
    service->SetTempoSource(&other);
    { FakeTempoSource bystander; }
    EXPECT_EQ(service->GetTempoSource(), &other);
    service->ClearTempoSource();
}

TEST_F(TempoServiceTest, UpdateReadsTheProgramClock)
{
    ScopedFakeSysTime clock(1000);
    service->Update();
    EXPECT_FALSE(service->IsBeat());
    clock->Advance(510);
    service->Update();
    EXPECT_TRUE(service->IsBeat());
    clock->Advance(30);
    service->Update();
    EXPECT_FALSE(service->IsBeat());
}

TEST_F(TempoServiceTest, TheBeatDetectionLetsGoBeforeItIsTornDownUnderARenderThreadsReads)
{
    // The render thread keeps asking while the user-interface thread attaches
    // and deletes detections; ThreadSanitizer sees any read of a detection
    // being destroyed.
    std::atomic<bool> stop{false};
    std::thread render([&] {
        float sum = 0.0f;
        while (!stop.load(std::memory_order_relaxed))
            sum += service->GetBPM() + (service->IsBeat() ? 1.0f : 0.0f);
        EXPECT_GE(sum, 0.0f);
    });
    for (int i = 0; i < 200; ++i) {
        auto* detection = new BeatDetection;
        service->SetTempoSource(detection);
        for (int spin = 0; spin < 100; ++spin)
            std::this_thread::yield();
        delete detection;
        EXPECT_EQ(service->GetTempoSource(), nullptr);
    }
    stop.store(true);
    render.join();
}
