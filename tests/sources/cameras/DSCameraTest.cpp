// Cameras on the capture backend's test-pattern devices: naming, frames and
// deinterlacing, saved formats, unplugging and the thumbnails.
#include "tests/sources/cameras/CameraFixture.h"

#include "core/ApplicationBase.h"
#include "core/pixels/PixelBuffer.h"
#include "core/SetupData.h"
#include "core/files/VexWxResourcesService.h"
#include "platform/dshow/CaptureDevices.h"
#include "sources/cameras/DSCamera.h"
#include "sources/cameras/DSCameraEnumerator.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/PavoApplication.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPictures.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace {

// The enumerator, the trace, the device paths and the helpers Plug, Camera and WaitForFrame are
// inherited; the struct only gives these tests a suite name of their own.
struct DSCameraTest : CameraFixture {};

TEST_F(DSCameraTest, SameNamedDevicesGetNumberedNamesAndAreListedOnce)
{
    for (int i = 0; i < 3; ++i)
        dshow::AddTestCaptureDevice(L"F", "smpte", 32, 24);
    ASSERT_TRUE(enumerator->Enumerate());
    // The second pass meets devices that already have cameras. It must neither list them again nor
    // rename them, which the three names and the single trace line below confirm.
    ASSERT_TRUE(enumerator->Enumerate());
    std::vector<std::wstring> names;
    // The type is written ::Camera because inside the fixture the plain name means the helper that
    // looks a camera up by name.
    IteratorPtr<::Camera> it(enumerator->CreateIterator());
    for (; !it->IsDone(); it->Next())
        names.push_back(it->Current()->GetName());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"F", L"F-2", L"F-3"}));
    EXPECT_EQ(Camera(L"F-3")->GetPath().GetGivenPath(), L"#camera:F-3");
    EXPECT_EQ(trace->Count(L"Adding camera: F-3"), 1);
}

TEST_F(DSCameraTest, NamesAreCaseSensitiveThroughTheService)
{
    DSCamera* camera = Plug(L"Desk", "smpte", 32, 24);
    Path exact(L"#camera:Desk");
    // The service hands back the very camera the enumerator made, not a second one for the same
    // device, and has opened it.
    EXPECT_EQ(VisualSourceService::GetInstance()->CreateSource(exact), camera);
    EXPECT_TRUE(camera->IsOpen());
    // Other letter case and a trailing blank each make a different name, and an unknown name gives
    // null instead of the closest camera.
    for (const wchar_t* text : {L"#camera:desk", L"#camera:DESK", L"#camera:Desk "}) {
        Path path(text);
        EXPECT_EQ(VisualSourceService::GetInstance()->CreateSource(path), nullptr) << text;
    }
}

TEST_F(DSCameraTest, TheFirstDeliveredFrameIsNotShownTheSecondIs)
{
    DSCamera* camera = Plug(L"Cam", "smpte", 32, 24);
    ASSERT_TRUE(camera->Start());
    // The deadline keeps a camera that never delivers from hanging the run; the loop then ends
    // with a null frame and the ASSERT below fails.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    PixelBuffer* frame = nullptr;
    while (!frame && std::chrono::steady_clock::now() < deadline) {
        // The frame and the count are read under one lock so that both describe the same moment. A
        // frame arriving between the two reads could otherwise break the comparison.
        camera->LockFrame();
        frame = camera->GetFrame();
        EXPECT_EQ(frame != nullptr, camera->GetFramesReceived() >= 2);
        camera->UnlockFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_NE(frame, nullptr);
    // The loop stops at the first picture shown, so the count still stands at the second delivery.
    EXPECT_EQ(camera->GetFramesReceived(), 2);
    EXPECT_EQ(frame->GetWidth(), 32);
    EXPECT_EQ(frame->GetHeight(), 24);
    EXPECT_EQ(frame->GetPixelKind(), PixelKindBgra32);
}

TEST_F(DSCameraTest, DeinterlacedFramesHoldEveryOddPictureRowUpright)
{
    DSCamera* camera = Plug(L"Ramp", "gradient", 64, 32);
    ASSERT_TRUE(camera->Start());
    const Rows full = WaitForFrame(camera, Any);
    ASSERT_EQ(full.size(), 32u);
    // If two neighbouring rows were equal, the comparison further down could not tell odd rows
    // from even ones.
    for (std::size_t r = 1; r < full.size(); ++r)
        ASSERT_NE(full[r], full[r - 1]) << "row " << r << " must differ from the one above";
    // The gradient runs from black at the top to white at the bottom.
    EXPECT_LT(full.front()[0], full.back()[0]);

    camera->SetDeinterlacing(true);
    EXPECT_TRUE(camera->IsDeinterlacing());
    // Frames of full height may still turn up after the switch, so the wait goes on until one of
    // 16 rows arrives.
    const Rows half = WaitForFrame(camera, [](PixelBuffer* f) { return f->GetHeight() == 16; });
    ASSERT_EQ(half.size(), 16u);
    // Row r of the half picture is row 2r + 1 of the full one: 0 comes from 1, and 15 from 31. A
    // flipped picture would pair 0 with 31 and fail.
    for (std::size_t r = 0; r < half.size(); ++r)
        EXPECT_EQ(half[r], full[2 * r + 1]) << "row " << r;
}

TEST_F(DSCameraTest, DeinterlacingHalvesEvenHeightsOnly)
{
    // 480 rows become 240, while the 31 rows of the second case stay 31 even though its
    // deinterlacing flag is on.
    struct Case {
        int width, height, frameHeight;
    } cases[] = {{640, 480, 240}, {64, 31, 31}};
    int n = 0;
    for (const Case& c : cases) {
        // The setting's key contains the camera's name, so each case needs a name of its own to
        // get its own flag.
        const std::wstring name = L"Field" + std::to_wstring(++n);
        const std::uint8_t on = 1;
        // The flag is stored before the device is plugged in, because the camera is expected to
        // have it already when Plug returns it.
        SetupData::GetInstance()->SetBinary(L"cam:" + name + L":deinterlacing", &on, 1);
        DSCamera* camera = Plug(name, "smpte", c.width, c.height);
        ASSERT_TRUE(camera->IsDeinterlacing()) << c.height;
        ASSERT_TRUE(camera->Start());
        const Rows rows = WaitForFrame(camera, Any);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.size(), std::size_t(c.frameHeight)) << c.height;
        // A row holds four bytes for each pixel, so 640 pixels make 2560 bytes.
        EXPECT_EQ(rows[0].size(), std::size_t(c.width) * 4);
        camera->Close();
    }
}

