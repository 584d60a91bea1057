/*
 * Checks how XML documents are saved to files and loaded from them. Trees built in memory stand
 * for the stored fixtures: saving one must give its fixture's bytes, and loading a fixture and
 * saving it again must give those bytes too. The same fixture text is then re-encoded, and unusual
 * files are offered that have to be refused with a given error. The failure tests put a file
 * system of their own beneath the save, make its writers fail, and compare the target and the
 * folder's names from before and after.
 */
#include "tests/support/FileTestSupport.h"
#include "tests/core/xml/XmlTreeDump.h"
#include "tests/support/ScopedTrace.h"
#include "tests/support/SaveLeftovers.h"

#include "core/Trace.h"
#include "core/files/WXVexFile.h"
#include "core/xml/XmlDocument.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// A relative path, so the tests find their fixtures only when they run from the folder that holds
// tests/data/xml.
const std::string kData = "tests/data/xml/";

// Builds in memory what settings.xml holds, node for node, so a change here needs the same change
// in the fixture. The values bring in the characters a writer must treat with care: both kinds of
// quote, '<', tab and line feed in attributes, '&' and a control character in text. Linking hands
// each node to its parent, which is why nothing is deleted here.
std::unique_ptr<XmlDocument> SettingsTree()
{
    auto doc = std::make_unique<XmlDocument>();
    auto* root = new XmlElement(L"Settings");
    root->SetAttribute(L"version", 1);
    root->SetAttribute(L"quote", L"say \"hi\"");
    root->SetAttribute(L"apos", L"it's");
    doc->LinkEndChild(root);
    auto* entry = new XmlElement(L"ENTRY");
    entry->SetAttribute(L"KEY", L"a<b");
    entry->SetAttribute(L"DATA", L"tab\tnl\n");
    root->LinkEndChild(entry);
    root->LinkEndChild(new XmlElement(L"Empty"));
    auto* text = new XmlElement(L"Text");
    // In memory &#x41; is six plain characters and no reference. The loading test expects those
    // six back, so the saved file must escape the '&'; otherwise they would be read as the letter
    // A. The \x01 stands last because a hex escape takes in every hex digit that follows it.
    text->LinkEndChild(new XmlText(L"one two & three &#x41; \u00e9\u00fc\x01"));
    root->LinkEndChild(text);
    root->LinkEndChild(new XmlComment(L"note"));
    auto* mixed = new XmlElement(L"Mixed");
    mixed->LinkEndChild(new XmlElement(L"Inner"));
    mixed->LinkEndChild(new XmlText(L"tail"));
    root->LinkEndChild(mixed);
    return doc;
}

std::unique_ptr<XmlDocument> ShaderTree()
{
    auto doc = std::make_unique<XmlDocument>();
    doc->LinkEndChild(new XmlDeclaration(L"1.0", L"UTF-8", L""));
    auto* doctype = new XmlUnknown;
    // The value goes without its '<' and '>', the form in which the parser keeps unknown markup
    // too.
    doctype->SetValue(L"!DOCTYPE shader");
    doc->LinkEndChild(doctype);
    auto* shader = new XmlElement(L"Shader");
    auto* code = new XmlElement(L"Code");
    auto* cdata = new XmlText(L"a < b && c");
    // As CDATA the text stands between its marks unescaped, '<' and '&' included. Without the flag
    // it would be saved as ordinary text and the bytes would differ from the fixture.
    cdata->SetCData(true);
    code->LinkEndChild(cdata);
    shader->LinkEndChild(code);
    doc->LinkEndChild(shader);
    return doc;
}

// Pairs a file with the function that builds its tree. It holds the function and not a tree, so
// each use gets a fresh document that it may change or drop.
struct Fixture {
    const char* file;
    std::function<std::unique_ptr<XmlDocument>()> build;
};

const Fixture kFixtures[] = {{"settings.xml", SettingsTree}, {"shader.xml", ShaderTree}};

// The fixture's text (UTF-16LE after its mark, all in the first plane).
std::wstring FixtureText(const std::string& file)
{
    const Bytes bytes = ReadBytes(kData + file);
    std::wstring text;
    // Starts at 2 to step over the mark and joins each pair low byte first: 0x41 0x00 gives
    // 0x0041. The halves of a surrogate pair would come out as two characters, hence the limit to
    // the first plane.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
    return text;
}

