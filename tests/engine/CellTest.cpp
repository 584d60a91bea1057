// Cells and banks: the "CELL" element byte for byte, how visuals are stored
// and found again, the parameters read in range, effects, mode names and
// the wrapping cell index.
#include "EngineFixture.h"

#include "core/xml/XmlDocument.h"
#include "engine/project/Bank.h"
#include "engine/Cell.h"
#include "tests/support/DecimalCommaLocale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Checks cells by passing them through XML in both directions. SavedBytes compares the saved file
// with a stored fixture, StoredPath saves into memory to read back one attribute, and LoadText
// feeds a handwritten element to Load. The visuals and effects that Load finds come from libraries
// shared through the fixture, so a loaded cell can be compared by pointer with what the test put
// there. State set on a visual, such as interlacing, is therefore seen through each cell that
// holds it.
const std::string kData = "tests/data/engine/";

struct CellTest : EngineFixture {
    // Reads the bytes back from disk, so layout and encoding count as well as content. The check
    // inside is an EXPECT because a fatal gtest assertion cannot be used in a function that
    // returns a value.
    Bytes SavedBytes(const Pavo::Cell& cell)
    {
        const std::string file = dir.File("cell.xml");
        XmlDocument document(Wide(file));
        cell.Save(&document);
        EXPECT_TRUE(document.SaveFile());
        return ReadBytes(file);
    }
    // The PATH a cell's "Source" is written with; "" without a "Source".
    static std::wstring StoredPath(const Pavo::Cell& cell)
    {
        // The CELL element is used without a null check, so Save has to write one even for an
        // empty cell.
        XmlDocument document;
        cell.Save(&document);
        const XmlElement* source = document.FirstChildElement(L"CELL")->FirstChildElement(L"Source");
        const wchar_t* path = source ? source->Attribute(L"PATH") : nullptr;
        return path ? path : L"";
    }
    // Reads a cell element given as text, as a file "show/set.pavo" would hold it.
    void LoadText(Pavo::Cell& cell, const std::wstring& xml, const Path& base = Path())
    {
        // The document only bears the file's name; its content comes from Parse. A failed ASSERT
        // leaves this helper but not the test that called it, which goes on with the cell
        // unloaded.
        XmlDocument document(Wide(dir.File("show/set.pavo")));
        document.Parse(xml.c_str());
        ASSERT_FALSE(document.Error()) << document.ErrorDesc();
        cell.Load(base, document.FirstChildElement());
    }
};

TEST_F(CellTest, DefaultAndFullCellsWriteTheirFixturesAndReadBack)
{
    EXPECT_EQ(SavedBytes(Pavo::Cell()), ReadBytes(kData + "default_cell.xml"));

    Pavo::Cell full;
    VisualSource* movie = LoadVisual(MakeFile("bin/Media/Take 1.avi"));
    ASSERT_NE(movie, nullptr);
    movie->SetInterlaced(true);
    full.SetVisual(movie);
    full.SetEffect(effect);
    // Parameters are changed after SetEffect, which overwrites fxParam1 and fxParam2 with the
    // effect's defaults, 0.25 and 0.75. Those two values are thus part of the saved cell.
    CellParams& params = full.GetParams();
    params.playMode = PlayModePingPong;
    params.blendingMode = BlendingModeMinimum;
    params.maskingMode = MaskingModeLuminance;
    params.maskCenter = 0.25f;
    params.maskWidth = 0.75f;
    params.maskSmooth = 0.0f;
    // The ampersand must be escaped in XML, so this text tests escaping on the way out and
    // unescaping on the way in.
    params.text = L"Tom & Jerry";
    params.startFrame = 0.125f;
    params.endFrame = 0.875f;
    EXPECT_EQ(SavedBytes(full), ReadBytes(kData + "full_cell.xml"));

    // The flag lives on the shared movie, not in the cell. Without switching it off here, the
    // later check would pass even if Load ignored the attribute.
    movie->SetInterlaced(false);
    XmlDocument document(Wide(kData + "full_cell.xml"));
    ASSERT_TRUE(document.LoadFile());
    Pavo::Cell read;
    read.Load(Path(), document.FirstChildElement());
    EXPECT_EQ(read.GetVisual(), movie) << "the library hands out the visual it holds";
    EXPECT_TRUE(movie->IsInterlaced());
    EXPECT_EQ(read.GetEffect(), effect);
    EXPECT_EQ(read.GetParams(), full.GetParams());
}

