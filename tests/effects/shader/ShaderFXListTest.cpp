// The scan of "fx:": its report line by line for each kind of file, from a
// disk folder and from the resource archive alike, which effects and
// categories it lists, and the list's bound.
#include "tests/effects/shader/ShaderFXFixture.h"

#include "core/files/VexWxResourcesService.h"
#include "tests/support/ResourceTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

struct ShaderFXListTest : ShaderFXFixture {
    void TearDown() override
    {
        // The list never owns its effects; here nothing else takes them.
        for (int i = 0; i < ShaderFXList::GetCount(); ++i)
            delete ShaderFXList::Get(i);
        ShaderFXList::Clear();
        ShaderFXFixture::TearDown();
    }

    static std::string Effect(const std::string& attributes, const std::string& body = "<passes><pass/></passes>")
    {
        return "<?xml version='1.0'?>\n<shader_fx " + attributes + ">" + body + "</shader_fx>\n";
    }
    // One file of each kind, named so that the listing takes them in this
    // order; a file that is no "*.xml" is not listed.
    static std::vector<ZipItem> Files()
    {
        return {
            {"a_valid.xml", TextBytes(Effect("id='FXA1' name='First' category='Tests'"))},
            {"b_unparsable.xml", TextBytes("<shader_fx id='FXB1' name='Broken'")},
            {"c_other.xml", TextBytes("<effect id='FXC1'/>")},
            {"d_failing.xml", TextBytes(Effect("id='FXD1' name='No Pass' category='Tests'", ""))},
            {"e_duplicate.xml", TextBytes(Effect("id='FXA1' name='Second' category='Others'"))},
            {"f_valid.xml", TextBytes(Effect("id='FXF1' name='Third' category='Tests'"))},
            {"notes.txt", TextBytes("not an effect")},
        };
    }
    // The report of Files(), with the folder's and the files' full paths as
    // the scan gives them.
    static std::vector<std::wstring> Report(const std::wstring& folder, const std::wstring& files)
    {
        const auto parsing = [&](const wchar_t* name) { return L"Parsing file: " + files + name; };
        return {
            L"------------------------------------",
            L"             ShaderFX log           ",
            L"------------------------------------",
            L"Broswing folder: " + folder,
            L"Found: 6 XML files",
            parsing(L"a_valid.xml"),
            L" -> Effect First loaded successfully",
            parsing(L"b_unparsable.xml"),
            L" -> FAILED to load the XML file: Error parsing Element. at row 1, column 22",
            parsing(L"c_other.xml"),
            L" -> ERROR: no <shader_fx> node in file !",
            L" -> FAILED to load the file !",
            parsing(L"d_failing.xml"),
            L"No pass definition found. You must define at least one pass.",
            L" -> FAILED to load the effect.",
            parsing(L"e_duplicate.xml"),
            L" -> ERROR: Effect Second has the same ID than effect First. It will not be loaded.",
            parsing(L"f_valid.xml"),
            L" -> Effect Third loaded successfully",
        };
    }
    std::vector<std::wstring> Scan()
    {
        trace->Clear();
        EXPECT_EQ(ShaderFXList::Load(), 0);
        return trace->LogLines();
    }
    // What the scan listed: the first of the two files with one id, and the
    // category of both valid files once.
    static void ExpectListed()
    {
        ASSERT_EQ(ShaderFXList::GetCount(), 2);
        EXPECT_EQ(ShaderFXList::GetFileCount(), 6);
        EXPECT_STREQ(ShaderFXList::Get(0)->GetName(), L"First");
        EXPECT_STREQ(ShaderFXList::Get(1)->GetName(), L"Third");
        EXPECT_EQ(ShaderFXList::Get(2), nullptr);
        EXPECT_EQ(ShaderFXList::Get(-1), nullptr);
        ASSERT_EQ(ShaderFXList::GetCategoryCount(), 1);
        EXPECT_STREQ(ShaderFXList::GetCategory(0), L"Tests");
        EXPECT_EQ(ShaderFXList::GetCategory(1), nullptr);
    }
};

