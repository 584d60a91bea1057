// The boot application's key handling: held keys, auto-repeat, focus and
// modifiers, and letting go of the held keys when the program loses focus.
#include "ui/shell/BootApp.h"

#include "control/KeyboardService.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/ScopedTestApp.h"

#include <gtest/gtest.h>
#include <wx/menu.h>

#include <string>
#include <vector>

namespace {

class KeysBootApp : public AbstractBootApp {
public:
    bool typing = false;

protected:
    bool TextControlHasFocus() override { return typing; }
};

struct PressedKeys : KeyboardSniffer {
    void Receive(const std::wstring& keyName) override { names.push_back(keyName); }
    std::vector<std::wstring> names;
};

// A key event the toolkit made of the physical key (an X key code), or with
// none (0), as the program makes some.
wxKeyEvent Key(wxEventType type, int code, int modifiers = wxMOD_NONE, std::uint32_t physical = 0)
{
    wxKeyEvent event(type);
    event.m_keyCode = code;
    event.m_uniChar = code < WXK_START ? code : WXK_NONE;
    event.m_rawFlags = physical;
    event.SetControlDown(modifiers & wxMOD_RAW_CONTROL);
    event.SetShiftDown(modifiers & wxMOD_SHIFT);
    event.SetAltDown(modifiers & wxMOD_ALT);
    event.SetMetaDown(modifiers & wxMOD_META);
    return event;
}

struct BootAppKeysTest : ::testing::Test {
    void SetUp() override
    {
        DeleteSingleton<KeyboardService>();
        KeyboardService::GetInstance()->AddSniffer(&pressed);
        keyA = KeyboardService::GetInstance()->GetChannel(L"A");
        keyB = KeyboardService::GetInstance()->GetChannel(L"B");
    }
    void TearDown() override
    {
        KeyboardService::GetInstance()->RemoveSniffer(&pressed);
        DeleteSingleton<KeyboardService>();
    }
    void Down(int code, int modifiers = wxMOD_NONE)
    {
        wxKeyEvent event = Key(wxEVT_KEY_DOWN, code, modifiers);
        app->ProcessEvent(event);
    }
    void Up(int code, int modifiers = wxMOD_NONE)
    {
        wxKeyEvent event = Key(wxEVT_KEY_UP, code, modifiers);
        app->ProcessEvent(event);
    }
    // The physical key's press or release, as the toolkit hands it to the
    // application's filter before any window sees it.
    void Physical(wxEventType type, std::uint32_t physical, int code, int modifiers = wxMOD_NONE)
    {
        wxKeyEvent event = Key(type, code, modifiers, physical);
        app->FilterEvent(event);
    }

    ScopedTestApp<KeysBootApp> app;
    PressedKeys pressed;
    Channel* keyA = nullptr;
    Channel* keyB = nullptr;
};

} // namespace

TEST_F(BootAppKeysTest, AHeldKeyReachesTheKeyboardOnceUntilItIsReleased)
{
    Down('A');
    Down('A');
    Down('A');
    EXPECT_EQ(pressed.names, (std::vector<std::wstring>{L"A"}));
    EXPECT_EQ(keyA->GetValue(), 1.0f);
    Down('B');
    EXPECT_EQ(app->GetHeldKeys(), (std::vector<std::int32_t>{'A', 'B'}));

    Up('A');
    EXPECT_EQ(keyA->GetValue(), 0.0f);
    EXPECT_EQ(app->GetHeldKeys(), (std::vector<std::int32_t>{'B'}));
    Down('A');
    EXPECT_EQ(pressed.names, (std::vector<std::wstring>{L"A", L"B", L"A"}));
}

