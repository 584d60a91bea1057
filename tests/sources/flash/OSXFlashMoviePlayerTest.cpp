// The plug-in Flash player on the fake plug-in library: frames follow the
// position at the header's rate and are read back from the painted pixels,
// every call into the plug-in runs on the plug-in thread, the movie is
// streamed from a percent-encoded file URL that its page reports too, the
// variables travel as UTF-8, a movie that goes missing while its instance
// is made fails to open, and a command the plug-in thread never takes is
// withdrawn at the time limit.
#include "platform/flash/PluginHost.h"
#include "sources/flash/FlashCommand.h"
#include "sources/flash/OSXFlashThreader.h"
#include "tests/support/FlashFixture.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/Watchdog.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using OSXFlashMoviePlayerTest = FlashPluginFixture;

// Reaches the parameter list of the instance being made.
struct ParameterProbe : MozillaHost::OSXFlashMoviePlayer {
    using OSXFlashMoviePlayer::OSXFlashMoviePlayer;
    using OSXFlashMoviePlayer::AddParameter;
    using OSXFlashMoviePlayer::GetParameters;
};

} // namespace

TEST_F(OSXFlashMoviePlayerTest, FramesFollowThePositionOnThePluginThread)
{
    InstallBesideProgram();
    FakeFlashPluginState* plugin = Plugin();
    ASSERT_NE(plugin, nullptr);
    auto player = OpenMovie();  // 25 frames per second, 100 frames
    EXPECT_EQ(player->GetDuration(), 4.0);
    EXPECT_EQ(player->GetFrameCount(), 100);
    EXPECT_EQ(player->GetInfo(), L"Flash 8");
    EXPECT_EQ(player->GetKind(), VisualKindFlash);
    EXPECT_EQ(plugin->pluginTableSize, sizeof(np::PluginFunctions));
    EXPECT_EQ(plugin->browserTableSize, sizeof(np::BrowserFunctions));
    EXPECT_EQ(plugin->liveInstances, 0) << "opening makes an instance and ends it";
    // Opening leaves no picture behind. A frame is there only between Start and Stop.
    EXPECT_EQ(player->GetFrame(), nullptr);

    ASSERT_TRUE(player->Start());
    // At 25 frames per second 1.99 is 49.75 and shows frame 49, and 0.04 must give exactly frame
    // 1. Position 10 would be frame 250 and is held at the last, 99, while -1 is held at 0.
    // GetCurrentTime still reports the position as asked, not the one held to the movie.
    const struct {
        double position;
        int frame;
    } cases[] = {{1.99, 49}, {10, 99}, {-1, 0}, {0.04, 1}};
    for (const auto& c : cases) {
        player->ShowFrameAt(c.position);
        EXPECT_TRUE(player->IsFrameReady()) << c.position;
        EXPECT_EQ(ShownFrame(*player), c.frame) << c.position;
        EXPECT_EQ(player->GetCurrentTime(), c.position);
    }
    PixelBuffer* frame = player->GetFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWidth(), 640);
    EXPECT_EQ(frame->GetHeight(), 480);
    EXPECT_EQ(frame->GetBytesPerRow(), 4 * 640);
    EXPECT_EQ(frame->GetPixelKind(), PixelKindBgra32);
    // This is the red byte of the very last pixel in BGRA order, so the picture must have been
    // read back to its far corner.
    EXPECT_EQ(frame->GetRow(479)[4 * 639 + 2], 0x5A);
    EXPECT_EQ(plugin->windowWidth, 640);
    EXPECT_EQ(plugin->windowHeight, 480);
    EXPECT_EQ(plugin->liveInstances, 1);
    const std::vector<std::string> expected = {"allowScriptAccess=always", "LOOP=true",      "MENU=false",
                                               "width=640",               "height=480",     "wmode=opaque",
                                               "Scale=exactFit"};
    {
        // The plug-in thread fills these records. The block lets the lock go before Stop makes the
        // plug-in do more work.
        std::lock_guard<std::mutex> lock(plugin->mutex);
        EXPECT_EQ(plugin->parameters, expected);
        EXPECT_EQ(plugin->movieBytes, std::filesystem::file_size(movies.File("movie.swf")));
    }

    player->Stop();
    EXPECT_EQ(plugin->liveInstances, 0);
    EXPECT_EQ(player->GetFrame(), nullptr);
    // Opening made an instance as well, but that one ended without a StopPlay. The single call
    // belongs to the run that was started.
    EXPECT_EQ(plugin->Matching("StopPlay").size(), 1u);

    std::lock_guard<std::mutex> lock(plugin->mutex);
    ASSERT_FALSE(plugin->calls.empty());
    // The thread of the first recorded call is the reference for the others, which also covers the
    // calls made while opening and closing.
    const std::thread::id pluginThread = plugin->calls.front().thread;
    EXPECT_NE(pluginThread, std::this_thread::get_id());
    for (const auto& call : plugin->calls)
        EXPECT_EQ(call.thread, pluginThread) << call.name;
}