enum class Encoding { Utf16Le, Utf16Be, Utf8WithMark, EightBit };

// Gives the bytes of a file: the mark, if the encoding has one, then each character. It is only
// right for characters that fit: below 0x10000 for the UTF-16 forms, below 0x800 for UTF-8 and
// below 0x100 for EightBit, as higher bits are cut off or spill over without notice.
Bytes Encode(const std::wstring& text, Encoding encoding)
{
    Bytes out;
    switch (encoding) {
    case Encoding::Utf16Le: out = {0xFF, 0xFE}; break;
    case Encoding::Utf16Be: out = {0xFE, 0xFF}; break;
    case Encoding::Utf8WithMark: out = {0xEF, 0xBB, 0xBF}; break;
    case Encoding::EightBit: break;
    }
    for (wchar_t c : text) {
        const auto u = static_cast<unsigned>(c);
        switch (encoding) {
        case Encoding::Utf16Le: out.insert(out.end(), {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8)}); break;
        case Encoding::Utf16Be: out.insert(out.end(), {static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u)}); break;
        case Encoding::EightBit: out.push_back(static_cast<unsigned char>(u)); break;
        case Encoding::Utf8WithMark:
            if (u < 0x80) {
                out.push_back(static_cast<unsigned char>(u));
            } else {
                out.push_back(static_cast<unsigned char>(0xC0 | (u >> 6)));
                out.push_back(static_cast<unsigned char>(0x80 | (u & 0x3F)));
            }
            break;
        }
    }
    return out;
}

// Expects text whose lines end in a bare line feed. A carriage return already there is copied, so
// "\r\n" turned to CRLF would become "\r\r\n".
std::wstring ReplaceLineEnds(const std::wstring& text, const std::wstring& lineEnd)
{
    std::wstring out;
    for (wchar_t c : text)
        out += c == L'\n' ? lineEnd : std::wstring(1, c);
    return out;
}

using XmlFileTest = FileServicesTest;

// Whole files are compared, so the mark, the indentation, the line ends and the escapes are all
// checked at once.
TEST_F(XmlFileTest, SavedTreesMatchTheFixturesByteForByte)
{
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.file);
        const std::string target = dir.File(f.file);
        ASSERT_TRUE(f.build()->SaveFile(Wide(target).c_str()));
        EXPECT_EQ(ReadBytes(target), ReadBytes(kData + f.file));
    }
}

TEST_F(XmlFileTest, LoadingAFixtureGivesBackItsTreeAndSavesTheSameBytes)
{
    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.file);
        // The constructor only takes the path; LoadFile without an argument reads from it.
        XmlDocument doc(Wide(kData + f.file));
        ASSERT_TRUE(doc.LoadFile()) << doc.ErrorDesc();
        // The built document is a temporary that lives to the end of this whole expression, long
        // enough for DumpTree to walk its nodes.
        EXPECT_EQ(DumpTree(doc.FirstChild()), DumpTree(f.build()->FirstChild()));
        const std::string copy = dir.File(f.file);
        ASSERT_TRUE(doc.SaveFile(Wide(copy).c_str()));
        EXPECT_EQ(ReadBytes(copy), ReadBytes(kData + f.file));
    }
}

// Runs four encodings with three line ends, twelve files in all. Each must save to the fixture's
// bytes, so a save does not depend on the encoding or the line ends the document was read with.
TEST_F(XmlFileTest, EveryEncodingAndLineEndLoadsToTheSameFile)
{
    const std::wstring text = FixtureText("settings.xml");
    const Bytes expected = ReadBytes(kData + "settings.xml");
    for (Encoding encoding : {Encoding::Utf16Le, Encoding::Utf16Be, Encoding::Utf8WithMark, Encoding::EightBit}) {
        for (const wchar_t* lineEnd : {L"\n", L"\r\n", L"\r"}) {
            // For "\r" the second character is the closing zero, for "\r\n" it is the line feed,
            // which tells the two apart.
            SCOPED_TRACE(testing::Message() << "encoding " << static_cast<int>(encoding) << ", line end "
                                            << (lineEnd[0] == L'\n' ? "LF" : lineEnd[1] ? "CRLF" : "CR"));
            const std::string source = dir.File("source.xml");
            WriteBytes(source, Encode(ReplaceLineEnds(text, lineEnd), encoding));
            XmlDocument doc;
            ASSERT_TRUE(doc.LoadFile(Wide(source).c_str())) << doc.ErrorDesc();
            const std::string saved = dir.File("saved.xml");
            ASSERT_TRUE(doc.SaveFile(Wide(saved).c_str()));
            EXPECT_EQ(ReadBytes(saved), expected);
        }
    }
}

