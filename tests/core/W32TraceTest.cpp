// The log file "log:log.txt" as the installed trace service writes it.
#include "tests/support/FileTestSupport.h"
#include "tests/support/FullFolderFileSystem.h"
#include "tests/support/Watchdog.h"

#include "core/files/Path.h"
#include "core/text/TextConversions.h"
#include "core/W32Trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

Bytes Utf16(const std::wstring& text)
{
    Bytes bytes;
    for (wchar_t c : text) {
        bytes.push_back(static_cast<unsigned char>(c & 0xFF));
        bytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    return bytes;
}

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const Bytes kMark = {0xFF, 0xFE};

struct W32TraceTest : FileServicesTest {
    void SetUp() override
    {
        FileServicesTest::SetUp();
        Trace::Install(new W32Trace);
    }
    void TearDown() override
    {
        Trace::Uninstall();
        FileServicesTest::TearDown();
    }
    void DefineLog() { Path::SetAlias(L"log", Wide(dir.Path())); }
    std::string LogFile() const { return dir.File("log.txt"); }
};

// Aliases cannot be taken back: this runs only where no test of the same
// process has defined "log" yet (each test runs alone under ctest).
TEST_F(W32TraceTest, NothingIsWrittenBeforeTheAliasExistsThenEachRunStartsAFile)
{
    if (Path::FindAlias(L"log"))
        GTEST_SKIP() << "the alias log was defined by an earlier test of this process";
    ::testing::internal::CaptureStderr();
    TraceLog(L"Error: Could not create the prefs folder !");
    const std::string early = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(early, "LOG: Error: Could not create the prefs folder !\n");
    EXPECT_TRUE(dir.Names().empty());

    DefineLog();
    TraceLog(L"x");
    EXPECT_EQ(ReadBytes(LogFile()), Concat(kMark, Bytes{0x4C, 0, 0x4F, 0, 0x47, 0, 0x3A, 0, 0x20, 0, 0x78, 0, 0x20, 0, 0x0A, 0}));
}

TEST_F(W32TraceTest, LinesAreAppendedAndFlushedAndANewRunTruncates)
{
    DefineLog();
    WriteBytes(LogFile(), Bytes(100, 'z'));
    TraceDebug(L"debug lines never reach the file");
    EXPECT_EQ(ReadBytes(LogFile()), Bytes(100, 'z')) << "the file is made at the first log message";

    TraceLog(L"Init Resources");
    TraceLog(L"%ls", std::wstring(L"100% %d %ls \u00e9"));
    const Bytes firstRun = Concat(kMark, Utf16(L"LOG: Init Resources \nLOG: 100% %d %ls \u00e9 \n"));
    EXPECT_EQ(ReadBytes(LogFile()), firstRun) << "each line is on disk at once";

    Trace::Install(new W32Trace); // the next run
    EXPECT_EQ(ReadBytes(LogFile()), firstRun);
    TraceLog(L"second run");
    EXPECT_EQ(ReadBytes(LogFile()), Concat(kMark, Utf16(L"LOG: second run \n")));
}

TEST_F(W32TraceTest, AFailedOpenSendsTheMessageToStandardErrorOnceNamedAndTheNextOneTriesAgain)
{
    Path::SetAlias(L"log", Wide(dir.File("not-yet")));
    ::testing::internal::CaptureStderr();
    TraceLog(L"first");
    TraceLog(L"second");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "LOG: the log file " + dir.File("not-yet/log.txt") +
                  " cannot be written (the file does not exist): the log goes to standard error\nLOG: first\nLOG: "
                  "second\n");
    EXPECT_TRUE(dir.Names().empty());
    std::filesystem::create_directories(dir.File("not-yet"));
    TraceLog(L"kept");
    EXPECT_EQ(ReadBytes(dir.File("not-yet/log.txt")), Concat(kMark, Utf16(L"LOG: kept \n")));
}

