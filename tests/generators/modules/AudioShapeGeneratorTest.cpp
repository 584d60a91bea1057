/*
 * Checks how the base of the audio-drawing processors turns parameter text into an audio source
 * and three numbers, and how plane and polar coordinates convert into each other. A small subclass
 * with empty drawing methods makes the base's protected state readable, so no GPU is needed. The
 * audio systems and the tools are singletons, compared or used through plain pointers. They are
 * deleted after each test, so no such pointer may be kept beyond it.
 */
#include "generators/modules/AudioShapeGenerator.h"
#include "generators/GeneratorAudioSystem.h"
#include "generators/modules/GeneratorTools.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An audio-shape processor that shows what its base holds.
class TestAudioShape : public AudioShapeGenerator {
public:
    bool Start(double) override { return true; }
    void Stop() override {}
    void Render(double, GPU::RenderTarget2D*) override {}

    GeneratorAudioSystem* Audio() const { return m_audio; }
    bool UsesWaveform() const { return m_useWaveform; }
    float Resolution() const { return m_resolution.value; }
    float Scale() const { return m_scale.value; }
    float Offset() const { return m_offset.value; }
};

class AudioShapeGeneratorTest : public ::testing::Test {
protected:
    void TearDown() override { SingletonRegistry::DeleteAll(); }
};

} // namespace

TEST_F(AudioShapeGeneratorTest, SourceSwitchesTheAudioSystemAndNumbersKeepTheirDefaultsOnBadText)
{
    TestAudioShape shape;
    // The constructor alone selects the waveform; no parameter has been set yet.
    EXPECT_EQ(shape.Audio(), GeneratorWaveformSystem::GetInstance());
    EXPECT_TRUE(shape.UsesWaveform());
    EXPECT_FLOAT_EQ(shape.Resolution(), 200);
    EXPECT_FLOAT_EQ(shape.Scale(), 1);
    EXPECT_FLOAT_EQ(shape.Offset(), 0);

    EXPECT_TRUE(shape.SetParameter(L"source", L"spectrum"));
    EXPECT_EQ(shape.Audio(), GeneratorSpectrumSystem::GetInstance());
    EXPECT_FALSE(shape.UsesWaveform());
    // Refused while the spectrum is selected, so a fall back to the default waveform would show in
    // the check after these two.
    EXPECT_FALSE(shape.SetParameter(L"source", L"Spectrum"));
    EXPECT_FALSE(shape.SetParameter(L"source", L""));
    EXPECT_EQ(shape.Audio(), GeneratorSpectrumSystem::GetInstance()) << "a refused source changes nothing";
    EXPECT_TRUE(shape.SetParameter(L"source", L"waveform"));
    EXPECT_EQ(shape.Audio(), GeneratorWaveformSystem::GetInstance());

    // Bad text still answers true, so only the value shows that it was not taken.
    EXPECT_TRUE(shape.SetParameter(L"resolution", L"many"));
    EXPECT_FLOAT_EQ(shape.Resolution(), 200);
    EXPECT_TRUE(shape.SetParameter(L"resolution", L"20"));
    EXPECT_FLOAT_EQ(shape.Resolution(), 20);
    EXPECT_TRUE(shape.SetParameter(L"scale", L"0.5"));
    EXPECT_TRUE(shape.SetParameter(L"offset", L"-0.25"));
    EXPECT_FLOAT_EQ(shape.Scale(), 0.5f);
    EXPECT_FLOAT_EQ(shape.Offset(), -0.25f);

    EXPECT_TRUE(shape.SetParameter(L"colour", L"Red")) << "unknown names are accepted";
    EXPECT_TRUE(shape.SetParameter(L"", L"")) << "as is a parameter without exp";
    // With its capital this is just another unknown name, hence true, and the 20 set above stays
    // instead of becoming 3.
    EXPECT_TRUE(shape.SetParameter(L"Resolution", L"3"));
    EXPECT_FLOAT_EQ(shape.Resolution(), 20) << "names are compared exactly";
}

TEST(GeneratorToolsTest, PolarCoordinatesRoundTrip)
{
    GeneratorTools* tools = GeneratorTools::GetInstance();
    // The starting values differ from the expected results, so a conversion that left its outputs
    // alone would fail.
    float radius = 0, angle = 1;
    // Angle 0 points straight down, and the radius is the length divided by the square root of 2,
    // which puts the corners at radius 1.
    tools->CartesianToPolar(0, -1, radius, angle);
    EXPECT_FLOAT_EQ(radius, std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(angle, 0);
    float x = 1, y = 1;
    tools->PolarToCartesian(radius, angle, x, y);
    EXPECT_NEAR(x, 0, 1e-7);
    EXPECT_FLOAT_EQ(y, -1);

    // The corner (1, 1) lies on radius 1, three quarters of a half turn round.
    tools->CartesianToPolar(1, 1, radius, angle);
    EXPECT_FLOAT_EQ(radius, 1);
    EXPECT_FLOAT_EQ(angle, float(0.75 * M_PI));
    tools->PolarToCartesian(radius, angle, x, y);
    EXPECT_FLOAT_EQ(x, 1);
    EXPECT_FLOAT_EQ(y, 1);
    // This test has no fixture to delete the singletons for it.
    SingletonRegistry::DeleteAll();
}
