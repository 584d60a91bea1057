// The master effect selector over an effect library of three test effects:
// its list, the user's choice, and the controller's select and on channels.
#include "tests/ui/PVApplicationFixture.h"

#include "tests/support/PassThroughEffect.h"
#include "tests/support/UiTestSupport.h"
#include "ui/InformationManager.h"
#include "ui/window/VexEffectSelect.h"

#include <wx/frame.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

struct VexEffectSelectTest : PVApplicationFixture {
    void SetUp() override
    {
        PVApplicationFixture::SetUp();
        // Wobble, the fixture's, comes first.
        EffectLibrary::GetInstance()->AddEffect(glow = new PassThroughEffect(L"Glow"), L"Test");
        EffectLibrary::GetInstance()->AddEffect(ripple = new PassThroughEffect(L"Ripple"), L"Test");
        frame = new wxFrame(nullptr, wxID_ANY, "master effect");
        select = new VexEffectSelect;
        ASSERT_TRUE(select->Create(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr));
    }
    void TearDown() override
    {
        frame->Destroy();
        PumpPending();
        PVApplicationFixture::TearDown();
    }

    std::vector<std::string> Entries() const
    {
        std::vector<std::string> entries;
        for (unsigned i = 0; i < select->GetCount(); ++i)
            entries.push_back(select->GetString(i).utf8_string());
        return entries;
    }
    // The user picks the entry, as the toolkit reports it.
    void Choose(int index)
    {
        select->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, select->GetId());
        event.SetEventObject(select);
        event.SetInt(index);
        select->GetEventHandler()->ProcessEvent(event);
    }
    int Refreshes() const { return int(std::count(view.calls.begin(), view.calls.end(), "UpdateMasterEffectPanel")); }

    PassThroughEffect* glow = nullptr;
    PassThroughEffect* ripple = nullptr;
    wxFrame* frame = nullptr;
    VexEffectSelect* select = nullptr;
};

TEST_F(VexEffectSelectTest, InitListsNoneAndTheLibraryInOrderAndSelectsNone)
{
    select->Init();
    EXPECT_EQ(Entries(), (std::vector<std::string>{"--none--", "Wobble", "Glow", "Ripple"}));
    EXPECT_EQ(select->GetSelection(), 0);
    // Without the mapping's channels nothing is observed.
    EXPECT_EQ(select->GetSelectChannel(), nullptr);
    EXPECT_EQ(select->GetEnableChannel(), nullptr);

    // A second Init lists the library again instead of twice.
    select->Init();
    EXPECT_EQ(select->GetCount(), 4u);
}

TEST_F(VexEffectSelectTest, AChoiceSetsTheSelectChannelSilentlyAndTheMasterEffect)
{
    Channel* selectChannel = room->Map(L"FXM_SELECT");
    select->Init();
    ASSERT_EQ(select->GetSelectChannel(), selectChannel);

    Choose(3);
    EXPECT_FLOAT_EQ(selectChannel->GetValue(), 1.0f);
    EXPECT_FALSE(selectChannel->HasChanged());
    EXPECT_EQ(engine->GetMasterFX(), ripple);

    Choose(2);
    EXPECT_FLOAT_EQ(selectChannel->GetValue(), 2.0f / 3.0f);
    EXPECT_EQ(engine->GetMasterFX(), glow);

    Choose(0);
    EXPECT_FLOAT_EQ(selectChannel->GetValue(), 0.0f);
    EXPECT_FALSE(selectChannel->HasChanged());
    EXPECT_EQ(engine->GetMasterFX(), nullptr);
    // Each master effect change repaints the master panel.
    EXPECT_EQ(Refreshes(), 3);
}

