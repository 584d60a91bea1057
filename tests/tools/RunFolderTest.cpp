// What the build writes into the run folder for a first run: the skin
// archive with every picture of the skin table at its size, the demo's
// slides, project and help documents; and the two tools that write them,
// which repeat their bytes and refuse a folder they cannot make.
#include "core/xml/XmlDocument.h"
#include "tests/support/ResourceTestSupport.h"
#include "tests/support/ToolCommand.h"
#include "tools/skin/SkinTable.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <cwchar>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kRunFolder = PAVO_RUN_FOLDER;

std::string Narrow(const std::wstring& text)
{
    // UTF-8 whatever the locale, so effect names and paths compare equal to the narrow literals of
    // the tests.
    return wxString(text).ToStdString(wxConvUTF8);
}

// Opens the run folder's archive through the wx resources service for each test. The service is
// put in after the base's set-up and taken out before the base's tear-down, so it lives wholly
// within the file services.
struct SkinArchiveTest : FileServicesTest {
    void SetUp() override
    {
        FileServicesTest::SetUp();
        // wxImage decodes just the formats whose handlers are registered; without this the JPEG,
        // PNG and GIF entries would not load.
        wxInitAllImageHandlers();
        resources = VexWxResourcesService::Install();
        resources->AddArchive(Path(Wide(kRunFolder + "/resources.dat")));
        // A missing or empty archive fails here, in the set-up, and GoogleTest then skips the
        // test's body, so the cause is not buried under a failure for every picture.
        ASSERT_GT(resources->GetEntryCount(), 0) << "no archive in " << kRunFolder;
    }
    void TearDown() override
    {
        VexResourcesService::Uninstall();
        FileServicesTest::TearDown();
    }

    // Marks the path as an archive entry, so that the service looks for it in the archive and not
    // on the disk.
    static Path InArchive(const std::string& entry)
    {
        Path path(Wide(entry));
        path.SetInArchive(true);
        return path;
    }
    // The caller owns the picture. An entry that is not there gives null, which
    // SequencesAreCompleteAndOfOneSize relies on to find a sequence's ends.
    std::unique_ptr<wxImage> Load(const std::string& entry)
    {
        return std::unique_ptr<wxImage>(resources->LoadImage(InArchive(entry), VexWxResourcesService::kAnyImageType));
    }

    // Borrowed from Install for the length of a test; the tests must not delete it, as TearDown
    // ends the service through Uninstall.
    VexWxResourcesService* resources = nullptr;
};

TEST_F(SkinArchiveTest, HoldsEveryPictureOfTheTableAtItsSizeBelowItsFolders)
{
    for (const SkinPicture& picture : SkinPictures()) {
        SCOPED_TRACE(picture.entry);
        EXPECT_EQ(resources->GetEntryKind(InArchive(picture.entry)), EntryFile);
        // Walks the slashes from the left, so each folder above the picture must have an entry of
        // its own: "bitmaps/banks/led_1.jpg" asks for "bitmaps/" and then "bitmaps/banks/". The
        // slash stays in the name because it marks a folder entry.
        for (std::size_t slash = picture.entry.find('/'); slash != std::string::npos;
             slash = picture.entry.find('/', slash + 1))
            EXPECT_EQ(resources->GetEntryKind(InArchive(picture.entry.substr(0, slash + 1))), EntryFolder);
        const std::unique_ptr<wxImage> image = Load(picture.entry);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetWidth(), picture.width);
        EXPECT_EQ(image->GetHeight(), picture.height);
    }
}

// Checks that a numbered sequence has no gap, no picture before its first or after its last
// number, and a single size throughout.
TEST_F(SkinArchiveTest, SequencesAreCompleteAndOfOneSize)
{
    // The controls' own numbering: the LEDs from 1, the wheel's and the
    // knob's disabled pictures at 0.
    const struct {
        const char* folder;
        const char* prefix;
        const char* extension;
        int first, last;
    } sequences[] = {
        {"bitmaps/banks/", "led_", ".jpg", 1, 10},
        {"bitmaps/wheel/", "", ".png", 0, 18},
        {"bitmaps/rotary/", "", ".gif", 0, 21},
    };
    for (const auto& s : sequences) {
        SCOPED_TRACE(s.folder);
        // The number just before the first must be missing: "led_0.jpg" for the LEDs, "-1.png" for
        // the wheel. With the check after the last, this pins both ends, so a picture added to a
        // sequence needs its range changed here too.
        EXPECT_EQ(Load(std::string(s.folder) + s.prefix + std::to_string(s.first - 1) + s.extension), nullptr);
        EXPECT_EQ(Load(std::string(s.folder) + s.prefix + std::to_string(s.last + 1) + s.extension), nullptr);
        std::set<std::pair<int, int>> sizes;
        for (int n = s.first; n <= s.last; ++n) {
            const std::unique_ptr<wxImage> frame = Load(std::string(s.folder) + s.prefix + std::to_string(n) + s.extension);
            ASSERT_NE(frame, nullptr) << n;
            sizes.insert({frame->GetWidth(), frame->GetHeight()});
        }
        // A set keeps equal sizes once, so one element means that all frames agree.
        EXPECT_EQ(sizes.size(), 1u);
    }
}

