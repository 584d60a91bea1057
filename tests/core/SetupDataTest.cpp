// The settings store: its file, byte for byte, and the value encodings.
#include "tests/support/FileTestSupport.h"

#include "core/ApplicationBase.h"
#include "tests/support/PavoApplication.h"
#include "core/files/Path.h"
#include "core/SetupData.h"
#include "core/text/StringService.h"
#include "core/text/TextConversions.h"
#include "core/Trace.h"
#include "tests/support/FullFolderFileSystem.h"
#include "tests/support/ScopedTrace.h"
#include "tests/support/Watchdog.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

// UTF-16LE with its mark, as the store writes its file.
Bytes Utf16File(const std::wstring& text)
{
    Bytes bytes = {0xFF, 0xFE};
    for (wchar_t c : text) {
        // Low byte first, so 'A' (0x41) becomes 41 00. Each wchar_t gives exactly two bytes with
        // no surrogate pairs, so the text must stay within U+FFFF.
        bytes.push_back(static_cast<unsigned char>(c & 0xFF));
        bytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    return bytes;
}

// Gives each test a store of its own whose file lies in a temporary folder. The application and
// the alias are set up before the store is first asked for, and TearDown undoes the steps in
// reverse.
struct SetupDataTest : FileServicesTest {
    void SetUp() override
    {
        FileServicesTest::SetUp();
        ApplicationBase::Install(new PavoApplication);
        // Sends the store's file to the temporary folder, which is where File() looks for it.
        Path::SetAlias(L"prefs", Wide(dir.Path()));
        store = SetupData::GetInstance();
    }
    void TearDown() override
    {
        // The store is a singleton. Unless it is taken out of the registry, the next test would
        // get this same object from GetInstance.
        SingletonRegistry::GetInstance().Remove(store, true);
        ApplicationBase::Uninstall();
        FileServicesTest::TearDown();
    }
    std::string File() const { return dir.File("Pavo_settings.xml"); }

    SetupData* store = nullptr;
    ScopedTrace<> trace;
};

TEST_F(SetupDataTest, TheFileHoldsOneEntryPerKeyInFirstWrittenOrder)
{
    EXPECT_EQ(store->GetFileName(), L"Pavo_settings.xml");
    // Filled beforehand to show that a failed GetString empties the text instead of leaving it as
    // it was.
    std::wstring text = L"left over";
    EXPECT_FALSE(store->GetString(L"MRULIST", text)) << "no file yet";
    EXPECT_EQ(text, L"");

    EXPECT_TRUE(store->SetString(L"MRULIST", L"a.pavo|b.pavo"));
    EXPECT_TRUE(store->SetInt(L"MAXFLASHWIDTH", -640));
    const unsigned char format[] = {0x00, 0x7F, 0xAB};
    EXPECT_TRUE(store->SetBinary(L"cam:USB <1>:format", format, 3));
    // Writing a key again replaces its data but keeps its place, so MRULIST stays first in the
    // file. Keys are case-sensitive, so "mrulist" on the next line becomes an entry of its own.
    EXPECT_TRUE(store->SetString(L"MRULIST", L"c.pavo"));
    EXPECT_TRUE(store->SetString(L"mrulist", L"other key"));

    // The block 00 7F AB is stored as the upper-case digits 007FAB, and the angle brackets in the
    // key are escaped.
    EXPECT_EQ(ReadBytes(File()), Utf16File(L"<Settings>\n"
                                           L"    <ENTRY KEY=\"MRULIST\" DATA=\"c.pavo\" />\n"
                                           L"    <ENTRY KEY=\"MAXFLASHWIDTH\" DATA=\"-640\" />\n"
                                           L"    <ENTRY KEY=\"cam:USB &lt;1&gt;:format\" DATA=\"007FAB\" />\n"
                                           L"    <ENTRY KEY=\"mrulist\" DATA=\"other key\" />\n"
                                           L"</Settings>\n"));
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"Pavo_settings.xml"})) << "no temporary file is left";

    EXPECT_TRUE(store->GetString(L"MRULIST", text));
    EXPECT_EQ(text, L"c.pavo");
    int width = 0;
    EXPECT_TRUE(store->GetInt(L"MAXFLASHWIDTH", width));
    EXPECT_EQ(width, -640);
    EXPECT_FALSE(store->GetString(L"APPVERSION", text));
}