TEST_F(XmlFileTest, CarriageReturnsInValuesAreReadAsLineFeeds)
{
    for (const wchar_t* lineEnd : {L"\r\n", L"\r"}) {
        // Puts the line end into an attribute and a comment, two places where white space is not
        // condensed, so a carriage return left behind, or a CRLF read as two line feeds, would
        // show.
        const std::wstring text = std::wstring(L"<a b=\"x") + lineEnd + L"y\"><!--1" + lineEnd + L"2--></a>";
        WriteBytes(dir.File("a.xml"), Encode(text, Encoding::Utf16Le));
        XmlDocument doc;
        ASSERT_TRUE(doc.LoadFile(dir.WideFile("a.xml").c_str()));
        EXPECT_STREQ(doc.FirstChildElement()->Attribute(L"b"), L"x\ny");
        EXPECT_STREQ(doc.FirstChildElement()->FirstChild()->Value(), L"1\n2");
    }
}

TEST_F(XmlFileTest, TextsBeyondTheFirstPlaneAndTheFormatBufferSurviveARoundTrip)
{
    const std::wstring longValue(20000, L'v');
    XmlDocument doc;
    auto* root = new XmlElement(L"R");
    root->SetAttribute(L"long", longValue);
    root->LinkEndChild(new XmlText(L"\U0001F600"));
    doc.LinkEndChild(root);
    ASSERT_TRUE(doc.SaveFile(dir.WideFile("r.xml").c_str()));
    const Bytes bytes = ReadBytes(dir.File("r.xml"));
    // The character as a surrogate pair, low bytes first. 0x1F600 - 0x10000 is 0xF600; its top ten
    // bits, 0x3D, give 0xD83D, and its low ten, 0x200, give 0xDE00.
    const Bytes smiley = {0x3D, 0xD8, 0x00, 0xDE};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), smiley.begin(), smiley.end()), bytes.end());

    XmlDocument back;
    ASSERT_TRUE(back.LoadFile(dir.WideFile("r.xml").c_str()));
    EXPECT_EQ(back.FirstChildElement()->Attribute(L"long"), longValue);
    EXPECT_STREQ(back.FirstChildElement()->GetText(), L"\U0001F600");
}

TEST_F(XmlFileTest, AFileThatCannotBeReadIsErrorTwoAndLeavesNoChildren)
{
    // The link points to its own name, so following it never arrives at a file.
    std::filesystem::create_symlink("loop.xml", dir.File("loop.xml"));
    const std::pair<std::string, std::wstring> cases[] = {
        {dir.File("missing.xml"), L"Failed to open file: the file does not exist"},
        {dir.Path(), L"Failed to open file: it is a folder"},
        {dir.File("loop.xml"), L"Failed to open file: it is a symbolic link that loops"},
    };
    for (const auto& [path, said] : cases) {
        XmlDocument doc;
        // An old child shows that a failed load empties the document, while the path asked for
        // still becomes its value.
        doc.LinkEndChild(new XmlElement(L"old"));
        EXPECT_FALSE(doc.LoadFile(Wide(path).c_str()));
        EXPECT_EQ(doc.ErrorId(), XmlErrorOpeningFile);
        EXPECT_EQ(std::wstring(doc.ErrorDesc()), said);
        EXPECT_EQ(doc.FirstChild(), nullptr);
        EXPECT_EQ(doc.ValueText(), Wide(path));
    }
}

