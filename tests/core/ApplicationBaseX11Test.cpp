// The idle walk over real windows.
#include "core/ApplicationBase.h"
#include "tests/support/IdleApplication.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include <string>

namespace {


// A panel that records its idle events in a shared journal and may ask for more.
class IdlePanel : public wxPanel {
public:
    IdlePanel(wxWindow* parent, char tag, std::string* journal, bool wantMore = false)
        : wxPanel(parent), m_tag(tag), m_journal(journal), m_wantMore(wantMore)
    {
        Bind(wxEVT_IDLE, &IdlePanel::OnIdle, this);
    }

private:
    void OnIdle(wxIdleEvent& event)
    {
        EXPECT_EQ(event.GetEventObject(), this);
        *m_journal += m_tag;
        if (m_wantMore)
            event.RequestMore();
    }
    char m_tag;
    std::string* m_journal;
    bool m_wantMore;
};

// The frame is created in SetUp and not as a member initializer, so `app` already exists when the
// first window is made.
class IdleFixture : public ::testing::Test {
protected:
    void SetUp() override { frame = new wxFrame(nullptr, wxID_ANY, "idle"); }
    void TearDown() override
    {
        // The idle mode is static in wxWidgets. Left at wxIDLE_PROCESS_SPECIFIED, it would silence
        // the panels of the next test.
        wxIdleEvent::SetMode(wxIDLE_PROCESS_ALL);
        frame->Destroy();
    }
    wxFrame* frame = nullptr;
    IdleApplication app;
    std::string journal;
};

TEST_F(IdleFixture, AChildAskingForMoreIdleTimeMakesTheWalkAskForMore)
{
    auto* top = new IdlePanel(frame, 'a', &journal);
    new IdlePanel(top, 'b', &journal);
    // Only 'c' asks for more, and 'd' and 'e' are visited after it without asking, so the request
    // has to survive the rest of the walk.
    auto* second = new IdlePanel(top, 'c', &journal, true);
    new IdlePanel(second, 'd', &journal);
    new IdlePanel(top, 'e', &journal);

    wxIdleEvent event;
    EXPECT_TRUE(app.SendIdleEvents(frame, event));
    EXPECT_EQ(journal, "abcde"); // depth first, in child-list order

    journal.clear();
    // A request for more stays set in an event, so the quiet subtree 'b' needs a fresh one to
    // answer false.
    wxIdleEvent quiet;
    EXPECT_FALSE(app.SendIdleEvents(top->GetChildren()[0], quiet));
    EXPECT_EQ(journal, "b");
}

TEST_F(IdleFixture, InSpecifiedModeOnlyWindowsThatAskGetIdleEventsButAllAreWalked)
{
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    auto* top = new IdlePanel(frame, 'a', &journal, true);
    auto* asking = new IdlePanel(top, 'b', &journal);
    // 'a' above and 'c' below lack this style. Both would ask for more, so the false result shows
    // that neither was sent the event, while reaching 'b' shows that the walk went on past 'a'.
    asking->SetExtraStyle(wxWS_EX_PROCESS_IDLE);
    new IdlePanel(asking, 'c', &journal, true);

    wxIdleEvent event;
    EXPECT_FALSE(app.SendIdleEvents(frame, event));
    EXPECT_EQ(journal, "b");
    EXPECT_FALSE(app.SendIdleEvents(nullptr, event));
}

} // namespace
