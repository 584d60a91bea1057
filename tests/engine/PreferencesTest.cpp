// The preferences record and file: the defaults byte for byte, values read
// in range, what reaches the GPU layer, damaged and refused files, the
// values other threads read while the dialog replaces the record, and the
// slideshow time folders ask for.
#include "EngineFixture.h"

#include "engine/PreferencesSlideshowSettings.h"
#include "tests/support/DecimalCommaLocale.h"
#include "tests/support/FullFolderFileSystem.h"
#include "tests/support/ReadOnlyFolderFileSystem.h"
#include "tests/support/RenameRefusingFileSystem.h"
#include "tests/support/Watchdog.h"

#include "core/xml/XmlDocument.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

// A relative path: the tests find their data only when run from the directory that holds tests/.
const std::string kData = "tests/data/engine/";

// File() is the path that Load and Save of the Preferences singleton use, so a test prepares a
// file there before loading and reads it back after saving. Deleting the singleton and calling
// Prefs() again stands for a restart of the program.
struct PreferencesTest : EngineFixture {
    std::string File() const { return dir.File("prefs/Pavo_preferences.xml"); }
    // Writes the text as UTF-16 little endian behind the byte order mark FF FE, low byte first:
    // '<' becomes 3C 00. Each character gives exactly two bytes, so one above U+FFFF would lose
    // its upper bits; keep the test texts below that.
    void WriteFile(const std::wstring& text)
    {
        Bytes bytes = {0xFF, 0xFE};
        for (wchar_t c : text) {
            bytes.push_back(static_cast<unsigned char>(c & 0xFF));
            bytes.push_back(static_cast<unsigned char>(c >> 8));
        }
        WriteBytes(File(), bytes);
    }
    static Preferences* Prefs() { return Preferences::GetInstance(); }
    // Asks the GPU layer and not the record, so a test can tell what a load passed on from what it
    // merely stored.
    static IntSize EngineSize() { return GPUEnginePreferencesService::GetInstance()->GetEngineSize(); }
    // The defaults on a card without full blend support, as the fixture has.
    static PreferencesData Defaults()
    {
        PreferencesData data;
        data.disableBrightness = true;
        return data;
    }
};

TEST_F(PreferencesTest, WithoutAFileTheDefaultsHoldAndTheFirstSaveWritesThemAll)
{
    Prefs()->Load();
    EXPECT_EQ(Prefs()->GetData(), Defaults());
    EXPECT_EQ(EngineSize(), IntSize(640, 480));
    EXPECT_EQ(GPUEnginePreferencesService::GetInstance()->GetPreviewScale(), 1.0f);
    EXPECT_STREQ(Prefs()->GetFinalFx(), L"Contrast");
    EXPECT_EQ(Prefs()->GetSlideshowTime(), 3);
    EXPECT_TRUE(Prefs()->GetDisableBrightness());
    ASSERT_TRUE(Prefs()->Save());
    // A byte comparison: a changed default, attribute order or layout of the saved file needs the
    // data file changed with it.
    EXPECT_EQ(ReadBytes(File()), ReadBytes(kData + "default_preferences.xml"));
}

