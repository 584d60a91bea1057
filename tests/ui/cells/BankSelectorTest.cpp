// The bank widget's model over the application object: the bank channel's
// index table, the enter button's effect capture, clicks that wrap round the
// project's banks, missing mapping names, a deck without a bank and a load.
#include "tests/ui/PVApplicationFixture.h"

#include "tests/support/FakeControllerSource.h"
#include "tests/support/GatedProjectLoad.h"
#include "ui/cells/BankSelector.h"

namespace {

// Checks how BankSelector turns channel values, a button and clicks into a change of the bank a
// deck shows. The helpers read the result back from the Project singleton rather than from the
// selector. SetDeck is where the selector picks up its channels by mapping name, so a test maps a
// channel before it selects the deck. A new value is set first and then delivered, by Notify or by
// the fake source's Update. The expected indices rely on 16 banks, with deck 0 starting on bank 0
// and deck 1 on bank 1.
struct BankSelectorTest : PVApplicationFixture {
    Bank* Shown(int deck) { return Project::GetInstance()->GetDeckBank(deck).Get(); }
    // -1 stands for a deck without a bank, so an index check fails there instead of dereferencing
    // null.
    int ShownIndex(int deck) { return Shown(deck) ? Shown(deck)->GetIndex() : -1; }
    // Matches the bank's own index, not its position in the iteration, and gives nullptr when no
    // bank has it.
    Bank* BankNumber(int index)
    {
        IteratorPtr<Bank> it(Project::GetInstance()->CreateIterator());
        for (; !it->IsDone(); it->Next())
            if (it->Current()->GetIndex() == index)
                return it->Current();
        return nullptr;
    }
    FakeControllerSource midi{L"midi", L"pads"};
};

TEST_F(BankSelectorTest, TheBankChannelRunsEightTimesThroughTheBanks)
{
    struct Case {
        float value;
        int index;
    };
    // Eight rounds of 16 banks make 128 steps: 0.0117 * 128 is about 1.5, so index 1; 0.12 gives
    // about 15.4, so 15; 0.5 is 64 steps, four whole rounds, so 0. A negative value wraps back
    // from the top.
    const Case cases[] = {{0.0f, 0}, {0.5f, 0}, {0.0117f, 1}, {1.0f, 0}, {0.12f, 15}, {-0.0117f, 15}};
    for (const Case& c : cases)
        EXPECT_EQ(BankSelector::IndexForValue(c.value, 16), c.index) << c.value;
    // Neither NaN nor a bank count of zero yields a usable step, and both must still give index 0.
    EXPECT_EQ(BankSelector::IndexForValue(std::numeric_limits<float>::quiet_NaN(), 16), 0);
    EXPECT_EQ(BankSelector::IndexForValue(0.3f, 0), 0);

    Channel* bank = room->Map(L"BANK_A");
    BankSelector selector;
    ASSERT_TRUE(selector.SetDeck(0));
    EXPECT_EQ(selector.GetBankChannel(), bank);
    EXPECT_EQ(selector.GetEnterChannel(), nullptr) << "a missing name is one channel less";
    bank->SetValue(0.0117f, true);
    bank->Notify();
    EXPECT_EQ(ShownIndex(0), 1);
    // The 0 is the deck; the bank it now shows is 1.
    EXPECT_EQ(view.calls, std::vector<std::string>{"ShowBank 0"});
    bank->SetValue(0.5f, true);
    bank->Notify();
    EXPECT_EQ(ShownIndex(0), 0);
    EXPECT_EQ(ShownIndex(1), 1) << "the other deck keeps its bank";
}

TEST_F(BankSelectorTest, TheEnterButtonAboveHalfCapturesTheEffectParameters)
{
    Pavo::Cell* cell = ShownCell(1, 4);
    app->TriggerCell(1, cell);
    ASSERT_EQ(engine->GetDeckCell(1), cell);
    room->Map(L"FXB_CC_1", 0.25f);
    // About three steps, so not bank 1: if the button also read this channel, the index check
    // below would fail.
    Channel* bank = room->Map(L"BANK_B", 0.0234f);
    Channel* enter = midi.GetChannel(L"0:note:4");
    room->room->AddMapping(L"ID_DECKB_ENTER", enter);

    BankSelector selector;
    selector.SetDeck(1);
    ASSERT_EQ(selector.GetEnterChannel(), enter);
    enter->SetValue(0.5f, true);
    midi.Update(0);
    EXPECT_NE(cell->GetParams().fxParam1, 0.25f) << "0.5 is not pressed";
    EXPECT_EQ(ShownIndex(1), 1) << "a button never reads the bank channel";
    enter->SetValue(0.51f, true);
    midi.Update(0);
    EXPECT_EQ(cell->GetParams().fxParam1, 0.25f);

    // Leaving the deck's channels for the other deck's, and then all of them.
    Channel* bankA = room->Map(L"BANK_A");
    selector.SetDeck(0);
    bank->SetValue(0.0117f, true);
    bank->Notify();
    EXPECT_EQ(ShownIndex(1), 1) << "deck B's channel is no longer heard";
    bankA->SetValue(0.0117f, true);
    bankA->Notify();
    EXPECT_EQ(ShownIndex(0), 1);
    selector.Detach();
    bankA->SetValue(0.0234f, true);
    bankA->Notify();
    EXPECT_EQ(ShownIndex(0), 1);
}

TEST_F(BankSelectorTest, ClicksStepThroughTheBanksAndWrapRound)
{
    BankSelector selector;
    selector.SetDeck(0);
    ASSERT_EQ(ShownIndex(0), 0);
    selector.Click(17);
    EXPECT_EQ(ShownIndex(0), 15) << "below the boundary, bank 1 goes back to 16";
    selector.Click(16);
    EXPECT_EQ(ShownIndex(0), 0) << "on the boundary, bank 16 goes on to 1";
    selector.Click(0);
    EXPECT_EQ(ShownIndex(0), 1);
    EXPECT_EQ(selector.GetShownBank(), Shown(0));
}

TEST_F(BankSelectorTest, WithoutABankOrWhileAProjectLoadsNothingHappens)
{
    Channel* bank = room->Map(L"BANK_A");
    BankSelector selector;
    selector.SetDeck(0);

    Project::GetInstance()->GetDeckBank(0).Set(nullptr);
    EXPECT_EQ(selector.GetShownBank(), nullptr);
    selector.Click(0);
    bank->SetValue(0.0117f, true);
    bank->Notify();
    EXPECT_EQ(Shown(0), nullptr);

    // With a bank back in place, only the running load can be what stops the click and the
    // channel.
    Project::GetInstance()->GetDeckBank(0).Set(BankNumber(3));
    view.calls.clear();
    GatedProjectLoad load(dir.File("show.pavo"));
    ASSERT_TRUE(load.Start());
    EXPECT_EQ(selector.GetShownBank(), nullptr) << "the loading thread owns the project";
    selector.Click(0);
    bank->SetValue(0.0234f, true);
    bank->Notify();
    load.Finish();
    EXPECT_TRUE(view.calls.empty());
}

} // namespace
