// The columns of the shader effects' waveform and spectrum pictures, as
// pure functions of the analyser's data.
#include "effects/shader/FXAudioTextures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Little-endian bytes of 16-bit samples.
std::vector<std::uint8_t> Bytes(const std::vector<std::int16_t>& samples)
{
    std::vector<std::uint8_t> bytes;
    for (std::int16_t s : samples) {
        bytes.push_back(std::uint8_t(std::uint16_t(s) & 0xFF));
        bytes.push_back(std::uint8_t(std::uint16_t(s) >> 8));
    }
    return bytes;
}

TEST(AudioTextureColumnsTest, TheWaveformShowsEachPickedSamplesHighByteAboutTheMiddle)
{
    AudioTextureColumns columns{};
    const std::vector<std::uint8_t> silence = Bytes(std::vector<std::int16_t>(1024, 0));
    ASSERT_TRUE(ComputeWaveformColumns(silence.data(), int(silence.size()), columns));
    for (std::uint8_t c : columns)
        ASSERT_EQ(c, 128);

    // 1024 samples whose high byte is the sample number's low byte and whose
    // low byte is noise: column i picks sample i * 1023 / 512 and shows
    // only its high byte, shifted by 128 with wrap-around.
    std::vector<std::int16_t> ramp(1024);
    for (int k = 0; k < 1024; ++k)
        ramp[std::size_t(k)] = std::int16_t(std::uint16_t((k & 0xFF) << 8 | ((0x5A ^ k) & 0xFF)));
    const std::vector<std::uint8_t> bytes = Bytes(ramp);
    ASSERT_TRUE(ComputeWaveformColumns(bytes.data(), int(bytes.size()), columns));
    for (int i = 0; i < kAudioTextureColumns; ++i) {
        const int sample = i * 1023 / 512;
        ASSERT_EQ(columns[std::size_t(i)], std::uint8_t((sample & 0xFF) + 128)) << "column " << i;
    }
    // The loudest samples either way reach the ends.
    const std::vector<std::uint8_t> extremes = Bytes({32767, -32768});
    ASSERT_TRUE(ComputeWaveformColumns(extremes.data(), int(extremes.size()), columns));
    EXPECT_EQ(columns.front(), 255);
}

TEST(AudioTextureColumnsTest, TheSpectrumShowsEachPickedBandUnshifted)
{
    std::vector<std::uint8_t> bands(64);
    for (int k = 0; k < 64; ++k)
        bands[std::size_t(k)] = std::uint8_t(4 * k);
    AudioTextureColumns columns{};
    ASSERT_TRUE(ComputeSpectrumColumns(bands.data(), int(bands.size()), columns));
    for (int i = 0; i < kAudioTextureColumns; ++i)
        ASSERT_EQ(columns[std::size_t(i)], 4 * (i * 63 / 512)) << "column " << i;
}

TEST(AudioTextureColumnsTest, TooLittleDataLeavesTheColumnsAlone)
{
    AudioTextureColumns columns{};
    columns.fill(7);
    const std::uint8_t one[] = {9};
    EXPECT_FALSE(ComputeWaveformColumns(one, 1, columns));  // half a sample
    EXPECT_FALSE(ComputeWaveformColumns(nullptr, 0, columns));
    EXPECT_FALSE(ComputeSpectrumColumns(one, 0, columns));
    EXPECT_EQ(columns[100], 7);
    // A single value fills every column.
    ASSERT_TRUE(ComputeSpectrumColumns(one, 1, columns));
    EXPECT_EQ(columns[511], 9);
}

} // namespace