// A named pipe as the log (someone watching it, or nobody) is never waited
// on: the open returns at once and the log goes to standard error, after
// one line that says why. The pipe is left as it was.
TEST_F(W32TraceTest, ANamedPipeAsTheLogIsNotWaitedOnAndTheLogGoesToStandardError)
{
    Watchdog watchdog;
    DefineLog();
    ASSERT_EQ(mkfifo(LogFile().c_str(), 0644), 0);
    for (const bool reader : {false, true}) {
        SCOPED_TRACE(reader ? "a reader at the other end" : "no reader");
        const int readEnd = reader ? ::open(LogFile().c_str(), O_RDONLY | O_NONBLOCK) : -1;
        Trace::Install(new W32Trace);
        ::testing::internal::CaptureStderr();
        TraceLog(L"Initializing application");
        TraceLog(L"Reading arguments");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  "LOG: the log file " + LogFile() +
                      " cannot be written (it is not a regular file (a device or a named pipe)): the log goes to "
                      "standard error\nLOG: Initializing application\nLOG: Reading arguments\n");
        if (readEnd >= 0) {
            char byte;
            EXPECT_LE(::read(readEnd, &byte, 1), 0) << "nothing was written into the pipe";
            ::close(readEnd);
        }
        struct stat info {};
        ASSERT_EQ(::stat(LogFile().c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
    }
}

// A full disk takes the file and refuses its bytes: said as a folder that
// cannot be written is, and a disk that fills during the run too, the file
// keeping what it holds.
TEST_F(W32TraceTest, AFullDiskSendsTheLogToStandardErrorWithTheReason)
{
    DefineLog();
    SysFileSystem::Install(new FullFolderFileSystem(Wide(dir.Path())));
    ::testing::internal::CaptureStderr();
    TraceLog(L"first");
    TraceLog(L"second");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "LOG: the log file " + LogFile() + " cannot be written (" + std::strerror(ENOSPC) +
                  "): the log goes to standard error\nLOG: first\nLOG: second\n");

    // The disk fills during a run: the open log's descriptor is made to
    // answer as /dev/full does.
    SysFileSystem::Install(new WXWSysFileSystem);
    Trace::Install(new W32Trace);
    TraceLog(L"kept");
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    bool swapped = false;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == LogFile())
            swapped = ::dup2(full, std::stoi(entry.path().filename().string())) >= 0;
    }
    ::close(full);
    ASSERT_TRUE(swapped);
    ::testing::internal::CaptureStderr();
    TraceLog(L"lost");
    TraceLog(L"after");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "LOG: the log file " + LogFile() + " cannot be written (" + std::strerror(ENOSPC) +
                  "): the log goes to standard error\nLOG: lost\nLOG: after\n");
    EXPECT_EQ(ReadBytes(LogFile()), Concat(kMark, Utf16(L"LOG: kept \n")));
}

// An alert is logged and written to standard error; with the log already on
// standard error, it is written there once.
TEST_F(W32TraceTest, AnAlertReachesTheLogAndStandardErrorOnce)
{
    DefineLog();
    ::testing::internal::CaptureStderr();
    TraceLog(L"quiet");
    TraceAlert(L"Error: the connection to the display was lost");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "LOG: Error: the connection to the display was lost\n");
    EXPECT_EQ(ReadBytes(LogFile()),
              Concat(kMark, Utf16(L"LOG: quiet \nLOG: Error: the connection to the display was lost \n")));

    Path::SetAlias(L"log", Wide(dir.File("not-yet")));
    Trace::Install(new W32Trace);
    ::testing::internal::CaptureStderr();
    TraceAlert(L"alone");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.substr(said.find('\n') + 1), "LOG: alone\n");
}

TEST_F(W32TraceTest, ThreadsLoggingAtOnceOpenOneFileAndKeepLinesWhole)
{
    DefineLog();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                TraceLog(L"thread %d line %d", t, i);
        });
    for (std::thread& thread : threads)
        thread.join();
    const Bytes bytes = ReadBytes(LogFile());
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 2), kMark);
    std::wstring text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
    int lines = 0;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1, ++lines)
        EXPECT_EQ(text.compare(start, 12, L"LOG: thread "), 0) << WideToNarrow(text.substr(start, end - start));
    EXPECT_EQ(lines, 200);
    EXPECT_EQ(start, text.size());
}

} // namespace
