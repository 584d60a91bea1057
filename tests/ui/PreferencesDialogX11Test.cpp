// The preferences dialog on the run folder's layout: what Init shows for a
// record and the machine's state, and what OK (or Cancel) leaves in the
// record, the file and the controller; and the background picker.
#include "PreferencesFixture.h"
#include "tests/support/UiTestSupport.h"

#include <wx/button.h>
#include <wx/filedlg.h>

#include <cmath>
#include <functional>

namespace {

// The dialog's controls, found by their layout ids.
struct Controls {
    // Looks up each control once, in the order the members are declared. A control the layout
    // lacks is reported by Find and stays null here, so a row that dereferences it afterwards
    // relies on the layout holding it under the expected id and type.
    explicit Controls(wxWindow& d)
        : background(Find<wxTextCtrl>(d, "ID_PREFS_BACKGROUND")),
          monitors(Find<wxChoice>(d, "ID_PREFS_MONITORS")),
          resolutions(Find<wxChoice>(d, "ID_PREFS_RESOLUTIONS")),
          exclusive(Find<wxCheckBox>(d, "ID_PREFS_EXCLUSIVE")),
          disableBrightness(Find<wxCheckBox>(d, "ID_PREFS_DISABLEBRIGHTNESS")),
          copyOnA(Find<wxCheckBox>(d, "ID_PREFS_COPYONA")),
          beatCount(Find<wxSpinCtrl>(d, "ID_PREFS_BEATCOUNT")),
          slideshowTime(Find<wxSpinCtrl>(d, "ID_PREFS_SLIDESHOWTIME")),
          gpuLevel(Find<wxStaticText>(d, "ID_PREFS_GPULEVEL")),
          previewQuality(Find<wxSlider>(d, "ID_PREFS_PREVIEW_Q")),
          qtSound(Find<wxCheckBox>(d, "ID_PREFS_QTSOUND")),
          transition2(Find<wxChoice>(d, "ID_PREFS_TRANSITION2")),
          transition3(Find<wxChoice>(d, "ID_PREFS_TRANSITION3")),
          status(Find<wxStaticText>(d, "ID_PREFS_CTRL_STATUS")),
          firmware(Find<wxStaticText>(d, "ID_PREFS_CTRL_FIRMWARE")),
          lcdContrast(Find<wxSlider>(d, "ID_PREFS_LCDCONTRAST")),
          scratch(Find<wxSlider>(d, "ID_PREFS_SCRATCHSENSITIVITY")),
          slide(Find<wxSlider>(d, "ID_PREFS_SLIDESENSITIVITY")),
          purgeTimerEnable(Find<wxCheckBox>(d, "ID_PREFS_PURGE_TIMER_ENABLE")),
          purgeTimer(Find<wxSpinCtrl>(d, "ID_PREFS_PURGE_TIMER")),
          purgeMemoryEnable(Find<wxCheckBox>(d, "ID_PREFS_PURGE_MEMORY_ENABLE")),
          purgeMemory(Find<wxSpinCtrl>(d, "ID_PREFS_PURGE_MEMORY")),
          ok(d.FindWindow(wxID_OK))
    {
        // OK is found by its stock id as a plain window, so it doesn't go through Find and needs
        // its own check.
        EXPECT_NE(ok, nullptr) << "the OK button";
    }
    template <class T> static T* Find(wxWindow& dialog, const char* id)
    {
        // wxDynamicCast gives null both for an id nobody has and for a control of another class,
        // so a layout that turns a spin control into a text field fails here too.
        T* control = wxDynamicCast(dialog.FindWindow(XRCID(id)), T);
        // The failure is non-fatal on purpose of coverage: the remaining look-ups still run, and
        // one run names each missing id.
        if (!control)
            ADD_FAILURE() << "no " << id;
        return control;
    }
    // Everything but the given windows is enabled.
    std::vector<std::string> DisabledOnes() const
    {
        // The order of this table is the order of the result, and rows compare the result as a
        // whole vector. Moving an entry can break an expectation such as monitors, resolutions,
        // exclusive. The three static texts are left out because they take no input.
        const std::pair<const char*, wxWindow*> all[] = {
            {"background", background}, {"monitors", monitors}, {"resolutions", resolutions},
            {"exclusive", exclusive}, {"disableBrightness", disableBrightness}, {"copyOnA", copyOnA},
            {"beatCount", beatCount}, {"slideshowTime", slideshowTime}, {"previewQuality", previewQuality},
            {"qtSound", qtSound}, {"transition2", transition2}, {"transition3", transition3},
            {"lcdContrast", lcdContrast}, {"scratch", scratch}, {"slide", slide},
            {"purgeTimerEnable", purgeTimerEnable}, {"purgeTimer", purgeTimer},
            {"purgeMemoryEnable", purgeMemoryEnable}, {"purgeMemory", purgeMemory}, {"ok", ok}};
        std::vector<std::string> disabled;
        // A null window is skipped, as the constructor has already reported it. IsEnabled also
        // gives false when a parent is disabled, so a control counts as disabled even if just its
        // enclosing panel is.
        for (const auto& [name, window] : all)
            if (window && !window->IsEnabled())
                disabled.push_back(name);
        return disabled;
    }

