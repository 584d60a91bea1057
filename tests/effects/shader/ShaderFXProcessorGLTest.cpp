// The shader-effect processor on Mesa's software GL: the order of the
// passes and what they read, the variables and built-in variables, texel
// exact copies, what black stands in for, shapes, and a used-up pool.
#include "tests/effects/shader/ShaderFXProcessorFixture.h"

#include "effects/shader/ShaderFXProcessor.h"
#include "gpu/targets/RenderTargetPool.h"
#include "tests/support/FakeControllerSource.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using ShaderFXProcessorTest = ShaderFXProcessorFixture;

// Pixels are 0xAARRGGBB. Channel 0 is the low byte, so blue is 0, green 1 and red 2, which is the
// order the Channel calls in these tests rely on.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

// An expression for Returning, which declares s0 and uv around it. It hands on the first stage
// unchanged.
const std::wstring kCopy = L"tex2D(s0, uv)";

// Every pixel's colour through f (0..1 values) with alpha 255.
template <class F> HarnessPicture Expected(const HarnessPicture& in, F f)
{
    // The function works on values from 0 to 1, so a reference can be written with the same
    // arithmetic as the shader it stands for.
    return HarnessFixture::Map(in, f, 255);
}

TEST_F(ShaderFXProcessorTest, TargetPassesRunFirstAndTheOutputReadsWhatTheyDrew)
{
    // The output pass comes first in the file and reads a pooled target that
    // only the second pass fills.
    Processor* processor =
        Make(Fx(L"<textures><render_target name='inverted'/></textures><shaders>" +
                Returning(L"invert", L"float4(1.0 - tex2D(s0, uv).rgb, 1.0)") +
                Returning(L"halve", L"float4(tex2D(s0, uv).rgb * 0.5, 1.0)") +
                L"</shaders><passes>"
                L"<pass pixel_shader='halve' texture_sampler_0='inverted' alpha_blend_enable='false' ZEnable='false'/>"
                L"<pass pixel_shader='invert' render_target='inverted' alpha_blend_enable='false' ZEnable='false'/>"
                L"</passes>"));
    ASSERT_NE(processor, nullptr);
    const HarnessPicture ramp = HarnessPictures::Ramp(kWidth, kHeight);
    const HarnessPicture marker = HarnessPictures::Marker(kWidth, kHeight);
    // Invert and then halve, as the two passes do: 0.2 becomes 0.8 and then 0.4. Run in file
    // order, halve would read the target before invert had filled it.
    const auto reference = [](float x) { return (1.0f - x) * 0.5f; };
    EXPECT_LE(Distance(Frame(*processor, 0.0, harness.AddTexture(ramp)), Expected(ramp, reference), false), 1);
    // The second frame takes another picture, so a target still holding the inverted ramp of the
    // first frame would be noticed. One step of tolerance allows for rounding.
    EXPECT_LE(Distance(Frame(*processor, 0.04, harness.AddTexture(marker)), Expected(marker, reference), false), 1);
}