TEST_F(ShaderFXListTest, ScanOfADiskFolderReportsEveryFileAndListsTheFirstOfEachId)
{
    std::filesystem::create_directories(dir.File("fx"));
    for (const ZipItem& file : Files())
        WriteBytes(dir.File("fx/" + file.name), file.data);
    Path::SetAlias(L"fx", dir.WideFile("fx"));

    // The disk listing joins the folder's text and each name with a '/'.
    EXPECT_EQ(Scan(), Report(dir.WideFile("fx") + L"/", dir.WideFile("fx") + L"//"));
    ExpectListed();
    EXPECT_EQ(ShaderFXList::GetCurrentFile(), dir.WideFile("fx") + L"//f_valid.xml");

    // A second scan starts afresh: the same effects, not twice as many.
    for (int i = 0; i < ShaderFXList::GetCount(); ++i)
        delete ShaderFXList::Get(i);
    Scan();
    ExpectListed();
}

TEST_F(ShaderFXListTest, ScanOfTheArchiveGivesTheSameReport)
{
    std::vector<ZipItem> items = Files();
    for (ZipItem& item : items)
        item.name = "FXFiles/" + item.name;
    items.insert(items.begin(), ZipItem{"FXFiles/", {}});
    WriteZip(dir.File("resources.dat"), items);
    static_cast<VexWxResourcesService*>(VexResourcesService::Get())->AddArchive(Path(dir.WideFile("resources.dat")));
    // A disk folder of the same name is not read while the archive holds it.
    std::filesystem::create_directories(dir.File("FXFiles"));
    WriteBytes(dir.File("FXFiles/z_disk.xml"), TextBytes(Effect("id='DISK' name='Disk' category='Disk'")));
    Path::SetAlias(L"fx", L"res:FXFiles");

    EXPECT_EQ(Scan(), Report(L"FXFiles/", L"FXFiles/"));
    ExpectListed();
}