// Refused before anything is read: a file past the limit would take
// gigabytes once parsed, and a FIFO would wait for a writer for ever.
TEST_F(XmlFileTest, LargeFilesAndFifosAreRefusedBeforeTheyAreRead)
{
    ScopedTrace trace;
    const std::string large = dir.File("large.xml"), fifo = dir.File("fifo.xml");
    WriteBytes(large, Bytes{'<', 'a', '/', '>'});
    // Stretches the file to one byte past the limit; the added part reads as zeros. The file
    // begins with a well-formed element, so its size alone is the reason to refuse it.
    ASSERT_EQ(::truncate(large.c_str(), XmlDocument::kMaxFileBytes + 1), 0);
    // Nobody opens the other end, so a plain open for reading would hang the test here instead of
    // failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        XmlErrorId error;
        const wchar_t* description;
        std::wstring line;
    };
    // The limit is 64 * 1024 * 1024 = 67108864 bytes, and the large file has one more. /dev/zero
    // never ends, so reading until the end of the file would not return.
    const Case cases[] = {
        {large, XmlErrorFileTooLarge, L"File too large to read (more than 64 MiB).",
         L"XML file " + Wide(large) + L" holds 67108865 bytes, more than the 67108864 that are read"},
        {fifo, XmlErrorNotAFile, L"Not a regular file.", L"XML file " + Wide(fifo) + L" is not a regular file and is not read"},
        {"/dev/zero", XmlErrorNotAFile, L"Not a regular file.", L"XML file /dev/zero is not a regular file and is not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Each case must leave exactly one line in the trace, so the lines of the case before have
        // to go first.
        trace->Clear();
        XmlDocument doc;
        EXPECT_FALSE(doc.LoadFile(Wide(c.path).c_str()));
        EXPECT_EQ(doc.ErrorId(), c.error);
        EXPECT_STREQ(doc.ErrorDesc(), c.description);
        EXPECT_EQ(trace->LogLines(), std::vector<std::wstring>{c.line});
    }
}

// Four blanks a level up to 16 levels: a file nested 200 deep is not
// written many times larger than it reads, and reads back the same.
TEST_F(XmlFileTest, IndentationStopsGrowingAtSixteenLevels)
{
    XmlDocument doc;
    XmlNode* parent = &doc;
    // Makes a chain in which each element is the only child of the one before. N holds the level,
    // so a level lost or swapped would show in the dump.
    for (int level = 0; level < 200; ++level) {
        auto* element = new XmlElement(L"LEVEL");
        element->SetAttribute(L"N", level);
        parent->LinkEndChild(element);
        parent = element;
    }
    const std::string saved = dir.File("deep.xml");
    ASSERT_TRUE(doc.SaveFile(Wide(saved).c_str()));
    const Bytes bytes = ReadBytes(saved);
    std::wstring text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
    std::size_t widest = 0;
    // Takes one line per turn and counts its leading blanks. The last line may have no line feed;
    // find then gives npos, which min brings down to the size of the text. An empty line counts as
    // 0.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find(L'\n', start), text.size());
        widest = std::max(widest, text.find_first_not_of(L' ', start) - start);
        start = end + 1;
    }
    // 16 levels of four blanks are 64. Growing without a limit, the innermost of the 200 elements
    // would stand behind nearly 800.
    EXPECT_EQ(widest, 64u);
    XmlDocument read(Wide(saved));
    ASSERT_TRUE(read.LoadFile()) << read.ErrorDesc();
    EXPECT_EQ(DumpTree(read.FirstChild()), DumpTree(doc.FirstChild()));

    // An attribute as deep still reports its error where it stands.
    std::wstring broken;
    // Each of the 200 open tags takes a row of its own, so the attribute without a value stands in
    // row 201.
    for (int level = 0; level < 200; ++level)
        broken += L"<LEVEL>\n";
    broken += L"<LEVEL N/>";
    XmlDocument damaged;
    damaged.Parse(broken.c_str());
    EXPECT_EQ(damaged.ErrorId(), XmlErrorAttributes);
    EXPECT_EQ(damaged.ErrorRow(), 201);
}

TEST_F(XmlFileTest, AParseErrorKeepsWhatWasReadBeforeIt)
{
    // The element b is never closed, which is an error in its value, but a was complete before it
    // and must stay.
    WriteBytes(dir.File("cut.xml"), Encode(L"<a/><b>", Encoding::Utf16Le));
    XmlDocument doc;
    EXPECT_FALSE(doc.LoadFile(dir.WideFile("cut.xml").c_str()));
    EXPECT_EQ(doc.ErrorId(), XmlErrorElementValue);
    EXPECT_STREQ(doc.FirstChildElement()->Value(), L"a");
    EXPECT_TRUE(doc.LoadFile(Wide(kData + "shader.xml").c_str())) << "a later load starts without the old error";
}

