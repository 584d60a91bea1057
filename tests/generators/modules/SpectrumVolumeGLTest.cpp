// Volume and Spectrum3D on Mesa's software GL, seen through a camera that
// stands straight back from the origin: the shapes they draw, the cull code
// Volume passes, and Spectrum3D's lit grid in silence and with sound.
#include "tests/generators/modules/ModuleDrawingFixture.h"

#include "generators/modules/Spectrum3D.h"
#include "generators/modules/Volume.h"
#include "gpu/d3d/RendererD3D.h"
#include "gpu/drawing/TransformationMatrix.h"
#include "platform/d3d9/Device.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Moves the scene `distance` away from the viewer, tilted by `tilt` degrees
// about the x axis.
class StandingCamera : public GeneratorCameraModuleProcessor {
public:
    StandingCamera(float distance, float tilt) : m_distance(distance), m_tilt(tilt) {}
    bool Start() override { return true; }
    void Stop() override {}
    // Translation and rotation do not commute, so swapping the two calls gives another view
    // whenever the tilt is not zero. With a tilt of 0 the rotation changes nothing, and only the
    // distance counts.
    void Apply(double) override
    {
        m_renderer->GetWorldMatrix()->Translate(Vector3(0, 0, -m_distance));
        m_renderer->GetWorldMatrix()->Rotate(m_tilt, Vector3(1, 0, 0));
    }
    bool SetParameter(const std::wstring&, const std::wstring&) override { return true; }

private:
    float m_distance, m_tilt;
};

// The largest of the three channels of a 0xRRGGBB colour. Unlike a mean, this makes pure red as
// bright as white: 0xFF0000 gives 0xFF. The shifts bind tighter than the masks, so no parentheses
// are needed.
std::uint32_t Brightest(std::uint32_t colour)
{
    return std::max({colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF});
}

// The patches of lit pixels of a picture (four-connected).
struct Blob {
    // The bounds start inverted, so the first pixel sets all four. They are inclusive: right -
    // left is the width in pixels less one, and 0 for a single pixel.
    int pixels = 0, left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    std::uint32_t brightest = 0;
};
// Scans the picture row by row and, at each lit pixel not yet taken, floods outwards with an
// explicit stack to collect its whole patch. Lit means a brightest channel of at least 0x40.
// Patches come out in the order in which the scan first meets them, and pixels touching only at a
// corner belong to different patches unless a lit path joins them.
std::vector<Blob> FindBlobs(const std::vector<std::uint32_t>& picture, int width, int height)
{
    std::vector<Blob> blobs;
    std::vector<bool> seen(picture.size(), false);
    for (int start = 0; start < width * height; ++start) {
        if (seen[std::size_t(start)] || Brightest(picture[std::size_t(start)]) < 0x40)
            continue;
        Blob blob;
        std::vector<int> open{start};
        // A pixel is marked when it is pushed, not when it is popped. Otherwise two neighbours
        // could both push it and it would be counted twice.
        seen[std::size_t(start)] = true;
        while (!open.empty()) {
            const int at = open.back();
            open.pop_back();
            const int x = at % width, y = at / width;
            ++blob.pixels;
            blob.left = std::min(blob.left, x);
            blob.right = std::max(blob.right, x);
            blob.top = std::min(blob.top, y);
            blob.bottom = std::max(blob.bottom, y);
            blob.brightest = std::max(blob.brightest, Brightest(picture[std::size_t(at)]));
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next) {
                // The index means something only once the column and row checks below have passed,
                // which is why they stand before the lookups. At width 64, the left neighbour of
                // column 0 in row 5 would give 319, the last pixel of row 4, and join patches
                // across the picture's edges.
                const int i = n[1] * width + n[0];
                if (n[0] < 0 || n[0] >= width || n[1] < 0 || n[1] >= height || seen[std::size_t(i)] ||
                    Brightest(picture[std::size_t(i)]) < 0x40)
                    continue;
                seen[std::size_t(i)] = true;
                open.push_back(i);
            }
        }
        blobs.push_back(blob);
    }
    return blobs;
}