TEST_F(ShaderFXProcessorTest, ADoubleBufferedTargetReadingItselfSeesThePreviousFrame)
{
    // Each frame the trail becomes half the new picture and half the trail
    // as it was after the previous frame; it starts transparent black.
    const std::wstring mix = Returning(L"mix", L"0.5 * tex2D(s0, uv) + 0.5 * tex2D(s1, uv)");
    // The mix blends alpha along with the colours, and the trail starts with alpha 0. Writing 1
    // here keeps the output opaque.
    const std::wstring show = Returning(L"show", L"float4(tex2D(s0, uv).rgb, 1.0)");
    // Blending is off so that a shader's result replaces what was there. With blending on, the
    // halves computed by mix would be weighted a second time.
    const std::wstring states = L" alpha_blend_enable='false' ZEnable='false'";
    // The mix pass samples the trail while drawing into it. With two buffers it reads the finished
    // one of the frame before, and the show pass then reads what was just drawn.
    Processor* selfReading = Make(
        Fx(L"<textures><render_target name='trail' double_buffered='true'/></textures><shaders>" + mix + show +
           L"</shaders><passes><pass pixel_shader='mix' render_target='trail' texture_sampler_0='input_visual' "
           L"texture_sampler_1='trail'" + states + L"/><pass pixel_shader='show' texture_sampler_0='trail'" + states +
           L"/></passes>"));
    // The same through two single-buffered targets: the trail is copied
    // aside before it is drawn again.
    Processor* twoTargets = Make(
        Fx(L"<textures><render_target name='trail' private='true'/><render_target name='kept' private='true'/>"
           L"</textures><shaders>" + mix + show + L"</shaders><passes>"
           L"<pass pixel_shader='show' render_target='kept' texture_sampler_0='trail'" + states + L"/>"
           L"<pass pixel_shader='mix' render_target='trail' texture_sampler_0='input_visual' texture_sampler_1='kept'" +
           states + L"/><pass pixel_shader='show' texture_sampler_0='trail'" + states + L"/></passes>"));
    // In the second effect the order of the target passes matters: kept has to take the trail
    // before mix draws over it. Both targets are private, and the trail has to hold its picture
    // from one frame to the next for the sum to come out.
    ASSERT_NE(selfReading, nullptr);
    ASSERT_NE(twoTargets, nullptr);

    const HarnessPicture first = HarnessPictures::Ramp(kWidth, kHeight);
    const HarnessPicture second = HarnessPictures::Checker(kWidth, kHeight, 4);
    GPU::Texture2D* inputs[] = {harness.AddTexture(first), harness.AddTexture(second)};
    // After two frames: half the checker and a quarter of the ramp.
    HarnessPicture expected(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint32_t pixel = 0xFF000000u;
            for (int ch = 0; ch < 3; ++ch) {
                // The ramp is halved in both frames and the checker in the second alone. A checker
                // value of 255 over a ramp value of 100 gives 127.5 + 25 = 152.5, which lround
                // turns into 153.
                const float v = 0.5f * second.Channel(x, y, ch) + 0.25f * first.Channel(x, y, ch);
                pixel |= std::uint32_t(std::lround(v)) << (8 * ch);
            }
            expected.At(x, y) = pixel;
        }
    HarnessPicture pictures[2];
    // Both processors draw into the one output, so it is read after each of them before the other
    // overwrites it. Running them in turn also shows that their trails do not mix.
    for (int frame = 0; frame < 2; ++frame) {
        Frame(*selfReading, frame * 0.04, inputs[frame]);
        pictures[0] = Read(output);
        Frame(*twoTargets, frame * 0.04, inputs[frame]);
        pictures[1] = Read(output);
    }
    // The reference rounds once at the end, whereas the drawn result may round in each of the two
    // frames, hence the wider tolerance. The two effects are held closer to each other than to the
    // reference.
    EXPECT_LE(Distance(pictures[0], expected, false), 2);
    EXPECT_LE(Distance(pictures[0], pictures[1], false), 1);
}

TEST_F(ShaderFXProcessorTest, AConditionOnTheFrameCountFirstHoldsOnThe102ndFrame)
{
    // The white pass comes second, so once its condition holds it covers the copy. Until then it
    // is skipped and the copy stays visible.
    Processor* processor = Make(Fx(L"<shaders>" + Returning(L"copy", kCopy) + Returning(L"white", L"float4(1, 1, 1, 1)") +
                                   L"</shaders><passes><pass pixel_shader='copy' alpha_blend_enable='false'/>"
                                   L"<pass pixel_shader='white' alpha_blend_enable='false' "
                                   L"condition='render_count &gt; 100'/></passes>"));
    ASSERT_NE(processor, nullptr);
    const HarnessPicture ramp = HarnessPictures::Ramp(kWidth, kHeight);
    GPU::Texture2D* input = harness.AddTexture(ramp);
    // render_count is 0 on the first frame, so the last frame of this loop, the 101st, has 100.
    // That is not greater than 100, and the next frame with 101 is the first to pass.
    for (int frame = 0; frame < 101; ++frame)
        harness.RunFrame(*processor, frame * 0.04, output, input, 0, nullptr);
    EXPECT_EQ(Distance(Read(output), ramp, false), 0) << "the 101st frame";
    EXPECT_EQ(Frame(*processor, 4.04, input).At(5, 5), kWhite) << "the 102nd frame";
}

