// The audio-drawing modules without a GPU: the ribbon's edges, where the
// particles stand, and which parameters each module takes or refuses.
#include "generators/modules/ParticleAudio.h"
#include "generators/modules/ShapeAudio.h"
#include "tests/generators/modules/ScriptedAudioSystem.h"

#include "core/Singleton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Processors live in unique_ptrs local to the test bodies, so they are gone before TearDown
// deletes the singletons. The modules and name lists are members and outlive both.
struct AudioModulesTest : ::testing::Test {
    void TearDown() override { SingletonRegistry::DeleteAll(); }

    // The cast is unchecked, so Processor must be the class this module's CreateProcessor really
    // makes. The lists are handed over before the caller sets parameters, because the ribbon
    // already looks up a texture's name in SetParameter.
    template <class Processor> std::unique_ptr<Processor> Make(GeneratorModule& module)
    {
        std::unique_ptr<Processor> processor(static_cast<Processor*>(module.CreateProcessor()));
        lists.GiveTo(*processor);
        return processor;
    }

    ShapeAudio shapeModule;
    ParticleAudio particleModule;
    ModuleNameLists lists;
};

TEST_F(AudioModulesTest, TheRibbonsEdgesFollowTheSignalAsABandOrAFill)
{
    struct Case {
        const wchar_t* shape;
        const wchar_t* offset;
        float v, top, bottom;
    };
    // At the default width the band reaches 0.025 to either side. The line is centred on offset +
    // v: 0.5 - 0.2 = 0.3 gives 0.325 and 0.275. The fill spans offset to offset + v, widened by
    // the same 0.025 at both ends: -0.5 and -0.5 + 0.2 = -0.3 give -0.525 and -0.275. At v = 0 it
    // therefore keeps a thickness of 0.05 and does not vanish.
    const Case cases[] = {
        // A band of constant thickness around the signal, wherever it goes.
        {L"line", L"0", 0.3f, 0.325f, 0.275f},
        {L"line", L"0", -0.3f, -0.275f, -0.325f},
        {L"line", L"0.5", -0.2f, 0.325f, 0.275f},
        // Filled from the centre line to the signal, on its side.
        {L"fill", L"0", 0.3f, 0.325f, -0.025f},
        {L"fill", L"0", -0.3f, 0.025f, -0.325f},
        {L"fill", L"0", 0.0f, 0.025f, -0.025f},
        {L"fill", L"-0.5", 0.2f, -0.275f, -0.525f},
        {L"fill", L"-0.5", -0.2f, -0.475f, -0.725f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.shape) + L" offset " + c.offset));
        SCOPED_TRACE(c.v);
        auto ribbon = Make<ShapeAudioProcessor>(shapeModule);
        EXPECT_TRUE(ribbon->SetParameter(L"shape", c.shape));
        EXPECT_TRUE(ribbon->SetParameter(L"offset", c.offset));
        const ShapeAudioProcessor::Edges edges = ribbon->EdgesAt(c.v);
        EXPECT_NEAR(edges.top, c.top, 1e-6f);
        EXPECT_NEAR(edges.bottom, c.bottom, 1e-6f);
    }
    // The width sets the thickness.
    auto wide = Make<ShapeAudioProcessor>(shapeModule);
    // No shape is set, so this is the default line: half of 0.5 to either side of 0.1.
    EXPECT_TRUE(wide->SetParameter(L"width", L"0.5"));
    EXPECT_NEAR(wide->EdgesAt(0.1f).top, 0.35f, 1e-6f);
    EXPECT_NEAR(wide->EdgesAt(0.1f).bottom, -0.15f, 1e-6f);
}