TEST_F(CellTest, VisualsAreStoredBelowBinOrByTheirFullPath)
{
    const std::wstring outside = MakeFile("elsewhere/b.png");
    // "binary" begins with the same letters as "bin", so comparing paths without the separator
    // would wrongly take this file for one below bin.
    const std::wstring sibling = MakeFile("binary/c.png");
    struct Case {
        std::wstring path;
        std::wstring stored;
    };
    const Case cases[] = {
        {MakeFile("bin/Media/Clip A.PNG"), L"bin:Media/Clip A.PNG"},
        {outside, outside},
        {sibling, sibling},
        {L"#camera:USB Cam", L"#camera:USB Cam"},
    };
    for (const Case& c : cases) {
        // Declared before the cell that points to it, so it is destroyed after that cell.
        FakeVisualSource visual;
        visual.SetPath(Path(c.path));
        Pavo::Cell cell;
        cell.SetVisual(&visual);
        EXPECT_EQ(StoredPath(cell), c.stored) << std::string(c.path.begin(), c.path.end());
    }
}

TEST_F(CellTest, ParametersAreReadInRangeWhateverTheLocale)
{
    struct Case {
        std::wstring attributes;
        // Numbers are clamped to 0..1: 10 gives 1 and -3 gives 0. "nan" and the overflowing 1e999
        // give 0, not the upper limit. "0.25x" keeps its leading number, and a name in the wrong
        // case is not found, which leaves 0.6.
        float fxParam1;
        // Read as decimal and not clamped, so 7 stays 7. "0x10" stops at the x and gives 0, "010"
        // is 10 rather than octal 8, and a number too large for 32 bits gives 0.
        std::int32_t playMode;
    };
    // Each case starts from FXPARAM1 0.6 and PLAYMODE 1.
    const Case cases[] = {
        {L"FXPARAM1=\"0.25\"", 0.25f, 1},
        {L"FXPARAM1=\"10\"", 1.0f, 1},
        {L"FXPARAM1=\"-3\"", 0.0f, 1},
        {L"FXPARAM1=\"nan\"", 0.0f, 1},
        {L"FXPARAM1=\"1e999\"", 0.0f, 1},
        {L"FXPARAM1=\"0.25x\"", 0.25f, 1},
        {L"fxparam1=\"0.25\" OTHER=\"1\"", 0.6f, 1},
        {L"PLAYMODE=\"7\"", 0.6f, 7},
        {L"PLAYMODE=\"0x10\"", 0.6f, 0},
        {L"PLAYMODE=\"010\"", 0.6f, 10},
        {L"PLAYMODE=\"99999999999\"", 0.6f, 0},
    };
    // A reader that followed a decimal-comma locale would stop at the dot of "0.25" and return 0,
    // failing the first case.
    DecimalCommaLocale comma;
    for (const Case& c : cases) {
        Pavo::Cell cell;
        cell.GetParams().fxParam1 = 0.6f;
        LoadText(cell, L"<CELL><Params " + c.attributes + L" /></CELL>");
        const std::string what(c.attributes.begin(), c.attributes.end());
        EXPECT_FLOAT_EQ(cell.GetParams().fxParam1, c.fxParam1) << what;
        EXPECT_EQ(cell.GetParams().playMode, c.playMode) << what;
        EXPECT_EQ(cell.GetParams().maskWidth, 0.1f) << what << ": what the element does not carry stays";
    }
    // Since reading keeps an unknown play mode, the name lookup has to cope with one.
    EXPECT_STREQ(PlayModeName(7), L"???");
}

