// The main window's preferences command on the booted program: the menu
// event opens the dialog from the layout, and afterwards, whatever the
// answer, the brightness knobs, the background and the QuickTime sound
// follow the record; full screen on the only monitor opens nothing; a
// damaged file, a background that is no picture and a file that cannot be
// replaced.
#include "tests/ui/MainWindowFixture.h"

#include "effects/transitions/TransitionLibrary.h"
#include "engine/EngineAdapter.h"
#include "engine/Preferences.h"
#include "gpu/GPULevelService.h"
#include "gpu/display/MonitorService.h"
#include "sources/ffmpeg/FFMPEGMoviePlayer.h"
#include "sources/quicktime/QuicktimeSystem.h"
#include "sources/VisualSource.h"
#include "tests/support/FakeOutputMonitors.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/RenameRefusingFileSystem.h"
#include "tests/support/ScriptedModalHook.h"
#include "tests/support/TestPictures.h"
#include "ui/PVApplication.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The file helpers hand out paths as UTF-8, while the preferences record and the visual sources
// hold wide strings, so paths pass through here before they are stored or compared.
std::wstring Wide(const std::string& text)
{
    return wxString::FromUTF8(text).ToStdWstring();
}

// Finds a control of the dialog by its layout name and casts it to the class the test expects. A
// control that is missing and one of another class both give null.
template <class T> T* Control(wxWindow& dialog, const char* id)
{
    T* control = wxDynamicCast(dialog.FindWindow(XRCID(id)), T);
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    // The id is printed since the same check serves every control.
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// A click as the widget itself sends it: to its own handler first, then up.
void Click(wxWindow* window, wxEventType type = wxEVT_BUTTON)
{
    wxCommandEvent event(type, window->GetId());
    event.SetEventObject(window);
    // Buttons come here too: wxDynamicCast would cast them statically first.
    if (auto* box = dynamic_cast<wxCheckBox*>(window)) {
        // A user's click flips the box before the event is sent, and SetValue sends no event of
        // its own. So the flip is done first and the new state is then put into the event, where
        // handlers look for it.
        box->SetValue(!box->GetValue());
        event.SetInt(box->GetValue() ? 1 : 0);
    }
    // ProcessEvent runs the handlers before it returns, so the dialog's return code can be read
    // straight after a click on OK.
    window->GetEventHandler()->ProcessEvent(event);
}

struct MyFramePreferences : MainWindowFixture {
    void StartUp()
    {
        ASSERT_TRUE(Boot());
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(RunStartupEvent());
    }
    // Posts the menu command and runs events until the dialog has come and gone.
    void OpenPreferences(ScriptedModalHook& hook)
    {
        // The hook keeps the titles of earlier dialogs, so the wait is for one more than there
        // were. A second call in the same test starts at 1 and waits for 2.
        const std::size_t before = hook.Titles().size();
        wxCommandEvent menu(wxEVT_MENU, XRCID("ID_PREFERENCE_MENU"));
        // The event is copied into the queue and handled from the event loop, as a real menu
        // choice is, so the dialog is not yet open when this line returns.
        wxPostEvent(frame, menu);
        EXPECT_TRUE(PumpUntil([&] { return hook.Titles().size() > before; }));
        PumpPending();
    }
    static void SetRecord(void (*change)(PreferencesData&))
    {
        PreferencesData data = Preferences::GetInstance()->GetData();
        change(data);
        Preferences::GetInstance()->SetData(data);
    }
    // True only if both knobs are in the given state. KnobsEnabled(false) is therefore not the
    // negation of KnobsEnabled(true): with one knob on and one off, both calls return false.
    bool KnobsEnabled(bool enabled) const
    {
        return Window("ID_BRIGHTNESS_SLIDER")->IsEnabled() == enabled &&
               Window("ID_CONTRAST_SLIDER")->IsEnabled() == enabled;
    }
    static std::wstring BackgroundPath()
    {
        VisualSource* background = EngineAdapter::GetInstance()->GetBackground();
        // A missing background gets a text of its own, so a failed comparison prints something
        // readable and no null is followed.
        return background ? background->GetPath().GetFullPath() : L"<none>";
    }
    std::wstring PrefsText() const
    {
        const Bytes bytes = ReadBytes(PreferencesFile());
        std::wstring text;
        // The file is UTF-16 with the low byte first. Reading starts at 2 to skip the byte order
        // mark, and the bytes 41 00 become 'A'. The bound i + 1 leaves out an odd last byte.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text.push_back(wchar_t(bytes[i] | bytes[i + 1] << 8));
        return text;
    }
};

TEST_F(MyFramePreferences, WhateverTheAnswerTheKnobsBackgroundAndSoundFollowTheRecord)
{
    StartUp();
    const std::string first = File("first.png");
    const std::string second = File("second.png");
    ASSERT_TRUE(WritePicture(first, 32, 24, wxBITMAP_TYPE_PNG, {10, 200, 30}));
    ASSERT_TRUE(WritePicture(second, 32, 24, wxBITMAP_TYPE_PNG, {200, 10, 30}));
    ASSERT_TRUE(KnobsEnabled(true));
    PreferencesData data = Preferences::GetInstance()->GetData();
    data.disableBrightness = true;
    data.qtSound = true;
    data.background = Wide(first);
    // The record is changed directly and the dialog is then cancelled, so whatever follows it
    // cannot come from the OK path. The window has to apply the record after either answer.
    Preferences::GetInstance()->SetData(data);

    ScriptedModalHook hook;
    hook.Answer(wxID_CANCEL);
    OpenPreferences(hook);
    EXPECT_EQ(hook.Titles(), std::vector<std::string>{"Preferences"});
    EXPECT_TRUE(KnobsEnabled(false));
    EXPECT_EQ(BackgroundPath(), Wide(first));
    EXPECT_TRUE(QuicktimeService::GetInstance()->GetSoundFlag());
    // The two sound flags are opposites: with qtSound on, QuickTime has the sound and the FFmpeg
    // player may not play it. The second half of the test expects both reversed.
    EXPECT_FALSE(FFMPEGMoviePlayer::IsQuickTimeAudioAllowed());
    EXPECT_EQ(Preferences::GetInstance()->GetData(), data);

    hook.Answer([&](wxDialog& dialog) {
        // Click toggles, and the record set above has both boxes ticked, so these two clicks clear
        // them.
        Click(Control<wxCheckBox>(dialog, "ID_PREFS_DISABLEBRIGHTNESS"), wxEVT_CHECKBOX);
        Click(Control<wxCheckBox>(dialog, "ID_PREFS_QTSOUND"), wxEVT_CHECKBOX);
        // ChangeValue sets the text without sending a text event, which SetValue would do.
        Control<wxTextCtrl>(dialog, "ID_PREFS_BACKGROUND")->ChangeValue(wxString::FromUTF8(second));
        Click(dialog.FindWindow(wxID_OK));
        return dialog.GetReturnCode();
    });
    OpenPreferences(hook);
    EXPECT_TRUE(KnobsEnabled(true));
    EXPECT_EQ(BackgroundPath(), Wide(second));
    EXPECT_FALSE(QuicktimeService::GetInstance()->GetSoundFlag());
    EXPECT_TRUE(FFMPEGMoviePlayer::IsQuickTimeAudioAllowed());
    // The values above are read from the running services; this one shows that OK also wrote the
    // record to the file.
    EXPECT_NE(PrefsText().find(L"QTSOUND=\"0\""), std::wstring::npos);
}

TEST_F(MyFramePreferences, FullScreenOnTheOnlyMonitorOpensNothingAndOnAnotherDisablesTheOutputControls)
{
    StartUp();
    // The first half depends on there being one monitor, so a machine with more stops the test
    // here instead of failing less clearly below.
    ASSERT_EQ(MonitorService::Get()->GetCount(), 1);
    EngineAdapter::GetInstance()->SetOutputMode(true, nullptr);
    ScriptedModalHook hook;
    wxCommandEvent menu(wxEVT_MENU, XRCID("ID_PREFERENCE_MENU"));
    // The event is processed directly because OpenPreferences waits for a dialog, and here none
    // may come.
    frame->GetEventHandler()->ProcessEvent(menu);
    PumpPending();
    EXPECT_TRUE(hook.Titles().empty());

    MonitorInfo second;
    second.name = L"2- Second";
    MonitorService::Get()->Append(new FakeOutputMonitor(second));
    hook.Answer([](wxDialog& dialog) {
        // Controls from both groups are checked: those that choose the output are locked while it
        // is full screen, the others stay usable.
        for (const char* id : {"ID_PREFS_MONITORS", "ID_PREFS_RESOLUTIONS", "ID_PREFS_EXCLUSIVE"})
            EXPECT_FALSE(dialog.FindWindow(XRCID(id))->IsEnabled()) << id;
        for (const char* id : {"ID_PREFS_BACKGROUND", "ID_PREFS_BEATCOUNT", "ID_PREFS_PREVIEW_Q"})
            EXPECT_TRUE(dialog.FindWindow(XRCID(id))->IsEnabled()) << id;
        return wxID_CANCEL;
    });
    OpenPreferences(hook);
    EngineAdapter::GetInstance()->SetOutputMode(false, nullptr);
}

TEST_F(MyFramePreferences, ADamagedFileBeforeStartUpGivesTheDialogTheDefaults)
{
    const std::string file = PreferencesFile();
    // The file has to be in place before the program starts, so its folder is made here and not
    // left to the program.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    {
        std::ofstream out(file, std::ios::binary);
        const std::wstring text = L"<?xml version=\"1.0\" ?>\n<PAVO_Preferences><DATA BEATCOUNT=\"12\" "
                                  L"BACKGROUND=\"/pictures/back.png\" AUTOPURGETIMER=\"-1\"/></PAVO_Preferences>\n";
        // The text has 135 characters, so the cut at 67 falls inside the word BACKGROUND.
        // BEATCOUNT="12" is still whole in the file, yet the dialog must show the default: nothing
        // is taken over from a damaged file.
        const std::wstring half = text.substr(0, text.size() / 2);
        // The byte order mark and the low byte first give the encoding that PrefsText reads. The
        // inner block closes the stream, so the bytes are on disk when they are read back below.
        out.put(char(0xFF)).put(char(0xFE));
        for (wchar_t c : half)
            out.put(char(c & 0xFF)).put(char(c >> 8));
    }
    const Bytes damaged = ReadBytes(file);
    StartUp();
    // The damaged file is kept byte for byte under a second name, so the user's text is not lost
    // when the defaults take its place.
    EXPECT_EQ(ReadBytes(file + ".bak"), damaged);

    ScriptedModalHook hook;
    hook.Answer([](wxDialog& dialog) {
        // The expected numbers come from a default-constructed record, so a changed default needs
        // no edit here. The transition's name and the ticked purge box are written out and do.
        const PreferencesData defaults;
        EXPECT_EQ(Control<wxSpinCtrl>(dialog, "ID_PREFS_BEATCOUNT")->GetValue(), defaults.beatCount);
        EXPECT_EQ(Control<wxTextCtrl>(dialog, "ID_PREFS_BACKGROUND")->GetValue(), "");
        EXPECT_TRUE(Control<wxCheckBox>(dialog, "ID_PREFS_PURGE_TIMER_ENABLE")->GetValue());
        EXPECT_EQ(Control<wxSpinCtrl>(dialog, "ID_PREFS_PURGE_TIMER")->GetValue(), defaults.autoPurgeTimer);
        EXPECT_EQ(Control<wxChoice>(dialog, "ID_PREFS_TRANSITION2")->GetStringSelection(), "Circular Mask");
        // The booted program's own services fill the rest.
        EXPECT_EQ(int(Control<wxChoice>(dialog, "ID_PREFS_TRANSITION3")->GetCount()),
                  TransitionLibrary::GetInstance()->GetCount());
        EXPECT_EQ(int(Control<wxChoice>(dialog, "ID_PREFS_MONITORS")->GetCount()), MonitorService::Get()->GetCount());
        EXPECT_EQ(Control<wxStaticText>(dialog, "ID_PREFS_CTRL_STATUS")->GetLabel(), "offline");
        EXPECT_EQ(Control<wxStaticText>(dialog, "ID_PREFS_GPULEVEL")->GetLabel(),
                  wxString::Format("%d", int(GPULevelService::GetInstance()->GetLevel())));
        return wxID_CANCEL;
    });
    OpenPreferences(hook);
}

