/*
 * Feeds key events to the keyboard service and checks what its channels and sniffers get. A press
 * or release is turned into a key name, kept for the channel of that name and told to its
 * observers at an Update; a name with an added plus gives a switch that flips on presses only.
 * Press and Release build the events, and a Watch or an observer records what is heard. The
 * service is a singleton, so the tests that create it also remove it, which gives the next one
 * fresh channels.
 */
#include "control/ControllerService.h"
#include "control/KeyboardService.h"
#include "tests/control/ControlFixture.h"

#include <gtest/gtest.h>
#include <wx/event.h>

namespace {

wxKeyEvent Key(wxEventType type, int keyCode, wchar_t character)
{
    wxKeyEvent event(type);
    event.m_keyCode = keyCode;
    event.m_uniChar = character;
    return event;
}

class SnifferLog : public KeyboardSniffer {
public:
    void Receive(const std::wstring& keyName) override { names.push_back(keyName); }
    std::vector<std::wstring> names;
};

// Each test gets a fresh service, taken out of the registry again at its end.
struct KeyboardFixture : ::testing::Test {
    KeyboardService* keys = KeyboardService::GetInstance();
    ~KeyboardFixture() override { SingletonRegistry::GetInstance().Remove(keys, true); }

    void Press(int code, wchar_t c = 0) { keys->OnKeyDown(Key(wxEVT_KEY_DOWN, code, c)); }
    void Release(int code, wchar_t c = 0) { keys->OnKeyUp(Key(wxEVT_KEY_UP, code, c)); }
};

TEST(KeyName, FollowsTheKeyTable)
{
    struct Case {
        int code;
        wchar_t character;
        const wchar_t* name;
    };
    // A named code wins over the character: '5' gives #5 with the keypad's code but 5 with its
    // own. Keypad names are not always the plain name behind a #: LFT becomes #LEF and PGU becomes
    // #PUP. With code 0 the character alone makes the name, while Caps Lock and Help, with
    // neither, give an empty one.
    const Case cases[] = {
        {WXK_BACK, 8, L"BSP"},
        {WXK_TAB, 9, L"TAB"},
        {WXK_RETURN, 13, L"RET"},
        {WXK_ESCAPE, 27, L"ESC"},
        {WXK_SPACE, L' ', L"SP"},
        {WXK_DELETE, 127, L"DEL"},
        {WXK_START, 0, L"SRT"},
        {WXK_SHIFT, 0, L"SFT"},
        {WXK_CONTROL, 0, L"CTL"},
        {WXK_ALT, 0, L"ALT"},
        {WXK_MENU, 0, L"ALT"},
        {WXK_PAUSE, 0, L"PSE"},
        {WXK_END, 0, L"END"},
        {WXK_HOME, 0, L"HOM"},
        {WXK_LEFT, 0, L"LFT"},
        {WXK_UP, 0, L"UP"},
        {WXK_RIGHT, 0, L"RGT"},
        {WXK_DOWN, 0, L"DWN"},
        {WXK_INSERT, 0, L"INS"},
        {WXK_NUMPAD0, L'0', L"#0"},
        {WXK_NUMPAD5, L'5', L"#5"},
        {WXK_NUMPAD9, L'9', L"#9"},
        {WXK_F1, 0, L"F1"},
        {WXK_F12, 0, L"F12"},
        {WXK_F24, 0, L"F24"},
        {WXK_NUMLOCK, 0, L"NML"},
        {WXK_SCROLL, 0, L"SCL"},
        {WXK_PAGEUP, 0, L"PGU"},
        {WXK_PAGEDOWN, 0, L"PGD"},
        {WXK_NUMPAD_SPACE, 0, L"#SP"},
        {WXK_NUMPAD_TAB, 0, L"#TAB"},
        {WXK_NUMPAD_ENTER, 0, L"#RET"},
        {WXK_NUMPAD_F1, 0, L"#F1"},
        {WXK_NUMPAD_F4, 0, L"#F4"},
        {WXK_NUMPAD_HOME, 0, L"#HOM"},
        {WXK_NUMPAD_LEFT, 0, L"#LEF"},
        {WXK_NUMPAD_UP, 0, L"#UP"},
        {WXK_NUMPAD_RIGHT, 0, L"#RGT"},
        {WXK_NUMPAD_DOWN, 0, L"#DWN"},
        {WXK_NUMPAD_PAGEUP, 0, L"#PUP"},
        {WXK_NUMPAD_PAGEDOWN, 0, L"#PDW"},
        {WXK_NUMPAD_END, 0, L"#END"},
        {WXK_NUMPAD_BEGIN, 0, L"#BEG"},
        {WXK_NUMPAD_INSERT, 0, L"#INS"},
        {WXK_NUMPAD_DELETE, 0, L"#DEL"},
        {WXK_NUMPAD_EQUAL, L'=', L"#="},
        {WXK_NUMPAD_MULTIPLY, L'*', L"#*"},
        {WXK_NUMPAD_ADD, L'+', L"#+"},
        {WXK_NUMPAD_SEPARATOR, 0, L"#SEP"},
        {WXK_NUMPAD_SUBTRACT, L'-', L"#-"},
        {WXK_NUMPAD_DECIMAL, L'.', L"#."},
        {WXK_NUMPAD_DIVIDE, L'/', L"#/"},
        // Any other key is its character, upper-cased.
        {L'A', L'a', L"A"},
        {L'5', L'5', L"5"},
        {L',', L',', L","},
        {0, L'\u00e4', L"\u00c4"},
        {WXK_CAPITAL, 0, L""},
        {WXK_HELP, 0, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyboardService::KeyName(c.code, c.character), c.name) << c.code;
}

TEST_F(KeyboardFixture, AddressedKeyFollowsPressAndRelease)
{
    ASSERT_EQ(keys->GetKind(), L"keyboard");
    ASSERT_EQ(keys->GetName(), L"keyboard");
    EXPECT_TRUE(keys->IsEnabled());
    ControllerService* service = ControllerService::Get();
    Channel* f1 = service->FindChannel(L"keyboard:0:F1");
    ASSERT_NE(f1, nullptr);
    EXPECT_EQ(f1->GetName(), L"F1");
    // The middle part of an address may be an index or the source's name; both lead to the same
    // channel object.
    EXPECT_EQ(service->FindChannel(L"keyboard:keyboard:F1"), f1);
    Watch watch(f1);

    Press(WXK_F1);
    EXPECT_EQ(watch.Count(), 0) << "heard only at the tick";
    service->Update(1.0);
    Release(WXK_F1);
    service->Update(1.03);
    EXPECT_EQ(watch.values, (std::vector<float>{1.0f, 0.0f}));

}

// A tap shorter than a tick is still a press: heard at the tick, its release
// at the next. Whatever happened between two ticks, each tick tells the
// observers one change, and the last value is heard in the end.
TEST_F(KeyboardFixture, APressReleasedBeforeItsTickIsHeardAndItsReleaseAtTheNextTick)
{
    struct Case {
        const char* name;
        const wchar_t* spec;
        // Each tick's key moves: 'd' down, 'u' up.
        std::vector<const char*> ticks;
        std::vector<float> heard;
    };
    // What a tick can't tell waits for the next: for du, d the press is told first, the release at
    // the second tick and the new press at the third, giving 1, 0, 1. Moves in between are
    // dropped: dudu gives 1, 0, and three flips of a switch end where one would, giving a single
    // 1.
    const Case cases[] = {
        {"a tap", L"T", {"du", ""}, {1, 0}},
        {"a tap, then quiet", L"U", {"du", "", ""}, {1, 0}},
        {"a held key", L"V", {"d", "", "u"}, {1, 0}},
        {"two taps in a tick", L"W", {"dudu", "", ""}, {1, 0}},
        {"a tap, then a press before the release is heard", L"X", {"du", "d", ""}, {1, 0, 1}},
        {"a release and a press in a tick", L"Y", {"d", "ud", ""}, {1, 0, 1}},
        {"a switch tapped once", L"M+", {"du", ""}, {1}},
        {"a switch tapped twice in a tick", L"N+", {"dudu", "", ""}, {1, 0}},
        {"a switch tapped three times in a tick", L"O+", {"dududu", ""}, {1}},
    };
    // Each case plays its own key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // X, Y, M+ and O+ are still on when their case ends, and the service is shared by all
        // cases, so a key used twice could start in the wrong state.
        Channel* channel = keys->GetChannel(c.spec);
        Watch watch(channel);
        // The first letter serves as key code and character; the plus of a switch only names the
        // channel and is not typed.
        const int code = c.spec[0];
        double time = 0.0;
        for (const char* moves : c.ticks) {
            for (const char* move = moves; *move; ++move)
                *move == 'd' ? Press(code, c.spec[0]) : Release(code, c.spec[0]);
            keys->Update(time += 0.03);
        }
        EXPECT_EQ(watch.values, c.heard);
    }
}

// Keys tapped between two ticks are heard at the tick in the order they
// were pressed, whatever order their channels were asked for in: the last
// tap is the last one heard (the cell that plays); their releases follow at
// the next tick.
TEST_F(KeyboardFixture, ATickTellsTheKeysInTheOrderTheyWerePressed)
{
    struct Heard : Observer {
        void Update(Observable* source, ObservableData*) override
        {
            auto* channel = static_cast<Channel*>(source);
            order.push_back(channel->GetName() + (channel->GetValue() > 0.5f ? L" down" : L" up"));
        }
        std::vector<std::wstring> order;
    } heard;
    std::vector<Channel*> channels;
    for (const wchar_t* name : {L"2", L"4", L"9"}) {
        channels.push_back(keys->GetChannel(name));
        channels.back()->AddObserver(&heard);
    }
    // The channels were asked for as 2, 4, 9 but are pressed as 4, 9, 2, so the two orders can't
    // be confused.
    for (const wchar_t key : {L'4', L'9', L'2'}) {
        Press(key, key);
        Release(key, key);
    }
    keys->Update(0.0);
    EXPECT_EQ(heard.order, (std::vector<std::wstring>{L"4 down", L"9 down", L"2 down"}));
    heard.order.clear();
    // Pressed while the release of 9 is still owed: this tick tells the three releases, in the
    // order 2, 4, 9, and the new press waits for the tick after, so the up of 9 is not lost.
    Press(L'9', L'9');
    keys->Update(0.03);
    EXPECT_EQ(heard.order, (std::vector<std::wstring>{L"2 up", L"4 up", L"9 up"}));
    heard.order.clear();
    keys->Update(0.06);
    EXPECT_EQ(heard.order, std::vector<std::wstring>{L"9 down"});
    // heard goes out of scope before the fixture removes the service, so the channels must let go
    // of it first.
    for (Channel* channel : channels)
        channel->RemoveObserver(&heard);
}

TEST_F(KeyboardFixture, AKeyWithAPlusIsASwitchThatFlipsAtEachPress)
{
    // "#+" is the keypad's add key itself; "++" the switch of the plus key.
    Channel* m = keys->GetChannel(L"M+");
    // M and M+ are separate channels on one key, so a single press moves both.
    Channel* plainM = keys->GetChannel(L"M");
    Channel* keypadAdd = keys->GetChannel(L"#+");
    Channel* plus = keys->GetChannel(L"++");
    Channel* f12 = keys->GetChannel(L"F12+");
    EXPECT_EQ(m->GetName(), L"M+");
    EXPECT_EQ(keys->GetChannel(L"M+"), m);

    struct Step {
        int code;
        wchar_t character;
        bool down;
        float m, plainM, keypadAdd, plus, f12;
    };
    // Each row holds the values expected after its move and a tick. M+ goes to 1 at the first
    // press, stays there through the release and returns to 0 at the second press, while M follows
    // the key. Of these channels the keypad's add key moves only #+, and the main plus key only
    // ++.
    const Step steps[] = {
        {L'M', L'm', true, 1, 1, 0, 0, 0},        {L'M', L'm', false, 1, 0, 0, 0, 0},
        {L'M', L'm', true, 0, 1, 0, 0, 0},        {L'M', L'm', false, 0, 0, 0, 0, 0},
        {WXK_NUMPAD_ADD, L'+', true, 0, 0, 1, 0, 0}, {WXK_NUMPAD_ADD, L'+', false, 0, 0, 0, 0, 0},
        {L'+', L'+', true, 0, 0, 0, 1, 0},        {L'+', L'+', false, 0, 0, 0, 1, 0},
        {WXK_F12, 0, true, 0, 0, 0, 1, 1},        {WXK_F12, 0, false, 0, 0, 0, 1, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.code << (step.down ? " down" : " up"));
        if (step.down)
            Press(step.code, step.character);
        else
            Release(step.code, step.character);
        keys->Update(0.0);
        EXPECT_FLOAT_EQ(m->GetValue(), step.m);
        EXPECT_FLOAT_EQ(plainM->GetValue(), step.plainM);
        EXPECT_FLOAT_EQ(keypadAdd->GetValue(), step.keypadAdd);
        EXPECT_FLOAT_EQ(plus->GetValue(), step.plus);
        EXPECT_FLOAT_EQ(f12->GetValue(), step.f12);
    }
    for (const wchar_t* name : {L"A", L"#+", L"#5", L"F1", L"F24", L"#F4", L"LFT", L"#LEF"})
        EXPECT_TRUE(KeyboardService::IsKeyName(name)) << name;
    // M+ is refused here though GetChannel takes it, as the plus belongs to the switch and not to
    // the key. The ranges end at F24 and #F4, and a leading zero is not accepted.
    for (const wchar_t* name : {L"M+", L"F25", L"F0", L"F01", L"#F5", L"AB", L""})
        EXPECT_FALSE(KeyboardService::IsKeyName(name)) << name;
}

TEST_F(KeyboardFixture, KeysWithoutChannelsOnlyReachTheSniffers)
{
    SnifferLog sniffer;
    keys->AddSniffer(&sniffer);
    Channel* a = keys->GetChannel(L"A");
    EXPECT_EQ(keys->GetChannel(L"A"), a);
    Watch watch(a);

    Press(L'A', L'a');
    Press(L'B', L'b');
    Press(WXK_CAPITAL); // no name: nobody hears it
    keys->Update(0.0);
    EXPECT_EQ(watch.values, std::vector<float>{1.0f});
    EXPECT_EQ(sniffer.names, (std::vector<std::wstring>{L"A", L"B"}));

    // Disabling cuts off the channels but not the sniffers: the release of A leaves its channel at
    // 1, while the press of the keypad's 5 is still reported. The release adds no name.
    keys->SetEnabled(false);
    Release(L'A', L'a');
    Press(WXK_NUMPAD5, L'5');
    keys->Update(0.03);
    EXPECT_EQ(a->GetValue(), 1.0f) << "disabled keys leave their channels";
    EXPECT_EQ(sniffer.names, (std::vector<std::wstring>{L"A", L"B", L"#5"}));
    // The sniffer is local to this test and the service outlives it, so it has to be taken out
    // here.
    keys->RemoveSniffer(&sniffer);
}

TEST(KeyboardService, LeavesTheControllerServiceWhenDeleted)
{
    ControllerService* service = ControllerService::Get();
    KeyboardService* keys = KeyboardService::GetInstance();
    EXPECT_TRUE(service->Contains(keys));
    // Deletes the service, so keys must not be used from here on. The last check uses PeekInstance
    // because GetInstance would create a new service.
    SingletonRegistry::GetInstance().Remove(keys, true);
    EXPECT_EQ(service->FindChannel(L"keyboard:0:F1"), nullptr);
    EXPECT_EQ(KeyboardService::PeekInstance(), nullptr);
}

} // namespace