TEST_F(CellTest, EffectsSetTheirDefaultsAndUnknownOnesAreDropped)
{
    Pavo::Cell cell;
    // Both values differ from the effect's defaults, so the checks below can only pass if
    // SetEffect wrote them.
    cell.GetParams().fxParam1 = 0.9f;
    cell.GetParams().fxParam2 = 0.1f;
    cell.SetEffect(effect);
    EXPECT_EQ(cell.GetEffect(), effect);
    EXPECT_EQ(cell.GetParams().fxParam1, 0.25f);
    EXPECT_EQ(cell.GetParams().fxParam2, 0.75f);
    cell.GetParams().fxParam1 = 0.5f;
    cell.ClearEffect();
    EXPECT_EQ(cell.GetEffect(), nullptr);
    EXPECT_EQ(cell.GetParams().fxParam1, 0.5f) << "clearing keeps the parameters";

    // Brings fxParam1 from 0.5 back to 0.25. Neither of the loads below carries FXPARAM1, so this
    // is the value the last check finds.
    cell.SetEffect(effect);
    LoadText(cell, L"<CELL><Effect NAME=\"wobble\" /><Params FXPARAM2=\"0.4\" /></CELL>");
    EXPECT_EQ(cell.GetEffect(), nullptr) << "names compare exactly";
    EXPECT_TRUE(trace->Has(L"Failed to load effect wobble"));
    EXPECT_FLOAT_EQ(cell.GetParams().fxParam2, 0.4f);
    LoadText(cell, L"<CELL><Effect NAME=\"Wobble\" /></CELL>");
    EXPECT_EQ(cell.GetEffect(), effect);
    EXPECT_EQ(cell.GetParams().fxParam1, 0.25f) << "a loaded effect leaves the parameters to Params";
}

// The live output keeps an effect it switched off by the stamp: each way of
// giving a cell its effect again gives a new one, and only a copy shares it.
TEST_F(CellTest, EachSettingOfTheEffectHasAStampOfItsOwn)
{
    Pavo::Cell cell;
    EXPECT_EQ(cell.GetEffectStamp(), 0u);
    // Holds every stamp given so far, so going back to an older stamp is caught as well as
    // repeating the latest one.
    std::vector<std::uint64_t> stamps;
    const std::pair<const char*, std::function<void()>> settings[] = {
        {"set", [&] { cell.SetEffect(effect); }},
        {"set the same", [&] { cell.SetEffect(effect); }},
        {"cleared", [&] { cell.ClearEffect(); }},
        {"reset", [&] { cell.Reset(); }},
        {"read", [&] { LoadText(cell, L"<CELL><Effect NAME=\"Wobble\" /></CELL>"); }},
        {"read again", [&] { LoadText(cell, L"<CELL><Effect NAME=\"Wobble\" /></CELL>"); }},
    };
    for (const auto& [what, setting] : settings) {
        SCOPED_TRACE(what);
        setting();
        EXPECT_EQ(std::count(stamps.begin(), stamps.end(), cell.GetEffectStamp()), 0);
        stamps.push_back(cell.GetEffectStamp());
    }
    const Pavo::Cell copy = cell;
    EXPECT_EQ(copy.GetEffectStamp(), cell.GetEffectStamp());
    // Parameters and visual leave it alone.
    cell.GetParams().fxParam1 = 0.3f;
    // An element without an Effect child leaves the effect as it is, and its stamp with it.
    LoadText(cell, L"<CELL><Params FXPARAM2=\"0.4\" /></CELL>");
    EXPECT_EQ(cell.GetEffectStamp(), stamps.back());
    // Stamps must differ between cells too, even for the same effect. A counter kept in each cell
    // would count from the same start and repeat a stamp here.
    Pavo::Cell other;
    other.SetEffect(effect);
    EXPECT_EQ(std::count(stamps.begin(), stamps.end(), other.GetEffectStamp()), 0);
}

