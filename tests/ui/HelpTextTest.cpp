// The help texts by topic, and what the information manager writes into the
// zone as the pointer goes from control to control.
#include "ui/HelpText.h"
#include "ui/InformationManager.h"

#include "tests/support/DeleteSingleton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(HelpText, KeepsTheTextsAsWrittenAndNothingOutsideTheTopics)
{
    EXPECT_EQ(HelpText(1), L"Cell: drag and drop clips here.\n\nHold the cell down with the mouse, its key or its pad "
                           L"on the controller to play it; it stops when you let go.  With LATCH on, a click plays "
                           L"it and it keeps playing.  Right-click and hold to see cell menu options.");
    EXPECT_EQ(HelpText(12), L"The crossfader allows you to mix the clips playing on the decks.  The resulting master "
                            L"mix will be displayed on the master");
    EXPECT_EQ(HelpText(35), L"Adjusts audio input volume.");
    // The deck switches and the bank selector tell the keys and clicks that
    // really work them.
    const struct {
        HelpTopic topic;
        const wchar_t* says;
    } told[] = {
        {2, L"F7 (deck A) or F8 (deck B)"},
        {3, L"F9 (deck A) or F10 (deck B)"},
        {4, L"F11 (deck A) or F12 (deck B)"},
        {4, L"status line"},
        {17, L"upper half for the next bank"},
    };
    for (const auto& t : told)
        EXPECT_NE(HelpText(t.topic).find(t.says), std::wstring::npos) << t.topic << ": " << t.says;
    EXPECT_EQ(HelpText(17).find(L"up/down"), std::wstring::npos);
    for (HelpTopic outside : {0, -1, 37, 1000})
        EXPECT_EQ(HelpText(outside), L"") << outside;
    for (HelpTopic topic = 1; topic <= kHelpTopicCount; ++topic)
        EXPECT_FALSE(HelpText(topic).empty()) << topic;
}

// Every text the zone was given, in order.
class RecordingDisplay : public InformationDisplay {
public:
    void SetText(const std::wstring& text) override { texts.push_back(text); }
    std::vector<std::wstring> texts;
};

struct InformationManagerTest : ::testing::Test {
    void SetUp() override { DeleteSingleton<InformationManager>(); }
    void TearDown() override { DeleteSingleton<InformationManager>(); }

    InformationManager* Manager() { return InformationManager::GetInstance(); }

    RecordingDisplay zone;
    const int controlA = 0;
    const int controlB = 0;
};

TEST_F(InformationManagerTest, ALeaveEmptiesTheZoneOnlyForTheControlWhoseTextIsShown)
{
    ASSERT_TRUE(Manager()->SetZone(&zone));
    Manager()->SetInfo(&controlA, 13);
    Manager()->SetInfo(&controlB, 14); // B entered before A's leave arrives
    Manager()->ClearInfo(&controlA, 13);
    ASSERT_EQ(zone.texts, (std::vector<std::wstring>{L"Deck Panel", L"Master Panel"}));

    Manager()->ClearInfo(&controlB, 99); // the topic is not compared
    Manager()->ClearInfo(&controlB, 14); // and the key stays current
    EXPECT_EQ(zone.texts, (std::vector<std::wstring>{L"Deck Panel", L"Master Panel", L"", L""}));
}

TEST_F(InformationManagerTest, AnUnknownTopicShowsAnEmptyTextAndLeavesLikeAnyOther)
{
    Manager()->SetZone(&zone);
    Manager()->SetInfo(&controlA, 0);
    Manager()->ClearInfo(&controlA, 0);
    EXPECT_EQ(zone.texts, (std::vector<std::wstring>{L"", L""}));
}

TEST_F(InformationManagerTest, WithoutAZoneOrOnceItIsForgottenNothingIsWritten)
{
    Manager()->SetInfo(&controlA, 13);
    Manager()->ClearInfo(&controlA, 13);

    Manager()->SetZone(&zone);
    Manager()->SetInfo(&controlA, 13);
    ASSERT_TRUE(Manager()->SetZone(nullptr)); // the main window closes
    Manager()->SetInfo(&controlB, 14);
    Manager()->ClearInfo(&controlA, 13);
    EXPECT_EQ(zone.texts, (std::vector<std::wstring>{L"Deck Panel"}));

    // A zone given again starts without a shown control.
    RecordingDisplay next;
    Manager()->SetZone(&next);
    Manager()->ClearInfo(&controlA, 13);
    EXPECT_TRUE(next.texts.empty());
}

} // namespace
