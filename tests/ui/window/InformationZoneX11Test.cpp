// The information zone of the whole program's window at its default size:
// every help text shows from its first line to its last.
#include "tests/ui/MainWindowFixture.h"

#include "ui/HelpText.h"
#include "ui/InformationManager.h"
#include "ui/window/VexInformationZone.h"

#include <gtest/gtest.h>

namespace {

using InformationZone = MainWindowFixture;

} // namespace

TEST_F(InformationZone, EveryHelpTextShowsWholeFromItsFirstLine)
{
    StartUp();
    auto* zone = Window<VexInformationZone>("ID_INFO_ZONE");
    ASSERT_NE(zone, nullptr);
    frame->Show();
    PumpPending();
    // The layout keeps the window from getting smaller than this.
    ASSERT_EQ(frame->GetSize(), wxSize(1010, 750));
    const int key = 0;
    const int height = zone->GetClientSize().y;
    for (HelpTopic topic = 1; topic <= kHelpTopicCount; ++topic) {
        SCOPED_TRACE(topic);
        InformationManager::GetInstance()->SetInfo(&key, topic);
        // The text view lays its lines out when it is idle.
        PumpPending();
        PumpPending();
        const wxPoint first = zone->PositionToCoords(0);
        const wxPoint last = zone->PositionToCoords(zone->GetLastPosition());
        EXPECT_GE(first.y, 0) << "the first line shows";
        EXPECT_LE(last.y + zone->GetCharHeight(), height) << "the last line shows";
    }
    // A text taller than the zone loses its end, not its beginning.
    zone->SetText(HelpText(1) + L"\n\n" + HelpText(2) + L"\n\n" + HelpText(3));
    PumpPending();
    PumpPending();
    EXPECT_EQ(zone->PositionToCoords(0).y, 0);
    EXPECT_GT(zone->PositionToCoords(zone->GetLastPosition()).y, height);
}