TEST_F(CellTest, InterlacingAppliesOnlyToVisualsThatCanBeDeinterlaced)
{
    MakeFile("show/still.png");
    MakeFile("show/movie.avi");
    Pavo::Cell still, movie;
    // Both elements say "NO": the attribute's presence is what counts, and only the movie can take
    // it.
    LoadText(still, L"<CELL><Source PATH=\"" + Wide(dir.File("show/still.png")) + L"\" INTERLACED=\"NO\" /></CELL>");
    LoadText(movie, L"<CELL><Source PATH=\"" + Wide(dir.File("show/movie.avi")) + L"\" INTERLACED=\"NO\" /></CELL>");
    ASSERT_NE(still.GetVisual(), nullptr);
    ASSERT_NE(movie.GetVisual(), nullptr);
    EXPECT_FALSE(still.GetVisual()->IsInterlaced());
    EXPECT_TRUE(movie.GetVisual()->IsInterlaced()) << "whatever the attribute's value";

    Pavo::Cell missing;
    LoadText(missing, L"<CELL><Source PATH=\"bin:gone.avi\" INTERLACED=\"YES\" /></CELL>");
    EXPECT_EQ(missing.GetVisual(), nullptr);
    EXPECT_TRUE(trace->Has(L"Failed to load visual bin:gone.avi"));
    EXPECT_EQ(missing.GetMissingSourcePath(), L"bin:gone.avi");
    // Saving while a file is absent must not lose the reference, so the cell writes back the path
    // and the interlacing it was loaded with.
    XmlDocument document;
    missing.Save(&document);
    const XmlElement* source = document.FirstChildElement()->FirstChildElement(L"Source");
    ASSERT_NE(source, nullptr) << "a visual that was not found keeps its source";
    EXPECT_STREQ(source->Attribute(L"PATH"), L"bin:gone.avi");
    EXPECT_STREQ(source->Attribute(L"INTERLACED"), L"YES");

    // An effect the library does not hold is named, until another is set.
    Pavo::Cell unknownEffect;
    LoadText(unknownEffect, L"<CELL><Effect NAME=\"No Such Effect\" /></CELL>");
    EXPECT_EQ(unknownEffect.GetEffect(), nullptr);
    EXPECT_EQ(unknownEffect.GetMissingEffectName(), L"No Such Effect");
    unknownEffect.Reset();
    EXPECT_EQ(unknownEffect.GetMissingEffectName(), L"");

    // A visual that is set replaces the remembered path, and clearing that visual must not bring
    // the path back.
    missing.SetVisual(still.GetVisual());
    EXPECT_EQ(missing.GetMissingSourcePath(), L"");
    missing.ClearVisual();
    EXPECT_EQ(StoredPath(missing), L"") << "a cell emptied by the user forgets the stored source";
}

TEST_F(CellTest, ModeNamesAndTheWrappingCellIndex)
{
    EXPECT_STREQ(PlayModeName(0), L"One Shot");
    EXPECT_STREQ(PlayModeName(2), L"Ping Pong");
    EXPECT_STREQ(PlayModeName(-1), L"???");
    EXPECT_STREQ(BlendingModeName(2), L"Substraction");
    EXPECT_STREQ(BlendingModeName(5), L"Minimum");
    EXPECT_STREQ(BlendingModeName(6), L"???");
    EXPECT_STREQ(MaskingModeName(2), L"Chrominance");
    EXPECT_STREQ(MaskingModeName(3), L"???");

    Bank bank;
    // A bank has nine cells, 0 to 8, and the index wraps both ways: -10 + 18 = 8. The C++
    // remainder alone would not do, as -10 % 9 is -1.
    EXPECT_EQ(bank.GetCell(-1), bank.GetCell(8));
    EXPECT_EQ(bank.GetCell(-10), bank.GetCell(8));
    EXPECT_EQ(bank.GetCell(9), bank.GetCell(0));
    // Rules out a lookup that returns the same cell for every index, which would pass the three
    // checks above.
    EXPECT_NE(bank.GetCell(0), bank.GetCell(8));

    FakeVisualSource visual;
    bank.GetCell(4)->SetVisual(&visual);
    bank.GetCell(4)->SetEffect(effect);
    bank.GetCell(4)->GetParams().text = L"x";
    // Also takes the visual out of the bank before the visual, declared later, is destroyed first
    // at the end of the test.
    bank.Clear();
    EXPECT_EQ(bank.GetCell(4)->GetVisual(), nullptr);
    EXPECT_EQ(bank.GetCell(4)->GetEffect(), nullptr);
    EXPECT_EQ(bank.GetCell(4)->GetParams(), CellParams());
}

} // namespace