TEST_F(BootAppKeysTest, ModifiersAndTextFieldsKeepKeysFromTheKeyboardButNotFromTheHeldKeys)
{
    const struct {
        const char* name;
        int modifiers;
        bool typing;
        bool reaches;
    } cases[] = {
        {"shift", wxMOD_SHIFT, false, false},
        {"control", wxMOD_RAW_CONTROL, false, false},
        {"meta", wxMOD_META, false, false},
        {"text field", wxMOD_NONE, true, false},
        {"alt", wxMOD_ALT, false, true},
        {"plain", wxMOD_NONE, false, true},
    };
    for (const auto& c : cases) {
        pressed.names.clear();
        app->typing = c.typing;
        Down('A', c.modifiers);
        EXPECT_EQ(pressed.names.size(), c.reaches ? 1u : 0u) << c.name;
        EXPECT_EQ(app->GetHeldKeys(), (std::vector<std::int32_t>{'A'})) << c.name;
        Up('A', c.modifiers);
        EXPECT_TRUE(app->GetHeldKeys().empty()) << c.name;
    }
}

TEST_F(BootAppKeysTest, AKeyPressedInATextFieldAndReleasedElsewhereReachesTheKeyboardOnRelease)
{
    keyA->SetValue(1.0f, false);
    app->typing = true;
    Down('A');
    EXPECT_TRUE(pressed.names.empty());
    app->typing = false;
    Up('A');
    EXPECT_EQ(keyA->GetValue(), 0.0f);
    EXPECT_TRUE(app->GetHeldKeys().empty());
    // Pressed again outside the field, it is a new press.
    Down('A');
    EXPECT_EQ(pressed.names, (std::vector<std::wstring>{L"A"}));
}