TEST_F(PreferencesTest, ValuesAreReadDecimalAndInRange)
{
    struct Case {
        std::wstring file;
        // A plain function pointer, so the lambdas in the table must capture nothing.
        void (*expect)(PreferencesData&); // changes the defaults into the expected record
        // What the GPU layer holds after the load. A wrong root element ends the load before
        // anything is passed on, so the loop's markers 1 x 1 and 0.25 stay. With the right root
        // but no DATA as its first child, the defaults 640 x 480 and 1.0 are still passed on.
        IntSize engineSize;
        float previewScale;
        std::wstring traced; // a line the load logs, when not empty
    };
    const std::wstring at = L"Preferences " + Wide(File()) + L": ";
    const auto data = [](const std::wstring& attributes) {
        return L"<PAVO_Preferences><DATA " + attributes + L" /></PAVO_Preferences>";
    };
    // Whole numbers are read as decimal digits up to the first other character: "0x10" gives 0,
    // which is clamped to 1, and "010" gives ten, not eight. A flag is true for 2 as well as 1,
    // and text that is no number reads as 0. A width or height of 0 or less falls back to its
    // default instead of being clamped. Attribute names are case-sensitive, so a lower-case width
    // changes nothing.
    const Case cases[] = {
        {data(L"WIDTH=\"1024\" HEIGHT=\"768\""),
         [](PreferencesData& d) {
             d.width = 1024;
             d.height = 768;
         },
         {1024, 768}, 1.0f, L""},
        {data(L"BEATCOUNT=\"0x10\""), [](PreferencesData& d) { d.beatCount = 1; }, {640, 480}, 1.0f,
         at + L"BEATCOUNT 0 is outside 1 to 64 and is clamped to 1"},
        {data(L"BEATCOUNT=\"010\""), [](PreferencesData& d) { d.beatCount = 10; }, {640, 480}, 1.0f, L""},
        {data(L"MASKONA=\"2\" QTSOUND=\"0\""), [](PreferencesData& d) { d.maskOnA = true; }, {640, 480}, 1.0f, L""},
        {data(L"PREVIEWQ=\"abc\""), [](PreferencesData& d) { d.previewQuality = 0.0f; }, {640, 480}, 0.0f, L""},
        {data(L"PREVIEWQ=\"0.5\""), [](PreferencesData& d) { d.previewQuality = 0.5f; }, {640, 480}, 0.5f, L""},
        {data(L"PREVIEWQ=\"inf\" SCRATCHSENSITIVITY=\"1e3\""), [](PreferencesData& d) {
             // An infinite quality is taken as 0. The sensitivity is a whole number, so reading
             // "1e3" stops at the e and leaves 1.
             d.previewQuality = 0.0f;
             d.scratchSensitivity = 1;
         },
         {640, 480}, 0.0f, L""},
        // The record keeps what the file says; the GPU layer gets a scale it can use.
        {data(L"PREVIEWQ=\"100\""), [](PreferencesData& d) { d.previewQuality = 100.0f; }, {640, 480}, 16.0f,
         L"Preview quality 100.000000 is outside 0 to 16.000000: 16.000000 is used"},
        {data(L"PREVIEWQ=\"-3\""), [](PreferencesData& d) { d.previewQuality = -3.0f; }, {640, 480}, 0.0f,
         L"Preview quality -3.000000 is outside 0 to 16.000000: 0.000000 is used"},
        {data(L"WIDTH=\"0\" HEIGHT=\"-5\" SLIDESHOWTIME=\"0\""), [](PreferencesData& d) { d.slideshowTime = 1; },
         {640, 480}, 1.0f, at + L"SLIDESHOWTIME 0 is outside 1 to 3600 and is clamped to 1"},
        {data(L"HEIGHT=\"-5\""), [](PreferencesData&) {}, {640, 480}, 1.0f, at + L"HEIGHT -5 is not a size: 480 is used"},
        // Out of what the dialog offers: clamped, with a line; 0 or less
        // switches a purge off, as the dialog itself writes it.
        {data(L"BEATCOUNT=\"-4\" AUTOPURGETIMER=\"-1\" AUTOPURGEMEMORY=\"0\""),
         [](PreferencesData& d) {
             d.beatCount = 1;
             d.autoPurgeTimer = -1;
             d.autoPurgeMemory = 0;
         },
         {640, 480}, 1.0f, at + L"BEATCOUNT -4 is outside 1 to 64 and is clamped to 1"},
        {data(L"AUTOPURGETIMER=\"100000\" SLIDESENSITIVITY=\"-20\""),
         [](PreferencesData& d) {
             // One value is clamped from each side: 100000 comes down to 240 and -20 goes up to 0.
             d.autoPurgeTimer = 240;
             d.slideSensitivity = 0;
         },
         {640, 480}, 1.0f, at + L"AUTOPURGETIMER 100000 is outside 1 to 240 and is clamped to 240"},
        {data(L"SCRATCHSENSITIVITY=\"101\" SLIDESENSITIVITY=\"100\""),
         [](PreferencesData& d) {
             // 101 is brought back to the upper bound, while 100 is the bound itself and passes
             // unchanged.
             d.scratchSensitivity = 100;
             d.slideSensitivity = 100;
         },
         {640, 480}, 1.0f, at + L"SCRATCHSENSITIVITY 101 is outside 0 to 100 and is clamped to 100"},
        {data(L"width=\"1024\" FINALFX=\"Invert\""), [](PreferencesData& d) { d.finalFx = L"Invert"; }, {640, 480},
         1.0f, L""},
        {L"<Preferences><DATA WIDTH=\"1024\" /></Preferences>", [](PreferencesData&) {}, {1, 1}, 0.25f,
         L"could not find preferences master node"},
        {L"<PAVO_Preferences><OTHER /><DATA WIDTH=\"1024\" /></PAVO_Preferences>", [](PreferencesData&) {},
         {640, 480}, 1.0f, L"Could not find data node"},
    };
    // Holds for the whole loop: "0.5" must read as a half although the locale's own decimal sign
    // is the comma.
    DecimalCommaLocale comma;
    for (const Case& c : cases) {
        // Copies character by character into a narrow string, which is enough because the files in
        // the table are plain ASCII.
        SCOPED_TRACE(std::string(c.file.begin(), c.file.end()));
        // A fresh instance and an empty trace for each case; otherwise values or log lines of the
        // case before could satisfy the checks.
        DeleteSingleton<Preferences>();
        trace->Clear();
        WriteFile(c.file);
        // Made before the markers are set, so that nothing done while the instance is created can
        // overwrite them.
        Prefs();
        // Only a load that pushes overwrites these.
        GPUEnginePreferencesService::GetInstance()->SetEngineSize(IntSize(1, 1));
        GPUEnginePreferencesService::GetInstance()->SetPreviewScale(0.25f);
        Prefs()->Load();
        PreferencesData expected = Defaults();
        c.expect(expected);
        EXPECT_EQ(Prefs()->GetData(), expected);
        EXPECT_EQ(EngineSize(), c.engineSize);
        EXPECT_EQ(GPUEnginePreferencesService::GetInstance()->GetPreviewScale(), c.previewScale);
        if (!c.traced.empty()) {
            EXPECT_TRUE(trace->Has(c.traced)) << testing::PrintToString(trace->LogLines());
        }
        // What is read is what the next save writes back.
        ASSERT_TRUE(Prefs()->Save());
        // The second load has to start from a new instance, or it would compare the record with
        // itself. A quality of 100 comes back as 100, since the limit of 16 applies only to what
        // the GPU layer is given.
        DeleteSingleton<Preferences>();
        Prefs()->Load();
        EXPECT_EQ(Prefs()->GetData(), expected);
    }
}

