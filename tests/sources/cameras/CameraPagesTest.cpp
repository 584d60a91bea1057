// A camera's set-up pages on the capture backend's test devices, with a
// scripted user in the dialogs' place: which pages a device offers, what
// each page reads from and writes to the device, the format that is then
// delivered, saved and loaded again, and the refusals.
#include "tests/sources/cameras/CameraFixture.h"

#include "platform/dshow/CaptureSettings.h"
#include "sources/cameras/CameraPages.h"
#include "tests/support/WaitUntil.h"

#include <linux/videodev2.h>

#include <optional>

namespace {

// Puts a callback where the set-up dialogs would be, so that ShowSetupPage runs without a window.
// The callback notes the page number, keeps a copy of the model as the camera filled it, and then
// lets the test's `user` edit the model and answer true to accept or false to cancel. The tests
// then look for the effect in delivered frames, in the stored settings, or by asking the device
// directly through its path. Devices are plugged in first, and `user` must be set before the page
// is asked for.
struct CameraPagesTest : CameraFixture {
    void SetUp() override
    {
        CameraFixture::SetUp();
        SetCameraPageShower([this](int page, CameraPageModel& model) {
            shown.push_back(page);
            // Copied before `user` edits the model, so `seen` holds what the page was given and
            // not what was chosen.
            seen = model;
            // With no `user` set the page counts as cancelled.
            return user ? user(page, model) : false;
        });
    }
    void TearDown() override
    {
        // The callback captures this fixture, so it has to go before the fixture does.
        SetCameraPageShower(nullptr);
        CameraFixture::TearDown();
    }

    // The blue, green and red of the middle of a frame.
    static std::vector<int> Middle(const Rows& rows)
    {
        // Needs at least one row, as nothing here checks for an empty frame.
        const std::vector<std::uint8_t>& row = rows[rows.size() / 2];
        // A row holds four bytes a pixel, so dividing by 8 before multiplying by 4 lands on a
        // pixel's first byte: 64 pixels are 256 bytes, giving offset 128, pixel 32.
        const std::size_t at = row.size() / 8 * 4;  // the middle pixel
        return {row[at], row[at + 1], row[at + 2]};
    }
    // The same pixel as Middle, but read in place from the buffer. The pointer is good only while
    // the frame is locked, as it is inside WaitForFrame's check.
    static const std::uint8_t* MiddleOf(PixelBuffer* frame)
    {
        return frame->GetRow(frame->GetHeight() / 2) + frame->GetWidth() / 2 * 4;
    }
    static int ControlValue(const std::wstring& path, std::uint32_t id)
    {
        std::vector<dshow::CaptureControl> controls;
        EXPECT_TRUE(dshow::GetCaptureControls(path, controls));
        for (const dshow::CaptureControl& c : controls)
            if (c.id == id)
                return c.value;
        // Stands for a control the device does not list, and differs from the values the tests
        // expect, so a missing control fails the comparison.
        return -1000;
    }