TEST_F(OSXFlashMoviePlayerTest, TasksPostedToThePluginThreadRunBeforeThePaint)
{
    InstallBesideProgram();
    auto player = OpenMovie();
    ASSERT_TRUE(player->Start());
    // A default id stands for no thread. The first check below proves that the task ran, the
    // second that it didn't run on the test's own thread.
    std::thread::id ranOn;
    flash::PostPluginTask([&ranOn] { ranOn = std::this_thread::get_id(); });
    // ranOn is written on the other thread and read here without a lock, which relies on the task
    // having run before ShowFrameAt returns.
    player->ShowFrameAt(1);
    EXPECT_NE(ranOn, std::thread::id());
    EXPECT_NE(ranOn, std::this_thread::get_id());
    flash::PluginTask left;
    // Nothing may stay queued: a task left over would run during some later command.
    EXPECT_FALSE(flash::TakePluginTask(left));
    player->Stop();
}

TEST_F(OSXFlashMoviePlayerTest, TheMovieArrivesFromAnEncodedUrlThatItsPageReportsToo)
{
    InstallBesideProgram();
    FakeFlashPluginState* plugin = Plugin();
    // Written under its UTF-8 name, opened by its wide one.
    WriteMovie("a movie #1?%\xC3\xA9.swf");
    const std::wstring folder(movies.Path().begin(), movies.Path().end());
    auto player = std::make_unique<MozillaHost::OSXFlashMoviePlayer>(folder + L"/a movie #1?%é.swf");
    ASSERT_TRUE(player->OpenIfNeeded());
    // Left as they are, # would begin a fragment and ? a query, cutting the file name short. The
    // percent sign is encoded too, and é becomes its two UTF-8 bytes, C3 and A9. The slashes stay.
    const std::string url = "file://" + movies.Path() + "/a%20movie%20%231%3F%25%C3%A9.swf";
    EXPECT_EQ(MozillaHost::OSXFlashMoviePlayer::MovieUrlOf(L"/x y/é"), "file:///x%20y/%C3%A9");
    {
        std::lock_guard<std::mutex> lock(plugin->mutex);
        EXPECT_EQ(plugin->movieUrl, url);
        // The reported text counts a closing zero as part of its length, so the expected string
        // carries one as well.
        EXPECT_EQ(plugin->pageLocation, url + std::string(1, '\0'));
    }
    EXPECT_EQ(plugin->Matching("NPP_NewStream text/html javascript:").size(), 1u);

    // A page URL that is not a script delivers nothing.
    np::Instance instance{nullptr, player.get()};
    const std::size_t streams = plugin->Matching("NPP_NewStream").size();
    np::BrowserFunctions& browser = FlashPluginLibrary::GetInstance().GetBrowserFunctions();
    // The request is answered without an error although no stream follows, so the unchanged stream
    // count is what shows the refusal.
    EXPECT_EQ(browser.getUrlNotify(&instance, "http://example.org/", nullptr, nullptr), np::kNoError);
    EXPECT_EQ(plugin->Matching("NPP_NewStream").size(), streams);
}

TEST_F(OSXFlashMoviePlayerTest, TheFirstPositionAfterARestartGoesThroughTheEnd)
{
    InstallBesideProgram();
    FakeFlashPluginState* plugin = Plugin();
    // The movie must have this variable for the player to accept text, and the last check of this
    // test looks for the text being sent again.
    plugin->variables["text"] = "";
    auto player = OpenMovie();
    EXPECT_TRUE(player->AcceptsText());

    // Without a thumbnail the first position is only itself.
    ASSERT_TRUE(player->Start());
    player->ShowFrameAt(1);
    EXPECT_EQ(plugin->Matching("GotoFrame"), (std::vector<std::string>{"GotoFrame 0", "GotoFrame 25"}));
    player->Stop();

    // Making the thumbnail moves the movie too. Its calls are cleared so that only those of the
    // restart are compared.
    ASSERT_NE(player->GetThumbnailFrame(), nullptr);
    {
        std::lock_guard<std::mutex> lock(plugin->mutex);
        plugin->calls.clear();
    }
    ASSERT_TRUE(player->Start());
    player->ShowFrameAt(1);
    // After a thumbnail the movie first goes to its last frame, 99 of 100 counted from zero, then
    // back to 0 before it reaches 1 * 25 = 25. The order is part of the check.
    EXPECT_EQ(plugin->Matching("GotoFrame"),
              (std::vector<std::string>{"GotoFrame 99", "GotoFrame 0", "GotoFrame 0", "GotoFrame 25"}));
    // The text goes out exactly once in the restart, with an empty value because none was set.
    EXPECT_EQ(plugin->Matching("SetVariable text="), (std::vector<std::string>{"SetVariable text="}));
    player->Stop();
}