TEST_F(ShaderFXProcessorTest, VariablesBeyondTheParametersFollowTheirDefaults)
{
    Processor* processor =
        Make(Fx(L"<variables>"
                L"<ui_variable display_name='A' variable_name='a' default='0' range='0,1'/>"
                L"<ui_variable display_name='B' variable_name='b' default='0' range='0,1'/>"
                L"<ui_variable display_name='C' variable_name='c' default='0.3' range='0,1'/>"
                L"<ui_variable display_name='D' variable_name='d' default='5' range='2,10'/>"
                L"</variables><passes><pass/></passes>"));
    ASSERT_NE(processor, nullptr);
    GPU::Texture2D* input = harness.AddTexture(HarnessPictures::Ramp(kWidth, kHeight));
    // The processor writes the values of a frame into the variable list of its effect, so they can
    // be read back from there.
    const FXVariableList& variables = static_cast<ShaderFXProcessor*>(processor)->GetEffect().Variables();
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        // Four numbers are in the array but the call passes a count of 2. The 0.9 entries lie past
        // that count and must not reach c and d. The default of d stays 5 in its own range from 2
        // to 10 and is not scaled to 0..1.
        const float given[] = {0.25f, 0.75f, 0.9f, 0.9f};
        harness.RunFrame(*processor, frame * 0.04, output, input, 2, given);
        EXPECT_FLOAT_EQ(variables.Get(0)->value, 0.25f);
        EXPECT_FLOAT_EQ(variables.Get(1)->value, 0.75f);
        EXPECT_FLOAT_EQ(variables.Get(2)->value, 0.3f);
        EXPECT_FLOAT_EQ(variables.Get(3)->value, 5.0f);
    }
}

TEST_F(ShaderFXProcessorTest, ShadersReadTheBuiltInVariables)
{
    FakeControllerSource audio(L"audio", L"test input");
    // A volume of 0.5 should arrive in the shader as audiolevel 0.5, which is 127.5 of 255. That
    // is why the check on green accepts 127 to 129.
    audio.GetChannel(L"volume")->SetValue(0.5f, false);
    Processor* processor = Make(Fx(
        L"<shaders>" +
        Returning(L"show", L"float4(render_count / 255.0, audiolevel, elapsed_time / 8.0, 1.0)",
                  L"float render_count;\nfloat audiolevel;\nfloat elapsed_time;") +
        L"</shaders><passes><pass pixel_shader='show' alpha_blend_enable='false'/></passes>"));
    ASSERT_NE(processor, nullptr);
    // Make has already started the processor at 0. Starting it again at 10, the time of the first
    // frame, sets the elapsed time apart from the absolute time.
    processor->StartWithRenderer(10.0);
    GPU::Texture2D* input = harness.AddTexture(HarnessPictures::Ramp(kWidth, kHeight));
    for (int frame = 0; frame < 3; ++frame)
        harness.RunFrame(*processor, 10.0 + frame, output, input, 0, nullptr);
    // This is the fourth frame, so render_count is 3, and dividing by 255 in the shader brings it
    // back as the byte 3. The elapsed time is 14 - 10 = 4, and 4 / 8 gives half intensity. The
    // timer is not counted from the start and reads 14.
    const HarnessPicture picture = Frame(*processor, 14.0, input);
    EXPECT_EQ(picture.Channel(3, 3, 2), 3) << "render_count";
    EXPECT_NEAR(picture.Channel(3, 3, 1), 128, 1) << "audiolevel";
    EXPECT_NEAR(picture.Channel(3, 3, 0), 128, 1) << "elapsed_time";
    const FXVariableList& builtIns = static_cast<ShaderFXProcessor*>(processor)->GetBuiltInVariables();
    EXPECT_FLOAT_EQ(builtIns.FindVariable(L"timer")->value, 14.0f);
}