TEST_F(PreferencesTest, ASavedRecordReadsBackEqualUnderADecimalCommaLocale)
{
    DecimalCommaLocale comma;
    PreferencesData data = Prefs()->GetData();
    // The ampersand here and the quotation marks in the MIDI name below have to be escaped in an
    // XML attribute and restored on reading.
    data.background = L"bin:Back & Front.png";
    data.selectedMonitor = L"\\\\.\\DISPLAY2";
    // A fraction is what a decimal comma would disturb, in the writing as well as in the reading.
    data.previewQuality = 0.333333f;
    data.exclusiveMode = true;
    data.beatCount = 12;
    data.midiInterface = L"USB \"MIDI\"";
    data.slideSensitivity = 40;
    Prefs()->SetData(data);
    ASSERT_TRUE(Prefs()->Save());
    EXPECT_EQ(EngineSize(), IntSize(640, 480));

    DeleteSingleton<Preferences>();
    Prefs()->Load();
    EXPECT_EQ(Prefs()->GetData(), data);
    EXPECT_EQ(GPUEnginePreferencesService::GetInstance()->GetPreviewScale(), 0.333333f);
}

TEST_F(PreferencesTest, AFileThatDoesNotParseIsKeptAsideBeforeTheDefaultsAreWritten)
{
    // The DATA tag is never closed, so the file as a whole does not parse and its width of 1024
    // must not reach the record.
    WriteFile(L"<PAVO_Preferences><DATA WIDTH=\"1024\"");
    // Read before the load, because the load puts the file aside under another name.
    const Bytes damaged = ReadBytes(File());
    Prefs()->Load();
    EXPECT_EQ(Prefs()->GetData(), Defaults());
    EXPECT_TRUE(trace->HasPrefix(L"The preferences file " + Wide(File()) + L" could not be read"));
    EXPECT_EQ(ReadBytes(File() + ".bak"), damaged);
    // The damaged content is already in the .bak file, so this save can write the defaults without
    // losing it, and must leave the .bak as it is.
    ASSERT_TRUE(Prefs()->Save());
    EXPECT_EQ(ReadBytes(File()), ReadBytes(kData + "default_preferences.xml"));
    EXPECT_EQ(ReadBytes(File() + ".bak"), damaged);
}