TEST_F(ShaderFXListTest, AFolderThatCannotBeReadIsNamedWithTheReason)
{
    std::filesystem::create_directories(dir.File("empty"));
    std::filesystem::create_directories(dir.File("locked"));
    WriteBytes(dir.File("locked/a.xml"), TextBytes(Effect("id='FXA1' name='First' category='Tests'")));
    ::chmod(dir.File("locked").c_str(), 0);
    WriteBytes(dir.File("plain"), TextBytes("a file"));
    const struct {
        const char* folder;
        std::wstring why; // "" when the folder reads as an empty one
    } cases[] = {
        {"empty", L""},
        {"missing", L"No such file or directory"},
        {"plain", L"Not a directory"},
        // Root lists any folder: the refusal is only seen under another user.
        {"locked", ::geteuid() == 0 ? L"" : L"Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        Path::SetAlias(L"fx", dir.WideFile(c.folder));
        const std::vector<std::wstring> lines = Scan();
        for (int i = 0; i < ShaderFXList::GetCount(); ++i)
            delete ShaderFXList::Get(i);
        ShaderFXList::Clear();
        if (std::string(c.folder) == "locked" && c.why.empty())
            continue;
        ASSERT_GE(lines.size(), 5u);
        EXPECT_EQ(lines[3], L"Broswing folder: " + dir.WideFile(c.folder) + L"/");
        EXPECT_EQ(lines[4], L"Found: 0 XML files");
        std::vector<std::wstring> rest(lines.begin() + 5, lines.end());
        if (c.why.empty())
            EXPECT_EQ(rest, std::vector<std::wstring>{});
        else
            EXPECT_EQ(rest, std::vector<std::wstring>{L" -> ERROR: the folder " + dir.WideFile(c.folder) +
                                                      L"/ cannot be read: " + c.why});
        EXPECT_EQ(ShaderFXList::GetCount(), 0);
        EXPECT_EQ(ShaderFXList::GetCategoryCount(), 0);
    }
    ::chmod(dir.File("locked").c_str(), 0755);
}

TEST_F(ShaderFXListTest, AnEffectFileThatDoesNotParseSaysWhereItStopped)
{
    std::filesystem::create_directories(dir.File("fx"));
    WriteBytes(dir.File("fx/a_cut.xml"),
               TextBytes("<?xml version='1.0'?>\n<shader_fx id='FXA1' name='Cut' category='Tests'>\n"
                         "  <passes><pass/></passes>\n</shader_fx\n"));
    Path::SetAlias(L"fx", dir.WideFile("fx"));
    const std::vector<std::wstring> lines = Scan();
    EXPECT_EQ(std::vector<std::wstring>(lines.begin() + 6, lines.end()),
              std::vector<std::wstring>{L" -> FAILED to load the XML file: Error reading end tag. at row 4, column 1"});
    EXPECT_EQ(ShaderFXList::GetCount(), 0);
}

// A file that is not read, or holds no XML at all, is reported as what it
// is, not as an empty document.
TEST_F(ShaderFXListTest, AFileTooLargeOrNotXmlSaysWhatIsWrongWithIt)
{
    std::filesystem::create_directories(dir.File("fx"));
    const std::string large = dir.File("fx/a_large.xml");
    WriteBytes(large, TextBytes(Effect("id='FXA1' name='First' category='Tests'")));
    // An effect file is kilobytes: one of a few megabytes is refused unread.
    ASSERT_EQ(::truncate(large.c_str(), XmlDocument::kMaxSmallFileBytes + 1), 0);
    WriteBytes(dir.File("fx/b_random.xml"), {0x9C, 0x11, 0xE3, 0x00, 0x3C, 0x7F, 0xA0});
    WriteBytes(dir.File("fx/c_empty.xml"), {});
    Path::SetAlias(L"fx", dir.WideFile("fx"));
    const std::wstring files = dir.WideFile("fx") + L"//";
    const std::vector<std::wstring> lines = Scan();
    EXPECT_EQ(std::vector<std::wstring>(lines.begin() + 5, lines.end()),
              (std::vector<std::wstring>{
                  L"Parsing file: " + files + L"a_large.xml",
                  L" -> FAILED to load the XML file: the file holds 2097153 bytes, more than the 2097152 that are "
                  L"read",
                  L"Parsing file: " + files + L"b_random.xml",
                  L" -> FAILED to load the XML file: Error document empty.",
                  L" -> The file is not empty but holds no XML element: it is not an XML file, or it is damaged.",
                  L"Parsing file: " + files + L"c_empty.xml",
                  L" -> FAILED to load the XML file: Error document empty.",
              }));
    EXPECT_EQ(ShaderFXList::GetCount(), 0);
}

TEST_F(ShaderFXListTest, AddListsNewCategoriesOnceAndRefusesTheEffectAfterTheBound)
{
    ShaderFXList::Clear();
    EXPECT_EQ(ShaderFXList::Add(nullptr), -1);
    const wchar_t* categories[] = {L"B", L"A", L"B", L"a"};
    for (int i = 0; i < ShaderFXList::kMaxEffects; ++i)
        ASSERT_EQ(ShaderFXList::Add(new ShaderFXEffect(FourCC(i), L"Effect", categories[i % 4])), 0);
    ASSERT_EQ(ShaderFXList::GetCategoryCount(), 3);
    EXPECT_STREQ(ShaderFXList::GetCategory(0), L"B");
    EXPECT_STREQ(ShaderFXList::GetCategory(1), L"A");
    EXPECT_STREQ(ShaderFXList::GetCategory(2), L"a") << "categories compare case-sensitively";

    trace->Clear();
    // Refused and deleted: a leak checker sees it otherwise.
    EXPECT_EQ(ShaderFXList::Add(new ShaderFXEffect(MakeFourCC("LAST"), L"Last", L"New")), -1);
    EXPECT_EQ(trace->LogLines(),
              std::vector<std::wstring>{L" -> FAILED to load the effect: the list holds 1024 effects."});
    EXPECT_EQ(ShaderFXList::GetCount(), ShaderFXList::kMaxEffects);
    EXPECT_EQ(ShaderFXList::GetCategoryCount(), 3) << "a refused effect adds no category";
}

} // namespace