TEST_F(ShaderFXProcessorTest, TheFullOutputQuadCopiesTexelExactIntoTheOutputAndASmallerTarget)
{
    const std::wstring copy = L"<shaders>" + Returning(L"copy", kCopy) + L"</shaders>";
    Processor* intoOutput = Make(Fx(copy + L"<passes><pass pixel_shader='copy' alpha_blend_enable='false'/></passes>"));
    ASSERT_NE(intoOutput, nullptr);
    // With squares of one pixel, a shift by half a texel would blend neighbours and a shift by a
    // whole one would swap them. A distance of 0 therefore proves that pixels and texels line up.
    const HarnessPicture checker = HarnessPictures::Checker(kWidth, kHeight, 1);
    EXPECT_EQ(Distance(Frame(*intoOutput, 0.0, harness.AddTexture(checker)), checker, true), 0);

    auto* intoHalf = static_cast<ShaderFXProcessor*>(
        Make(Fx(L"<textures><render_target name='half' size='50%,50%'/></textures>" + copy +
                L"<passes><pass pixel_shader='copy' render_target='half' alpha_blend_enable='false'/></passes>")));
    ASSERT_NE(intoHalf, nullptr);
    // The input has the size of the target, 32 by 24, so the copy is again one texel to one pixel
    // and must be exact.
    const HarnessPicture small = HarnessPictures::Checker(kWidth / 2, kHeight / 2, 1);
    Frame(*intoHalf, 0.0, harness.AddTexture(small));
    // No pass of this effect draws into the output, so the result is taken from the target itself,
    // found by name in the effect's texture list.
    auto* half = static_cast<GPU::Texture2D*>(intoHalf->GetEffect().Textures().FindTexture(L"half")->GetTexture());
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->size, IntSize(kWidth / 2, kHeight / 2));
    EXPECT_EQ(Distance(ReadColoursOf(half), small, false), 0);
}

TEST_F(ShaderFXProcessorTest, StagesWithNothingToReadReadOpaqueBlack)
{
    struct Case {
        const char* what;
        std::wstring pass;
    };
    // The string also closes the pass element, so each case gives an open tag with its own
    // attributes and appends this.
    const std::wstring opaque = L"alpha_blend_enable='false'/>";
    // The first case has no shaders and so takes the fixed-function path, with a background that
    // the frame does not supply. In the second, the target pass runs before the output has been
    // drawn, and what it read is passed on by the output pass. In the third, the target exists but
    // no pass fills it.
    const Case cases[] = {
        {"a fixed-function pass on the background", L"<pass texture_sampler_0='input_background' " + opaque},
        {"a target pass reading the output",
         L"<pass pixel_shader='copy' render_target='t' texture_sampler_0='output' " + opaque +
             L"<pass pixel_shader='copy' texture_sampler_0='t' " + opaque},
        // Cleared to transparent black when made.
        {"a private target nothing drew into", L"<pass pixel_shader='copy' texture_sampler_0='t' " + opaque},
    };
    GPU::Texture2D* input = harness.AddTexture(HarnessPictures::Ramp(kWidth, kHeight));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Processor* processor =
            Make(Fx(L"<textures><render_target name='t' private='true'/></textures><shaders>" +
                    Returning(L"copy", kCopy) + L"</shaders><passes>" + c.pass + L"</passes>"));
        ASSERT_NE(processor, nullptr);
        const HarnessPicture picture = Frame(*processor, 0.0, input);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(picture.Channel(kWidth / 2, kHeight / 2, ch), 0) << "channel " << ch;
    }
}