TEST_F(SetupDataTest, IntegersAreReadFromTheStartOfTheText)
{
    struct Case {
        const wchar_t* stored;
        bool read;
        int value;
    };
    // A number too large is clamped and still counts as read: 99999999999 gives 2147483647. Digits
    // followed by other text count as well, so "12abc" gives 12, but a text without any digit
    // fails.
    const Case cases[] = {
        {L"12", true, 12},       {L"12abc", true, 12},  {L"  -7", true, -7},       {L"+3", true, 3},
        {L"abc", false, 0},      {L"", false, 0},       {L"-", false, 0},         {L"99999999999", true, 2147483647},
    };
    for (const Case& c : cases) {
        store->SetString(L"N", c.stored);
        int value = 0;
        EXPECT_EQ(store->GetInt(L"N", value), c.read) << WideToNarrow(c.stored);
        // The value is compared only after a successful read, so what a failed GetInt leaves in it
        // is not fixed by this test.
        if (c.read) {
            EXPECT_EQ(value, c.value) << WideToNarrow(c.stored);
        }
    }
}

TEST_F(SetupDataTest, ByteBlocksRespectTheCallersBuffer)
{
    const unsigned char bytes[] = {0x00, 0x7F, 0xAB};
    store->SetBinary(L"B", bytes, 3);
    std::size_t length = 0;
    // A null buffer of size 0 asks for the length alone, so a caller can learn that it needs 3
    // bytes before providing them.
    EXPECT_TRUE(store->GetBinary(L"B", nullptr, 0, length));
    EXPECT_EQ(length, 3u);

    unsigned char small[2] = {0x11, 0x22};
    // The block has 3 bytes and the buffer 2. The call must fail without writing the part that
    // would fit.
    EXPECT_FALSE(store->GetBinary(L"B", small, sizeof small, length));
    EXPECT_EQ(small[0], 0x11) << "a buffer too small is left alone";
    EXPECT_EQ(small[1], 0x22);

    unsigned char exact[3] = {};
    EXPECT_TRUE(store->GetBinary(L"B", exact, sizeof exact, length));
    EXPECT_EQ(std::memcmp(exact, bytes, 3), 0);

    // Another program's lower-case digits, and an odd last digit.
    store->SetString(L"L", L"0aff7");
    unsigned char lower[4] = {};
    EXPECT_TRUE(store->GetBinary(L"L", lower, sizeof lower, length));
    // Five digits make two whole bytes, and the odd 7 at the end is dropped.
    EXPECT_EQ(length, 2u);
    // The block is accepted with its length, yet its lower-case pairs are not expected to come out
    // as 0x0A and 0xFF. SetBinary itself writes upper-case digits.
    EXPECT_NE(lower[0], 0x0A);
    EXPECT_NE(lower[1], 0xFF);
    EXPECT_FALSE(store->GetBinary(L"missing", nullptr, 0, length));
}

TEST_F(SetupDataTest, AnUnreadableFileIsKeptAsideAndTheStoreStartsAgain)
{
    // The text breaks off inside the second entry. Entry A is complete, but it is not rescued from
    // a file that cannot be parsed as a whole.
    const Bytes damaged = Utf16File(L"<Settings>\n    <ENTRY KEY=\"A\" DATA=\"1\" />\n    <ENTRY KEY=");
    WriteBytes(File(), damaged);
    std::wstring text;
    EXPECT_FALSE(store->GetString(L"A", text));

    EXPECT_TRUE(store->SetString(L"B", L"2"));
    EXPECT_TRUE(store->GetString(L"B", text));
    EXPECT_EQ(text, L"2");
    // The copy put aside must hold the damaged bytes unchanged, while the new file starts with B
    // alone.
    EXPECT_EQ(ReadBytes(File() + ".bak"), damaged);
    EXPECT_EQ(ReadBytes(File()), Utf16File(L"<Settings>\n    <ENTRY KEY=\"B\" DATA=\"2\" />\n</Settings>\n"));
    // One message covers the whole sequence of a failed read, a write and a read back.
    ASSERT_EQ(trace->LogLines().size(), 1u);
    EXPECT_NE(trace->LogLines()[0].find(L"Pavo_settings.xml"), std::wstring::npos);
}

