// The renderer presenting to a real X11 window (under the virtual server).
#include "gpu/Renderer.h"
#include "gpu/Service.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Last: it brings in Xlib, whose macros would clash with the names above.
#include "tests/support/X11PixelFixture.h"

namespace {

class FixedAdapter : public WindowAdapterLocator {
public:
    explicit FixedAdapter(std::int32_t adapter) : m_adapter(adapter) {}
    std::int32_t GetAdapterForWindow(d3d9::NativeWindow) override { return m_adapter; }

private:
    std::int32_t m_adapter;
};

struct WindowFixture : ::testing::Test {
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 160, 120, 0, 0, 0);
        XMapWindow(display, window);
        XSync(display, False);
    }
    void TearDown() override
    {
        service.reset();
        WindowAdapterLocator::Uninstall();
        if (display) {
            XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }
    // A renderer presenting to the whole window, on adapter 0.
    std::unique_ptr<GPU::Renderer> MakeRenderer()
    {
        DisplayProperties properties;
        properties.width = 160;
        properties.height = 120;
        properties.window = window;
        properties.adapter = 0;
        return std::unique_ptr<GPU::Renderer>(service->CreateRenderer(properties, IntSize(160, 120), {}));
    }
    // The window's pixel as 0xRRGGBB.
    unsigned long Pixel(int x, int y)
    {
        return WindowPixel(display, window, x, y);
    }

    // Ends before the window and the connection do, as the renderers made from it.
    std::optional<GPU::ServiceD3D> service{std::in_place};
    Display* display = nullptr;
    Window window = 0;
};

TEST_F(WindowFixture, PresentShowsTheBackBufferUprightAndChecksTheAdapter)
{
    std::unique_ptr<GPU::Renderer> renderer = MakeRenderer();
    ASSERT_TRUE(renderer);

    ASSERT_EQ(renderer->BeginSceneOnBackBuffer(), GPU::kSuccess);
    renderer->ClearColor(GPU::Color(1, 0, 0, 1));
    renderer->SetViewportRect(IntSize(0, 0), IntSize(160, 60));
    renderer->ClearColor(GPU::Color(0, 0, 1, 1));
    renderer->EndScene();
    EXPECT_EQ(renderer->Present(), GPU::kSuccess);
    XSync(display, False);
    EXPECT_EQ(Pixel(80, 10), 0x0000FFul);   // the top of the back buffer at the top
    EXPECT_EQ(Pixel(80, 110), 0xFF0000ul);

    WindowAdapterLocator::Install(new FixedAdapter(0));
    EXPECT_EQ(renderer->Present(), GPU::kSuccess);
    WindowAdapterLocator::Install(new FixedAdapter(1));
    EXPECT_EQ(renderer->Present(), GPU::kErrDeviceLost);
}

TEST_F(WindowFixture, ARenderLoopAsksForTheAdapterEveryFewFrames)
{
    // Each question is a round trip to the X server: a render loop's
    // renderer asks at its first presentation and then once a period, and
    // sees a window that left its adapter within that period.
    std::unique_ptr<GPU::Renderer> renderer = MakeRenderer();
    ASSERT_TRUE(renderer);
    renderer->SetPresentationOverlapped(true);
    EXPECT_TRUE(renderer->IsPresentationOverlapped());
    WindowAdapterLocator::Install(new FixedAdapter(0));
    EXPECT_EQ(renderer->Present(), GPU::kSuccess);
    WindowAdapterLocator::Install(new FixedAdapter(1));
    std::uint32_t presents = 1;
    while (presents < 3 * GPU::Renderer::kWindowCheckPeriod && renderer->Present() == GPU::kSuccess)
        ++presents;
    EXPECT_EQ(presents, GPU::Renderer::kWindowCheckPeriod) << "the next question is at the period's end";
}

} // namespace