// Deterministic noise, loud enough to light every band of the spectrum.
std::vector<std::int16_t> Noise()
{
    std::vector<std::int16_t> samples(512);
    std::uint32_t seed = 7;
    for (std::int16_t& s : samples) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on every run and
        // platform.
        seed = seed * 1664525u + 1013904223u;
        // The upper 16 bits, 0 to 65535, are shifted down to the full signed range. The first step
        // takes the seed from 7 to 1025555898, whose upper half is 15648, so the first sample is
        // -17120.
        s = std::int16_t(int(seed >> 16) - 32768);
    }
    return samples;
}

struct CameraModulesGLTest : ModuleDrawingFixture {
    // Has to run before anything else in a test: MakePass draws into the main target opened here,
    // and the modules find "white" and "camera" by name. The white texture leaves the lighting
    // alone to decide how bright a pixel is.
    void Begin(IntSize size, float distance, float tilt = 0)
    {
        ASSERT_TRUE(OpenWithMain(size));
        white = AddTarget(L"white", IntSize(8, 8), true);
        ASSERT_NE(white, nullptr);
        Fill(*white, GPU::Color(1, 1, 1, 1));
        AddCamera(L"camera", new StandingCamera(distance, tilt));
    }
    std::uint32_t At(const std::vector<std::uint32_t>& picture, int column, int row) const
    {
        return picture.at(std::size_t(row * main->GetRenderTarget()->size.width + column));
    }
    // Reads the state back from the device itself, so it reports what the last draw left set. The
    // cast needs the renderer to be the D3D one.
    std::uint32_t CullState()
    {
        std::uint32_t cull = 0;
        static_cast<GPU::RendererD3D*>(renderer.get())->GetDevice()->GetRenderState(d3d9::RenderState::CullMode, &cull);
        return cull;
    }

    Volume volumeModule;
    Spectrum3D spectrumModule;
    GeneratorRenderTarget* white = nullptr;
};

TEST_F(CameraModulesGLTest, TheDefaultVolumeIsASphereOfRadiusOneSeenAtNinetyDegrees)
{
    Begin(IntSize(64, 48), 2);
    // At a distance of 2 a sphere of radius 1 fills a disc of about 14
    // pixels' radius at 90 degrees; at 45 it overflows the height.
    struct Point {
        int column, row;
        bool narrowed, wide;  // drawn at 45 and at 90 degrees
    };
    // The sphere's outline lies at asin(1/2) = 30 degrees from the axis. At 90 degrees its radius
    // is 24 * tan 30 / tan 45, about 13.9 pixels; at 45 it is 24 * tan 30 / tan 22.5, about 33.4.
    // So (50,24), 18 pixels from the centre, is covered only at 45, while (2,2), 37 pixels away,
    // is never covered.
    const Point points[] = {{32, 24, true, true}, {42, 24, true, true}, {32, 14, true, true},
                            {50, 24, true, false}, {32, 5, true, false}, {32, 1, true, false},
                            {2, 2, false, false}, {61, 45, false, false}};
    for (const wchar_t* fov : {L"90", L"45"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(fov)));
        auto pass = MakePass(volumeModule, {{L"texture", L"white"}, {L"camera", L"camera"}, {L"fov", fov}},
                             L"0,0,0,1");
        ASSERT_TRUE(pass->Start(0));
        pass->Process(0);
        pass->Process(0.04);
        const std::vector<std::uint32_t> picture = Picture();
        for (const Point& p : points) {
            const bool drawn = std::wstring(fov) == L"45" ? p.narrowed : p.wide;
            EXPECT_EQ(At(picture, p.column, p.row), drawn ? 0xFFFFFFu : 0u) << p.column << "," << p.row;
        }
        pass->Stop();
    }
}

