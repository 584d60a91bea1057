// The camera set-up pages as dialogs, driven through their own widgets on
// the virtual X server: what each page shows of its model and what the
// user's choices leave in it.
#include "sources/cameras/CameraPages.h"
#include "tests/support/ScriptedModalHook.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>

#include <gtest/gtest.h>

#include <linux/videodev2.h>

namespace {

// Sends the event as the control itself would, to its own handler first.
void Send(wxWindow* control, wxEvent& event)
{
    // An event built by hand carries no id and no source. Event tables match on the id, and a
    // handler may ask for the object, so both are filled in before the event is processed.
    event.SetId(control->GetId());
    event.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(event);
}

// SetSelection alone sends no wxEVT_CHOICE, so the event follows by hand and the page can refill
// the lists that depend on this one. A failed ASSERT returns from Choose only: a text that is not
// in the list leaves the selection as it was, and the caller goes on.
void Choose(wxChoice* choice, const wxString& text)
{
    const int index = choice->FindString(text);
    ASSERT_NE(index, wxNOT_FOUND) << text.utf8_string();
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE);
    event.SetInt(index);
    event.SetString(text);
    Send(choice, event);
}

// A button found by id may be null. That is recorded as a failure, and nothing is sent.
void Click(wxWindow* button)
{
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON);
    Send(button, click);
}