TEST_F(SkinArchiveTest, MaskedGifsHaveATransparentIndexAndTheOthersNone)
{
    int masked = 0;
    for (const SkinPicture& picture : SkinPictures()) {
        if (picture.entry.size() < 4 || picture.entry.compare(picture.entry.size() - 4, 4, ".gif") != 0)
            continue;
        SCOPED_TRACE(picture.entry);
        const std::unique_ptr<wxImage> image = Load(picture.entry);
        ASSERT_NE(image, nullptr);
        // wxImage turns a GIF's transparent index into a mask, so HasMask tells whether the file
        // has one.
        EXPECT_EQ(image->HasMask(), picture.masked);
        masked += picture.masked;
    }
    // Without a masked GIF in the table, the loop could pass with no mask ever seen.
    EXPECT_GT(masked, 0);
}

TEST_F(SkinArchiveTest, NoSkinPictureHoldsTheSlidesMarkerColour)
{
    for (const SkinPicture& picture : SkinPictures()) {
        const std::unique_ptr<wxImage> image = Load(picture.entry);
        ASSERT_NE(image, nullptr) << picture.entry;
        int found = 0;
        // Counts pixels of exactly (255, 0, 200), the colour that fills the left half of the
        // demo's slides. The match has no tolerance, so a JPEG pixel one step away does not count.
        for (int y = 0; y < image->GetHeight(); ++y)
            for (int x = 0; x < image->GetWidth(); ++x)
                found += image->GetRed(x, y) == 255 && image->GetGreen(x, y) == 0 && image->GetBlue(x, y) == 200;
        EXPECT_EQ(found, 0) << picture.entry;
    }
}

TEST_F(SkinArchiveTest, ControlGeometryFitsWhatTheControlsDraw)
{
    // The LED digits at (22, 6) and (37, 6) lie inside the bank background.
    const std::unique_ptr<wxImage> bank = Load("bitmaps/banks/background.jpg"), led = Load("bitmaps/banks/led_1.jpg");
    ASSERT_TRUE(bank && led);
    // 37 is the left edge of the right-hand digit, so if that digit fits, the one at 22 fits as
    // well. led_1 can stand for all digits because the sequence test holds them to one size.
    EXPECT_LE(37 + led->GetWidth(), bank->GetWidth());
    EXPECT_LE(6 + led->GetHeight(), bank->GetHeight());
    // The level bar is open over each of the 21 meter bars and covers the gaps.
    const std::unique_ptr<wxImage> level = Load("bitmaps/skin/level-bar.png");
    ASSERT_TRUE(level && level->HasAlpha());
    // The bars start at x = 4 and repeat every 7 pixels. For the last, i = 20, the samples are x =
    // 145, which must be fully clear, and x = 149, which must be fully opaque; both are taken on
    // row 6.
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(level->GetAlpha(4 + 7 * i + 1, 6), 0) << "bar " << i;
        EXPECT_EQ(level->GetAlpha(4 + 7 * i + 5, 6), 255) << "gap after bar " << i;
    }
    // The small effect icon fits in the cell's corner of 18 pixels, 2 from its edges.
    const std::unique_ptr<wxImage> icon = Load("bitmaps/effects/effect_small.png");
    ASSERT_TRUE(icon);
    EXPECT_LE(icon->GetWidth() + 2, 18);
    EXPECT_LE(icon->GetHeight() + 2, 18);
    // Every toggle is the size of the disabled picture shared by all.
    const std::unique_ptr<wxImage> empty = Load("bitmaps/buttons/modes-empty.jpg");
    ASSERT_TRUE(empty);
    for (const SkinPicture& picture : SkinPictures())
        if (picture.entry.find("-on.jpg") != std::string::npos || picture.entry.find("-off.jpg") != std::string::npos) {
            // The table's sizes are compared here, not the decoded pictures;
            // HoldsEveryPictureOfTheTableAtItsSizeBelowItsFolders ties the two together.
            EXPECT_EQ(picture.width, empty->GetWidth()) << picture.entry;
            EXPECT_EQ(picture.height, empty->GetHeight()) << picture.entry;
        }
}