    // The windows belong to the dialog. These pointers are borrowed and dangle once it is
    // destroyed, so a Controls object must not be used beyond that point.
    wxTextCtrl* background;
    wxChoice* monitors;
    wxChoice* resolutions;
    wxCheckBox* exclusive;
    wxCheckBox* disableBrightness;
    wxCheckBox* copyOnA;
    wxSpinCtrl* beatCount;
    wxSpinCtrl* slideshowTime;
    wxStaticText* gpuLevel;
    wxSlider* previewQuality;
    wxCheckBox* qtSound;
    wxChoice* transition2;
    wxChoice* transition3;
    wxStaticText* status;
    wxStaticText* firmware;
    wxSlider* lcdContrast;
    wxSlider* scratch;
    wxSlider* slide;
    wxCheckBox* purgeTimerEnable;
    wxSpinCtrl* purgeTimer;
    wxCheckBox* purgeMemoryEnable;
    wxSpinCtrl* purgeMemory;
    wxWindow* ok;
};

using Modes = std::vector<MonitorResolution>;
using Strings = std::vector<std::string>;

// The machine and record before the dialog opens.
struct Before {
    PreferencesData data;
    // One inner list per monitor, one entry per display mode. The default is a single monitor with
    // three modes, and 800x600 is deliberately not the first, which lets rows tell the 800x600
    // fallback from the first-mode fallback.
    std::vector<Modes> monitors{{{640, 480}, {800, 600}, {1024, 768}}};
    bool fullScreen = false;
    bool controller = false;
    bool fullBlend = true;
    // When unset, the level is whatever the service derives from the test card; fullBlend then
    // decides which card that is. With -1 the value of fullBlend is not looked at.
    std::optional<std::int32_t> level; // forced; -1: a card that runs nothing
    // The order matters: it becomes the order of the choice entries, so index 0 is Fade, and the
    // third and fourth names are the defaults that an empty record selects.
    std::vector<const wchar_t*> transitions{L"Fade", L"Add Fade", L"Circular Mask", L"Rectangular Mask",
                                            L"Vertical Mask"};
};

// One scenario for Run. The functions may be null: no before keeps the defaults, no shows skips
// the checks, no act means Cancel, no after expects an unchanged record. The list fileHolds also
// decides the expected result, so a row that clicks OK must name at least one text, even one as
// general as DATA, or Run expects Cancel and no file.
struct Row {
    const char* name;
    std::function<void(Before&)> before;
    std::function<void(const Controls&)> shows;
    // Acts on the shown dialog; true: OK is clicked afterwards, false: Cancel.
    std::function<bool(Controls&)> act;
    // Turns the record before into the one expected after.
    std::function<void(PreferencesData&)> after;
    // Texts the file holds afterwards (nothing: the file is not written).
    std::vector<std::wstring> fileHolds;
    // The contrast messages the controller got, as (value, stored).
    std::vector<std::pair<int, bool>> contrastSent;
};

// Copies the entries in display order, so that a comparison covers their number and order as well
// as their texts.
Strings Entries(const wxChoice* choice)
{
    Strings entries;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        entries.push_back(choice->GetString(i).utf8_string());
    return entries;
}
std::string Selected(const wxChoice* choice)
{
    // A choice without a selection returns an empty string as its selected text. The marker keeps
    // that state apart from a selected entry whose text is empty.
    return choice->GetSelection() == wxNOT_FOUND ? "<none>" : choice->GetStringSelection().utf8_string();
}
std::string Label(const wxStaticText* text)
{
    return text->GetLabel().utf8_string();
}

// Clicks OK on an untouched dialog, which shows what Init's own selections store. This differs
// from a null act, which cancels.
const auto kOk = [](Controls&) { return true; };
const auto kNothing = [](PreferencesData&) {};

struct PreferencesDialogTest : PreferencesFixture {
    // Sets the machine up, loads and fills the dialog, and runs it modally
    // through the scripted hook with the row's checks and action.
    void Run(const Row& row)
    {
        SCOPED_TRACE(row.name);
        Before before;
        if (row.before)
            row.before(before);
        // The monitors live until Run returns, and the dialog is destroyed explicitly before that,
        // so the dialog doesn't outlast the list it was filled from.
        FakeOutputMonitors monitors(int(before.monitors.size()));
        for (std::size_t i = 0; i < before.monitors.size(); ++i)
            for (const MonitorResolution& mode : before.monitors[i])
                monitors.At(int(i))->GetResolutions().Append(new MonitorResolution(mode));
        // The level is settled before the library is filled, because a card that runs nothing
        // makes AddTransition refuse. Caps are applied for each row, so a row doesn't inherit the
        // card of the one before it.
        GPULevelService* level = GPULevelService::GetInstance();
        if (before.level == -1) {
            GPUCaps nothing;
            level->ApplyCaps(nothing);
        } else {
            level->ApplyCaps(PreferencesTestCard(before.fullBlend));
            if (before.level)
                level->ForceLevel(*before.level);
        }
        // Starts from an empty library, since SetUp and earlier rows have filled it. The library
        // owns a transition it has accepted; a refused one still belongs to this loop and is
        // deleted here.
        DeleteSingleton<TransitionLibrary>();
        for (const wchar_t* name : before.transitions) {
            auto* transition = new RecordingTransition(name);
            if (!TransitionLibrary::GetInstance()->AddTransition(transition))
                delete transition; // a card that runs nothing takes none
        }
        if (before.controller)
            ConnectController();
        // A file left by an earlier row would satisfy the text checks or break the check that
        // Cancel writes none. Removing a file that does not exist is no error.
        std::filesystem::remove(PrefsFile());
        Preferences::GetInstance()->SetData(before.data);

        std::unique_ptr<PreferencesDialog> dialog = LoadDialog();
        // A fatal assertion in this helper leaves Run, not the whole test, so the calling loop
        // goes on with its next row.
        ASSERT_NE(dialog, nullptr);
        // Init must come after the monitors, level, transitions, controller and record are in
        // place, since it fills the controls from them.
        dialog->Init(before.fullScreen);
        ScriptedModalHook hook;
        // Runs while ShowModal is being answered; the value returned here becomes its result. The
        // row's checks come before its action, so they see what Init left.
        hook.Answer([&](wxDialog& shown) -> int {
            Controls controls(shown);
            if (row.shows)
                row.shows(controls);
            const bool confirm = row.act ? row.act(controls) : false;
            // Cancelling is answered directly without clicking a button. Whatever the row did to
            // the controls before must then have left the record and the file alone.
            if (!confirm)
                return wxID_CANCEL;
            Click(controls.ok);
            // Takes the code that the OK handler set on the dialog instead of assuming wxID_OK, so
            // a handler that doesn't close the dialog properly fails the result check below.
            return shown.GetReturnCode();
        });
        const int result = dialog->ShowModal();

        // The expectation starts from the record as it was before the dialog, and after lists just
        // the differences. A field that OK changes unasked, or loses, therefore fails the
        // comparison of the whole record.
        PreferencesData expected = before.data;
        if (row.after)
            row.after(expected);
        EXPECT_EQ(result, row.fileHolds.empty() ? wxID_CANCEL : wxID_OK);
        EXPECT_EQ(Preferences::GetInstance()->GetData(), expected);
        // PrefsText gives an empty string for a missing file, so on an OK row an unwritten file
        // shows up as a failure for each expected piece.
        const std::wstring text = PrefsText();
        if (row.fileHolds.empty()) {
            EXPECT_FALSE(std::filesystem::exists(PrefsFile()));
        }
        for (const std::wstring& piece : row.fileHolds)
            EXPECT_NE(text.find(piece), std::wstring::npos) << wxString(piece).utf8_string();
        // Asked while the controller still exists, since the messages are read from its loopback
        // back end. Its set-up traffic was cleared on connecting, so anything sent by Init would
        // be counted here.
        if (controller) {
            EXPECT_EQ(controller->ContrastMessages(), row.contrastSent);
        }
        // The dialog goes before the controller it was opened with. Dropping the controller then
        // makes the next row start offline unless it asks for one; otherwise its status and
        // disabled controls would be wrong.
        dialog.reset();
        controller.reset();
    }
};

TEST_F(PreferencesDialogTest, InitShowsTheRecordAndOkStoresWhatTheControlsHold)
{
    // Several rows expect the monitor "1- Fake 1" after OK without having chosen it. Their record
    // names no monitor on the list, so Init selects the last one, which is the first when there is
    // a single monitor, and OK stores it.
    const Row rows[] = {
        {"an unknown monitor selects the last",
         [](Before& b) {
             // The default record's 640x480 is a mode of the first monitor but not of the third.
             // The third also lacks 800x600, so its first mode, 1024x768, is what gets selected
             // and stored.
             b.monitors = {{{640, 480}}, {{800, 600}, {1280, 720}}, {{1024, 768}}};
             b.data.selectedMonitor = L"7- Gone";
         },
         [](const Controls& c) {
             // The sizes in these labels come from the monitor itself, not from its modes: the
             // second reads 640x480 although its list holds 800x600 and 1280x720.
             EXPECT_EQ(Entries(c.monitors), (Strings{"Monitor 1: Fake 1 (640x480)", "Monitor 2: Fake 2 (640x480)",
                                                     "Monitor 3: Fake 3 (640x480)"}));
             EXPECT_EQ(Selected(c.monitors), "Monitor 3: Fake 3 (640x480)");
             EXPECT_EQ(Entries(c.resolutions), Strings{"1024x768"});
         },
         kOk,
         [](PreferencesData& d) {
             // The record gets the monitor's own name, not the label shown in the choice.
             d.selectedMonitor = L"3- Fake 3";
             d.width = 1024;
             d.height = 768;
         },
         {L"SELECTEDMONITOR=\"3- Fake 3\"", L"WIDTH=\"1024\"", L"HEIGHT=\"768\""}, {}},
        {"the record's monitor and size are selected; another monitor refills the sizes",
         [](Before& b) {
             b.monitors = {{{640, 480}, {1280, 720}}, {{800, 600}, {1280, 720}, {1920, 1080}}};
             b.data.selectedMonitor = L"1- Fake 1";
             b.data.width = 1280;
             b.data.height = 720;
         },
         [](const Controls& c) {
             EXPECT_EQ(Selected(c.monitors), "Monitor 1: Fake 1 (640x480)");
             EXPECT_EQ(Entries(c.resolutions), (Strings{"640x480", "1280x720"}));
             EXPECT_EQ(Selected(c.resolutions), "1280x720");
         },
         [](Controls& c) {
             // Choose sends the event as well as setting the selection, because wxChoice sends
             // none for a selection made by code and the sizes would not be refilled. Both
             // monitors offer 1280x720, so that size stays selected; index 2 then picks 1920x1080.
             Choose(c.monitors, 1);
             EXPECT_EQ(Entries(c.resolutions), (Strings{"800x600", "1280x720", "1920x1080"}));
             EXPECT_EQ(Selected(c.resolutions), "1280x720");
             Choose(c.resolutions, 2);
             return true;
         },
         [](PreferencesData& d) {
             d.selectedMonitor = L"2- Fake 2";
             d.width = 1920;
             d.height = 1080;
         },
         {L"WIDTH=\"1920\"", L"HEIGHT=\"1080\""}, {}},
        {"a size the monitor lacks falls back to 800x600",
         [](Before& b) {
             // None of the default modes is 1366x768. The expected 800x600 is the second of them,
             // so falling straight to the first mode, 640x480, would fail.
             b.data.width = 1366;
             b.data.height = 768;
         },
         [](const Controls& c) { EXPECT_EQ(Selected(c.resolutions), "800x600"); },
         kOk,
         [](PreferencesData& d) {
             d.selectedMonitor = L"1- Fake 1";
             d.width = 800;
             d.height = 600;
         },
         {L"WIDTH=\"800\""}, {}},
        {"then to the first mode",
         [](Before& b) {
             // Neither the record's size nor 800x600 is offered here. The larger mode stands
             // first, which shows that the fallback goes by position and not by the smallest size.
             b.monitors = {{{1024, 768}, {640, 480}}};
             b.data.width = 1366;
         },
         [](const Controls& c) { EXPECT_EQ(Selected(c.resolutions), "1024x768"); },
         kOk,
         [](PreferencesData& d) {
             d.selectedMonitor = L"1- Fake 1";
             d.width = 1024;
             d.height = 768;
         },
         {L"WIDTH=\"1024\""}, {}},
        {"a mode of 0x0 keeps the old size",
         [](Before& b) {
             // The single mode is selected and shown as 0x0, but OK must not store a zero size:
             // 720x576 stays in the record while the monitor name is still updated.
             b.monitors = {{{0, 0}}};
             b.data.width = 720;
             b.data.height = 576;
         },
         [](const Controls& c) { EXPECT_EQ(Selected(c.resolutions), "0x0"); },
         kOk, [](PreferencesData& d) { d.selectedMonitor = L"1- Fake 1"; }, {L"WIDTH=\"720\"", L"HEIGHT=\"576\""}, {}},
        {"without monitors the layout's resolution choice stays and the size is kept",
         [](Before& b) { b.monitors.clear(); },
         [](const Controls& c) {
             EXPECT_EQ(c.monitors->GetCount(), 0u);
             EXPECT_EQ(Selected(c.resolutions), "<none>");
         },
         kOk, kNothing, {L"WIDTH=\"640\"", L"SELECTEDMONITOR=\"\""}, {}},
        {"full screen disables the monitor, resolution and exclusive controls only",
         [](Before& b) {
             b.fullScreen = true;
             // The controller is connected so that its three sliders are enabled. Without it
             // lcdContrast, scratch and slide would join the list of disabled controls checked
             // below.
             b.controller = true;
             // Naming a monitor that exists keeps the record's monitor unchanged by OK, so after
             // has to list just the two edited fields. The disabled exclusive box still shows its
             // value and must not lose it.
             b.data.selectedMonitor = L"1- Fake 1";
             b.data.exclusiveMode = true;
         },
         [](const Controls& c) {
             EXPECT_EQ(c.DisabledOnes(), (Strings{"monitors", "resolutions", "exclusive"}));
             EXPECT_TRUE(c.exclusive->GetValue());
         },
         [](Controls& c) {
             c.beatCount->SetValue(8);
             Tick(c.copyOnA, true);
             return true;
         },
         [](PreferencesData& d) {
             d.beatCount = 8;
             d.maskOnA = true;
         },
         {L"BEATCOUNT=\"8\"", L"MASKONA=\"1\""}, {}},
        {"the other fields go both ways",
         [](Before& b) {
             b.data.background = L"/pictures/back.png";
             b.data.beatCount = 16;
             b.data.slideshowTime = 7;
             b.data.disableBrightness = true;
             b.data.qtSound = true;
             b.data.transition2 = L"Add Fade";
             b.data.transition3 = L"Vertical Mask";
             // These three fields are not among the dialog's controls read here. They must come
             // through OK untouched, which the comparison of the whole record checks.
             b.data.midiInterface = L"Kept";
             b.data.finalFx = L"Also kept";
             b.data.lastPath = L"/kept/too";
         },
         [](const Controls& c) {
             EXPECT_EQ(c.background->GetValue(), "/pictures/back.png");
             EXPECT_EQ(c.beatCount->GetValue(), 16);
             EXPECT_EQ(c.slideshowTime->GetValue(), 7);
             EXPECT_TRUE(c.disableBrightness->GetValue());
             EXPECT_FALSE(c.copyOnA->GetValue());
             EXPECT_TRUE(c.qtSound->GetValue());
             EXPECT_FALSE(c.exclusive->GetValue());
             EXPECT_EQ(Selected(c.transition2), "Add Fade");
             EXPECT_EQ(Selected(c.transition3), "Vertical Mask");
         },
         [](Controls& c) {
             // ChangeValue sends no text event, so the new path reaches the record just if OK
             // reads the field itself.
             c.background->ChangeValue("/pictures/other.jpg");
             c.slideshowTime->SetValue(9);
             Tick(c.disableBrightness, false);
             Tick(c.qtSound, false);
             Tick(c.exclusive, true);
             Choose(c.transition2, 0);
             return true;
         },
         [](PreferencesData& d) {
             d.background = L"/pictures/other.jpg";
             d.slideshowTime = 9;
             d.disableBrightness = false;
             d.qtSound = false;
             d.exclusiveMode = true;
             d.transition2 = L"Fade";
             d.selectedMonitor = L"1- Fake 1";
         },
         {L"BACKGROUND=\"/pictures/other.jpg\"", L"TRANSITION2=\"Fade\"", L"MIDIINTERFACE=\"Kept\""}, {}},
        {"empty transitions select the third and the fourth",
         [](Before& b) { b.data.transition2 = b.data.transition3 = L""; },
         [](const Controls& c) {
             EXPECT_EQ(Entries(c.transition2),
                       (Strings{"Fade", "Add Fade", "Circular Mask", "Rectangular Mask", "Vertical Mask"}));
             EXPECT_EQ(Selected(c.transition2), "Circular Mask");
             EXPECT_EQ(Selected(c.transition3), "Rectangular Mask");
         },
         kOk,
         [](PreferencesData& d) {
             d.transition2 = L"Circular Mask";
             d.transition3 = L"Rectangular Mask";
             d.selectedMonitor = L"1- Fake 1";
         },
         {L"TRANSITION3=\"Rectangular Mask\""}, {}},
        {"a library of two transitions selects nothing past its end",
         [](Before& b) {
             // The default for an empty second transition would be the third entry, which a
             // library of two lacks, and the record's third names one that is not there. Both
             // choices stay unselected, and OK stores the missing name as empty.
             b.transitions = {L"Fade", L"Add Fade"};
             b.data.transition2 = L"";
             b.data.transition3 = L"Circular Mask";
         },
         [](const Controls& c) {
             EXPECT_EQ(Entries(c.transition3), (Strings{"Fade", "Add Fade"}));
             EXPECT_EQ(Selected(c.transition2), "<none>");
             EXPECT_EQ(Selected(c.transition3), "<none>");
         },
         kOk,
         [](PreferencesData& d) {
             d.transition3 = L"";
             d.selectedMonitor = L"1- Fake 1";
         },
         {L"TRANSITION2=\"\"", L"TRANSITION3=\"\""}, {}},
        {"PREVIEWQ 1.0 shows 3; the slider at 1 stores 0.333333",
         nullptr, [](const Controls& c) { EXPECT_EQ(c.previewQuality->GetValue(), 3); },
         [](Controls& c) {
             // The slider has steps of a third: position 1 stores 1/3, written to the file with
             // six decimals. Going back, 0.333333 times 3 is 0.999999, and the next row expects 1,
             // so the position has to be rounded, not cut off.
             Move(c.previewQuality, 1);
             return true;
         },
         [](PreferencesData& d) {
             // Divided as double and then narrowed to float, as the expected value must equal the
             // stored one and not the shorter decimal text in the file.
             d.previewQuality = float(1 / 3.0);
             d.selectedMonitor = L"1- Fake 1";
         },
         {L"PREVIEWQ=\"0.333333\""}, {}},
        {"PREVIEWQ 0.333333 shows 1", [](Before& b) { b.data.previewQuality = 0.333333f; },
         [](const Controls& c) { EXPECT_EQ(c.previewQuality->GetValue(), 1); }, nullptr, kNothing, {}, {}},
        {"PREVIEWQ 0.666667 shows 2; the slider at 0 stores 0.000000",
         [](Before& b) { b.data.previewQuality = 0.666667f; },
         [](const Controls& c) { EXPECT_EQ(c.previewQuality->GetValue(), 2); },
         [](Controls& c) {
             Move(c.previewQuality, 0);
             return true;
         },
         [](PreferencesData& d) {
             d.previewQuality = 0.0f;
             d.selectedMonitor = L"1- Fake 1";
         },
         {L"PREVIEWQ=\"0.000000\""}, {}},
        {"purges: unticked stores -1, ticked the spin control",
         [](Before& b) {
             b.data.autoPurgeTimer = 20;
             // Zero counts as switched off just like -1: the box is unticked and the spin control
             // shows its default of 30 instead of 0.
             b.data.autoPurgeMemory = 0;
         },
         [](const Controls& c) {
             EXPECT_TRUE(c.purgeTimerEnable->GetValue());
             EXPECT_EQ(c.purgeTimer->GetValue(), 20);
             EXPECT_FALSE(c.purgeMemoryEnable->GetValue());
             EXPECT_EQ(c.purgeMemory->GetValue(), 30);
         },
         [](Controls& c) {
             // The spin control still holds 20 after this, yet -1 is stored: the box decides, and
             // the number counts just while it is ticked.
             Tick(c.purgeTimerEnable, false);
             Tick(c.purgeMemoryEnable, true);
             c.purgeMemory->SetValue(64);
             return true;
         },
         [](PreferencesData& d) {
             d.autoPurgeTimer = -1;
             d.autoPurgeMemory = 64;
             d.selectedMonitor = L"1- Fake 1";
         },
         {L"AUTOPURGETIMER=\"-1\"", L"AUTOPURGEMEMORY=\"64\""}, {}},
        {"purges stored as -1 reopen unticked showing 15 and 30",
         [](Before& b) { b.data.autoPurgeTimer = b.data.autoPurgeMemory = -1; },
         [](const Controls& c) {
             EXPECT_FALSE(c.purgeTimerEnable->GetValue());
             EXPECT_EQ(c.purgeTimer->GetValue(), 15);
             EXPECT_FALSE(c.purgeMemoryEnable->GetValue());
             EXPECT_EQ(c.purgeMemory->GetValue(), 30);
         },
         kOk, [](PreferencesData& d) { d.selectedMonitor = L"1- Fake 1"; }, {L"AUTOPURGETIMER=\"-1\""}, {}},
        {"without a controller: offline, no firmware, its controls disabled",
         [](Before& b) { b.data.scratchSensitivity = 40; },
         [](const Controls& c) {
             EXPECT_EQ(Label(c.status), "offline");
             EXPECT_EQ(Label(c.firmware), "--");
             // Disabled sliders still show the record's values, here 40 for the scratch
             // sensitivity.
             EXPECT_EQ(c.DisabledOnes(), (Strings{"lcdContrast", "scratch", "slide"}));
             EXPECT_EQ(c.scratch->GetValue(), 40);
         },
         nullptr, kNothing, {}, {}},
        {"with a controller: connected, its firmware, its controls enabled",
         [](Before& b) {
             b.controller = true;
             b.data.scratchSensitivity = 40;
             b.data.slideSensitivity = 70;
         },
         [](const Controls& c) {
             EXPECT_EQ(Label(c.status), "connected");
             // The loopback controller answers the identity request with the firmware bytes 1, 2,
             // 3, 4, which are shown as 12.34.
             EXPECT_EQ(Label(c.firmware), "12.34");
             EXPECT_TRUE(c.DisabledOnes().empty());
             EXPECT_EQ(c.scratch->GetValue(), 40);
             EXPECT_EQ(c.slide->GetValue(), 70);
         },
         [](Controls& c) {
             Move(c.scratch, 25);
             Move(c.slide, 90);
             return true;
         },
         [](PreferencesData& d) {
             d.scratchSensitivity = 25;
             d.slideSensitivity = 90;
             d.selectedMonitor = L"1- Fake 1";
         },
         {L"SCRATCHSENSITIVITY=\"25\"", L"SLIDESENSITIVITY=\"90\""}, {}},
        {"Cancel after moving the contrast sends only unstored values and keeps the record",
         [](Before& b) { b.controller = true; },
         nullptr,
         [](Controls& c) {
             // Each move reaches the controller at once as an unstored value, whether it comes as
             // a thumb-track or as a changed event. The altered beat count shows that Cancel drops
             // an ordinary field too.
             Move(c.lcdContrast, 20);
             Move(c.lcdContrast, 30, wxEVT_SCROLL_CHANGED);
             c.beatCount->SetValue(12);
             return false;
         },
         kNothing, {}, {{20, false}, {30, false}}},
        {"OK after moving the contrast sends the last value once more, stored",
         [](Before& b) { b.controller = true; },
         nullptr,
         [](Controls& c) {
             // The two moves send 20 and 30 unstored. OK then repeats the last value, 30, as the
             // stored message, so three messages are expected in this order.
             Move(c.lcdContrast, 20);
             Move(c.lcdContrast, 30, wxEVT_SCROLL_THUMBRELEASE);
             return true;
         },
         [](PreferencesData& d) { d.selectedMonitor = L"1- Fake 1"; }, {L"DATA"},
         {{20, false}, {30, false}, {30, true}}},
        {"OK without moving the contrast sends none",
         [](Before& b) { b.controller = true; }, nullptr, kOk,
         [](PreferencesData& d) { d.selectedMonitor = L"1- Fake 1"; }, {L"DATA"}, {}},
    };
    for (const Row& row : rows)
        Run(row);
}

TEST_F(PreferencesDialogTest, TheGpuLevelReadsItsNumberUnlessLevel0LacksFullBlendSupport)
{
    struct Case {
        std::optional<std::int32_t> level;
        bool fullBlend;
        const char* shown;
    };
    // The text replaces the number just at level 0 on a card without full blend support; level 3
    // on the same card still reads "3". The last case follows a forced level 4 and needs the empty
    // caps to replace it.
    const Case cases[] = {
        {0, false, "not fully supported"}, {0, true, "0"}, {3, false, "3"}, {4, true, "4"}, {-1, false, "-1"},
    };
    // Each case only opens, checks the label and cancels, so no file is expected. The case is
    // captured by value, which keeps the row's functions independent of the loop variable.
    for (const Case& c : cases)
        Run({"level", [c](Before& b) {
                 b.level = c.level;
                 b.fullBlend = c.fullBlend;
             },
             [c](const Controls& controls) { EXPECT_EQ(Label(controls.gpuLevel), c.shown); }, nullptr, kNothing, {}, {}});
}

TEST_F(PreferencesDialogTest, ABoundlessContrastSliderSendsOnly7BitValues)
{
    ConnectController();
    // Declared before the dialog, so it is destroyed after it. The controller, a fixture member,
    // lasts until TearDown.
    FakeOutputMonitors monitors(1);
    std::unique_ptr<PreferencesDialog> dialog = LoadDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->Init(false);
    Controls c(*dialog);
    // Whatever range the layout gives, the controller hears 0 to 127.
    c.lcdContrast->SetRange(-50, 500);
    // Move reads the value back from the slider, which limits it to its range; the range was
    // widened so that 300 and -20 really reach the handler. They are sent as 127 and 0, and 127
    // passes unchanged. None is stored, as OK is not clicked.
    Move(c.lcdContrast, 300);
    Move(c.lcdContrast, -20);
    Move(c.lcdContrast, 127);
    EXPECT_EQ(controller->ContrastMessages(),
              (std::vector<std::pair<int, bool>>{{127, false}, {0, false}, {127, false}}));
}

// The monitors read as a performer names them, and a background path longer
// than its field shows the name at its end, the whole path in its tooltip.
TEST_F(PreferencesDialogTest, MonitorsReadByPlaceNameAndSizeAndALongBackgroundShowsItsEnd)
{
    FakeOutputMonitors monitors(1);
    MonitorInfo second;
    // The number in the label comes from the name's prefix, not from the position: this second
    // monitor reads "Monitor 12". The hyphen inside HDMI-1 must survive the split.
    second.name = L"12- HDMI-1";
    second.width = 1920;
    second.height = 1080;
    monitors.service->Append(new FakeOutputMonitor(second));
    const std::wstring background =
        L"/home/performer/Videos/Shows/2026 summer tour/Backgrounds for the second set/Slow slides";
    PreferencesData data;
    data.background = background;
    data.selectedMonitor = L"12- HDMI-1";
    Preferences::GetInstance()->SetData(data);
    std::unique_ptr<PreferencesDialog> dialog = LoadDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->Init(false);
    Controls c(*dialog);
    EXPECT_EQ(Entries(c.monitors), (Strings{"Monitor 1: Fake 1 (640x480)", "Monitor 12: HDMI-1 (1920x1080)"}));
    EXPECT_EQ(Selected(c.monitors), "Monitor 12: HDMI-1 (1920x1080)");

    // The dialog is shown and its pending events handled so that the layout gives the field its
    // real width, which the next check compares with the text.
    dialog->Show();
    PumpPending();
    EXPECT_GT(c.background->GetTextExtent(wxString(background)).x, c.background->GetClientSize().x)
        << "the path is longer than its field";
    EXPECT_EQ(c.background->GetValue(), wxString(background));
    EXPECT_EQ(c.background->GetInsertionPoint(), c.background->GetLastPosition()) << "its end shows";
    EXPECT_EQ(c.background->GetToolTipText(), wxString(background));
    // SetValue sends a text event, unlike ChangeValue, and so stands in for typing.
    c.background->SetValue("/typed");
    EXPECT_EQ(c.background->GetToolTipText(), "/typed") << "the tooltip follows what is typed";

    Click(c.ok);
    EXPECT_EQ(Preferences::GetInstance()->GetData().selectedMonitor, L"12- HDMI-1") << "the record keeps the name";
}

TEST_F(PreferencesDialogTest, TheBackgroundPickerStartsInTheBrowsersFolderAndOnlyFillsTheText)
{
    InstalledScriptedDialogs dialogs;
    FakeOutputMonitors monitors(1);
    // The folder differs from that of the current background, /old, so the folder recorded below
    // shows which of the two the picker starts in.
    application->SetLastFolder(L"/media/clips");
    PreferencesData data;
    data.background = L"/old/back.png";
    Preferences::GetInstance()->SetData(data);
    std::unique_ptr<PreferencesDialog> dialog = LoadDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->Init(false);
    Controls c(*dialog);
    wxWindow* select = dialog->FindWindow(XRCID("ID_PREFS_BGSELECT"));
    ASSERT_NE(select, nullptr);

    EXPECT_EQ(c.background->GetToolTipText(), "/old/back.png");
    // The answer is queued before the click, because the picker opens and is answered while the
    // click is being handled.
    dialogs->AnswerFile(L"/media/clips/new back.jpg");
    Click(select);
    EXPECT_EQ(c.background->GetValue(), "/media/clips/new back.jpg");
    EXPECT_EQ(c.background->GetToolTipText(), "/media/clips/new back.jpg");
    EXPECT_EQ(c.background->GetInsertionPoint(), c.background->GetLastPosition()) << "its end shows";
    dialogs->AnswerFile(L""); // cancelled
    Click(select);
    EXPECT_EQ(c.background->GetValue(), "/media/clips/new back.jpg");
    // Fatal, since the next line indexes the list. Two entries show that the cancelled picker was
    // opened as well and not skipped.
    ASSERT_EQ(dialogs->GetShown().size(), 2u);
    const ScriptedDialogs::Shown& shown = dialogs->GetShown()[0];
    EXPECT_EQ(shown.kind, ScriptedDialogs::Kind::File);
    EXPECT_EQ(shown.message, "Choose a file");
    EXPECT_EQ(shown.folder, "/media/clips");
    EXPECT_EQ(shown.style, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    EXPECT_EQ(shown.wildcard, wxFileSelectorDefaultWildcardStr);
    EXPECT_EQ(Preferences::GetInstance()->GetData(), data) << "nothing changes before OK";

    Click(c.ok);
    EXPECT_EQ(Preferences::GetInstance()->GetData().background, L"/media/clips/new back.jpg");
}

} // namespace
