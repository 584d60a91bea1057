// The demo project of the run folder played by the engine off screen, with
// the libraries the program starts: every cell of its two filled banks shows
// a picture on deck A with nothing of it missing, and its movie moves. Its
// shader-effect cells, rendered by pavo-render, show what pavo-fx-render
// draws with the cell's effect and parameters over the cell's still; its
// generator cells show what the generator harness of pavo-gen-render draws
// of the same generator file at the same times.
#include "core/Rand15.h"
#include "core/system/SysTime.h"
#include "core/system/TimeService.h"
#include "core/xml/XmlDocument.h"
#include "effects/offscreen/HarnessPicture.h"
#include "engine/GeneratorBoot.h"
#include "engine/offscreen/HeadlessEngine.h"
#include "generators/Generator.h"
#include "generators/GeneratorLibraryBoot.h"
#include "generators/offscreen/GeneratorHarness.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/ToolCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kRunFolder = PAVO_RUN_FOLDER;
// The stills' own size, so that a still reaches an effect pixel for pixel.
const IntSize kStillSize(320, 240);

struct DemoCellRef {
    int bank, cell;
    std::wstring path;
    std::wstring effect;
    std::string parameters[2];  // as the file holds them
};

std::string Narrow(const std::wstring& text)
{
    return wxString(text).utf8_str().data();
}

std::wstring Text(const XmlElement* element, const wchar_t* attribute)
{
    const wchar_t* value = element->Attribute(attribute);
    return value ? value : L"";
}

// The filled cells of the project, read with the file services installed
// only meanwhile: the engine's run installs its own.
std::vector<DemoCellRef> FilledCells(const std::string& file)
{
    StringService::Install(new W32StringService);
    SysFileSystem::Install(new WXWSysFileSystem);
    std::vector<DemoCellRef> cells;
    XmlDocument document(Wide(file));
    if (document.LoadFile())
        if (const XmlElement* root = document.FirstChildElement(L"PAVO"))
            if (const XmlElement* project = root->FirstChildElement(L"PROJECT")) {
                int b = 0;
                for (const XmlElement* bank = project->FirstChildElement(L"BANK"); bank;
                     bank = bank->NextSiblingElement(L"BANK"), ++b) {
                    int c = 0;
                    for (const XmlElement* cell = bank->FirstChildElement(L"CELL"); cell;
                         cell = cell->NextSiblingElement(L"CELL"), ++c)
                        if (const XmlElement* source = cell->FirstChildElement(L"Source")) {
                            DemoCellRef ref{b, c, Text(source, L"PATH"), L"", {}};
                            if (const XmlElement* effect = cell->FirstChildElement(L"Effect"))
                                ref.effect = Text(effect, L"NAME");
                            if (const XmlElement* params = cell->FirstChildElement(L"Params")) {
                                ref.parameters[0] = Narrow(Text(params, L"FXPARAM1"));
                                ref.parameters[1] = Narrow(Text(params, L"FXPARAM2"));
                            }
                            cells.push_back(ref);
                        }
                }
            }
    SysFileSystem::Uninstall();
    StringService::Uninstall();
    return cells;
}

std::string CellName(const DemoCellRef& cell)
{
    return std::to_string(cell.bank) + ":" + std::to_string(cell.cell);
}

bool Black(const HeadlessPicture& picture)
{
    for (std::uint32_t pixel : picture.pixels)
        if ((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF) > 24)
            return false;
    return true;
}

// The generators' start-up installed as the program and pavo-render install it.
struct ProgramGenerators {
    ProgramGenerators() { GeneratorBoot::Install(new GeneratorLibraryBoot); }
    ~ProgramGenerators() { GeneratorBoot::Uninstall(); }
};

std::vector<HeadlessFrame> Play(const DemoCellRef& cell, int frames, bool realTime, double fps = 25,
                                IntSize size = IntSize(64, 48), std::vector<std::string>* warnings = nullptr)
{
    ProgramGenerators generators;
    HeadlessOptions options;
    options.project = Wide(kRunFolder + "/Demo/Demo.pavo");
    options.resourceFolder = Wide(kRunFolder);
    options.size = size;
    options.frames = frames;
    options.fps = fps;
    options.realTime = realTime;
    options.decks[0] = {cell.bank, cell.cell};
    options.settings = {{L"MXAB", 0}};
    std::vector<HeadlessFrame> rendered;
    std::string error;
    EXPECT_EQ(HeadlessEngine::Render(options, rendered, error, warnings), HeadlessResult::Ok) << error;
    return rendered;
}