// A mapped key is the mapping's before any window sees it: whatever has the
// focus gets neither its press nor its release, so that no toolkit binding
// acts on it. Other keys, Escape, keys with a modifier and typed text go on
// to the window as ever.
TEST_F(BootAppKeysTest, AMappedKeyIsTakenBeforeTheFocusedWindowSeesIt)
{
    KeyboardService::GetInstance()->GetChannel(L"ESC");
    const struct {
        const char* name;
        int code;
        int modifiers;
        bool typing;
        bool taken;
    } cases[] = {
        {"a mapped key", 'A', wxMOD_NONE, false, true},
        {"a mapped key with Alt", 'A', wxMOD_ALT, false, true},
        {"a key nobody mapped", 'C', wxMOD_NONE, false, false},
        {"a mapped key with Shift", 'A', wxMOD_SHIFT, false, false},
        {"a mapped key typed into a text field", 'A', wxMOD_NONE, true, false},
        {"Escape, mapped", WXK_ESCAPE, wxMOD_NONE, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->typing = c.typing;
        // The focused window's own key handling.
        wxEvtHandler focused;
        std::vector<wxEventType> seen;
        for (const wxEventType type : {wxEVT_CHAR_HOOK, wxEVT_KEY_DOWN, wxEVT_KEY_UP})
            focused.Bind(wxEventTypeTag<wxKeyEvent>(type),
                         [&seen](wxKeyEvent& event) { seen.push_back(event.GetEventType()); });
        wxKeyEvent hook = Key(wxEVT_CHAR_HOOK, c.code, c.modifiers);
        wxKeyEvent up = Key(wxEVT_KEY_UP, c.code, c.modifiers);
        focused.ProcessEvent(hook);
        if (c.code == 'A') {
            EXPECT_EQ(keyA->GetValue(), c.taken ? 1.0f : 0.0f);
        }
        focused.ProcessEvent(up);
        EXPECT_EQ(seen.empty(), c.taken);
        EXPECT_EQ(keyA->GetValue(), 0.0f);
        EXPECT_TRUE(app->GetHeldKeys().empty());
    }
}

TEST_F(BootAppKeysTest, LosingTheFocusReleasesEveryHeldKey)
{
    Down('A');
    Down('B');
    ASSERT_EQ(keyB->GetValue(), 1.0f);
    wxActivateEvent leave(wxEVT_ACTIVATE_APP, false);
    app->ProcessEvent(leave);
    EXPECT_TRUE(app->GetHeldKeys().empty());
    EXPECT_EQ(keyA->GetValue(), 0.0f);
    EXPECT_EQ(keyB->GetValue(), 0.0f);
    // Coming back, a press is heard again.
    wxActivateEvent back(wxEVT_ACTIVATE_APP, true);
    app->ProcessEvent(back);
    Down('A');
    EXPECT_EQ(pressed.names, (std::vector<std::wstring>{L"A", L"B", L"A"}));
}

TEST_F(BootAppKeysTest, LosingTheFocusWithoutAKeyboardOnlyForgetsTheKeys)
{
    Down('A');
    KeyboardService::GetInstance()->RemoveSniffer(&pressed);
    DeleteSingleton<KeyboardService>();
    wxActivateEvent leave(wxEVT_ACTIVATE_APP, false);
    app->ProcessEvent(leave);
    EXPECT_TRUE(app->GetHeldKeys().empty());
    EXPECT_EQ(KeyboardService::PeekInstance(), nullptr);
    KeyboardService::GetInstance()->AddSniffer(&pressed);
}

// The keypad's 8 (X key code 80) is "#8" with Num Lock on and "#UP" with it
// off: a release under the other lock state is the release of the key that
// went down. Whatever comes between a heard press and its release (Shift,
// a text field, another key of the same name), the release reaches the
// mapping, once.
TEST_F(BootAppKeysTest, AReleaseIsPairedWithItsPressByThePhysicalKey)
{
    Channel* keypad8 = KeyboardService::GetInstance()->GetChannel(L"#8");
    Channel* keypadUp = KeyboardService::GetInstance()->GetChannel(L"#UP");
    const struct {
        const char* name;
        std::uint32_t physical;
        int downCode, upCode;
        int upModifiers;
        bool typing;
        Channel* channel;
    } cases[] = {
        {"Num Lock switched off under a held keypad 8", 80, WXK_NUMPAD8, WXK_NUMPAD_UP, wxMOD_NONE, false, keypad8},
        {"Num Lock switched on under a held keypad up", 80, WXK_NUMPAD_UP, WXK_NUMPAD8, wxMOD_NONE, false, keypadUp},
        {"Shift pressed under a held A", 38, 'A', 'A', wxMOD_SHIFT, false, keyA},
        {"a text field focused under a held A", 38, 'A', 'A', wxMOD_NONE, true, keyA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app->typing = false;
        Physical(wxEVT_CHAR_HOOK, c.physical, c.downCode);
        ASSERT_EQ(c.channel->GetValue(), 1.0f);
        app->typing = c.typing;
        Physical(wxEVT_KEY_UP, c.physical, c.upCode, c.upModifiers);
        EXPECT_EQ(c.channel->GetValue(), 0.0f);
        EXPECT_TRUE(app->GetHeldKeys().empty());
        // Pressed again, it plays again.
        app->typing = false;
        Physical(wxEVT_CHAR_HOOK, c.physical, c.downCode);
        EXPECT_EQ(c.channel->GetValue(), 1.0f);
        Physical(wxEVT_KEY_UP, c.physical, c.downCode);
        EXPECT_EQ(c.channel->GetValue(), 0.0f);
    }
    EXPECT_EQ(keypadUp->GetValue(), 0.0f);
}

// A menu opening takes the keyboard: the releases of the keys held then
// would go to the menu, so the keys the mapping heard are let go of there.
TEST_F(BootAppKeysTest, AMenuOpeningReleasesTheHeldKeys)
{
    Physical(wxEVT_CHAR_HOOK, 38, 'A');
    Physical(wxEVT_CHAR_HOOK, 56, 'B');
    ASSERT_EQ(keyA->GetValue(), 1.0f);
    wxMenuEvent open(wxEVT_MENU_OPEN);
    EXPECT_EQ(app->FilterEvent(open), int(wxApp::Event_Skip));
    EXPECT_EQ(keyA->GetValue(), 0.0f);
    EXPECT_EQ(keyB->GetValue(), 0.0f);
    EXPECT_TRUE(app->GetHeldKeys().empty());
    // The key let go of after the menu closed is heard as a new press.
    Physical(wxEVT_CHAR_HOOK, 38, 'A');
    EXPECT_EQ(keyA->GetValue(), 1.0f);
    EXPECT_EQ(pressed.names, (std::vector<std::wstring>{L"A", L"B", L"A"}));
}