// A named pipe in the file's place is never waited on: it is put aside as a
// damaged file is, and the save writes a file of its own.
TEST_F(PreferencesTest, ANamedPipeAsTheFileIsPutAsideUnreadAndTheSaveWritesAFile)
{
    // Opening a pipe for reading normally blocks until somebody opens it for writing. A load that
    // did so would hang the test, and the watchdog guards against that.
    Watchdog watchdog;
    // mkfifo does not create missing folders.
    std::filesystem::create_directories(dir.File("prefs"));
    ASSERT_EQ(mkfifo(File().c_str(), 0600), 0);
    EXPECT_EQ(Prefs()->Load(), L"Not a regular file.");
    EXPECT_EQ(Prefs()->GetData(), Defaults());
    EXPECT_TRUE(trace->Has(L"The preferences file " + Wide(File()) + L" could not be read (Not a regular file.); it is "
                           L"kept as " + Wide(File()) + L".bak"))
        << testing::PrintToString(trace->LogLines());
    struct stat info {};
    ASSERT_EQ(::stat((File() + ".bak").c_str(), &info), 0);
    // The .bak is the pipe itself, moved and not copied. stat looks at it without opening it, so
    // this check cannot block either.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ASSERT_TRUE(Prefs()->Save());
    EXPECT_EQ(ReadBytes(File()), ReadBytes(kData + "default_preferences.xml"));
}

// A preferences file is a kilobyte: one of megabytes is refused before it is
// parsed (a parsed document costs some 25 times its file), and set aside as
// a damaged one is.
TEST_F(PreferencesTest, AFileOfMegabytesIsRefusedUnparsedAndKeptAside)
{
    std::string large = "<PAVO_Preferences><DATA WIDTH=\"1024\" /></PAVO_Preferences>";
    // Trailing spaces keep the document well formed while making it 2097152 + 1 = 2097153 bytes
    // long. Had it been parsed, the width would be 1024, so finding the defaults shows that its
    // size alone refused it.
    large.resize(std::size_t(XmlDocument::kMaxSmallFileBytes) + 1, ' ');
    WriteBytes(File(), Bytes(large.begin(), large.end()));
    EXPECT_EQ(Prefs()->Load(), L"File too large to read (more than 2048 KiB).");
    EXPECT_EQ(Prefs()->GetData(), Defaults());
    EXPECT_TRUE(trace->Has(L"XML file " + Wide(File()) + L" holds 2097153 bytes, more than the 2097152 that are read"));
    EXPECT_EQ(ReadBytes(File() + ".bak").size(), large.size());
}

TEST_F(PreferencesTest, FrameValuesMayBeReadWhileTheRecordIsReplaced)
{
    // Taken before the thread starts, so the reader never goes through GetInstance itself.
    Preferences* const prefs = Prefs();
    std::atomic<bool> stop{false};
    std::atomic<long> seen{0};
    std::thread reader([&] {
        while (!stop.load()) {
            // The reader keeps to numbers and flags. The main thread replaces the background text
            // as well, but this test says nothing about reading texts from another thread.
            const long sum = prefs->GetSlideshowTime() + prefs->GetScratchSensitivity() +
                             prefs->GetSlideSensitivity() + prefs->GetMaskOnA() + prefs->GetDisableBrightness();
            // Gives the values read a use, so the reads cannot be dropped as having no effect.
            seen.store(sum);
        }
    });
    PreferencesData data = prefs->GetData();
    for (int i = 0; i < 2000; ++i) {
        data.slideshowTime = 1 + i % 9;
        // SetData takes values outside the ranges a load clamps to: the sensitivities end at 1999
        // and -1999 and are read back so.
        data.scratchSensitivity = i;
        data.slideSensitivity = -i;
        data.maskOnA = i % 2 == 0;
        data.disableBrightness = i % 3 == 0;
        data.background = std::to_wstring(i);
        prefs->SetData(data);
    }
    stop.store(true);
    reader.join();
    // The last round has i = 1999. 1999 % 9 is 1, so the time is 2; 1999 is odd and leaves 1 when
    // divided by 3, so both flags end false.
    EXPECT_EQ(Prefs()->GetSlideshowTime(), 1 + 1999 % 9);
    EXPECT_EQ(Prefs()->GetScratchSensitivity(), 1999);
    EXPECT_EQ(Prefs()->GetSlideSensitivity(), -1999);
    EXPECT_FALSE(Prefs()->GetMaskOnA());
    EXPECT_FALSE(Prefs()->GetDisableBrightness());
}

// Both threads run the same loop on the same file, so each one reads while the other may be
// saving. A save that wrote the file in place would let a reader meet half a document, which is
// counted as broken.
TEST_F(PreferencesTest, TwoThreadsSavingTheFileAtOnceAlwaysLeaveItWhole)
{
    // Makes the Preferences instance and the file before the second thread exists.
    ASSERT_TRUE(Prefs()->Save());
    std::atomic<int> broken{0};
    const auto saveAndRead = [&] {
        for (int i = 0; i < 200; ++i) {
            EXPECT_TRUE(Prefs()->Save());
            XmlDocument document;
            if (!document.LoadFile(Wide(File()).c_str()) || !document.FirstChildElement(L"PAVO_Preferences"))
                ++broken;
        }
    };
    std::thread other(saveAndRead);
    saveAndRead();
    other.join();
    EXPECT_EQ(broken.load(), 0);
    EXPECT_EQ(ReadBytes(File()), ReadBytes(kData + "default_preferences.xml"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("prefs")))
        names.push_back(entry.path().filename().string());
    // The exact list also rules out a .bak, which would mean that a file had been taken for
    // damaged.
    EXPECT_EQ(names, std::vector<std::string>{"Pavo_preferences.xml"}) << "no temporary file is left behind";
}

