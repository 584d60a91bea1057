// The movie variables of the Flash players: which variables a movie is asked
// about, which values reach it and when, the text and the movie's own
// duration. A scripted host stands for the Flash runtime.
#include "control/audio/AudioAnalyzer.h"
#include "control/audio/AudioControllerSource.h"
#include "control/ControllerService.h"
#include "control/TempoService.h"
#include "core/text/WideFormat.h"
#include "sources/flash/FlashMoviePlayer.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/FakeAudioSource.h"
#include "tests/support/FakeTempoSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A host whose movie has the variables the test gives it, and which records
// the four operations.
class ScriptedFlashPlayer : public FlashMoviePlayer {
public:
    explicit ScriptedFlashPlayer(std::map<std::wstring, std::wstring> movie)
        : FlashMoviePlayer(L"scripted.swf"), movie(std::move(movie))
    {
    }

    std::int32_t GetWidth() const override { return 8; }
    std::int32_t GetHeight() const override { return 8; }
    PixelBuffer* GetFrame() override { return nullptr; }
    bool IsFrameReady() override { return false; }
    // The frame duration is set before the base class opens, so that a usable duration variable of
    // the movie can still replace it. In the other order 8 would overwrite the movie's own value.
    bool Open() override
    {
        SetDuration(frameDuration);
        return FlashMoviePlayer::Open();
    }
    bool Start() override { return true; }
    void Stop() override {}
    // No picture is made: moving the position only passes the values for that position on to the
    // movie.
    void ShowFrameAt(double position) override
    {
        current = position;
        GetVariables().Update(position);
    }
    double GetCurrentTime() override { return current; }

    // Questions about missing names are recorded too, which lets ProbesOf show that such a name
    // isn't asked about again.
    bool HasVariable(const std::wstring& name) override
    {
        probes.push_back(name);
        return movie.count(name) != 0;
    }
    // A variable that exists with an empty text gives false, just as a missing one does. Only
    // HasVariable tells the two apart.
    bool GetVariable(const std::wstring& name, std::wstring& text) override
    {
        auto it = movie.find(name);
        text = it == movie.end() ? L"" : it->second;
        return !text.empty();
    }
    // The value is recorded before the name is looked up, so a value sent to a variable the movie
    // lacks would still show in sets. The movie's own map stays as it was, and GetVariable keeps
    // answering with the first text.
    bool SetVariable(const std::wstring& name, const std::wstring& value) override
    {
        sets.emplace_back(name, value);
        return movie.count(name) != 0;
    }
    bool SetFlashVars(const std::wstring&) override { return true; }
    // The four operations above answer from the script, so no command is sent.
    bool SendCommand(FlashCommand&) override { return false; }

    // Values come back in the order they were sent, repeats included, so a comparison also catches
    // a value sent twice.
    std::vector<std::wstring> SetsOf(const std::wstring& name) const
    {
        std::vector<std::wstring> values;
        for (const auto& [n, v] : sets)
            if (n == name)
                values.push_back(v);
        return values;
    }
    int ProbesOf(const std::wstring& name) const { return int(std::count(probes.begin(), probes.end(), name)); }

    std::map<std::wstring, std::wstring> movie;
    std::vector<std::wstring> probes;
    std::vector<std::pair<std::wstring, std::wstring>> sets;
    double frameDuration = 8;
    double current = 0;
};

// Each name gets an empty text: HasVariable finds it, while GetVariable reports no value.
std::map<std::wstring, std::wstring> Movie(std::initializer_list<const wchar_t*> names)
{
    std::map<std::wstring, std::wstring> movie;
    for (const wchar_t* name : names)
        movie[name] = L"";
    return movie;
}

std::wstring Text(float value)
{
    return FormatWideString(L"%.3f", double(value));
}

