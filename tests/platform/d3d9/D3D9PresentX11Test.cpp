// The device's presentation to a real X window (under the virtual server):
// through shared memory and through the window surface, the same picture.
#include "platform/d3d9/Device.h"
#include "platform/d3d9/Direct3D.h"
#include "platform/d3d9/ShmPresenter.h"
#include "platform/d3d9/TestControls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

// Last: it brings in Xlib, whose macros would clash with the names above.
#include "tests/support/X11PixelFixture.h"

namespace {

using namespace d3d9;

constexpr int kWidth = 160, kHeight = 120;

struct WindowFixture : ::testing::Test {
    void SetUp() override
    {
        test::ResetControls();
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, kWidth, kHeight, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
    }
    void TearDown() override
    {
        test::ResetControls();
        if (display) {
            if (window)
                XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }
    // The window's pixels as 0xRRGGBB, rows top first.
    std::vector<std::uint32_t> Shown(int width = kWidth, int height = kHeight)
    {
        XSync(display, False);
        std::vector<std::uint32_t> pixels;
        XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
        if (!image)
            return pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
        XDestroyImage(image);
        return pixels;
    }

    Display* display = nullptr;
    Window window = 0;
};

Device* MakeDevice(Direct3D* d3d, NativeWindow window, std::uint32_t width, std::uint32_t height)
{
    PresentParameters p;
    p.backBufferWidth = width;
    p.backBufferHeight = height;
    p.backBufferFormat = Format::X8R8G8B8;
    p.presentationInterval = kPresentIntervalOne;
    Device* device = nullptr;
    d3d->CreateDevice(0, DeviceType::Hardware, window, kCreateHardwareVertexProcessing, &p, &device);
    return device;
}

// Four quadrants of the back buffer in four colours.
void DrawQuadrants(Device* device, std::uint32_t width, std::uint32_t height)
{
    const std::int32_t w = static_cast<std::int32_t>(width), h = static_cast<std::int32_t>(height);
    const Rect quadrants[4] = {{0, 0, w / 2, h / 2}, {w / 2, 0, w, h / 2}, {0, h / 2, w / 2, h}, {w / 2, h / 2, w, h}};
    const std::uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u};
    ASSERT_EQ(device->BeginScene(), kOk);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(device->Clear(1, &quadrants[i], kClearTarget, colours[i], 1, 0), kOk);
    ASSERT_EQ(device->EndScene(), kOk);
}

// The picture one presentation leaves in the window, with or without shared
// memory, from a back buffer of the given size.
std::vector<std::uint32_t> PresentOnce(WindowFixture& f, bool sharedMemory, std::uint32_t width, std::uint32_t height)
{
    test::Controls controls;
    controls.sharedMemoryPresentation = sharedMemory;
    test::SetControls(controls);
    Direct3D* d3d = Direct3D::Create(kSdkVersion);
    Device* device = MakeDevice(d3d, f.window, width, height);
    std::vector<std::uint32_t> shown;
    if (device) {
        DrawQuadrants(device, width, height);
        if (device->Present(nullptr, nullptr, 0, nullptr) == kOk)
            shown = f.Shown();
        device->Release();
    }
    d3d->Release();
    return shown;
}

TEST_F(WindowFixture, SharedMemoryShowsWhatTheWindowSurfaceShows)
{
    // At the window's size, texel for texel; at half of it, scaled by the
    // linear filter: both paths give the same picture, upright.
    const struct {
        std::uint32_t width, height;
    } sizes[] = {{kWidth, kHeight}, {kWidth / 2, kHeight / 2}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.width);
        const std::vector<std::uint32_t> shared = PresentOnce(*this, true, size.width, size.height);
        XClearWindow(display, window);
        XSync(display, False);
        const std::vector<std::uint32_t> surface = PresentOnce(*this, false, size.width, size.height);
        ASSERT_EQ(shared.size(), std::size_t(kWidth * kHeight));
        EXPECT_EQ(shared[10 * kWidth + 10], 0xFF0000u);                       // top left
        EXPECT_EQ(shared[10 * kWidth + kWidth - 10], 0x00FF00u);              // top right
        EXPECT_EQ(shared[(kHeight - 10) * kWidth + 10], 0x0000FFu);           // bottom left
        EXPECT_EQ(shared[(kHeight - 10) * kWidth + kWidth - 10], 0xFFFF00u);  // bottom right
        ASSERT_EQ(surface.size(), shared.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < shared.size(); ++i)
            differing += shared[i] != surface[i];
        EXPECT_EQ(differing, 0u);
    }
}