TEST_F(CameraModulesGLTest, VolumePassesItsFaceVisibilityAsTheCullCode)
{
    Begin(IntSize(64, 48), 3);
    struct Case {
        const wchar_t* faces;
        d3d9::Cull cull;
    };
    for (const Case& c : {Case{nullptr, d3d9::Cull::None}, Case{L"front", d3d9::Cull::Clockwise},
                          Case{L"back", d3d9::Cull::CounterClockwise}, Case{L"front_and_back", d3d9::Cull::None}}) {
        // A wide string cannot be built from null, so the case without a parameter gets a label of
        // its own.
        SCOPED_TRACE(c.faces ? testing::PrintToString(std::wstring(c.faces)) : "default");
        auto pass = MakePass(volumeModule, {{L"texture", L"white"}, {L"camera", L"camera"}, {L"shape", L"cube"}});
        // The null case leaves the parameter unset and so checks the module's default.
        if (c.faces) {
            EXPECT_TRUE(pass->GetProcessor()->SetParameter(L"face_visibility", c.faces));
        }
        ASSERT_TRUE(pass->Start(0));
        pass->Process(0);
        // The state is read after a draw, because it is the draw that passes the cull code to the
        // device.
        EXPECT_EQ(CullState(), std::uint32_t(c.cull));
    }
}

TEST_F(CameraModulesGLTest, EveryVolumeShapeDrawsAndNoneStartsWithoutATextureOrACamera)
{
    // Tilted, so that the short tube shows its side.
    Begin(IntSize(64, 48), 4, 60);
    for (const wchar_t* shape : {L"cube", L"sphere", L"plane", L"cylinder", L"donut"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(shape)));
        auto pass = MakePass(volumeModule, {{L"texture", L"white"}, {L"camera", L"camera"}, {L"shape", shape}},
                             L"0,0,0,1");
        ASSERT_TRUE(pass->Start(0));
        pass->Process(0);
        const std::vector<std::uint32_t> picture = Picture();
        EXPECT_GT(std::count(picture.begin(), picture.end(), 0xFFFFFFu), 10);
        // A pixel near the corner must stay black, so a shape that flooded the whole target would
        // fail even though it passes the count above.
        EXPECT_EQ(At(picture, 1, 1), 0u);
    }
    // Each of these passes lacks one of the two names. MakePass still expects its GPU resources to
    // be created, so the refusal has to come from Start.
    EXPECT_FALSE(MakePass(volumeModule, {{L"texture", L"white"}})->Start(0));
    EXPECT_FALSE(MakePass(volumeModule, {{L"camera", L"camera"}})->Start(0));
    EXPECT_FALSE(MakePass(spectrumModule, {{L"texture", L"white"}})->Start(0));
    EXPECT_FALSE(MakePass(spectrumModule, {{L"camera", L"camera"}})->Start(0));
}

TEST_F(CameraModulesGLTest, TheSpectrumGridIsAHundredLitCubesFlatInSilence)
{
    constexpr int kWidth = 256, kHeight = 192;
    Begin(IntSize(kWidth, kHeight), 20);
    auto pass = MakePass(spectrumModule, {{L"texture", L"white"}, {L"camera", L"camera"}}, L"0,0,0,1");
    ASSERT_TRUE(pass->Start(0));
    pass->Process(0);
    const std::vector<std::uint32_t> silent = Picture();
    // Only the faces towards the light are lit, so each cube shows as its
    // front face, and in silence all are alike.
    const std::vector<Blob> blobs = FindBlobs(silent, kWidth, kHeight);
    // Fatal on a mismatch, because the loop below compares every patch with blobs[0].
    ASSERT_EQ(blobs.size(), 100u);
    for (const Blob& blob : blobs) {
        EXPECT_GE(blob.brightest, 0xFCu);
        // Cubes of equal size can cover one pixel more or less depending on where their edges fall
        // between pixel centres, hence the tolerance of 1.
        EXPECT_NEAR(blob.right - blob.left, blobs[0].right - blobs[0].left, 1);
        EXPECT_NEAR(blob.bottom - blob.top, blobs[0].bottom - blobs[0].top, 1);
    }

    // The newest spectrum reaches only the nearest row, at the bottom; the
    // rows behind read older spectra, still silent.
    Feed(Noise());
    pass->Process(0.04);
    const std::vector<std::uint32_t> sound = Picture();
    // Rows are stored from the top, so this is the start of row 96, at index 24576. The upper half
    // must match exactly, and the lower half must differ in at least one pixel.
    const auto half = silent.begin() + kWidth * kHeight / 2;
    EXPECT_TRUE(std::equal(silent.begin(), half, sound.begin()));
    EXPECT_FALSE(std::equal(half, silent.end(), sound.begin() + kWidth * kHeight / 2));
}