TEST_F(MyFramePreferences, ABackgroundThatIsNoPictureIsLoggedAndLeavesNoBackground)
{
    StartUp();
    const std::string notPicture = File("not-a-picture.png");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the window tries to load it.
    std::ofstream(notPicture) << "plain text, no picture";
    PreferencesData data = Preferences::GetInstance()->GetData();
    data.background = Wide(notPicture);
    data.disableBrightness = true;
    data.qtSound = true;
    Preferences::GetInstance()->SetData(data);

    ScriptedModalHook hook;
    hook.Answer(wxID_CANCEL);
    OpenPreferences(hook);
    EXPECT_EQ(BackgroundPath(), L"<none>");
    std::ifstream log(LogFile(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    std::wstring text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text.push_back(wchar_t(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
    EXPECT_NE(text.find(L"not-a-picture.png"), std::wstring::npos) << wxString(text).utf8_string();
    EXPECT_TRUE(KnobsEnabled(false)) << "the rest still applies";
    EXPECT_TRUE(QuicktimeService::GetInstance()->GetSoundFlag());
    // The path that failed to load stays in the record; only the engine is left without a
    // background.
    EXPECT_EQ(Preferences::GetInstance()->GetData(), data);
}

TEST_F(MyFramePreferences, AFileThatCannotBeReplacedIsReportedAndKeepsItsBytes)
{
    StartUp();
    // Saving first makes sure there is a file whose bytes can be compared after the refused
    // replacement.
    ASSERT_TRUE(Preferences::GetInstance()->Save());
    const Bytes old = ReadBytes(PreferencesFile());
    // The render thread reads the installed file system: the probe goes in
    // and out while the engine is stopped.
    EngineAdapter* engine = EngineAdapter::GetInstance();
    ASSERT_TRUE(engine->Stop());
    SysFileSystem::Install(new RenameRefusingFileSystem);
    // The answer to the error message is queued before the dialog opens, because the message comes
    // up while OpenPreferences is still running.
    Dialogs().AnswerMessage(wxOK);
    ScriptedModalHook hook;
    hook.Answer([](wxDialog& dialog) {
        Control<wxSpinCtrl>(dialog, "ID_PREFS_BEATCOUNT")->SetValue(32);
        Click(dialog.FindWindow(wxID_OK));
        return dialog.GetReturnCode();
    });
    OpenPreferences(hook);
    // The usual file system goes back in before the engine starts, and so before the render thread
    // can read through it again.
    SysFileSystem::Install(new WXWSysFileSystem);
    engine->Start();

    ASSERT_EQ(Dialogs().GetShown().size(), 1u);
    const ScriptedDialogs::Shown& shown = Dialogs().GetShown()[0];
    EXPECT_EQ(shown.kind, ScriptedDialogs::Kind::Message);
    EXPECT_EQ(shown.caption, "Sorvex Pavo");
    // The message must name the file, so the user can tell which one could not be written.
    EXPECT_NE(shown.message.find(wxString::FromUTF8(PreferencesFile())), wxString::npos) << shown.message;
    EXPECT_EQ(ReadBytes(PreferencesFile()), old);
    EXPECT_EQ(Preferences::GetInstance()->GetBeatCount(), 32) << "the record applies for this run";
}

TEST_F(MyFramePreferences, AClickOnDisableBrightnessAndOkDisablesTheKnobsAndWritesTheFile)
{
    StartUp();
    ASSERT_TRUE(KnobsEnabled(true));
    ScriptedModalHook hook;
    hook.Answer([](wxDialog& dialog) {
        // Unlike the first test, the record is not touched beforehand: the change goes in through
        // the dialog alone and must reach both the knobs and the file.
        Click(Control<wxCheckBox>(dialog, "ID_PREFS_DISABLEBRIGHTNESS"), wxEVT_CHECKBOX);
        Click(dialog.FindWindow(wxID_OK));
        return dialog.GetReturnCode();
    });
    OpenPreferences(hook);
    EXPECT_EQ(hook.Titles(), std::vector<std::string>{"Preferences"});
    EXPECT_TRUE(KnobsEnabled(false));
    EXPECT_NE(PrefsText().find(L"DISABLEBRIGHTNESS=\"1\""), std::wstring::npos) << wxString(PrefsText()).utf8_string();
}

} // namespace