// The cast checks the control's class as well as its name: a window of that name but another kind
// also gives null and a recorded failure. The expectation does not end the test, and the caller
// still receives the null.
template <class T> T* Find(wxWindow& dialog, const char* name)
{
    T* found = dynamic_cast<T*>(wxWindow::FindWindowByName(name, &dialog));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

std::vector<wxString> Items(wxChoice* choice)
{
    // The texts are kept in list order, so comparing the result with a vector also checks the
    // order and finds an entry listed twice.
    std::vector<wxString> items;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        items.push_back(choice->GetString(i));
    return items;
}

// The rate is a fraction of frames per second: 30 over 1 is 30, and 30000 over 1001 is about
// 29.97.
dshow::CaptureFormat Format(int width, int height, const char* pixels, int rate, int denominator = 1)
{
    dshow::CaptureFormat f;
    f.width = width;
    f.height = height;
    // Converting to std::string compares the characters, not the pointers. Every text other than
    // BGRx gets the number 2.
    f.pixelFormat = pixels == std::string("BGRx") ? 8 : 2;  // GStreamer's numbers for BGRx and I420
    f.rateNumerator = rate;
    f.rateDenominator = denominator;
    return f;
}

// The model belongs to the fixture, so a second Show in the same test starts from what the first
// one left in it.
struct CameraPagesWindows : ::testing::Test {
    // Shows the page for real; act runs inside its modal loop.
    bool Show(int page, const std::function<void(wxDialog&)>& act)
    {
        // The hook has to be set up first, because ShowCameraPageDialog runs the modal loop and
        // returns only when the dialog has ended. Each act in these tests therefore finishes with
        // a click on OK or Cancel.
        ScriptedModalHook hook;
        hook.Show([&](wxDialog& dialog) {
            // Title and modal state are copied while the dialog is up, so that the test can check
            // them after Show has returned.
            title = dialog.GetTitle().utf8_string();
            modal = dialog.IsModal();
            act(dialog);
        });
        return ShowCameraPageDialog(page, model, nullptr);
    }

    CameraPageModel model;
    std::string title;
    bool modal = false;
};

TEST_F(CameraPagesWindows, ThePinPageOffersRatesAndPixelFormatsOfTheChosenSize)
{
    model.camera = L"Desk";
    // Size 640 x 480 occurs three times and its 30 fps twice, so the lists below show whether
    // repeated entries are merged. I420 is there at both rates, BGRx at 30 fps only.
    model.formats = {Format(640, 480, "BGRx", 30), Format(640, 480, "I420", 30), Format(640, 480, "I420", 15),
                     Format(320, 240, "BGRx", 30000, 1001)};
    model.format = model.formats[0];
    EXPECT_TRUE(Show(2, [&](wxDialog& dialog) {
        wxChoice* size = Find<wxChoice>(dialog, "ID_CAMERA_SIZE");
        wxChoice* rate = Find<wxChoice>(dialog, "ID_CAMERA_RATE");
        wxChoice* pixels = Find<wxChoice>(dialog, "ID_CAMERA_PIXELS");
        EXPECT_EQ(Items(size), (std::vector<wxString>{"640 x 480", "320 x 240"}));
        EXPECT_EQ(Items(rate), (std::vector<wxString>{"30 fps", "15 fps"}));
        EXPECT_EQ(Items(pixels), (std::vector<wxString>{"BGRx", "I420"}));
        EXPECT_EQ(pixels->GetStringSelection(), "BGRx");
        Choose(rate, "15 fps");
        // At 15 fps the only format of this size is I420, so the BGRx that was selected has to
        // leave the list.
        EXPECT_EQ(Items(pixels), std::vector<wxString>{"I420"});
        Choose(size, "320 x 240");
        EXPECT_EQ(Items(rate), std::vector<wxString>{"29.97 fps"});
        // No rate is chosen after returning to this size. I420 exists at 30 and at 15 fps, so the
        // 30 checked in the model below is the page's own selection.
        Choose(size, "640 x 480");
        Choose(pixels, "I420");
        Click(dialog.FindWindow(wxID_OK));
    }));
    EXPECT_EQ(title, "Video Capture Pin - Desk");
    EXPECT_TRUE(modal);
    EXPECT_EQ(model.format.width, 640);
    EXPECT_EQ(model.format.pixelFormat, 2);
    EXPECT_EQ(model.format.rateNumerator, 30);

    // Cancelled: the model keeps what it had.
    EXPECT_FALSE(Show(2, [&](wxDialog& dialog) {
        // The size is changed in the widgets before Cancel, so a page that wrote to the model at
        // once would leave a width of 320.
        Choose(Find<wxChoice>(dialog, "ID_CAMERA_SIZE"), "320 x 240");
        Click(dialog.FindWindow(wxID_CANCEL));
    }));
    EXPECT_EQ(model.format.width, 640);
}

TEST_F(CameraPagesWindows, TheFilterPageShowsEachControlAsItsKindAndDefaultPutsTheDefaultsBack)
{
    using Kind = dshow::CaptureControl::Kind;
    // The helper leaves the step, the read-only flag and the menu items as CaptureControl sets
    // them; the test fills those in afterwards by index.
    const auto control = [](std::uint32_t id, const wchar_t* name, Kind kind, int low, int high, int value, int def) {
        dshow::CaptureControl c;
        c.id = id;
        c.name = name;
        c.kind = kind;
        c.minimum = low;
        c.maximum = high;
        c.value = value;
        c.defaultValue = def;
        return c;
    };
    model.camera = L"Desk";
    // Every value differs from its default (40 and 128, 10 and 0, 0 and 1, 2 and 1), so it shows
    // for each control whether the defaults were put back.
    model.controls = {control(V4L2_CID_BRIGHTNESS, L"Brightness", Kind::Integer, 0, 255, 40, 128),
                      control(V4L2_CID_GAIN, L"Gain", Kind::Integer, 0, 100, 10, 0),
                      control(V4L2_CID_AUTOGAIN, L"Gain, Automatic", Kind::Boolean, 0, 1, 0, 1),
                      control(V4L2_CID_POWER_LINE_FREQUENCY, L"Power Line Frequency", Kind::Menu, 0, 2, 2, 1)};
    model.controls[1].step = 10;
    model.controls[1].readOnly = true;
    model.controls[3].itemValues = {0, 1, 2};
    model.controls[3].itemNames = {L"Disabled", L"50 Hz", L"60 Hz"};
    EXPECT_TRUE(Show(1, [&](wxDialog& dialog) {
        wxSlider* brightness = Find<wxSlider>(dialog, "Brightness");
        EXPECT_EQ(brightness->GetValue(), 40);
        EXPECT_EQ(brightness->GetMax(), 255);
        EXPECT_FALSE(Find<wxSlider>(dialog, "Gain")->IsEnabled());
        EXPECT_FALSE(Find<wxCheckBox>(dialog, "Gain, Automatic")->GetValue());
        wxChoice* power = Find<wxChoice>(dialog, "Power Line Frequency");
        EXPECT_EQ(Items(power), (std::vector<wxString>{"Disabled", "50 Hz", "60 Hz"}));
        EXPECT_EQ(power->GetStringSelection(), "60 Hz");
        // This button changes the widgets and leaves the dialog open, so the test can read the new
        // positions and still move a slider.
        Click(Find<wxButton>(dialog, "ID_CAMERA_DEFAULTS"));
        EXPECT_EQ(brightness->GetValue(), 128);
        EXPECT_EQ(power->GetStringSelection(), "50 Hz");
        // No slider event is sent here, so the 200 can reach the model only if the page reads the
        // slider when OK is clicked.
        brightness->SetValue(200);
        Click(dialog.FindWindow(wxID_OK));
    }));
    EXPECT_EQ(title, "Video Capture Filter - Desk");
    EXPECT_EQ(model.controls[0].value, 200);
    // Gain is read-only, so it keeps its 10 although its default is 0.
    EXPECT_EQ(model.controls[1].value, 10);
    EXPECT_EQ(model.controls[2].value, 1);
    EXPECT_EQ(model.controls[3].value, 1);
}

TEST_F(CameraPagesWindows, TheInputAndTunerPagesTakeTheInputAndTheFrequencyInTheTunersSteps)
{
    model.camera = L"TV";
    model.inputs = {{L"Camera", false}, {L"Composite", false}, {L"Television", true}};
    model.input = 0;
    EXPECT_TRUE(Show(3, [&](wxDialog& dialog) {
        wxChoice* input = Find<wxChoice>(dialog, "ID_CAMERA_INPUT");
        EXPECT_EQ(Items(input), (std::vector<wxString>{"Camera", "Composite", "Television"}));
        EXPECT_EQ(input->GetSelection(), 0);
        Choose(input, "Television");
        Click(dialog.FindWindow(wxID_OK));
    }));
    EXPECT_EQ(title, "Select video input - TV");
    EXPECT_EQ(model.input, 2);

    // The model counts in hertz and the page shows megahertz: 175250000 appears as 175.25, and the
    // step of 62500 is 0.0625 on the page.
    model.tuner.low = 44000000;
    model.tuner.high = 958000000;
    model.tuner.step = 62500;
    model.tuner.frequency = 175250000;
    EXPECT_TRUE(Show(4, [&](wxDialog& dialog) {
        wxSpinCtrlDouble* frequency = Find<wxSpinCtrlDouble>(dialog, "ID_CAMERA_FREQUENCY");
        EXPECT_DOUBLE_EQ(frequency->GetValue(), 175.25);
        EXPECT_DOUBLE_EQ(frequency->GetMin(), 44.0);
        EXPECT_DOUBLE_EQ(frequency->GetMax(), 958.0);
        // Between two steps: the nearer step is taken.
        frequency->SetValue(479.28);
        Click(dialog.FindWindow(wxID_OK));
    }));
    EXPECT_EQ(title, "TV Tuner - TV");
    // 479.28 lies between the steps 479.25 and 479.3125. It is 0.03 from the lower and 0.0325 from
    // the upper, so the lower one is stored.
    EXPECT_EQ(model.tuner.frequency, 479250000);
}

} // namespace