TEST_F(VexEffectSelectTest, TheSelectChannelPicksAnEntryAndNoValueLeavesTheList)
{
    // A controller's channel keeps its own name under the mapping's.
    Channel knob(L"midi:0:cc:21");
    room->room->AddMapping(L"FXM_SELECT", &knob);
    select->Init();

    struct Case {
        float value;
        int entry;
        Effect* master;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {1.0f, 3, ripple}, {0.0f, 0, nullptr}, {0.5f, 2, glow}, {nan, 0, nullptr},
        {2.0f, 3, ripple}, {-1.0f, 0, nullptr}, {0.3f, 1, effect},
    };
    for (const Case& c : cases) {
        knob.SetValue(c.value, true);
        knob.Notify();
        EXPECT_EQ(select->GetSelection(), c.entry) << c.value;
        EXPECT_EQ(engine->GetMasterFX(), c.master) << c.value;
    }
    // Without the on channel nothing asks for the panel beyond the effect changes.
    EXPECT_EQ(Refreshes(), int(std::size(cases)));

    // The same entry again changes nothing.
    view.calls.clear();
    knob.SetValue(0.26f, true);
    knob.Notify();
    EXPECT_EQ(select->GetSelection(), 1);
    EXPECT_EQ(Refreshes(), 0);
    room->room->ClearMappings();
    select->Detach();
}

TEST_F(VexEffectSelectTest, TheOnChannelAsksForThePanelsRefresh)
{
    Channel* selectChannel = room->Map(L"FXM_SELECT");
    Channel* onChannel = room->Map(L"MASTER_FX");
    select->Init();
    EXPECT_EQ(select->GetEnableChannel(), onChannel);

    onChannel->SetValue(1.0f, true);
    onChannel->Notify();
    EXPECT_EQ(Refreshes(), 1);
    EXPECT_EQ(select->GetSelection(), 0);

    // A select notification refreshes too, besides the effect change's own.
    selectChannel->SetValue(1.0f, true);
    selectChannel->Notify();
    EXPECT_EQ(Refreshes(), 3);

    // Detached, neither channel reaches the selector any more.
    select->Detach();
    EXPECT_EQ(selectChannel->CountObservers(), 0);
    EXPECT_EQ(onChannel->CountObservers(), 0);
}

TEST_F(VexEffectSelectTest, ThePointerOverTheSelectorShowsTheMasterEffectsHelpText)
{
    struct Zone : InformationDisplay {
        void SetText(const std::wstring& text) override { shown = text; }
        std::wstring shown = L"before";
    } zone;
    InformationManager::GetInstance()->SetZone(&zone);
    frame->SetSize(wxSize(300, 120));
    select->Init();
    frame->Show();
    ASSERT_TRUE(PumpUntil([&] { return select->IsShownOnScreen(); }));
    // The selector fills the frame; below it is outside both.
    const wxPoint inside = select->ClientToScreen(wxPoint(100, 16));
    const wxPoint outside = select->GetScreenRect().GetBottomLeft() + wxPoint(100, 40);

    // A real pointer: GTK sends the choice no entry, so the selector's own
    // look at the pointer must find it.
    wxUIActionSimulator pointer;
    pointer.MouseMove(inside);
    EXPECT_TRUE(PumpUntil([&] { return zone.shown == HelpText(VexEffectSelect::kTopic); }));
    EXPECT_FALSE(zone.shown.empty());
    pointer.MouseMove(outside);
    EXPECT_TRUE(PumpUntil([&] { return zone.shown.empty(); }));

    // Leaving a selector that another control's text has replaced leaves that text.
    int other = 0;
    pointer.MouseMove(inside);
    ASSERT_TRUE(PumpUntil([&] { return select->IsPointerOver(); }));
    InformationManager::GetInstance()->SetInfo(&other, 1);
    pointer.MouseMove(outside);
    ASSERT_TRUE(PumpUntil([&] { return !select->IsPointerOver(); }));
    EXPECT_EQ(zone.shown, HelpText(1));
    InformationManager::GetInstance()->SetZone(nullptr);
}

} // namespace