TEST(DemoFiles, SlidesHaveTheirLeftHalfInTheMarkerColour)
{
    // This test has no fixture, so it registers the image handlers itself.
    wxInitAllImageHandlers();
    int slides = 0;
    for (const auto& entry : fs::directory_iterator(kRunFolder + "/Demo/Slides")) {
        SCOPED_TRACE(entry.path().string());
        wxImage image;
        ASSERT_TRUE(image.LoadFile(entry.path().string(), wxBITMAP_TYPE_PNG));
        EXPECT_EQ(image.GetWidth(), 320);
        EXPECT_EQ(image.GetHeight(), 240);
        // The two counts go opposite ways: `other` is what is wrong on the left, `marker` what is
        // wrong on the right. At 320 pixels wide, columns 0 to 159 are the left half, and the edge
        // must be sharp, as both counts have to be 0.
        int other = 0, marker = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) {
                const bool isMarker =
                    image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 200;
                if (x < image.GetWidth() / 2)
                    other += !isMarker;
                else
                    marker += isMarker;
            }
        EXPECT_EQ(other, 0) << "pixels of the left half in another colour";
        EXPECT_EQ(marker, 0) << "marker pixels in the right half";
        ++slides;
    }
    // Also catches an empty folder, where the loop would check nothing.
    EXPECT_EQ(slides, 4);
}

TEST(DemoFiles, HelpDocumentsArePdfFiles)
{
    for (const char* name : {"QuickStart.pdf", "Documentation.pdf", "ReleaseNotes.pdf"}) {
        const Bytes bytes = ReadBytes(kRunFolder + "/Documentation/" + name);
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_EQ(text.rfind("%PDF-", 0), 0u) << name;
        // Must come before the substr below: with fewer than five bytes the unsigned subtraction
        // would wrap round and substr would throw.
        ASSERT_GE(text.size(), 5u) << name;
        // The marker must be the very last five bytes, so even a line end after it fails.
        EXPECT_EQ(text.substr(text.size() - 5), "%%EOF") << name;
    }
}

// Adds nothing to the base; it gives the project test the file services under a suite name of its
// own.
struct DemoProjectTest : FileServicesTest {};

TEST_F(DemoProjectTest, TwoBanksOfTheDemoMediaAndFourteenEmpty)
{
    XmlDocument project(Wide(kRunFolder + "/Demo/Demo.pavo"));
    ASSERT_TRUE(project.LoadFile()) << Narrow(project.ErrorText());
    const Bytes bytes = ReadBytes(kRunFolder + "/Demo/Demo.pavo");
    ASSERT_GE(bytes.size(), 2u);
    // FF FE is the byte order mark of little-endian UTF-16. The raw bytes are read for this
    // because the parsed document no longer shows how it was encoded.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);

    // Taken from the source tree, so the test has to run there. Reading the name from the
    // generator's own file makes a rename there fail here until the demo project follows.
    XmlDocument generator(Wide(fs::current_path().string() + "/res/GENFiles/pulse_swarm.xml"));
    ASSERT_TRUE(generator.LoadFile());
    const wchar_t* generatorName = generator.FirstChildElement(L"Generator")->Attribute(L"name");
    ASSERT_NE(generatorName, nullptr);

    const XmlElement* root = project.FirstChildElement(L"PAVO");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Attribute(L"VERSION"), L"1.5");
    int banks = 0;
    std::set<std::string> effects;
    std::set<int> blendingModes;
    for (const XmlElement* bank = root->FirstChildElement(L"PROJECT")->FirstChildElement(L"BANK"); bank;
         bank = bank->NextSiblingElement(L"BANK"), ++banks) {
        int cells = 0, filled = 0;
        for (const XmlElement* cell = bank->FirstChildElement(L"CELL"); cell; cell = cell->NextSiblingElement(L"CELL")) {
            ++cells;
            if (const XmlElement* effect = cell->FirstChildElement(L"Effect"))
                effects.insert(Narrow(effect->Attribute(L"NAME")));
            // Every cell needs a Params element with a blending mode, also the empty cells of the
            // last fourteen banks, since this comes before the check for a source.
            const wchar_t* mode = cell->FirstChildElement(L"Params")->Attribute(L"BLENDINGMODE");
            ASSERT_NE(mode, nullptr);
            blendingModes.insert(std::wcstol(mode, nullptr, 10));
            const XmlElement* source = cell->FirstChildElement(L"Source");
            if (!source)
                continue;
            ++filled;
            const std::wstring path = source->Attribute(L"PATH");
            if (path.rfind(L"#generator:", 0) == 0)
                EXPECT_EQ(path.substr(11), generatorName);
            else
                EXPECT_TRUE(fs::exists(Narrow(path))) << Narrow(path);
        }
        EXPECT_EQ(cells, 9);
        // `banks` counts up after the body, so here it is the bank's index from 0: 0 and 1 are the
        // filled banks, 2 to 15 the empty ones. The message adds 1 to number them from 1.
        EXPECT_EQ(filled, banks < 2 ? 9 : 0) << "bank " << banks + 1;
    }
    EXPECT_EQ(banks, 16);
    for (const char* name : {"Invert", "Kaleido", "Warm Tint"})
        EXPECT_TRUE(effects.count(name)) << name;
    EXPECT_TRUE(blendingModes.count(1) && blendingModes.count(3)) << "addition and multiply";
}