class FlashVariableTest : public ::testing::Test {
protected:
    // The sources must be in place and one analysis done before a test opens a player, because
    // opening already sends the first values.
    void SetUp() override
    {
        analyzer = AudioAnalyzer::GetInstance();
        analyzer->SetAudioSource(&audio);
        // The channel variables find their channels when the player is built.
        audioSource = std::make_unique<AudioControllerSource>(analyzer);
        TempoService::GetInstance()->SetTempoSource(&tempo);
        // 4096 bytes of 16-bit noise: a spectrum of 256 entries with every band lit.
        std::vector<std::int16_t> samples(2048);
        // The fixed seed gives the same noise in each run. The unsigned product may wrap, which is
        // well defined.
        std::uint32_t seed = 12345;
        for (auto& s : samples) {
            seed = seed * 1103515245u + 12345u;
            // Fifteen bits less 0x4000 give samples from -16384 to 16383, centred on zero and
            // within 16 bits.
            s = std::int16_t((seed >> 16) & 0x7FFF) - 0x4000;
        }
        audio.Deliver(samples);
        analyzer->AnalyzeAt(1.0);
    }
    // The sources are taken away and the controller source released while the analyzer still
    // exists. DeleteAll comes last because those steps still use the singletons.
    void TearDown() override
    {
        TempoService::GetInstance()->ClearTempoSource();
        audioSource.reset();
        analyzer->DetachAudioSource();
        SingletonRegistry::DeleteAll();
    }

    std::unique_ptr<ScriptedFlashPlayer> Open(std::map<std::wstring, std::wstring> movie)
    {
        auto player = std::make_unique<ScriptedFlashPlayer>(std::move(movie));
        EXPECT_TRUE(player->Open());
        return player;
    }

    FakeAudioSource audio;
    FakeTempoSource tempo;
    AudioAnalyzer* analyzer = nullptr;
    std::unique_ptr<AudioControllerSource> audioSource;
};

} // namespace

TEST_F(FlashVariableTest, ParametersCountFromTheFirstUpToAGap)
{
    // Counting stops at the first missing number: with 1, 2 and 4 present the count is 2, and
    // parameter2 alone counts as none.
    const struct {
        std::initializer_list<const wchar_t*> names;
        int count;
    } cases[] = {
        {{}, 0},
        {{L"parameter2"}, 0},
        {{L"parameter1", L"parameter2", L"parameter4"}, 2},
        {{L"parameter1", L"parameter2", L"parameter3", L"parameter4", L"parameter5", L"parameter6", L"parameter7",
          L"parameter8"},
         8},
    };
    for (const auto& c : cases) {
        auto player = Open(Movie(c.names));
        EXPECT_EQ(player->GetParameterCount(), c.count) << c.names.size();
    }
}

TEST_F(FlashVariableTest, FirstValuesGoOutThenOnlyChanges)
{
    // parameter8 is there without parameters 2 to 7, so it lies behind the gap and gets no value.
    auto player = Open(Movie({L"position", L"beattime", L"tempo", L"parameter1", L"parameter8"}));
    EXPECT_EQ(player->SetsOf(L"position"), std::vector<std::wstring>{L"0.000"});
    EXPECT_EQ(player->SetsOf(L"beattime"), std::vector<std::wstring>{L"1"});
    EXPECT_EQ(player->SetsOf(L"tempo"), std::vector<std::wstring>{L"133.000"});
    EXPECT_EQ(player->SetsOf(L"parameter1"), std::vector<std::wstring>{L"0.000"});

    player->sets.clear();
    // The index counts from zero and the value goes out as a percentage: 0.5 at index 0 reaches
    // parameter1 as 50.000.
    player->SetParameter(0, 0.5f);
    player->SetParameter(8, 0.9f);  // there is no ninth parameter
    player->SetParameter(-1, 0.9f);
    tempo.beat = false;
    player->ShowFrameAt(1.25);
    EXPECT_EQ(player->SetsOf(L"position"), std::vector<std::wstring>{L"1.250"});
    EXPECT_EQ(player->SetsOf(L"beattime"), std::vector<std::wstring>{L"0"});
    EXPECT_EQ(player->SetsOf(L"parameter1"), std::vector<std::wstring>{L"50.000"});
    EXPECT_TRUE(player->SetsOf(L"parameter8").empty());
    EXPECT_TRUE(player->SetsOf(L"tempo").empty());

    // The same position with nothing else changed must send nothing at all, whatever the variable.
    player->sets.clear();
    player->ShowFrameAt(1.25);
    EXPECT_TRUE(player->sets.empty());
}

