/*
 * Checks what generators read from the audio input: a waveform scaled so that full amplitude is
 * about two, and a history of spectra. Test buffers go from the fake source through the analyser,
 * and the two generator systems pick up the result when they are updated afterwards. Each update
 * of the spectrum system moves its history by one row, so the number of updates matters as much as
 * their order. The analyser and both systems are singletons, deleted after each test so that no
 * history reaches the next.
 */
#include "control/audio/AudioAnalyzer.h"
#include "generators/GeneratorAudioSystem.h"

#include "tests/support/FakeAudioSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Deterministic noise of the given amplitude, so that every band shows.
std::vector<std::int16_t> Noise(std::size_t samples, double amplitude, std::uint32_t seed)
{
    std::vector<std::int16_t> s(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        // The state wraps modulo 2^32. Its upper 24 bits are scaled to the range from -1 up to but
        // not including 1, so an amplitude of up to 32767 fits a 16-bit sample.
        seed = seed * 1664525u + 1013904223u;
        s[i] = std::int16_t(std::lround(amplitude * (double(seed >> 8) / double(1u << 24) * 2.0 - 1.0)));
    }
    return s;
}

// 602.9 Hz is transform bin 7 of the analyser's 64 frames, which lights the
// middle bytes (31 to 33) of a 64-byte spectrum.
std::vector<std::int16_t> MiddleTone(double amplitude)
{
    std::vector<std::int16_t> s(512);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::int16_t(std::lround(amplitude * std::sin(2 * M_PI * 602.9 * double(i) / 44100)));
    return s;
}

class GeneratorAudioSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        analyzer = AudioAnalyzer::GetInstance();
        waveform = GeneratorWaveformSystem::GetInstance();
        spectrum = GeneratorSpectrumSystem::GetInstance();
    }
    // Runs before the fixture's members are destroyed, so the analyser is deleted while the source
    // it was given still exists.
    void TearDown() override { SingletonRegistry::DeleteAll(); }

    // One tick of the audio path and one generator frame: the analyser takes
    // the buffer, then the spectrum and the waveform are updated.
    std::vector<std::uint8_t> Step(const std::vector<std::int16_t>& samples)
    {
        source.Deliver(samples);
        now += 0.03;
        analyzer->AnalyzeAt(now);
        spectrum->Update();
        waveform->Update();
        std::vector<std::uint8_t> bytes;
        int count = 0;
        EXPECT_TRUE(analyzer->GetSpectrum(bytes, count));
        return bytes;
    }

    FakeAudioSource source;
    AudioAnalyzer* analyzer = nullptr;
    GeneratorWaveformSystem* waveform = nullptr;
    GeneratorSpectrumSystem* spectrum = nullptr;
    double now = 0.0;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

} // namespace

TEST_F(GeneratorAudioSystemTest, WithoutInputEverythingReadsZero)
{
    // The first pass reads with no source attached, the second after one was attached and analysed
    // without data.
    for (int frame = 0; frame < 2; ++frame) {
        spectrum->Update();
        waveform->Update();
        for (float x : {0.0f, 0.5f, 1.0f, 5.5f, -1.0f, kNaN, kInf}) {
            EXPECT_EQ(waveform->GetValue(x), 0.0f) << x;
            EXPECT_EQ(spectrum->GetValue(x), 0.0f) << x;
        }
        // A source that has delivered nothing yet changes nothing either.
        ASSERT_TRUE(analyzer->SetAudioSource(&source));
        analyzer->AnalyzeAt(now);
    }
}

// The whole part of a position picks the row, counted back from the newest, and the fraction picks
// the band. With 64 bands, 1.5 reads row 1 at band 0.5 * 64 = 32, and 33.5 / 64 reads band 33.
TEST_F(GeneratorAudioSystemTest, TheSpectrumKeepsTheNewestFirstAndZeroRowsAfterTheFilledOnes)
{
    ASSERT_TRUE(analyzer->SetAudioSource(&source));
    std::vector<std::vector<std::uint8_t>> spectra;
    for (double amplitude : {3000.0, 8000.0, 20000.0})
        spectra.push_back(Step(MiddleTone(amplitude)));
    ASSERT_EQ(spectra[0].size(), 64u);
    ASSERT_GT(spectra[0][32], 0) << "the test needs distinct spectra";
    ASSERT_NE(spectra[1][32], spectra[2][32]);
    ASSERT_NE(spectra[0][32], spectra[1][32]);

    EXPECT_FLOAT_EQ(spectrum->GetValue(0.5f), spectra[2][32] / 255.0f) << "the newest";
    EXPECT_FLOAT_EQ(spectrum->GetValue(1.5f), spectra[1][32] / 255.0f) << "the middle band of the previous one";
    EXPECT_FLOAT_EQ(spectrum->GetValue(2.5f), spectra[0][32] / 255.0f);
    EXPECT_FLOAT_EQ(spectrum->GetValue(31.0f / 64.0f), spectra[2][31] / 255.0f);
    EXPECT_FLOAT_EQ(spectrum->GetValue(33.5f / 64.0f), spectra[2][33] / 255.0f);
    EXPECT_EQ(spectrum->GetValue(3.5f), 0.0f) << "rows not filled yet";
    for (float x : {9.99f, 10.0f, 1e30f, -0.5f, -1e30f, kNaN, kInf, -kInf})
        EXPECT_EQ(spectrum->GetValue(x), 0.0f) << x;

    // A second generator in the same frame moves the history once more.
    spectrum->Update();
    EXPECT_FLOAT_EQ(spectrum->GetValue(1.5f), spectra[2][32] / 255.0f);
    EXPECT_FLOAT_EQ(spectrum->GetValue(2.5f), spectra[1][32] / 255.0f);
}