// Fills the presenter's picture with one BGRA colour and sends it; with
// `wait`, returns once the window shows it.
bool ShowColour(ShmPresenter& presenter, int width, int height, std::uint32_t rgb, bool wait = true)
{
    std::uint8_t* pixels = presenter.BeginPicture(width, height);
    if (!pixels)
        return false;
    for (int i = 0; i < width * height; ++i)
        std::memcpy(pixels + 4 * i, &rgb, 4);
    return presenter.EndPicture() && (!wait || presenter.WaitShown());
}

TEST_F(WindowFixture, ThePresenterFollowsTheWindowAndOutlivesIt)
{
    ShmPresenter presenter;
    ASSERT_TRUE(presenter.Open(static_cast<NativeWindow>(window)));
    EXPECT_EQ(presenter.GetWidth(), kWidth);
    EXPECT_EQ(presenter.GetHeight(), kHeight);
    ASSERT_TRUE(ShowColour(presenter, kWidth, kHeight, 0x336699));
    EXPECT_EQ(Shown()[kWidth * kHeight / 2], 0x336699u);

    // A larger window: the next picture knows its size, and a larger
    // picture grows the segment.
    XResizeWindow(display, window, 2 * kWidth, 2 * kHeight);
    XSync(display, False);
    ASSERT_TRUE(ShowColour(presenter, kWidth, kHeight, 0x336699));
    ASSERT_NE(presenter.BeginPicture(2 * kWidth, 2 * kHeight), nullptr);
    EXPECT_EQ(presenter.GetWidth(), 2 * kWidth);
    EXPECT_EQ(presenter.GetHeight(), 2 * kHeight);
    ASSERT_TRUE(presenter.EndPicture());
    ASSERT_TRUE(ShowColour(presenter, 2 * kWidth, 2 * kHeight, 0x996633));
    const std::vector<std::uint32_t> large = Shown(2 * kWidth, 2 * kHeight);
    ASSERT_FALSE(large.empty());
    EXPECT_EQ(large.back(), 0x996633u);

    // The window goes: pictures are still taken, the last size stands.
    XDestroyWindow(display, window);
    window = 0;
    XSync(display, False);
    EXPECT_TRUE(ShowColour(presenter, 2 * kWidth, 2 * kHeight, 0x996633));
    EXPECT_TRUE(ShowColour(presenter, 2 * kWidth, 2 * kHeight, 0x996633));
    EXPECT_EQ(presenter.GetWidth(), 2 * kWidth);
}

TEST_F(WindowFixture, PicturesInFlightReachTheWindowInOrder)
{
    // Sent one after the other without waiting: each next picture waits for
    // the segment, so none is torn, and the last is shown once waited for,
    // or once the presenter closes.
    ShmPresenter presenter;
    ASSERT_TRUE(presenter.Open(static_cast<NativeWindow>(window)));
    const std::uint32_t colours[] = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
    for (std::uint32_t rgb : colours)
        ASSERT_TRUE(ShowColour(presenter, kWidth, kHeight, rgb, false));
    ASSERT_TRUE(presenter.WaitShown());
    ASSERT_TRUE(presenter.WaitShown()) << "nothing in flight answers at once";
    const std::vector<std::uint32_t> shown = Shown();
    ASSERT_EQ(shown.size(), std::size_t(kWidth * kHeight));
    EXPECT_EQ(shown.front(), 0xA0B0C0u);
    EXPECT_EQ(shown.back(), 0xA0B0C0u);

    ASSERT_TRUE(ShowColour(presenter, kWidth, kHeight, 0x123456, false));
    presenter.Close();
    EXPECT_EQ(Shown()[kWidth * kHeight / 2], 0x123456u);
}