TEST_F(FlashVariableTest, AudioLevelsAndSpectrumBands)
{
    std::vector<std::uint8_t> spectrum;
    int count = 0;
    ASSERT_TRUE(analyzer->GetSpectrum(spectrum, count));
    ASSERT_EQ(count, 256);
    float sum = 0;
    // Nine bands share 256 entries, 28 each by whole division. The ninth starts at 8 * 28 = 224
    // and ends before 252. Its level is the mean of the entries scaled to 0..1, sent as a
    // percentage.
    for (int i = 224; i < 252; ++i)
        sum += float(spectrum[std::size_t(i)]) / 255.0f;
    // With a dark band the expected text would be 0.000, which a player that ignored the spectrum
    // could also send.
    ASSERT_GT(sum, 0.0f);

    auto player = Open(Movie({L"audiofft9", L"audiolow"}));
    EXPECT_EQ(player->SetsOf(L"audiofft9"), std::vector<std::wstring>{Text(sum / 28.0f * 100.0f)});
    EXPECT_EQ(player->SetsOf(L"audiolow"),
              std::vector<std::wstring>{Text(analyzer->GetChannel(L"bass")->GetValue() * 100.0f)});
}

TEST(FlashBandTest, NineEqualBandsLeaveTheRemainderOut)
{
    // The variables have no player here, so neither GetName nor GetLevel may reach for one.
    ScriptedFlashPlayer* none = nullptr;
    FFTFlashVariable last(none, 8);
    FFTFlashVariable first(none, 0);
    EXPECT_EQ(last.GetName(), L"audiofft9");

    std::vector<std::uint8_t> spectrum(256, 0);
    // The odd entries are full and the even ones zero: 14 of 28 lit give a level of 0.5.
    for (int i = 224; i < 252; ++i)
        spectrum[std::size_t(i)] = std::uint8_t(i % 2 ? 255 : 0);
    const float level = last.GetLevel(spectrum.data(), 256);
    EXPECT_FLOAT_EQ(level, 0.5f);
    // Entries 252 to 255 belong to no band. Filling them must leave the last band's level
    // unchanged.
    std::fill(spectrum.begin() + 252, spectrum.end(), 255);
    EXPECT_EQ(last.GetLevel(spectrum.data(), 256), level);
    EXPECT_EQ(first.GetLevel(spectrum.data(), 256), 0.0f);

    // Fewer entries than bands: every band is empty.
    const std::uint8_t five[5] = {255, 255, 255, 255, 255};
    // Five entries over nine bands make a width of zero by whole division. The level must then be
    // 0 with no division by that width, and an empty spectrum may come with a null pointer.
    EXPECT_EQ(first.GetLevel(five, 5), 0.0f);
    EXPECT_EQ(last.GetLevel(five, 5), 0.0f);
    EXPECT_EQ(first.GetLevel(nullptr, 0), 0.0f);
}