// Samples are divided by 16384, so 32767 gives 1.99994, -32768 gives exactly -2 and 8192 gives
// 0.5. A position is multiplied by the last index, 511, and truncated: 0.25 becomes 127.75 and
// reads sample 127.
TEST_F(GeneratorAudioSystemTest, AFullScaleWaveformReadsAboutTwo)
{
    ASSERT_TRUE(analyzer->SetAudioSource(&source));
    std::vector<std::int16_t> square(512, 32767);
    std::fill(square.begin() + 256, square.end(), std::int16_t(-32768));
    square[1] = 8192;
    Step(square);

    EXPECT_NEAR(waveform->GetValue(0.0f), 2.0f, 1e-3);
    EXPECT_FLOAT_EQ(waveform->GetValue(1.5f / 511.0f), 0.5f) << "sample 1";
    EXPECT_NEAR(waveform->GetValue(0.25f), 2.0f, 1e-3);
    EXPECT_FLOAT_EQ(waveform->GetValue(0.75f), -2.0f);
    EXPECT_FLOAT_EQ(waveform->GetValue(1.0f), -2.0f) << "the last sample";
    EXPECT_NEAR(waveform->GetValue(-0.001f), 2.0f, 1e-3) << "positions are truncated towards zero";
    // 1.01 * 511 lies past the last sample, and -0.01 * 511 truncates to -5, whereas -0.001 above
    // still truncated to sample 0.
    for (float x : {1.01f, -0.01f, 1e30f, -1e30f, kNaN, kInf, -kInf})
        EXPECT_EQ(waveform->GetValue(x), 0.0f) << x;

    // A sample size read while the input changes format is not applied to
    // the samples kept from before.
    AudioFormat eightBits;
    eightBits.bitsPerSample = 8;
    ASSERT_TRUE(source.Open(eightBits));
    waveform->Update();
    EXPECT_FLOAT_EQ(waveform->GetValue(1.0f), -2.0f);
    EXPECT_FLOAT_EQ(waveform->GetValue(1.5f / 511.0f), 0.5f);
}

TEST_F(GeneratorAudioSystemTest, ALargerBufferGrowsTheWaveformAndANewBandCountRestartsTheHistory)
{
    ASSERT_TRUE(analyzer->SetAudioSource(&source));
    auto marked = [](std::size_t samples, std::int16_t last) {
        // Seeding with the length lets a repeated call rebuild the same buffer, which the check of
        // sample 2046 relies on.
        std::vector<std::int16_t> s = Noise(samples, 20000, std::uint32_t(samples));
        s.back() = last;
        return s;
    };

    Step(marked(512, 4096));
    Step(marked(512, 4096));
    EXPECT_FLOAT_EQ(waveform->GetValue(1.0f), 0.25f);
    // Row 1 must be filled here, or the zeros expected after the band count changes would prove
    // nothing.
    EXPECT_GT(spectrum->GetValue(1.5f), 0.0f);

    const std::vector<std::uint8_t> big = Step(marked(2048, 8192));
    // There is one band per eight samples, so 2048 samples give 256 bands and position 0.5 moves
    // from band 32 to 128.
    ASSERT_EQ(big.size(), 256u);
    EXPECT_FLOAT_EQ(waveform->GetValue(1.0f), 0.5f) << "all 2048 samples are read";
    EXPECT_FLOAT_EQ(waveform->GetValue(2046.5f / 2047.0f), float(marked(2048, 8192)[2046]) / 16384.0f);
    EXPECT_FLOAT_EQ(spectrum->GetValue(0.5f), big[128] / 255.0f);
    for (float x : {1.0f, 1.5f, 9.99f})
        EXPECT_EQ(spectrum->GetValue(x), 0.0f) << "the older rows start again from zero, at " << x;

    const std::vector<std::uint8_t> small = Step(marked(512, -4096));
    ASSERT_EQ(small.size(), 64u);
    EXPECT_FLOAT_EQ(waveform->GetValue(1.0f), -0.25f) << "a smaller buffer reads only its own samples";
    EXPECT_FLOAT_EQ(spectrum->GetValue(0.5f), small[32] / 255.0f);
    EXPECT_EQ(spectrum->GetValue(1.5f), 0.0f);
    EXPECT_EQ(spectrum->GetValue(9.99f), 0.0f);
}