TEST_F(ShaderFXProcessorTest, AUsedUpPoolLeavesThePooledPassesOutAndGetsEveryTargetBack)
{
    Processor* processor = Make(Fx(
        L"<textures><render_target name='scratch'/></textures><shaders>" + Returning(L"copy", kCopy) +
        Returning(L"white", L"float4(1, 1, 1, 1)") +
        L"</shaders><passes><pass pixel_shader='white' render_target='scratch' alpha_blend_enable='false'/>"
        L"<pass pixel_shader='copy' texture_sampler_0='scratch' alpha_blend_enable='false'/></passes>"));
    ASSERT_NE(processor, nullptr);
    GPU::Texture2D* input = harness.AddTexture(HarnessPictures::Ramp(kWidth, kHeight));
    RenderTargetPool* pool = RenderTargetPool::GetInstance();
    // Counts the slots that are in use under the owner name the processor borrows with. Slots
    // taken by this test carry another owner and are left out.
    const auto lentToShaderFX = [pool] {
        int lent = 0;
        for (std::int32_t slot = 0; slot < pool->GetCount(); ++slot)
            if (pool->GetInUse(slot) > 0 && std::wstring(pool->GetOwner(slot)) == L"Shader FX")
                ++lent;
        return lent;
    };

    // With a target to lend, the output shows the white scratch target.
    Renderer()->BeginFrame();
    // The frame is driven by hand and not through the harness, so that the pool can be looked at
    // after the processor has finished and before the pool ends its own frame.
    processor->SetTimeForward(0.0);
    EXPECT_TRUE(processor->ProcessWithRenderer(output, input, 0, nullptr));
    Renderer()->EndFrame();
    // The pool's own EndFrame has not run yet, so a count of 0 means that the processor gave its
    // target back itself.
    EXPECT_EQ(lentToShaderFX(), 0) << "given back before the end of the frame";
    EXPECT_EQ(Read(output).At(4, 4), kWhite);
    pool->EndFrame();

    // Taking as many targets as the pool can hold, under another owner, leaves none for the
    // processor. Each request must succeed, or the pool would not be known to be empty.
    for (int i = 0; i < RenderTargetPool::kMaxTargets; ++i)
        ASSERT_NE(pool->Acquire(L"test"), nullptr);
    trace->Clear();
    for (int frame = 0; frame < 2; ++frame) {
        Renderer()->BeginFrame();
        processor->SetTimeForward(0.04 * (frame + 1));
        // A lack of targets is no failure: the call still returns true. The pass into scratch is
        // left out, and the output pass still runs and reads black in its place.
        EXPECT_TRUE(processor->ProcessWithRenderer(output, input, 0, nullptr));
        Renderer()->EndFrame();
        const HarnessPicture picture = Read(output);
        EXPECT_EQ(picture.At(4, 4) & 0xFFFFFFu, 0u) << "the scratch target reads black";
    }
    // Two frames went without a target but one line was written, so the processor remembers that
    // it has reported this. The log was cleared just before the two frames, so the count covers
    // them alone.
    EXPECT_EQ(trace->DebugLines().size(), 1u) << "traced once per start";
    pool->EndFrame();
}

// A sample effect's text, from the shader_fx element on.
std::wstring SampleText(const std::string& file)
{
    // The path is relative to the working directory. If the file cannot be opened the text stays
    // empty, the element is not found, and the expectation below fails with a hint where to run.
    std::ifstream in("res/FXFiles/" + file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const std::size_t start = all.find("<shader_fx");
    EXPECT_NE(start, std::string::npos) << "run from the repository root";
    // Each byte is widened to one character, which is right for ASCII; a sample with other
    // characters would need real decoding. On a failed search the empty text is returned, so no
    // iterator is formed from npos.
    return start == std::string::npos ? L"" : std::wstring(all.begin() + std::ptrdiff_t(start), all.end());
}

// Every pixel of the rectangle [x0, x1] by [y0, y1] is within 2 of the colour.
void ExpectArea(const HarnessPicture& picture, int x0, int x1, int y0, int y1, std::uint32_t colour)
{
    // Distance compares whole pictures, so each pixel is wrapped in a picture of one by one. The
    // assertion leaves this function at the first bad pixel, and the calling test carries on with
    // its next area.
    const HarnessPicture solid(1, 1, colour);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            HarnessPicture pixel(1, 1, picture.At(x, y));
            ASSERT_LE(HarnessFixture::Distance(pixel, solid, false), 2) << "at " << x << ", " << y;
        }
}