// A named pipe in the file's place is put aside unread, as a damaged file is.
TEST_F(SetupDataTest, ANamedPipeAsTheFileIsPutAsideUnread)
{
    // Opening a pipe for reading blocks until someone opens it for writing, so a store that simply
    // opened its file would hang here.
    Watchdog watchdog;
    ASSERT_EQ(mkfifo(File().c_str(), 0600), 0);
    std::wstring text;
    EXPECT_FALSE(store->GetString(L"A", text));
    EXPECT_TRUE(store->SetString(L"B", L"2"));
    EXPECT_EQ(ReadBytes(File()), Utf16File(L"<Settings>\n    <ENTRY KEY=\"B\" DATA=\"2\" />\n</Settings>\n"));
    struct stat info {};
    // The entry under the .bak name must itself be a pipe, so it was moved there and not copied as
    // content.
    ASSERT_EQ(::stat((File() + ".bak").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(trace->Has(L"Error: Pavo_settings.xml could not be read (Not a regular file.), it is kept as Pavo_settings.xml.bak"));
}

// A full disk: the save fails, says so with the file and the reason, and the
// file that was there is kept.
TEST_F(SetupDataTest, ASaveOnAFullDiskIsSaidWithTheFileAndKeepsTheOldOne)
{
    EXPECT_TRUE(store->SetString(L"MRULIST", L"a.pavo"));
    const Bytes before = ReadBytes(File());
    // From here on saving into this folder fails with ENOSPC, whose text the log line below has to
    // carry. The first save had to come before this, to leave a file worth keeping.
    SysFileSystem::Install(new FullFolderFileSystem(Wide(dir.Path())));
    EXPECT_FALSE(store->SetString(L"MRULIST", L"b.pavo"));
    EXPECT_EQ(trace->LogLines(), std::vector<std::wstring>{L"Error: the settings could not be saved to " + Wide(File()) +
                                                           L": " + Wide(std::strerror(ENOSPC))});
    EXPECT_EQ(ReadBytes(File()), before);
    // Puts the ordinary file system back for TearDown and later tests. The checks above are
    // EXPECTs, which do not leave the function when they fail, so this line is still reached.
    SysFileSystem::Install(new WXWSysFileSystem);
}

TEST_F(SetupDataTest, EntriesWithoutDataAndFilesWithoutTheRootAreReported)
{
    // The entry without a key is passed over silently. The one for A is found but has no DATA, and
    // that alone accounts for the single log line.
    WriteBytes(File(), Utf16File(L"<Settings><ENTRY DATA=\"no key\" /><ENTRY KEY=\"A\" /></Settings>"));
    std::wstring text;
    EXPECT_FALSE(store->GetString(L"A", text));
    EXPECT_EQ(trace->LogLines(), (std::vector<std::wstring>{L"Error: DATA attribute could not be read in Pavo_settings.xml file"}));

    // The file changes beneath a store that has already read it, so the next GetString must look
    // at the new content and not at what it saw before.
    WriteBytes(File(), Utf16File(L"<Other />"));
    EXPECT_FALSE(store->GetString(L"A", text));
    // A missing root is noted in the debug trace, whereas the missing attribute above went to the
    // log.
    EXPECT_EQ(trace->DebugLines(), (std::vector<std::wstring>{L"Could not find settings master node"}));
    // A readable file without the root gets one at its end.
    EXPECT_TRUE(store->SetString(L"A", L"1"));
    EXPECT_TRUE(store->GetString(L"A", text));
    EXPECT_EQ(ReadBytes(File()),
              Utf16File(L"<Other />\n<Settings>\n    <ENTRY KEY=\"A\" DATA=\"1\" />\n</Settings>\n"));
}

} // namespace
