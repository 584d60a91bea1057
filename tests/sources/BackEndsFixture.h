// What tests of every movie back end at once share: the QuickTime layer's
// fixture, and the playback graphs on a test clock with the test controls
// put back before and after.
#pragma once

#include "tests/sources/QTFixture.h"
#include "tests/support/PlaybackTestClock.h"

#include <memory>

struct BackEndsFixture : QTFixture {
    void SetUp() override
    {
        QTFixture::SetUp();
        dshow::ResetPlaybackTestControls();
        testClock = std::make_unique<ScopedPlaybackTestClock>();
    }
    void TearDown() override
    {
        testClock.reset();
        dshow::ResetPlaybackTestControls();
        QTFixture::TearDown();
    }

    std::unique_ptr<ScopedPlaybackTestClock> testClock;
};