TEST_F(DSCameraTest, TheDeinterlacingChoiceIsStoredAndReadBack)
{
    Plug(L"Cam", "smpte", 32, 24)->SetDeinterlacing(true);
    std::uint8_t flag = 0;
    std::size_t length = 0;
    ASSERT_TRUE(SetupData::GetInstance()->GetBinary(L"cam:Cam:deinterlacing", &flag, 1, length));
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(flag, 1);

    enumerator->ReleaseAll();
    // With the cameras released and the settings object deleted, the flag checked next cannot come
    // from memory the old objects held.
    DeleteSingleton<SetupData>();
    ASSERT_TRUE(enumerator->Enumerate());
    EXPECT_TRUE(Camera(L"Cam")->IsDeinterlacing());
    // Switching off has to replace the stored 1, or the camera made after the next release would
    // come up deinterlacing again.
    Camera(L"Cam")->SetDeinterlacing(false);
    enumerator->ReleaseAll();
    ASSERT_TRUE(enumerator->Enumerate());
    EXPECT_FALSE(Camera(L"Cam")->IsDeinterlacing());
}

TEST_F(DSCameraTest, SavedFormatsAreCheckedBeforeTheyAreApplied)
{
    // The device's own format record: 64x48 at 30 frames a second.
    DSCamera* probe = Plug(L"Probe", "smpte", 64, 48);
    ASSERT_TRUE(probe->Open());
    std::uint8_t own[64];
    // The length works both ways: it goes in as the room in the buffer, 64 bytes, and comes back
    // as the size of the record written.
    std::int32_t ownLength = sizeof own;
    ASSERT_TRUE(probe->SaveFormat(own, ownLength));
    ASSERT_EQ(ownLength, std::int32_t(dshow::kCaptureFormatSize));
    // Four bytes cannot hold the record, so saving is refused, and the trace line names the 20
    // bytes it needs.
    std::int32_t tooSmall = 4;
    EXPECT_FALSE(probe->SaveFormat(own, tooSmall));
    EXPECT_TRUE(trace->Has(L"Saving setup failed for camera \"Probe\", buffer too small (should be 20 long)."));

    // The bytes are taken by value, so base stays intact and calls can be nested: offset 0 holds
    // the width and offset 4 the height, so the last case turns 64x48 into 32x24.
    const auto field = [](std::vector<std::uint8_t> bytes, int at, std::int32_t value) {
        std::memcpy(bytes.data() + at, &value, 4); // little-endian, as the record is
        return bytes;
    };
    const std::vector<std::uint8_t> base(own, own + ownLength);
    // A refused record still leaves a camera that opens at the device's own 64x48. Longer has 21
    // bytes instead of 20, and Unlisted asks for 40x30, a plausible size that is refused as well.
    // Only Half is applied.
    struct Case {
        const wchar_t* name;
        std::vector<std::uint8_t> bytes;
        int width;
        const wchar_t* log; // null: nothing is refused
    } cases[] = {
        {L"Longer", [&] { auto b = base; b.push_back(0); return b; }(), 64,
         L"Loading setup failed for camera \"Longer\", buffer length changed"},
        {L"Pixels", field(base, 8, 9999), 64, L"Loading setup failed for camera \"Pixels\""},
        {L"Narrow", field(base, 0, 0), 64, L"Loading setup failed for camera \"Narrow\""},
        {L"Still", field(base, 12, 0), 64, L"Loading setup failed for camera \"Still\""},
        {L"Unlisted", field(field(base, 0, 40), 4, 30), 64, L"Loading setup failed for camera \"Unlisted\""},
        {L"Half", field(field(base, 0, 32), 4, 24), 32, nullptr},
    };
    for (const Case& c : cases) {
        // The record must be stored under the camera's name before the camera is plugged in and
        // opened, since opening is where the size it led to is checked.
        SetupData::GetInstance()->SetBinary(std::wstring(L"cam:") + c.name + L":format", c.bytes.data(),
                                            c.bytes.size());
        DSCamera* camera = Plug(c.name, "smpte", 64, 48);
        ASSERT_TRUE(camera->Open()) << c.name;
        EXPECT_EQ(camera->GetWidth(), c.width) << c.name;
        // Both sizes that can result are 4:3, so the height follows from the width: 64 gives 48
        // and 32 gives 24.
        EXPECT_EQ(camera->GetHeight(), c.width * 3 / 4) << c.name;
        if (c.log)
            EXPECT_TRUE(trace->Has(c.log)) << c.name;
        else
            EXPECT_FALSE(trace->HasPrefix(std::wstring(L"Loading setup failed for camera \"") + c.name)) << c.name;
    }
}