TEST_F(FlashVariableTest, OnlyAPositiveFiniteDurationReplacesTheFrameDuration)
{
    // Only 12.5 is taken. Zero, a negative number, nan, infinity, a number too large for a double,
    // hexadecimal notation and an empty text all leave the frame duration of 8.
    const struct {
        const wchar_t* text;
        double duration;
    } cases[] = {
        {L"12.5", 12.5}, {L"0", 8},    {L"-3", 8}, {L"nan", 8}, {L"inf", 8},
        {L"1e999", 8},   {L"0x10", 8}, {L"", 8},
    };
    for (const auto& c : cases) {
        auto player = Open({{L"duration", c.text}});
        EXPECT_EQ(player->GetDuration(), c.duration) << c.text;
        EXPECT_EQ(player->GetIn(), 0.0) << c.text;
        // The out point follows the duration that won, while the in point stays at 0.
        EXPECT_EQ(player->GetOut(), c.duration) << c.text;
        EXPECT_EQ(player->HasMovieDuration(), c.duration == 12.5) << c.text;
    }
}

TEST_F(FlashVariableTest, TextGoesToStatementElseTextOnce)
{
    const struct {
        std::initializer_list<const wchar_t*> names;
        const wchar_t* target;  // null: the movie takes no text
    } cases[] = {
        {{L"text"}, L"text"},
        {{L"statement", L"text"}, L"statement"},
        {{L"position"}, nullptr},
    };
    for (const auto& c : cases) {
        auto player = Open(Movie(c.names));
        // Opening has already sent first values, which would otherwise mix with the text checked
        // below.
        player->sets.clear();
        EXPECT_EQ(player->AcceptsText(), c.target != nullptr);
        // Without a target the first call returns false yet keeps the text. The second call then
        // finds it unchanged and returns true.
        EXPECT_EQ(player->SetText(L"hello"), c.target != nullptr);
        EXPECT_EQ(player->GetCellText(), L"hello");
        EXPECT_TRUE(player->SetText(L"hello"));  // unchanged: nothing sent
        if (c.target) {
            EXPECT_EQ(player->sets, (std::vector<std::pair<std::wstring, std::wstring>>{{c.target, L"hello"}}));
        } else {
            EXPECT_TRUE(player->sets.empty());
        }
    }
}

TEST_F(FlashVariableTest, AMissingVariableIsAskedOncePerOpenAndAReopenResends)
{
    auto player = Open(Movie({L"position"}));
    // Opening has already sent 0.000, so the frame at 0.0 adds nothing: one open and three frames
    // give three values.
    for (double t : {0.0, 0.5, 1.0})
        player->ShowFrameAt(t);
    EXPECT_EQ(player->ProbesOf(L"tempo"), 1);
    EXPECT_EQ(player->ProbesOf(L"position"), 1);
    EXPECT_TRUE(player->SetsOf(L"tempo").empty());
    EXPECT_EQ(player->SetsOf(L"position"), (std::vector<std::wstring>{L"0.000", L"0.500", L"1.000"}));

    player->sets.clear();
    ASSERT_TRUE(player->Open());
    // The probes weren't cleared, so the count of 2 is one question for each open. The answer from
    // the first open isn't carried over.
    EXPECT_EQ(player->ProbesOf(L"tempo"), 2);
    EXPECT_TRUE(player->SetsOf(L"tempo").empty());
    EXPECT_EQ(player->SetsOf(L"position"), std::vector<std::wstring>{L"0.000"});
    EXPECT_EQ(player->GetCellText(), L"_TEXT_");
}

TEST_F(FlashVariableTest, AppendedValuesFollowTheSameRule)
{
    auto player = Open(Movie({L"position"}));
    // These variables are separate from the player's own and start with no last value, so the
    // 0.000 sent at opening doesn't count for them.
    FlashVariable position(player.get(), L"position");
    FlashVariable missing(player.get(), L"missing");
    std::wstring vars;
    // Five calls on position give four entries: the repeated 1.25 adds nothing, nor does the
    // missing variable. Texts are appended as they are, so the space in "a b" isn't encoded.
    position.AppendFloat(1.25f, vars);
    missing.AppendFloat(1.25f, vars);
    position.AppendFloat(1.25f, vars);
    position.AppendInt(3, vars);
    position.AppendBool(true, vars);
    position.AppendText(L"a b", vars);
    EXPECT_EQ(vars, L"position=1.250&position=3&position=1&position=a b&");
}