TEST_F(OSXFlashMoviePlayerTest, TwoPlayersAskTheVersionOnceAndShareTheName)
{
    InstallBesideProgram();
    FakeFlashPluginState* plugin = Plugin();
    // The plain name is known before any player exists. The version joins it only in
    // GetPlayerName.
    EXPECT_EQ(MozillaHost::OSXFlashMoviePlayer::GetPluginName(), L"Netscape Flash Player");
    auto first = OpenMovie("first.swf");
    auto second = OpenMovie("second.swf");
    ASSERT_TRUE(first->Start());
    ASSERT_TRUE(second->Start());
    // Both players have been started by now, so the second must have used the answer given to the
    // first.
    EXPECT_EQ(plugin->Matching("FlashVersion").size(), 1u);
    EXPECT_EQ(first->GetPlayerName(), L"Netscape Flash Player 10.3");
    EXPECT_EQ(second->GetPlayerName(), L"Netscape Flash Player 10.3");
    EXPECT_EQ(trace->Count(L"Netscape Flash Player version found: Netscape Flash Player 10.3"), 1);
    first->Stop();
    second->Stop();
}

TEST_F(OSXFlashMoviePlayerTest, AParameterAddedTwiceKeepsItsFirstValue)
{
    // The list can be filled without a plug-in or an instance, so the path need not exist.
    ParameterProbe player(L"/nowhere.swf");
    EXPECT_EQ(player.AddParameter("width", "640"), 0);
    // The second call also returns 0: a repeated name is no error for the caller, and its value is
    // dropped without a sign.
    EXPECT_EQ(player.AddParameter("width", "800"), 0);
    ASSERT_EQ(player.GetParameters().size(), 1u);
    EXPECT_EQ(player.GetParameters()[0].second, "640");
}

TEST_F(OSXFlashMoviePlayerTest, VariablesTravelAsUtf8WithinTheBuffer)
{
    InstallBesideProgram();
    FakeFlashPluginState* plugin = Plugin();
    plugin->variables["long"] = std::string(40000, 'x');
    auto player = OpenMovie();
    ASSERT_TRUE(player->Start());

    std::wstring value;
    EXPECT_TRUE(player->GetVariable(L"long", value));
    // Of 40000 characters 32767 arrive, as from a buffer of 32768 with its closing zero. The call
    // still succeeds, so a caller can't tell from the result that the text was cut.
    EXPECT_EQ(value.size(), 32767u);
    EXPECT_TRUE(player->HasVariable(L"long"));
    EXPECT_FALSE(player->HasVariable(L"missing"));
    EXPECT_FALSE(player->GetVariable(L"missing", value));
    // The string still held the long text before this call, so its being empty shows that a failed
    // read clears it.
    EXPECT_TRUE(value.empty());

    EXPECT_TRUE(player->SetVariable(L"name", L"é"));
    EXPECT_EQ(plugin->Matching("SetVariable name="), (std::vector<std::string>{"SetVariable name=\xC3\xA9"}));
    EXPECT_TRUE(player->GetVariable(L"name", value));
    EXPECT_EQ(value, L"é");

    // Flash vars are refused even while an instance runs. Variables reach this player one at a
    // time.
    EXPECT_FALSE(player->SetFlashVars(L"a=1"));
    player->Stop();
    // Without an instance no variable can be reached.
    EXPECT_FALSE(player->SetVariable(L"name", L"x"));
    EXPECT_FALSE(player->HasVariable(L"name"));
}

TEST_F(OSXFlashMoviePlayerTest, AMovieThatGoesMissingWhileItsInstanceIsMadeFailsToOpen)
{
    InstallBesideProgram();
    FakeFlashPluginState* plugin = Plugin();
    plugin->deleteMovieWhenInstantiated = true;
    const std::wstring path = WriteMovie("gone.swf");
    MozillaHost::OSXFlashMoviePlayer player(path);
    EXPECT_FALSE(player.OpenIfNeeded());
    // This confirms that the file went away during the open, after it had been written whole, so
    // the failure comes from that and not from a wrong path.
    EXPECT_FALSE(std::filesystem::exists(movies.File("gone.swf")));
    EXPECT_EQ(trace->Count(L"Error in flash player: could not open the file \"" + path + L"\""), 1);
    // The instance was already being made when the movie vanished, and the failed open must still
    // end it.
    EXPECT_EQ(plugin->liveInstances, 0);
}

TEST_F(OSXFlashMoviePlayerTest, ACommandThePluginThreadNeverTakesIsWithdrawnAtTheTimeLimit)
{
    Watchdog watchdog;
    OSXFlashThreadMessenger messenger;  // not started: no thread takes the command
    // With a limit of zero Send gives up at once. The command must leave the queue then, since it
    // lives on the caller's stack and the thread started below would otherwise take it, with its
    // null player.
    messenger.SetTimeLimit(0);
    FlashCommand open(nullptr, FlashCommandOpen);
    messenger.Send(open);
    EXPECT_FALSE(open.GetResult());

    // Once started, the thread serves and ends at quit.
    messenger.SetTimeLimit(kCallSlotLimitMs);
    ASSERT_TRUE(messenger.Start());
    FlashCommand quit(nullptr, FlashCommandQuit);
    messenger.Send(quit);
    // The end of the thread is awaited on its own, because the return of Send doesn't show that
    // the thread has finished.
    EXPECT_TRUE(WaitUntil([&] { return messenger.HasFinished(); }, std::chrono::seconds(30)));
    FlashCommand late(nullptr, FlashCommandOpen);
    messenger.Send(late);  // the thread has ended: at once
    EXPECT_FALSE(late.GetResult());
}