// Pixels whose colour differs by more than one step in a channel.
int DifferingPixels(const HarnessPicture& a, const HarnessPicture& b)
{
    if (a.width != b.width || a.height != b.height)
        return -1;
    int differing = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(int(a.pixels[i] >> shift & 0xFF) - int(b.pixels[i] >> shift & 0xFF)) > 1) {
                ++differing;
                break;
            }
    return differing;
}

HarnessPicture AsHarnessPicture(const HeadlessPicture& picture)
{
    HarnessPicture copy(picture.width, picture.height);
    copy.pixels = picture.pixels;
    return copy;
}

TEST(DemoProject, EveryFilledCellShowsAPictureWithNothingMissingAndTheMovieMoves)
{
    const std::vector<DemoCellRef> cells = FilledCells(kRunFolder + "/Demo/Demo.pavo");
    ASSERT_EQ(cells.size(), 18u);
    int movies = 0, generators = 0;
    for (const DemoCellRef& cell : cells) {
        SCOPED_TRACE("cell " + CellName(cell));
        const bool movie = cell.path.size() > 4 && cell.path.compare(cell.path.size() - 4, 4, L".avi") == 0;
        generators += cell.path.rfind(L"#generator:", 0) == 0;
        std::vector<std::string> warnings;
        const std::vector<HeadlessFrame> frames = Play(cell, movie ? 10 : 2, movie, 25, IntSize(64, 48), &warnings);
        // The load names every cell of the project whose visual or effect is
        // missing: none is.
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        ASSERT_FALSE(frames.empty());
        EXPECT_FALSE(Black(frames.back().main));
        if (movie) {
            ++movies;
            EXPECT_NE(frames.front().main.pixels, frames.back().main.pixels) << "the movie stands still";
        }
    }
    EXPECT_EQ(movies, 2);
    EXPECT_EQ(generators, 2);
}

TEST(DemoProject, TheMovieCellsLoopPastTheMoviesEnd)
{
    int movies = 0;
    for (const DemoCellRef& cell : FilledCells(kRunFolder + "/Demo/Demo.pavo")) {
        if (cell.path.size() < 4 || cell.path.compare(cell.path.size() - 4, 4, L".avi") != 0)
            continue;
        ++movies;
        SCOPED_TRACE("bank " + std::to_string(cell.bank + 1) + " cell " + std::to_string(cell.cell + 1));
        // Five frames a second for six seconds of a four-second movie, at
        // exact graph times: once played, its last two would be the same.
        const std::vector<HeadlessFrame> frames = Play(cell, 30, false, 5);
        ASSERT_EQ(frames.size(), 30u);
        EXPECT_NE(frames[27].main.pixels, frames[29].main.pixels) << "the movie stopped at its end";
    }
    EXPECT_EQ(movies, 2);
}

TEST(DemoProject, PavoRenderDrawsTheShaderEffectCellsAsTheEffectAloneDraws)
{
    // The demo's shader effects (res/FXFiles) and how many parameters each takes.
    const struct {
        const wchar_t* name;
        int parameters;
    } shaderEffects[] = {{L"Warm Tint", 2}, {L"Swing Tile", 1}};
    constexpr int kFrames = 3;
    TempDir dir;
    int played = 0;
    for (const DemoCellRef& cell : FilledCells(kRunFolder + "/Demo/Demo.pavo"))
        for (const auto& effect : shaderEffects) {
            if (cell.effect != effect.name)
                continue;
            ++played;
            SCOPED_TRACE("cell " + CellName(cell) + ", " + Narrow(effect.name));
            const std::string mixed = dir.File("mix-" + CellName(cell)), alone = dir.File("alone-" + CellName(cell));
            const std::string output = dir.File("output.txt");
            ASSERT_EQ(RunTool(PAVO_RENDER,
                              "--project '" + kRunFolder + "/Demo/Demo.pavo' --res '" + kRunFolder +
                                  "' --size 320x240 --frames " + std::to_string(kFrames) + " --deck A=" +
                                  CellName(cell) + " --set MXAB=0 --out '" + mixed + "'",
                              output),
                      0)
                << ReadToolOutput(output);
            EXPECT_EQ(ReadToolOutput(output).find("warning"), std::string::npos) << ReadToolOutput(output);
            std::string parameters = cell.parameters[0];
            if (effect.parameters > 1)
                parameters += "," + cell.parameters[1];
            ASSERT_EQ(RunTool(PAVO_FX_RENDER,
                              "--input '" + Narrow(cell.path) + "' --frames " + std::to_string(kFrames) +
                                  " --params " + parameters + " --fx '" + kRunFolder + "/FXFiles' '" +
                                  Narrow(effect.name) + "' '" + alone + "'",
                              output),
                      0)
                << ReadToolOutput(output);
            for (int frame = 0; frame < kFrames; ++frame) {
                SCOPED_TRACE("frame " + std::to_string(frame));
                char mixedName[32], aloneName[32];
                std::snprintf(mixedName, sizeof mixedName, "/frame-%04d.png", frame);
                std::snprintf(aloneName, sizeof aloneName, "-%03d.png", frame);
                HarnessPicture fromMix, fromEffect;
                std::string error;
                ASSERT_TRUE(ReadPicture(mixed + mixedName, fromMix, error)) << error;
                ASSERT_TRUE(ReadPicture(alone + aloneName, fromEffect, error)) << error;
                ASSERT_EQ(fromMix.width, kStillSize.width);
                EXPECT_EQ(DifferingPixels(fromMix, fromEffect), 0);
            }
        }
    EXPECT_EQ(played, 2);
}