    std::function<bool(int, CameraPageModel&)> user;
    std::vector<int> shown;
    CameraPageModel seen;
};

TEST_F(CameraPagesTest, ThePagesOfferedAreWhatTheDeviceHas)
{
    struct Case {
        const wchar_t* name;
        bool tuner;
        bool pages[4];
    } cases[] = {{L"Webcam", false, {true, true, true, false}}, {L"TV", true, {true, true, true, true}}};
    for (const Case& c : cases) {
        DSCamera* camera = Plug(c.name, "smpte", 32, 24, c.tuner);
        for (int page = 1; page <= 4; ++page)
            EXPECT_EQ(camera->HasSetupPage(page), c.pages[page - 1]) << c.name << " page " << page;
        // Pages count from 1 to 4, so the numbers just outside must be turned down too.
        EXPECT_FALSE(camera->HasSetupPage(0));
        EXPECT_FALSE(camera->HasSetupPage(5));
        // Finding out shows nothing.
        EXPECT_TRUE(shown.empty());
    }
}

TEST_F(CameraPagesTest, AFormatChosenOnThePinPageIsDeliveredSavedAndLoadedAgain)
{
    DSCamera* camera = Plug(L"Cam", "smpte", 64, 48);
    ASSERT_TRUE(camera->Start());
    ASSERT_EQ(WaitForFrame(camera, Any).size(), 48u);
    user = [](int, CameraPageModel& model) {
        // Picks from the offered list, so the choice is a format the device can deliver. Were
        // there no match, the model would stay at 64 and the wait for a 32 pixel wide frame would
        // fail.
        for (const dshow::CaptureFormat& f : model.formats)
            if (f.width == 32 && dshow::PixelFormatName(f.pixelFormat) == L"I420")
                model.format = f;
        return true;
    };
    ASSERT_TRUE(camera->ShowSetupPage(2));
    ASSERT_EQ(shown, std::vector<int>{2});
    // The page saw the device's four formats and the current one.
    EXPECT_EQ(seen.formats.size(), 4u);
    EXPECT_EQ(seen.format.width, 64);
    EXPECT_EQ(seen.camera, L"Cam");
    // Running again, at the chosen size.
    const Rows half = WaitForFrame(camera, [](PixelBuffer* f) { return f->GetWidth() == 32; });
    EXPECT_EQ(half.size(), 24u);

    std::uint8_t bytes[64];
    std::size_t length = 0;
    // The key is built from the camera's name, so the choice belongs to that name.
    ASSERT_TRUE(SetupData::GetInstance()->GetBinary(L"cam:Cam:format", bytes, sizeof bytes, length));
    dshow::CaptureFormat saved;
    ASSERT_TRUE(dshow::ReadCaptureFormat(bytes, length, saved));
    EXPECT_EQ(saved.width, 32);
    EXPECT_EQ(dshow::PixelFormatName(saved.pixelFormat), L"I420");

    // A new run's camera opens with it.
    enumerator->ReleaseAll();
    DeleteSingleton<SetupData>();
    ASSERT_TRUE(enumerator->Enumerate());
    ASSERT_TRUE(Camera(L"Cam")->Open());
    EXPECT_EQ(Camera(L"Cam")->GetWidth(), 32);

    // Cancelled, the page changes nothing.
    user = [](int, CameraPageModel& model) {
        // The model is changed all the same, to show that the answer false is what discards it.
        model.format = model.formats.front();
        return false;
    };
    // The result is not the user's answer: a cancelled page still returns true. False is for a
    // page that was refused, as for a lost camera.
    ASSERT_TRUE(Camera(L"Cam")->ShowSetupPage(2));
    EXPECT_EQ(Camera(L"Cam")->GetWidth(), 32);
}

TEST_F(CameraPagesTest, AFormatChosenForACameraNotOpenedIsTakenAtItsNextOpening)
{
    DSCamera* camera = Plug(L"Cam", "smpte", 64, 48);
    user = [](int, CameraPageModel& model) {
        model.format.width = 32;
        model.format.height = 24;
        return true;
    };
    ASSERT_TRUE(camera->ShowSetupPage(2));
    // Showing the page must not leave a closed camera open; the choice waits for Open below.
    EXPECT_FALSE(camera->IsOpen());
    ASSERT_TRUE(camera->Open());
    EXPECT_EQ(camera->GetWidth(), 32);
}

TEST_F(CameraPagesTest, AnInputChosenOnTheInputPageChangesThePicture)
{
    DSCamera* camera = Plug(L"Cam", "smpte", 64, 48);
    ASSERT_TRUE(camera->Start());
    // The picture of the first input, kept to show later that the input really changed.
    const std::vector<int> bars = Middle(WaitForFrame(camera, Any));
    user = [](int, CameraPageModel& model) {
        model.input = 1;
        return true;
    };
    ASSERT_TRUE(camera->ShowSetupPage(3));
    ASSERT_EQ(seen.inputs.size(), 2u);
    EXPECT_EQ(seen.inputs[1].name, L"Composite");
    EXPECT_EQ(seen.input, 0);
    // The composite input is blue.
    const Rows blue = WaitForFrame(camera, [](PixelBuffer* f) { return MiddleOf(f)[0] > 200; });
    ASSERT_FALSE(blue.empty());
    EXPECT_NE(Middle(blue), bars);
    EXPECT_LT(Middle(blue)[1], 50);
    EXPECT_LT(Middle(blue)[2], 50);
    std::vector<dshow::CaptureInput> inputs;
    // Starts at a value that is no input, so the 1 below must come from the device.
    int current = -1;
    ASSERT_TRUE(dshow::GetCaptureInputs(paths.back(), inputs, current));
    EXPECT_EQ(current, 1);
}

TEST_F(CameraPagesTest, ControlsSetOnTheFilterPageReachTheDevice)
{
    DSCamera* camera = Plug(L"Cam", "white", 64, 48);
    ASSERT_TRUE(camera->Start());
    EXPECT_GT(Middle(WaitForFrame(camera, Any))[1], 240);
    user = [](int, CameraPageModel& model) {
        // Two controls change in one visit, and the others go back as they came.
        for (dshow::CaptureControl& c : model.controls) {
            if (c.id == V4L2_CID_BRIGHTNESS)
                c.value = 32;
            if (c.id == V4L2_CID_POWER_LINE_FREQUENCY)
                c.value = 2;
        }
        return true;
    };
    ASSERT_TRUE(camera->ShowSetupPage(1));
    ASSERT_EQ(seen.controls.size(), 6u);
    EXPECT_EQ(seen.controls[0].name, L"Brightness");
    EXPECT_EQ(seen.controls[0].value, 128);
    EXPECT_EQ(ControlValue(paths.back(), V4L2_CID_BRIGHTNESS), 32);
    EXPECT_EQ(ControlValue(paths.back(), V4L2_CID_POWER_LINE_FREQUENCY), 2);
    // The white picture darkens.
    const Rows dark = WaitForFrame(camera, [](PixelBuffer* f) { return MiddleOf(f)[1] < 200; });
    ASSERT_FALSE(dark.empty());
    EXPECT_LT(Middle(dark)[1], 128);

    // Cancelled, nothing is written.
    user = [](int, CameraPageModel& model) {
        // The first control is the brightness, as checked above. If the cancelled edit were
        // written, the device would report 255 instead of 32.
        model.controls[0].value = 255;
        return false;
    };
    ASSERT_TRUE(camera->ShowSetupPage(1));
    EXPECT_EQ(ControlValue(paths.back(), V4L2_CID_BRIGHTNESS), 32);
}

TEST_F(CameraPagesTest, TheTunerPageTunesTheDevice)
{
    DSCamera* camera = Plug(L"TV", "smpte", 32, 24, true);
    user = [](int, CameraPageModel& model) {
        // A whole number of the tuner's steps, 7668 * 62500, so it can be compared exactly when
        // read back.
        model.tuner.frequency = 479250000;
        return true;
    };
    ASSERT_TRUE(camera->ShowSetupPage(4));
    EXPECT_EQ(seen.tuner.frequency, 175250000);
    EXPECT_EQ(seen.tuner.step, 62500);
    dshow::CaptureTuner tuner;
    ASSERT_TRUE(dshow::GetCaptureTuner(paths.back(), tuner));
    EXPECT_EQ(tuner.frequency, 479250000);

    // A device without a tuner shows no tuner page.
    shown.clear();
    // Asking for a page the device lacks is no failure: the call returns true and the callback is
    // not reached.
    ASSERT_TRUE(Plug(L"Cam", "smpte", 32, 24)->ShowSetupPage(4));
    EXPECT_TRUE(shown.empty());
}

TEST_F(CameraPagesTest, WhileAPageShowsTheLastPictureStaysAndFurtherSetupIsRefused)
{
    DSCamera* camera = Plug(L"Cam", "smpte", 32, 24);
    ASSERT_TRUE(camera->Start());
    const Rows last = WaitForFrame(camera, Any);
    // Stays empty if the callback does not run or finds no frame, which is told apart from a
    // picture that differs.
    std::optional<Rows> during;
    // Starts as true so that only a real refusal inside the callback can make it false.
    bool nested = true;
    user = [&](int, CameraPageModel&) {
        camera->LockFrame();
        if (PixelBuffer* frame = camera->GetFrame()) {
            Rows rows;
            for (std::int32_t r = 0; r < frame->GetHeight(); ++r)
                rows.emplace_back(frame->GetRow(r), frame->GetRow(r) + frame->GetWidth() * 4);
            // The rows are copies made under the lock, so they can be compared after the page has
            // closed.
            during = rows;
        }
        camera->UnlockFrame();
        // Both this call and the next come while page 3 is still up, and neither may take effect.
        nested = camera->ShowSetupPage(1);
        camera->SetDeinterlacing(true);
        return false;
    };
    ASSERT_TRUE(camera->ShowSetupPage(3));
    ASSERT_TRUE(during.has_value());
    EXPECT_EQ(*during, last);
    EXPECT_FALSE(nested);
    EXPECT_FALSE(camera->IsDeinterlacing());
    // The refused page 1 did not reach the callback, or it would be listed here as well.
    EXPECT_EQ(shown, std::vector<int>{3});
}

TEST_F(CameraPagesTest, ALostCameraRefusesItsPagesAndOneThatCannotOpenSaysSo)
{
    DSCamera* camera = Plug(L"Cam", "smpte", 32, 24);
    ASSERT_TRUE(camera->Start());
    WaitForFrame(camera, Any);
    dshow::UnplugTestCaptureDevice(paths.back());
    // Frames are taken meanwhile, as the render thread takes them.
    ASSERT_TRUE(WaitUntil(
        [&] {
            // The loss is noticed some time after the unplugging, so the test polls for it, up to
            // the shared time limit.
            if (camera->IsLost())
                return true;
            camera->LockFrame();
            camera->GetFrame();
            camera->UnlockFrame();
            return false;
        },
        kPatience));
    // This user would accept, so the refusals below come from the camera and not from a cancelled
    // page.
    user = [](int, CameraPageModel&) { return true; };
    EXPECT_FALSE(camera->ShowSetupPage(2));
    EXPECT_FALSE(camera->HasSetupPage(2));
    EXPECT_TRUE(shown.empty());

    // Listed once, gone by now: it cannot be opened for its pages.
    DSCamera* gone = Plug(L"Gone", "smpte", 32, 24);
    // Plug added the new device's path at the end, so this unplugs the second camera.
    dshow::UnplugTestCaptureDevice(paths.back());
    EXPECT_FALSE(gone->ShowSetupPage(2));
    EXPECT_TRUE(trace->Has(L"Error while doing camera setup (init failed). The camera may be disconnected."));
    EXPECT_TRUE(shown.empty());
}

} // namespace