// A loaded file's long values stay in the file's text (its quotes hold the
// value's length and end): the tree, its save and the places of errors
// after such a value are those of the same text read from a string.
TEST_F(XmlFileTest, LongValuesLeftInTheFilesTextReadAsFromAString)
{
    const std::wstring longValue(300, L'x');
    // Decodes to 300 characters as well but takes 304 in the file, so unlike the value of a it
    // cannot be used just as it stands there.
    const std::wstring withReference = std::wstring(299, L'y') + L"&amp;";
    const std::wstring good = L"<r a=\"" + longValue + L"\"\n   b='" + withReference + L"' c=\"" +
                              std::wstring(255, L'z') + L"\">\n\t<e k=\"" + longValue + L"\"/>\n</r>";
    // Cuts off the four characters of the end tag and adds an element with a repeated attribute.
    // The error now lies after all the long values, so its row and column come out right only if
    // those were counted in full.
    const std::wstring bad = good.substr(0, good.size() - 4) + L"<e d='1' d='2'/></r>";
    for (const std::wstring* text : {&good, &bad}) {
        SCOPED_TRACE(text == &good ? "good" : "bad");
        WriteBytes(dir.File("long.xml"), Encode(*text, Encoding::Utf8WithMark));
        XmlDocument loaded, parsed;
        // The result is left unchecked because the bad text has to fail; the errors of both
        // documents are compared instead.
        loaded.LoadFile(dir.WideFile("long.xml").c_str());
        parsed.Parse(text->c_str());
        EXPECT_EQ(loaded.ErrorId(), parsed.ErrorId());
        EXPECT_EQ(loaded.ErrorRow(), parsed.ErrorRow());
        EXPECT_EQ(loaded.ErrorColumn(), parsed.ErrorColumn());
        ASSERT_NE(loaded.FirstChildElement(), nullptr);
        EXPECT_EQ(DumpTree(loaded.FirstChildElement()), DumpTree(parsed.FirstChildElement()));
        EXPECT_EQ(loaded.FirstChildElement()->Attribute(L"a"), longValue);
        EXPECT_EQ(loaded.FirstChildElement()->FirstChildElement()->Row(), 3);
    }
    XmlDocument loaded;
    WriteBytes(dir.File("long.xml"), Encode(good, Encoding::Utf8WithMark));
    ASSERT_TRUE(loaded.LoadFile(dir.WideFile("long.xml").c_str()));
    ASSERT_TRUE(loaded.SaveFile(dir.WideFile("saved.xml").c_str()));
    XmlDocument parsed;
    parsed.Parse(good.c_str());
    ASSERT_TRUE(parsed.SaveFile(dir.WideFile("expected.xml").c_str()));
    EXPECT_EQ(ReadBytes(dir.File("saved.xml")), ReadBytes(dir.File("expected.xml")));
}

// A file system whose files for writing are made by the test.
class InjectingFileSystem : public WXWSysFileSystem {
public:
    // While this is empty, files are opened as usual. Once set, it receives the stream of each new
    // file and has to wrap or close it.
    std::function<VexFile*(std::FILE*)> makeWriter;

    VexFile* Open(const wchar_t* path, const char* mode) override
    {
        // Only the mode with which a save creates its temporary file is caught; reads and other
        // opens pass through. The x makes fopen fail if the file already exists.
        if (std::string(mode) != "wbx" || !makeWriter)
            return WXWSysFileSystem::Open(path, mode);
        std::FILE* stream = std::fopen(wxString(path).fn_str(), "wbx");
        return stream ? makeWriter(stream) : nullptr;
    }
};

// Writes until its budget of bytes is spent, then fails.
class ShortWriter : public WXVexFile {
public:
    ShortWriter(std::FILE* stream, std::size_t budget) : WXVexFile(stream), m_budget(budget) {}
    std::size_t Write(const void* buffer, std::size_t itemSize, std::size_t count) override
    {
        // A write that does not fit is refused whole and costs nothing. With 40 bytes left, a
        // write of 50 returns 0 and puts nothing out, while a later one of 10 still succeeds and
        // leaves 30.
        if (itemSize * count > m_budget)
            return 0;
        m_budget -= itemSize * count;
        return WXVexFile::Write(buffer, itemSize, count);
    }

private:
    std::size_t m_budget;
};