TEST_F(WindowFixture, AnOverlappedDevicePresentsTheSamePictures)
{
    // A render loop's device: Present returns with the picture in flight;
    // WaitPresented (or the release) is what makes the window show it.
    test::Controls controls;
    controls.sharedMemoryPresentation = true;
    test::SetControls(controls);
    Direct3D* d3d = Direct3D::Create(kSdkVersion);
    Device* device = MakeDevice(d3d, window, kWidth, kHeight);
    ASSERT_NE(device, nullptr);
    device->SetPresentationOverlapped(true);
    EXPECT_EQ(device->WaitPresented(), kOk) << "nothing presented yet";
    for (int i = 0; i < 3; ++i) {
        DrawQuadrants(device, kWidth, kHeight);
        ASSERT_EQ(device->Present(nullptr, nullptr, 0, nullptr), kOk);
    }
    ASSERT_EQ(device->WaitPresented(), kOk);
    std::vector<std::uint32_t> shown = Shown();
    ASSERT_EQ(shown.size(), std::size_t(kWidth * kHeight));
    EXPECT_EQ(shown[10 * kWidth + 10], 0xFF0000u);
    EXPECT_EQ(shown[(kHeight - 10) * kWidth + kWidth - 10], 0xFFFF00u);

    // A larger window: the picture in flight knew the old size, the next
    // ones are scaled to the new one.
    XResizeWindow(display, window, 2 * kWidth, 2 * kHeight);
    XSync(display, False);
    for (int i = 0; i < 3; ++i) {
        DrawQuadrants(device, kWidth, kHeight);
        ASSERT_EQ(device->Present(nullptr, nullptr, 0, nullptr), kOk);
    }
    ASSERT_EQ(device->WaitPresented(), kOk);
    shown = Shown(2 * kWidth, 2 * kHeight);
    ASSERT_EQ(shown.size(), std::size_t(4 * kWidth * kHeight));
    EXPECT_EQ(shown[(2 * kHeight - 10) * 2 * kWidth + 2 * kWidth - 10], 0xFFFF00u);

    // The last picture before the release is on the window after it.
    const Rect all{0, 0, kWidth, kHeight};
    ASSERT_EQ(device->BeginScene(), kOk);
    ASSERT_EQ(device->Clear(1, &all, kClearTarget, 0xFF00FFFFu, 1, 0), kOk);
    ASSERT_EQ(device->EndScene(), kOk);
    ASSERT_EQ(device->Present(nullptr, nullptr, 0, nullptr), kOk);
    device->Release();
    EXPECT_EQ(Shown()[kWidth * kHeight / 2], 0x00FFFFu);

    // The window goes under a device: presentations go on, waiting too.
    device = MakeDevice(d3d, window, kWidth, kHeight);
    ASSERT_NE(device, nullptr);
    device->SetPresentationOverlapped(true);
    DrawQuadrants(device, kWidth, kHeight);
    ASSERT_EQ(device->Present(nullptr, nullptr, 0, nullptr), kOk);
    XDestroyWindow(display, window);
    window = 0;
    XSync(display, False);
    for (int i = 0; i < 2; ++i) {
        DrawQuadrants(device, kWidth, kHeight);
        EXPECT_EQ(device->Present(nullptr, nullptr, 0, nullptr), kOk);
    }
    EXPECT_EQ(device->WaitPresented(), kOk);
    device->Release();
    d3d->Release();
}

TEST_F(WindowFixture, NoPresenterForWhatIsNotAWindowOfItsKind)
{
    ShmPresenter presenter;
    EXPECT_FALSE(presenter.Open(static_cast<NativeWindow>(0x7FFFFFF)));  // no such window
    EXPECT_FALSE(presenter.IsOpen());
    // A window of another depth than 24 bits.
    XVisualInfo wanted{};
    wanted.depth = 32;
    int count = 0;
    XVisualInfo* found = XGetVisualInfo(display, VisualDepthMask, &wanted, &count);
    if (found && count > 0) {
        XSetWindowAttributes attributes{};
        attributes.colormap = XCreateColormap(display, DefaultRootWindow(display), found->visual, AllocNone);
        const Window deep = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 16, 16, 0, 32, InputOutput,
                                          found->visual, CWColormap | CWBorderPixel, &attributes);
        XSync(display, False);
        EXPECT_FALSE(presenter.Open(static_cast<NativeWindow>(deep)));
        XDestroyWindow(display, deep);
        XFreeColormap(display, attributes.colormap);
    }
    if (found)
        XFree(found);
}

} // namespace