TEST_F(ShaderFXProcessorTest, TheSwingingTileIsWhereItsCuesPutItAtTwoTimes)
{
    Processor* processor = Make(SampleText("SwingTile.xml"));
    ASSERT_NE(processor, nullptr);
    // The dimmed backdrop is the input at half strength: C0, 80 and 40 become 60, 40 and 20.
    const std::uint32_t colour = 0xFFC08040u, dimmed = 0xFF604020u;
    GPU::Texture2D* input = harness.AddTexture(HarnessPictures::Solid(kWidth, kHeight, colour));
    // The pace's default runs the time line at 1.2 units a second from 0 at
    // the first frame. At 0 the tile (0.6 by 0.6) is centred on (-0.6, 0.6),
    // over black while it swings right; at 3.5 s, 0.2 units past the third
    // cue, it leaves (-0.6, -0.6) upwards over the dimmed backdrop.
    HarnessPicture picture = Frame(*processor, 0.0, input);
    // On 64 by 48 pixels the centre (-0.6, 0.6) lies at x 12.8 and y 9.6, and a side of 0.6
    // reaches 9.6 pixels across and 7.2 down from it. The tile spans about x 3 to 22 and y 2 to
    // 17, and the area keeps clear of its edges.
    ExpectArea(picture, 6, 20, 4, 15, colour);
    ExpectArea(picture, 40, 60, 20, 44, kBlack);
    ExpectArea(picture, 6, 20, 32, 44, kBlack);
    picture = Frame(*processor, 3.5, input);
    // 3.5 s at 1.2 units a second is 4.2 on the time line. At rest the tile would span about y 31
    // to 46; the area ends at 41 because the tile has begun to move up and its lower edge with it.
    ExpectArea(picture, 6, 20, 32, 41, colour);
    ExpectArea(picture, 40, 60, 4, 44, dimmed);
    ExpectArea(picture, 6, 20, 4, 15, dimmed);
}

// A pass drawing the preset shape through a vertex shader, in perspective
// 2.2 in front of the eye, over a cleared output.
std::wstring ShapeEffect(const std::wstring& shape)
{
    // The shape text must use the name s, which the pass refers to. The pass leaves blending on,
    // and the face shader writes alpha 1 so that the input colour arrives unchanged. Clearing the
    // colour buffer makes untouched pixels exactly 0, which the test below compares with.
    return ShaderFXProcessorFixture::Fx(
        L"<shapes>" + shape + L"</shapes><shaders>" +
        ShaderFXProcessorFixture::VertexShader(
            L"place", L"float4x4 WorldViewProj;\n"
                      L"struct Corner { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
                      L"Corner main(float4 position : POSITION, float2 uv : TEXCOORD0)\n"
                      L"{ Corner c; c.position = mul(WorldViewProj, position); c.uv = uv; return c; }\n") +
        ShaderFXProcessorFixture::Returning(L"face", L"float4(tex2D(s0, uv).rgb, 1.0)") +
        L"</shaders><passes><pass vertex_shader='place' pixel_shader='face' shape='s' perspective='true' "
        L"fov='60' view_point='0,0,-2.2' ResetColorBuffer='true'/></passes>");
}