TEST_F(DSCameraTest, UnpluggingKeepsThePictureAndRepluggingRestartsUnderTheRenderThreadsLock)
{
    DSCamera* camera = Plug(L"Cam", "smpte", 32, 24);
    ASSERT_TRUE(camera->Start());
    // The flags and counters are shared by the render thread and the test's thread without a
    // common lock, so they are atomic.
    std::atomic<bool> done{false};
    std::atomic<int> shown{0}, blankWhileLost{0}, shownAfterReplug{0};
    std::atomic<bool> replugged{false};
    // The render thread: every frame under the frame lock.
    std::thread render([&] {
        while (!done.load()) {
            camera->LockFrame();
            PixelBuffer* frame = camera->GetFrame();
            if (frame)
                ++shown;
            // The lost state and the frame are read under the same lock, so a blank is counted
            // only if both held at once.
            if (camera->IsLost() && !frame)
                ++blankWhileLost;
            // The replugged flag keeps pictures from before the unplugging out of this count,
            // since they meet all the other conditions too.
            if (replugged.load() && !camera->IsLost() && camera->GetFramesReceived() >= 2 && frame)
                ++shownAfterReplug;
            camera->UnlockFrame();
            std::this_thread::yield();
        }
    });
    const auto waitFor = [](const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!condition() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // The condition is asked once more after the loop, so one that came true just at the
        // deadline still counts.
        return condition();
    };
    // A picture must have been shown before the device goes, or there would be none to keep.
    EXPECT_TRUE(waitFor([&] { return shown.load() > 0; }));
    dshow::UnplugTestCaptureDevice(paths[0]);
    EXPECT_TRUE(waitFor([&] { return camera->IsLost(); }));
    const int shownBefore = shown.load();
    // More than ten further frames have to be shown while the camera is lost, so a picture that
    // lingers for a moment is not enough.
    EXPECT_TRUE(waitFor([&] { return shown.load() > shownBefore + 10; })) << "the kept picture stays";
    // Set while the camera is still lost, so the render thread cannot count anything until the
    // device is really back.
    replugged.store(true);
    dshow::ReplugTestCaptureDevice(paths[0]);
    EXPECT_TRUE(waitFor([&] { return shownAfterReplug.load() > 0; }));
    // The render loop ends only on this flag, so it must be set before the join. The waits above
    // use EXPECT, not ASSERT, so that a failure still gets here: destroying a thread that was not
    // joined ends the whole program.
    done.store(true);
    render.join();
    EXPECT_EQ(blankWhileLost.load(), 0);
    EXPECT_FALSE(camera->IsLost());
}

