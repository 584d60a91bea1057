// The demo project of the run folder played by the engine off screen: every
// cell of its two filled banks shows a picture on deck A, and its movie
// moves. Generators are not loaded off screen, so their cell is left out.
#include "core/xml/XmlDocument.h"
#include "engine/offscreen/HeadlessEngine.h"
#include "tests/support/FileTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kRunFolder = PAVO_RUN_FOLDER;

struct DemoCellRef {
    int bank, cell;
    std::wstring path;
};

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
                        if (const XmlElement* source = cell->FirstChildElement(L"Source"))
                            cells.push_back({b, c, source->Attribute(L"PATH")});
                }
            }
    SysFileSystem::Uninstall();
    StringService::Uninstall();
    return cells;
}

bool Black(const HeadlessPicture& picture)
{
    for (std::uint32_t pixel : picture.pixels)
        if ((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF) > 24)
            return false;
    return true;
}

std::vector<HeadlessFrame> Play(const DemoCellRef& cell, int frames, bool realTime, double fps = 25)
{
    HeadlessOptions options;
    options.project = Wide(kRunFolder + "/Demo/Demo.pavo");
    options.resourceFolder = Wide(kRunFolder);
    options.size = IntSize(64, 48);
    options.frames = frames;
    options.fps = fps;
    options.realTime = realTime;
    options.decks[0] = {cell.bank, cell.cell};
    options.settings = {{L"MXAB", 0}};
    std::vector<HeadlessFrame> rendered;
    std::string error;
    EXPECT_EQ(HeadlessEngine::Render(options, rendered, error), HeadlessResult::Ok) << error;
    return rendered;
}

TEST(DemoProject, EveryFilledCellShowsAPictureAndTheMovieMoves)
{
    const std::vector<DemoCellRef> cells = FilledCells(kRunFolder + "/Demo/Demo.pavo");
    ASSERT_EQ(cells.size(), 18u);
    int movies = 0;
    for (const DemoCellRef& cell : cells) {
        if (cell.path.rfind(L"#generator:", 0) == 0)
            continue;
        SCOPED_TRACE("bank " + std::to_string(cell.bank + 1) + " cell " + std::to_string(cell.cell + 1));
        const bool movie = cell.path.size() > 4 && cell.path.compare(cell.path.size() - 4, 4, L".avi") == 0;
        const std::vector<HeadlessFrame> frames = Play(cell, movie ? 10 : 2, movie);
        ASSERT_FALSE(frames.empty());
        EXPECT_FALSE(Black(frames.back().main));
        if (movie) {
            ++movies;
            EXPECT_NE(frames.front().main.pixels, frames.back().main.pixels) << "the movie stands still";
        }
    }
    EXPECT_EQ(movies, 2);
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

} // namespace