TEST_F(ShaderFXProcessorTest, PresetShapesInPerspectiveDrawInsideTheirBounds)
{
    // With a solid input every texture coordinate gives the same colour, so drawn pixels can be
    // found by exact comparison whatever the shape's mapping is.
    const std::uint32_t colour = 0xFF20A0E0u;
    GPU::Texture2D* input = harness.AddTexture(HarnessPictures::Solid(kWidth, kHeight, colour));
    struct Case {
        const char* what;
        std::wstring shape;
        // The bounds leave about two pixels of room around the computed extents: the cube's x 20
        // to 44 becomes 18 to 46.
        int x0, x1, y0, y1;  // nothing is drawn outside
        // The count guards against an empty picture passing the bounds check. The cube's front
        // face covers about 24 by 24 pixels, so 400 leaves room for its edges, while the thin
        // torus is asked for 20.
        int minimum;         // pixels drawn at least
    };
    // The cube's front face, 1.7 in front of the eye, spans 0.38 of the half
    // width and 0.51 of the half height: x 20 to 44, y 12 to 36. The torus
    // reaches at most 0.4 from its centre, 1.8 in front of the eye at the
    // nearest: within 9.3 pixels of the middle.
    const Case cases[] = {
        {"cube", L"<preset_shape name='s' type='cube' size='1,1,1'/>", 18, 46, 10, 38, 20 * 20},
        {"torus", L"<preset_shape name='s' type='torus' size='0.3,0.3,0.1'/>", 21, 43, 13, 35, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Processor* processor = Make(ShapeEffect(c.shape));
        ASSERT_NE(processor, nullptr);
        const HarnessPicture picture = Frame(*processor, 0.0, input);
        int drawn = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
                if (picture.At(x, y) == colour)
                    ++drawn;
                if (!inside) {
                    ASSERT_EQ(picture.At(x, y), 0u) << "at " << x << ", " << y;
                }
            }
        EXPECT_GE(drawn, c.minimum);
    }
}

TEST_F(ShaderFXProcessorTest, ATargetPastTheLargestTextureSideIsRefusedByItsName)
{
    // The limit is asked from the renderer, so the width is one past what this GPU takes, whatever
    // that is. A limit of 16384 would give a target of 16385x16.
    const std::int32_t limit = Renderer()->GetCaps().TextureSizeMax;
    ASSERT_GT(limit, 0);
    const std::wstring side = std::to_wstring(limit + 1);
    // Make is not used here because it expects the start to succeed.
    ShaderFXEffect* effect =
        SetUpEffect(Fx(L"<textures><render_target name='huge' size='" + side + L",16'/></textures>" +
                       L"<shaders>" + Returning(L"white", L"float4(1, 1, 1, 1)") + L"</shaders>" +
                       L"<passes><pass pixel_shader='white' render_target='huge'/><pass/></passes>"));
    ASSERT_NE(effect, nullptr);
    trace->Clear();
    // The processor may be refused when it is made or when it is started; either will do, as long
    // as the message is logged. The log was cleared after the effect was set up, so the message
    // has to come from these two steps. The local owner also destroys the processor before
    // TearDown releases the effect.
    std::unique_ptr<Processor> processor(effect->CreateProcessor());
    if (processor) {
        EXPECT_FALSE(processor->StartWithRenderer(0.0));
    }
    const std::wstring limitText = std::to_wstring(limit);
    EXPECT_TRUE(trace->Has(L"Render Target \"huge\" of " + side + L"x16 is larger than the GPU allows (" +
                           limitText + L"x" + limitText + L")"))
        << ::testing::PrintToString(trace->LogLines());
}

TEST_F(ShaderFXProcessorTest, ProcessorsThatCannotBeMadeOrHaveNoInput)
{
    std::wstring eightInputs = L"<pass";
    for (int i = 0; i < 8; ++i)
        eightInputs += L" texture_sampler_" + std::to_wstring(i) + L"='input_visual'";
    // The effect itself reads and sets up with eight inputs. The refusal comes from
    // CreateProcessor, which returns null.
    ShaderFXEffect* effect = SetUpEffect(Fx(L"<passes>" + eightInputs + L"/></passes>"));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->CreateProcessor(), nullptr);

    Processor* processor = Make(Fx(L"<passes><pass/></passes>"));
    ASSERT_NE(processor, nullptr);
    // Frame cannot be used for this call because it expects the frame to succeed, so the output is
    // reset by hand. Finding the same value afterwards shows that a frame without input leaves the
    // output alone.
    ASSERT_TRUE(harness.Clear(output, kUntouched));
    EXPECT_FALSE(harness.RunFrame(*processor, 0.0, output, nullptr, 0, nullptr));
    EXPECT_EQ(Read(output).At(0, 0), kUntouched);
}

} // namespace