// The device comes and goes again before the camera's next frame, so the
// reopen fails: the camera keeps listening and comes back with the device,
// however often it goes.
TEST_F(DSCameraTest, ACameraWhoseReopenFailedComesBackWithItsDevice)
{
    DSCamera* camera = Plug(L"Cam", "smpte", 32, 24);
    ASSERT_TRUE(camera->Start());
    WaitForFrame(camera, Any);
    // Each round starts from the camera recovered in the one before, so a camera that comes back
    // only once fails in the second.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        dshow::UnplugTestCaptureDevice(paths[0]);
        dshow::ReplugTestCaptureDevice(paths[0]);
        dshow::UnplugTestCaptureDevice(paths[0]);
        // Here the test's thread plays the render thread: asking for a frame under the lock lets
        // the camera act on the replugging when the device has already gone again.
        camera->LockFrame();
        camera->GetFrame();
        camera->UnlockFrame();
        EXPECT_TRUE(camera->IsLost());
        dshow::ReplugTestCaptureDevice(paths[0]);
        // The frame itself is ignored, because a picture kept from before the loss would end the
        // wait too early. Only a camera that is no longer lost and has received two frames will
        // do.
        WaitForFrame(camera, [&](PixelBuffer*) { return !camera->IsLost() && camera->GetFramesReceived() >= 2; });
        EXPECT_FALSE(camera->IsLost());
    }
}

TEST_F(DSCameraTest, ThumbnailsComeFromTheNumberedPicturesOfTheFirstFourCameras)
{
    for (int i = 0; i < 5; ++i)
        dshow::AddTestCaptureDevice(L"T", "smpte", 32, 24);
    ASSERT_TRUE(enumerator->Enumerate());
    DSCamera* fifth = Camera(L"T-5");
    ASSERT_NE(fifth, nullptr);
    // Cameras made by earlier tests in the same process have used up numbers too, so the fifth
    // camera here has at least number 4 but not exactly that.
    ASSERT_GE(fifth->GetNumber(), 4) << "numbers count every camera made";
    EXPECT_EQ(fifth->GetThumbnailFrame(), nullptr);
    for (const wchar_t* name : {L"T", L"T-2", L"T-3", L"T-4"}) {
        DSCamera* camera = Camera(name);
        PixelBuffer* thumbnail = camera->GetThumbnailFrame();
        // For the same reason the test cannot say which of these cameras has a picture. It checks
        // the rule instead: a thumbnail exists exactly when the number is below 4.
        EXPECT_EQ(thumbnail != nullptr, camera->GetNumber() < 4) << name;
    }
}

TEST_F(DSCameraTest, TheFirstCameraOfARunShowsCamera1)
{
    // A camera numbered 0 takes camera1.jpg; the test makes cameras until
    // the numbers wrap round to 0.
    DSCamera* camera = nullptr;
    // Each pass makes one more camera and then searches the whole list, so number 0 is found
    // wherever it falls. The bound of 256 ends the loop if it never comes.
    for (int i = 0; i < 256 && !camera; ++i) {
        dshow::AddTestCaptureDevice(L"W", "smpte", 16, 16);
        ASSERT_TRUE(enumerator->Enumerate());
        IteratorPtr<::Camera> it(enumerator->CreateIterator());
        for (; !it->IsDone(); it->Next())
            if (it->Current()->GetNumber() == 0)
                camera = dynamic_cast<DSCamera*>(it->Current());
    }
    ASSERT_NE(camera, nullptr);
    PixelBuffer* thumbnail = camera->GetThumbnailFrame();
    ASSERT_NE(thumbnail, nullptr);
    wxImage picture;
    ASSERT_TRUE(picture.LoadFile(PAVO_GENERATED_RESOURCES "/bitmaps/cameras/camera1.jpg"));
    wxImage shown;
    ASSERT_TRUE(camera->GetThumbnailImage(shown));
    // Cross-multiplying compares the proportions without rounding, so the shown picture may be
    // scaled: 160x120 against 320x240 gives 38400 on both sides.
    EXPECT_EQ(shown.GetWidth() * picture.GetHeight(), shown.GetHeight() * picture.GetWidth());
}

TEST_F(DSCameraTest, TheMonitorBackendOnAMachineWithoutCamerasListsNothing)
{
    // An attached camera could appear in the list and upset the count of 0, so the test runs only
    // where this device file is absent.
    if (std::filesystem::exists("/dev/video0"))
        GTEST_SKIP() << "this machine has a video device";
    dshow::SetCaptureBackend("monitor");
    EXPECT_TRUE(enumerator->Enumerate());
    EXPECT_EQ(enumerator->GetCount(), 0);
    // Enumerating also succeeds with this backend; finding no cameras is not treated as a failure.
    dshow::SetCaptureBackend("none");
    EXPECT_TRUE(enumerator->Enumerate());
}

} // namespace