struct XmlSaveFailureTest : FileServicesTest {
    // Gives the fixture its file system and keeps a plain pointer to it, through which the tests
    // set makeWriter.
    SysFileSystem* MakeFileSystem() override { return injecting = new InjectingFileSystem; }

    // Saves over an existing file and checks that it failed and changed nothing.
    void ExpectSaveFailsAndKeepsTheOldFile(const std::string& target)
    {
        // The names are taken as well as the bytes, since a temporary file left behind would leave
        // the target itself untouched.
        const std::vector<std::string> namesBefore = dir.Names();
        const Bytes before = ReadBytes(target);
        EXPECT_FALSE(SettingsTree()->SaveFile(Wide(target).c_str()));
        EXPECT_EQ(ReadBytes(target), before);
        EXPECT_EQ(dir.Names(), namesBefore) << "no temporary file is left behind";
    }

    // MakeFileSystem has to run after construction: called from the base's constructor it would
    // not reach the override above.
    InjectingFileSystem* injecting = nullptr;
};

TEST_F(XmlSaveFailureTest, AFailedWriteKeepsThePreviousFile)
{
    // The old file holds the other fixture, so even a save that got through in part could not be
    // mistaken for it.
    WriteBytes(dir.File("prefs.xml"), ReadBytes(kData + "shader.xml"));
    // 0 refuses the first byte, 1 is less than the two-byte mark, 2 is just the mark, and 40
    // leaves room for 19 characters after it.
    for (std::size_t budget : {0, 1, 2, 40}) {
        SCOPED_TRACE(budget);
        injecting->makeWriter = [budget](std::FILE* s) { return new ShortWriter(s, budget); };
        ExpectSaveFailsAndKeepsTheOldFile(dir.File("prefs.xml"));
    }
}

TEST_F(XmlSaveFailureTest, AFullDiskKeepsThePreviousFile)
{
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    WriteBytes(dir.File("prefs.xml"), ReadBytes(kData + "shader.xml"));
    // Writes to /dev/full fail for lack of space, but a buffered stream may accept the bytes and
    // report that only when it is flushed or closed. A save that looked at its writes alone could
    // take this for success.
    injecting->makeWriter = [](std::FILE* s) {
        std::fclose(s); // the temporary file is made, but everything goes to a full device
        return new WXVexFile(std::fopen("/dev/full", "wb"));
    };
    ExpectSaveFailsAndKeepsTheOldFile(dir.File("prefs.xml"));
}

TEST_F(XmlSaveFailureTest, AReadOnlyFolderKeepsThePreviousFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    WriteBytes(dir.File("prefs.xml"), ReadBytes(kData + "shader.xml"));
    // Without the right to write into the folder no temporary file can be made. The old file
    // itself stays writable, so a save that wrote straight into it would succeed and be caught
    // here. makeWriter is not set, so the ordinary opening is what fails.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
    ExpectSaveFailsAndKeepsTheOldFile(dir.File("prefs.xml"));
}

TEST_F(XmlSaveFailureTest, ATargetThatCannotBeReplacedIsReported)
{
    const std::string target = dir.File("folder.xml");
    std::filesystem::create_directory(target);
    // A file cannot be renamed onto a folder, and with something inside the folder cannot be
    // removed as an empty one either. Here the save fails at its last step, after the temporary
    // file was written, which must then be gone.
    WriteBytes(target + "/inside", {1, 2, 3});
    const std::vector<std::string> namesBefore = dir.Names();
    EXPECT_FALSE(SettingsTree()->SaveFile(Wide(target).c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(dir.Names(), namesBefore);
}

// A save killed before its rename leaves its temporary file beside the
// target; the next save removes those of ended processes and nothing else.
TEST_F(FileServicesTest, ASaveRemovesTheTemporariesOfKilledSavesOnly)
{
    const std::string target = dir.File("project.pavo");
    // A live process whose id goes into some of the leftovers. It has to last until the save is
    // over, or its files would count as those of an ended process.
    WaitingProcess running;
    std::vector<std::string> dead, kept;
    PlantSaveLeftovers(target, running.Id(), dead, kept);
    ASSERT_TRUE(SettingsTree()->SaveFile(Wide(target).c_str()));
    for (const std::string& name : dead)
        EXPECT_FALSE(std::filesystem::exists(name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(name)) << name;
    EXPECT_EQ(ReadBytes(target), ReadBytes(kData + "settings.xml"));
}

} // namespace