TEST_F(AudioModulesTest, TheDefaultParticlesStandAcrossTheTargetAtTheAudioHeight)
{
    auto particles = Make<ParticleAudioProcessor>(particleModule);
    ScriptedAudioSystem silence;
    // With 200 particles the step across -1 to 1 is 2 / 200 = 0.01. Each call also records the
    // position it read, so back() belongs to the particle just asked for.
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        const Vector2 centre = particles->ParticleCentre(i, silence);
        EXPECT_NEAR(centre.x, -1.0f + 0.01f * float(i), 1e-5f);
        EXPECT_EQ(centre.y, 0.0f);
        EXPECT_NEAR(silence.positions.back(), float(i) / 200.0f, 1e-7f);
    }
    EXPECT_EQ(particles->ParticleCentre(0, silence).x, -1.0f);
    // The last particle stops one step short of the right edge, -1 + 199 * 0.01 = 0.99, and reads
    // at 199 / 200 = 0.995.
    EXPECT_NEAR(particles->ParticleCentre(199, silence).x, 0.99f, 1e-6f);
    EXPECT_LT(silence.positions.back(), 1.0f);
    EXPECT_EQ(particles->GetSize(), 0.02f);

    // The height is the offset plus the scaled reading.
    EXPECT_TRUE(particles->SetParameter(L"offset", L"0.25"));
    EXPECT_TRUE(particles->SetParameter(L"scale", L"2"));
    // Particle 150 reads at 150 / 200 = 0.75, where the ramp gives 0.25.
    ScriptedAudioSystem ramp([](float x) { return x - 0.5f; });
    EXPECT_NEAR(particles->ParticleCentre(150, ramp).y, 0.25f + 2 * 0.25f, 1e-6f);
}

TEST_F(AudioModulesTest, TwentyPointsOfTheSpectrumReadTheNewestRowOnly)
{
    auto particles = Make<ParticleAudioProcessor>(particleModule);
    EXPECT_TRUE(particles->SetParameter(L"source", L"spectrum"));
    EXPECT_TRUE(particles->SetParameter(L"resolution", L"20"));
    ScriptedAudioSystem spectrum;
    for (int i = 0; i < 20; ++i)
        particles->ParticleCentre(i, spectrum);
    // One reading per particle; the count must hold before the loop below indexes the positions.
    ASSERT_EQ(spectrum.positions.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(spectrum.positions[i], float(i) / 20, 1e-7f);
    EXPECT_LT(spectrum.positions.back(), 1.0f);
}

TEST_F(AudioModulesTest, ParametersEachModuleTakesOrRefuses)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        bool ribbon, particles;  // the two modules' answers
    };
    // True does not mean that the value was understood: unknown names and unreadable numbers or
    // colours are accepted too. A source is compared with its case.
    const Case cases[] = {
        {L"texture", L"picture", true, true},
        {L"texture", L"target", true, true},
        // The ribbon refuses the file for a texture it cannot find; the
        // particles accept it and fail to start.
        {L"texture", L"nowhere", false, true},
        {L"source", L"spectrum", true, true},
        {L"source", L"waveform", true, true},
        {L"source", L"Spectrum", false, false},
        {L"color", L"Rainbow", true, true},
        {L"color", L"not a colour", true, true},
        {L"width", L"x", true, true},
        {L"size", L"x", true, true},
        {L"resolution", L"many", true, true},
        {L"anything", L"1", true, true},
        {L"camera", L"camera", true, true},
    };
    // Every answer comes from a new processor, so no case sees a parameter set by another.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name) + L"=" + c.value));
        EXPECT_EQ(Make<ShapeAudioProcessor>(shapeModule)->SetParameter(c.name, c.value), c.ribbon);
        EXPECT_EQ(Make<ParticleAudioProcessor>(particleModule)->SetParameter(c.name, c.value), c.particles);
    }
}

TEST_F(AudioModulesTest, AnUnknownRibbonShapeKeepsTheShapeBefore)
{
    auto ribbon = Make<ShapeAudioProcessor>(shapeModule);
    EXPECT_EQ(ribbon->GetShape(), ShapeAudioProcessor::kLine);
    // Fill is set first because it differs from the default: a processor that fell back to the
    // line on an unknown name would fail below. SetParameter answers true either way, so only
    // GetShape tells whether the name was taken.
    EXPECT_TRUE(ribbon->SetParameter(L"shape", L"fill"));
    EXPECT_TRUE(ribbon->SetParameter(L"shape", L"circle"));
    EXPECT_EQ(ribbon->GetShape(), ShapeAudioProcessor::kFill);
    EXPECT_TRUE(ribbon->SetParameter(L"shape", L"Line"));
    EXPECT_EQ(ribbon->GetShape(), ShapeAudioProcessor::kFill);
    EXPECT_TRUE(ribbon->SetParameter(L"shape", L"line"));
    EXPECT_EQ(ribbon->GetShape(), ShapeAudioProcessor::kLine);
}

} // namespace
