// The generator files shipped for Volume, Spectrum3D, ShapeAudio and
// ParticleAudio read through "gen:" without a line in the log.
#include "tests/generators/GeneratorFileFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using AudioModuleFilesTest = GeneratorFileFixture;

TEST_F(AudioModuleFilesTest, EachShippedFileReadsWithoutALogLine)
{
    for (const char* name : {"audio_ribbons.xml", "sound_dust.xml", "spectrum_towers.xml", "sound_globe.xml"}) {
        SCOPED_TRACE(name);
        std::ifstream file(std::string("res/GENFiles/") + name, std::ios::binary);
        ASSERT_TRUE(file) << "run from the source folder";
        std::ostringstream text;
        text << file.rdbuf();
        Write(name, text.str());
        EXPECT_NE(Read(name), nullptr);
        EXPECT_EQ(trace->Lines(), std::vector<std::wstring>{});
    }
}

} // namespace