// Every file below the folder with its bytes, by relative name.
std::map<std::string, Bytes> FilesBelow(const std::string& folder)
{
    // Folders are keyed with a slash at the end and hold no bytes, so an empty folder counts in
    // the comparison too, and a file and a folder of the same name stay apart.
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[fs::relative(entry.path(), folder).string() + (entry.is_directory() ? "/" : "")] =
            entry.is_directory() ? Bytes() : ReadBytes(entry.path().string());
    return files;
}

TEST(RunFolderTools, TwoRunsWriteTheSameBytes)
{
    TempDir dir;
    const std::string out = dir.File("out");
    ASSERT_EQ(RunTool(PAVO_MAKE_SKIN, "'" + dir.File("one.dat") + "'", out), 0) << ReadToolOutput(out);
    ASSERT_EQ(RunTool(PAVO_MAKE_SKIN, "'" + dir.File("two.dat") + "'", out), 0) << ReadToolOutput(out);
    const Bytes one = ReadBytes(dir.File("one.dat"));
    EXPECT_GT(one.size(), 1000u);
    // Compared inside EXPECT_TRUE, so a difference fails without printing two whole archives.
    EXPECT_TRUE(one == ReadBytes(dir.File("two.dat")));

    // The demo's project names its own folder, so both runs go to one
    // place, made afresh for each.
    ASSERT_EQ(RunTool(PAVO_MAKE_DEMO, "'" + dir.File("run") + "'", out), 0) << ReadToolOutput(out);
    const std::map<std::string, Bytes> first = FilesBelow(dir.File("run"));
    // The first run's files are already in memory. Removing them makes the second run write
    // everything anew; otherwise files left from the first could hide ones that the second did not
    // write.
    fs::remove_all(dir.File("run"));
    ASSERT_EQ(RunTool(PAVO_MAKE_DEMO, "'" + dir.File("run") + "'", out), 0) << ReadToolOutput(out);
    EXPECT_TRUE(first == FilesBelow(dir.File("run")));
    for (const char* name : {"Demo/Demo.pavo", "Demo/Stills/", "Demo/Slides/", "Documentation/QuickStart.pdf", "texts/"})
        EXPECT_TRUE(first.count(name)) << name;
    // No name may hold ".writing", so a file left under such a name fails the test.
    for (const auto& [name, bytes] : first)
        EXPECT_EQ(name.find(".writing"), std::string::npos) << name;
}

TEST(RunFolderTools, AFolderBelowAnOrdinaryFileIsRefused)
{
    TempDir dir;
    // An ordinary file stands where both tools need a folder, so making one below it fails
    // whatever the user's rights.
    WriteBytes(dir.File("plain"), {'x'});
    const std::string out = dir.File("out");
    // A refusal takes both an exit status of 1 and a message that starts with the tool's own name.
    EXPECT_EQ(RunTool(PAVO_MAKE_SKIN, "'" + dir.File("plain/skin/resources.dat") + "'", out), 1);
    EXPECT_NE(ReadToolOutput(out).find("pavo-make-skin: cannot"), std::string::npos) << ReadToolOutput(out);
    EXPECT_EQ(RunTool(PAVO_MAKE_DEMO, "'" + dir.File("plain/run") + "'", out), 1);
    EXPECT_NE(ReadToolOutput(out).find("pavo-make-demo: cannot make the folder"), std::string::npos)
        << ReadToolOutput(out);
    // The file in the way must keep its one byte: neither tool may replace it to make room for its
    // folder.
    EXPECT_EQ(Bytes({'x'}), ReadBytes(dir.File("plain")));
}

} // namespace