TEST_F(PreferencesTest, FoldersAskThePreferencesForTheirSlideshowTime)
{
    // The adapter looks for the preferences at every question and keeps no pointer to them: it
    // answers with the default time before they exist, with 7 once that is set, and with the
    // default again after they are deleted.
    SlideshowSettings::Install(new PreferencesSlideshowSettings);
    EXPECT_EQ(SlideshowSettings::Get()->GetSlideshowTime(), SlideshowSettings::kDefaultSlideshowTime);
    // Has to be checked before the first Prefs() call below, which creates the instance.
    EXPECT_EQ(Preferences::PeekInstance(), nullptr) << "asking does not make the preferences";
    PreferencesData data = Prefs()->GetData();
    data.slideshowTime = 7;
    Prefs()->SetData(data);
    EXPECT_EQ(SlideshowSettings::Get()->GetSlideshowTime(), 7);
    DeleteSingleton<Preferences>();
    EXPECT_EQ(SlideshowSettings::Get()->GetSlideshowTime(), SlideshowSettings::kDefaultSlideshowTime);
    SlideshowSettings::Uninstall();
}

// The same fixture over a file system that refuses to rename, so a save fails when it should put
// the new file in the old one's place.
struct RefusedPreferencesSaveTest : PreferencesTest {
    SysFileSystem* MakeFileSystem() override { return new RenameRefusingFileSystem; }
};

TEST_F(RefusedPreferencesSaveTest, ASaveThatCannotReplaceTheFileSaysSoAndKeepsIt)
{
    WriteFile(L"<PAVO_Preferences><DATA WIDTH=\"800\" /></PAVO_Preferences>");
    const Bytes old = ReadBytes(File());
    // Nothing was loaded, so the record holds the defaults. A save that went through would replace
    // the width of 800, and unchanged bytes therefore show that the old file was kept.
    EXPECT_FALSE(Prefs()->Save());
    EXPECT_EQ(ReadBytes(File()), old);
    EXPECT_TRUE(trace->HasPrefix(L"Error: the preferences could not be saved to " + Wide(File()) + L": "));
}

struct ReadOnlyPreferencesFolderTest : PreferencesTest {
    // Uses dir, so the fixture's directory has to exist before this is called.
    SysFileSystem* MakeFileSystem() override { return new ReadOnlyFolderFileSystem(Wide(dir.File("prefs"))); }
};

TEST_F(ReadOnlyPreferencesFolderTest, AFailedSaveLogsTheFileAndTheReason)
{
    WriteFile(L"<PAVO_Preferences><DATA WIDTH=\"800\" /></PAVO_Preferences>");
    const Bytes old = ReadBytes(File());
    EXPECT_FALSE(Prefs()->Save());
    EXPECT_EQ(ReadBytes(File()), old);
    // The system's own text for EACCES must reach the log, not just a general failure message.
    EXPECT_TRUE(trace->Has(L"Error: the preferences could not be saved to " + Wide(File()) + L": " +
                           Wide(std::strerror(EACCES))))
        << testing::PrintToString(trace->LogLines());
}

// Here the save runs out of space in the prefs folder. The old file must survive that, so it may
// not be emptied or overwritten before the new content has been written in full.
struct FullPreferencesFolderTest : PreferencesTest {
    SysFileSystem* MakeFileSystem() override { return new FullFolderFileSystem(Wide(dir.File("prefs"))); }
};

TEST_F(FullPreferencesFolderTest, ASaveOnAFullDiskSaysTheReasonAndKeepsTheFile)
{
    WriteFile(L"<PAVO_Preferences><DATA WIDTH=\"800\" /></PAVO_Preferences>");
    const Bytes old = ReadBytes(File());
    EXPECT_FALSE(Prefs()->Save());
    EXPECT_EQ(ReadBytes(File()), old);
    EXPECT_TRUE(trace->Has(L"Error: the preferences could not be saved to " + Wide(File()) + L": " +
                           Wide(std::strerror(ENOSPC))))
        << testing::PrintToString(trace->LogLines());
}

} // namespace