// Frames of a generator file of the run folder's GENFiles as the generator
// harness draws them alone, from its start at program time 0, each at the
// time and on the system clock of the off-screen engine's frame.
std::vector<HarnessPicture> GeneratorAlone(const std::wstring& file, int frames, double fps)
{
    std::vector<HarnessPicture> pictures;
    GeneratorHarness harness;
    HarnessOptions options;
    options.size = kStillSize;
    options.resourceFolder = Wide(kRunFolder);
    std::string error;
    EXPECT_TRUE(harness.Open(options, Wide(kRunFolder + "/GENFiles"), error)) << error;
    auto* clock = new FakeSysTime(HeadlessEngine::kClockStart);
    SysTime::Install(clock);
    TimeService::GetInstance()->Restart();
    std::unique_ptr<Generator> generator = harness.Load(file, error);
    EXPECT_TRUE(generator) << error;
    if (generator && generator->Start()) {
        for (int frame = 0; frame < frames; ++frame) {
            const std::uint32_t ms = std::uint32_t(std::llround(frame * 1000 / fps));
            clock->Set(HeadlessEngine::kClockStart + ms);
            harness.Frame(*generator, ms / 1000.0);
            pictures.emplace_back();
            EXPECT_TRUE(harness.ReadBack(*generator, pictures.back()));
        }
        generator->Stop();
    }
    if (generator)
        generator->ReleaseGPUResources();
    generator.reset();
    harness.Close();
    SysTime::Uninstall();
    return pictures;
}

TEST(DemoProject, TheGeneratorCellsShowWhatTheGeneratorAloneDraws)
{
    // The generator the demo plays, by its name and its file.
    const std::wstring generatorPath = L"#generator:Pulse Swarm", generatorFile = L"pulse_swarm.xml";
    constexpr int kFrames = 3;
    constexpr double kFps = 30;
    // Every random draw gives the same number, whatever drew before: the
    // particles and the colours' phases come out the same in both runs.
    ScriptRand15({12345});
    int played = 0;
    for (const DemoCellRef& cell : FilledCells(kRunFolder + "/Demo/Demo.pavo")) {
        if (cell.path.rfind(L"#generator:", 0) != 0)
            continue;
        ++played;
        SCOPED_TRACE("cell " + CellName(cell));
        ASSERT_EQ(cell.path, generatorPath);
        const std::vector<HeadlessFrame> mixed = Play(cell, kFrames, false, kFps, kStillSize);
        const std::vector<HarnessPicture> alone = GeneratorAlone(generatorFile, kFrames, kFps);
        ASSERT_EQ(mixed.size(), std::size_t(kFrames));
        ASSERT_EQ(alone.size(), std::size_t(kFrames));
        for (int frame = 0; frame < kFrames; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            EXPECT_FALSE(Black(mixed[frame].main));
            EXPECT_EQ(DifferingPixels(AsHarnessPicture(mixed[frame].main), alone[frame]), 0);
        }
    }
    ScriptRand15({});
    EXPECT_EQ(played, 2);
}

} // namespace
