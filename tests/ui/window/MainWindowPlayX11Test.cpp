// The whole program on the demo, played through its widgets: the latch
// button, a click on the movie's cell, and the pictures that the X server
// then shows in deck A's preview and in the master preview, which is the
// windowed output.
#include "tests/ui/MainWindowFixture.h"

#include "control/ControlRoom.h"
#include "engine/EngineAdapter.h"
#include "sources/PlayMode.h"
#include "ui/cells/VexCell.h"
#include "ui/controls/VexToggleButton.h"

#include <gtest/gtest.h>

#include <set>

// Last: Xlib's macros clash with the names above.
#include "tests/support/X11PixelFixture.h"

namespace {

// A mouse event queued to the window, as the toolkit delivers one.
void PostMouse(wxWindow* window, wxEventType type)
{
    auto* event = new wxMouseEvent(type);
    event->SetEventObject(window);
    event->SetId(window->GetId());
    event->m_x = window->GetClientSize().x / 2;
    event->m_y = window->GetClientSize().y / 2;
    event->m_leftDown = type == wxEVT_LEFT_DOWN;
    wxQueueEvent(window->GetEventHandler(), event);
}

// A few pixels across the window as the screen shows them.
std::vector<unsigned long> Samples(wxWindow* window)
{
    std::vector<unsigned long> pixels;
    const wxSize size = window->GetClientSize();
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 4; ++x)
            pixels.push_back(ShownPixel(window, size.x * x / 4, size.y * y / 4));
    return pixels;
}

bool AllBlack(const std::vector<unsigned long>& pixels)
{
    for (unsigned long pixel : pixels)
        if (pixel != 0 && pixel != 0xDEADBEEF)
            return false;
    return true;
}

// Only keeps a broken display from hanging the test: a sanitized build
// starts the engine and decodes slowly.
constexpr std::chrono::seconds kBound(60);

struct MainWindowPlay : MainWindowFixture {};

} // namespace

TEST_F(MainWindowPlay, TheLatchAndAClickOnTheMovieCellPlayItOnDeckAIntoBothPreviews)
{
    ASSERT_TRUE(Boot({L"pavo", DemoProject()}));
    ASSERT_TRUE(RunStartupEvent());
    ASSERT_TRUE(TickUntil([&] { return !frame->IsLoadPending() && !frame->GetLongCommand(); }, kBound));
    EngineAdapter* engine = EngineAdapter::GetInstance();
    ASSERT_TRUE(PumpUntil([&] { return engine->GetState() == EngineStateRunning; }, kBound));
    VexCell* movieCell = Window<VexCell>("ID_DECKA_CELL7");
    ASSERT_NE(movieCell, nullptr);
    ASSERT_NE(movieCell->GetCell()->GetVisual(), nullptr);
    // The demo's cells play once, and its movie lasts four seconds: on a busy
    // machine under a sanitizer the two previews are not both looked at
    // before it ends, and its last picture then stands still for good.
    movieCell->GetCell()->GetParams().playMode = PlayModeLoop;
    Channel* latch = ControlRoom::GetInstance()->FindChannel(L"LATCH_A");
    ASSERT_NE(latch, nullptr);
    // The test ticks by hand, with the toolkit's events in between.
    const auto ticks = [&](int count) {
        for (int i = 0; i < count; ++i) {
            PumpPending();
            Tick();
        }
    };

    // Latch off: a short click stops what the deck plays, which is nothing.
    PostMouse(movieCell, wxEVT_LEFT_DOWN);
    PostMouse(movieCell, wxEVT_LEFT_UP);
    ticks(5);
    EXPECT_EQ(engine->GetDeckCell(0), nullptr);

    auto* latchButton = Window<VexToggleButton>("ID_DECKA_LATCH");
    ASSERT_NE(latchButton, nullptr);
    PostMouse(latchButton, wxEVT_LEFT_DOWN);
    ASSERT_TRUE(PumpUntil([&] {
        Tick();
        return latchButton->GetState() && latch->GetValue() > 0.5f;
    }, kBound));

    PostMouse(movieCell, wxEVT_LEFT_DOWN);
    PostMouse(movieCell, wxEVT_LEFT_UP);
    ASSERT_TRUE(PumpUntil([&] {
        Tick();
        return engine->GetDeckCell(0) == movieCell->GetCell();
    }, kBound));

    wxWindow* deckPreview = Window("ID_DECKA_PREVIEW");
    wxWindow* output = Window("ID_PREVIEW");
    ASSERT_NE(deckPreview, nullptr);
    ASSERT_NE(output, nullptr);
    for (wxWindow* window : {deckPreview, output}) {
        SCOPED_TRACE(window == output ? "ID_PREVIEW" : "ID_DECKA_PREVIEW");
        std::vector<unsigned long> first;
        EXPECT_TRUE(PumpUntil(
            [&] {
                Tick();
                first = Samples(window);
                return !AllBlack(first);
            },
            kBound))
            << "still black";
        std::vector<unsigned long> later;
        EXPECT_TRUE(PumpUntil(
            [&] {
                Tick();
                later = Samples(window);
                return later != first && !AllBlack(later);
            },
            kBound))
            << "the picture does not move; deck A stands at " << engine->GetDeckPosition(0) << " of its movie";
    }
}