TEST_F(CameraModulesGLTest, TheSpectrumCubesAreLitFromTheFront)
{
    // Tilted by 30 degrees, the front faces take cos 30 of the light.
    Begin(IntSize(128, 96), 20, 30);
    auto pass = MakePass(spectrumModule, {{L"texture", L"white"}, {L"camera", L"camera"}}, L"0,0,0,1");
    ASSERT_TRUE(pass->Start(0));
    pass->Process(0);
    const std::vector<std::uint32_t> picture = Picture();
    std::uint32_t brightest = 0;
    for (std::uint32_t colour : picture)
        brightest = std::max(brightest, Brightest(colour));
    // 255 * cos 30 is about 220.8, rounded to 221, so 218 to 224 passes. Full brightness would
    // mean that the tilt had no effect on the light.
    EXPECT_NEAR(int(brightest), int(std::lround(255 * std::cos(M_PI / 6))), 3);
}

TEST_F(CameraModulesGLTest, TheSpectrumReadsASharedTargetAsItIsEachFrame)
{
    Begin(IntSize(128, 96), 20);
    // The size given here is not used: AddTarget makes every shared target 100x100.
    GeneratorRenderTarget* shared = AddTarget(L"shared", IntSize(0, 0), false);
    ASSERT_NE(shared, nullptr);
    auto pass = MakePass(spectrumModule, {{L"texture", L"shared"}, {L"camera", L"camera"}}, L"0,0,0,1");
    // Nothing is lent at Start.
    ASSERT_TRUE(pass->Start(0));
    const GPU::Color colours[] = {GPU::Color(1, 0, 0, 1), GPU::Color(0, 1, 0, 1)};
    const std::uint32_t expected[] = {0xFF0000u, 0x00FF00u};
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        // The texture has to be held while it is filled and while the pass draws from it. The
        // picture can be read after the release because it comes from the private main target.
        shared->AcquireShared();
        Fill(*shared, colours[frame]);
        pass->Process(0.04 * frame);
        shared->ReleaseShared();
        const std::vector<std::uint32_t> picture = Picture();
        // The colour changes between frames, so a texture kept from the first frame would show red
        // where green is expected.
        EXPECT_GT(std::count(picture.begin(), picture.end(), expected[frame]), 100);
    }
}

TEST_F(CameraModulesGLTest, TheSpectrumGridIsCountedAtStartAndRefusedAboveTheLimit)
{
    Begin(IntSize(64, 48), 20);
    struct Case {
        const wchar_t* resolution;
        bool started;
        int columns, rows;
    };
    // Fractions are cut off, not rounded (20.7 gives 20), and negative counts become 0. An empty
    // grid still starts. The last case asks for 1000 * 200 = 200000 cubes, which at 36 vertices
    // each makes 7200000, and its refusal leaves both counts at 0.
    for (const Case& c : {Case{L"10,10", true, 10, 10}, Case{L"20.7,5.2", true, 20, 5}, Case{L"0,5", true, 0, 5},
                          Case{L"-4,3", true, 0, 3}, Case{L"1000,200", false, 0, 0}}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.resolution)));
        auto pass = MakePass(spectrumModule, {{L"texture", L"white"}, {L"camera", L"camera"}, {L"resolution", c.resolution}},
                             L"0,0,0,1");
        auto* grid = static_cast<Spectrum3DProcessor*>(pass->GetProcessor());
        EXPECT_EQ(pass->Start(0), c.started);
        EXPECT_EQ(grid->GetColumns(), c.columns);
        EXPECT_EQ(grid->GetRows(), c.rows);
        // Runs even after the refused start: with no columns the pass must still clear the target
        // and draw nothing, leaving all 3072 pixels black.
        pass->Process(0);
        if (c.columns == 0) {
            const std::vector<std::uint32_t> picture = Picture();
            EXPECT_EQ(std::count(picture.begin(), picture.end(), 0u), 64 * 48);
        }
    }
    // The whole log is compared, so the four accepted grids, the empty ones included, must not
    // have logged anything.
    EXPECT_EQ(GeneratorLogLines(),
              std::vector<std::wstring>{L"GENERATORS : Spectrum3D refused: 7200000 vertices, above the limit of 4000000"});
}

} // namespace
