/*
 * Exercises audio capture from the choice of a source, through opening, queueing and starting, to
 * stopping and closing. A selection text is parsed and set for the whole process, and WaveInOpen
 * then uses whatever is set. Most device tests move a StepClock by hand, so a capture thread
 * delivers an exact number of buffers to Recorder::Proc, which copies and requeues them. Other
 * tests run with a free-running clock or with ALSA itself, and the WAV parser is also tested
 * alone. The clock, the selection and the debug sink are process-wide, so tests that set them put
 * them back.
 */
#include "platform/audio/CaptureSelection.h"
#include "platform/audio/PacingClock.h"
#include "platform/audio/WavFile.h"
#include "platform/audio/WaveIn.h"
#include "tests/support/FreeRunningClock.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace platform_audio;

namespace {

// 512 / 44100 s is 11609977.3 ns, with the fraction dropped. A 1024-byte buffer of 16-bit mono
// holds exactly these 512 frames.
constexpr std::int64_t kBufferNs = 11609977; // 512 frames at 44.1 kHz

// Derives the dependent fields so that they agree: the defaults give a blockAlign of 2 and 88200
// bytes a second. Tests of bad formats alter the result afterwards or ask for an unsupported
// sample size.
WaveInFormat Format(unsigned rate = 44100, unsigned bits = 16, unsigned channels = 1)
{
    WaveInFormat f;
    f.channels = std::uint16_t(channels);
    f.samplesPerSecond = rate;
    f.bitsPerSample = std::uint16_t(bits);
    f.blockAlign = std::uint16_t(channels * bits / 8);
    f.averageBytesPerSecond = rate * f.blockAlign;
    return f;
}

// Records what the device hands back and queues each buffer again, as the
// audio input does.
struct Recorder {
    // Guards the fields below, which the capture thread fills while the test thread counts.
    std::mutex mutex;
    std::vector<WaveInMessage> messages;
    std::vector<std::vector<std::uint8_t>> buffers;
    std::vector<std::thread::id> threads;
    // Set to false to let the device run out of buffers.
    bool requeue = true;

    // Runs on the capture thread for filled buffers. The instance pointer is the Recorder that was
    // given to WaveInOpen.
    static void Proc(WaveIn* device, WaveInMessage message, void* instance, WaveInHeader* header)
    {
        auto* self = static_cast<Recorder*>(instance);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->messages.push_back(message);
        // Open and Close are only logged; their header is not touched.
        if (message != WaveInMessage::Data)
            return;
        // The bytes are copied before the buffer is queued again, because the device will then
        // overwrite them.
        self->buffers.emplace_back(header->data, header->data + header->bytesRecorded);
        self->threads.push_back(std::this_thread::get_id());
        // An empty buffer is one handed back by a reset or close, so queueing it again would work
        // against the shutdown. The call is made with the mutex held, which relies on
        // WaveInAddBuffer not calling Proc itself: the mutex is not recursive.
        if (self->requeue && header->bytesRecorded > 0)
            WaveInAddBuffer(device, header);
    }
    // Counts every Data message, including buffers that came back empty.
    std::size_t DataCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return buffers.size();
    }
};

class WaveInTest : public ::testing::Test {
protected:
    TempDir dir;  // the test's files, apart from those of other runs
    void SetUp() override { InstallPacingClock(&clock); }
    // The device is closed first, while the clock and recorder its thread uses are still in place.
    // A test that closes the device itself must set the pointer to null, or it would be closed
    // twice.
    void TearDown() override
    {
        if (device)
            WaveInClose(device);
        InstallPacingClock(nullptr);
        ClearCaptureSelection();
        WaveInSetDebugSink(nullptr);
    }

    void Select(const std::string& text)
    {
        CaptureSelection s;
        ASSERT_TRUE(ParseCaptureSelection(text, s)) << text;
        SetCaptureSelection(s);
    }

    // Opens the device and queues buffers of 1024 bytes without starting it. The device works with
    // the addresses of these headers and their data, so both vectors get their full size before
    // the loop and must not be resized while the device is open.
    void OpenAndQueue(const WaveInFormat& format, int buffers = 1)
    {
        ASSERT_EQ(WaveInOpen(&device, kWaveMapper, format, &Recorder::Proc, &recorder), WaveInResult::Ok);
        storage.assign(std::size_t(buffers), std::vector<std::uint8_t>(1024));
        headers.assign(std::size_t(buffers), WaveInHeader{});
        for (int i = 0; i < buffers; ++i) {
            headers[i].data = storage[i].data();
            headers[i].bufferLength = 1024;
            ASSERT_EQ(WaveInPrepareHeader(device, &headers[i]), WaveInResult::Ok);
            ASSERT_EQ(WaveInAddBuffer(device, &headers[i]), WaveInResult::Ok);
        }
    }

    StepClock clock;
    Recorder recorder;
    WaveIn* device = nullptr;
    std::vector<std::vector<std::uint8_t>> storage;
    std::vector<WaveInHeader> headers;
};

// Joins two bytes, low byte first, into a signed sample: 0x40 0x1F gives 0x1F40, which is 8000.
std::int16_t Sample(const std::vector<std::uint8_t>& b, std::size_t i)
{
    return std::int16_t(b[2 * i] | (b[2 * i + 1] << 8));
}

// The sink is a bare function with no instance argument, so its lines have to go to a global.
// Tests clear it before they start collecting.
std::vector<std::string> g_debugLines;
void CollectDebug(const char* line) { g_debugLines.emplace_back(line); }

// Writes a 16-bit PCM file with a plain 44-byte header. The numbers are put together byte by byte,
// low byte first, so the result doesn't depend on the host's byte order.
void WriteWav(const std::string& path, unsigned rate, unsigned channels, const std::vector<std::int16_t>& interleaved)
{
    auto le32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v.push_back(std::uint8_t(x >> (8 * i)));
    };
    auto le16 = [](std::vector<std::uint8_t>& v, std::uint16_t x) {
        v.push_back(std::uint8_t(x));
        v.push_back(std::uint8_t(x >> 8));
    };
    std::vector<std::uint8_t> f;
    const std::uint32_t dataBytes = std::uint32_t(interleaved.size() * 2);
    f.insert(f.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36. A thousand stereo frames add 4000, giving 4036.
    le32(f, 36 + dataBytes);
    f.insert(f.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // Length of a PCM format chunk; the 1 that follows is the PCM tag.
    le32(f, 16);
    le16(f, 1);
    le16(f, std::uint16_t(channels));
    le32(f, rate);
    le32(f, rate * channels * 2);
    le16(f, std::uint16_t(channels * 2));
    le16(f, 16);
    f.insert(f.end(), {'d', 'a', 't', 'a'});
    le32(f, dataBytes);
    for (std::int16_t s : interleaved)
        le16(f, std::uint16_t(s));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(f.data(), 1, f.size(), file);
    std::fclose(file);
}

} // namespace

TEST(CaptureSelectionTest, ParsesEveryFormAndRefusesTheRest)
{
    struct Case {
        const char* text;
        bool ok;
        CaptureSelection::Kind kind;
    };
    // "alsa" may stand alone, but "tone" needs a frequency. A path or ALSA name keeps any further
    // colons, while a tone uses a second one for its amplitude; 40000 is refused there, being more
    // than a 16-bit sample can hold.
    const Case cases[] = {
        {"alsa", true, CaptureSelection::Kind::Alsa},
        {"alsa:hw:1,0", true, CaptureSelection::Kind::Alsa},
        {"tone:861.3", true, CaptureSelection::Kind::Tone},
        {"tone:861.3:8000", true, CaptureSelection::Kind::Tone},
        {"click:120", true, CaptureSelection::Kind::Click},
        {"wav:/tmp/a:b.wav", true, CaptureSelection::Kind::WavFile},
        {"none", true, CaptureSelection::Kind::None},
        {"alsa:", false, {}},
        {"tone", false, {}},
        {"tone:abc", false, {}},
        {"tone:440:40000", false, {}},
        {"tone:-3", false, {}},
        {"click:0", false, {}},
        {"wav:", false, {}},
        {"pulse", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        CaptureSelection s;
        EXPECT_EQ(ParseCaptureSelection(c.text, s), c.ok) << c.text;
        // The kind listed for a refused text is only a filler, so it is not compared.
        if (c.ok) {
            EXPECT_EQ(s.kind, c.kind) << c.text;
        }
    }
    CaptureSelection s;
    ASSERT_TRUE(ParseCaptureSelection("tone:861.3:8000", s));
    EXPECT_DOUBLE_EQ(s.frequency, 861.3);
    EXPECT_DOUBLE_EQ(s.amplitude, 8000);
    ASSERT_TRUE(ParseCaptureSelection("wav:/tmp/a:b.wav", s));
    EXPECT_EQ(s.path, "/tmp/a:b.wav");
    ASSERT_TRUE(ParseCaptureSelection("alsa:hw:1,0", s));
    EXPECT_EQ(s.alsaName, "hw:1,0");
}

TEST(CaptureSelectionTest, SettingWinsOverTheEnvironmentAndAMisspeltNameGivesNoDevice)
{
    // Stays set while the explicit setting is tried, so that the setting is seen to win over it
    // and not merely over the default.
    setenv("PAVO_AUDIO_INPUT", "click:100", 1);
    EXPECT_EQ(GetCaptureSelection().kind, CaptureSelection::Kind::Click);
    CaptureSelection tone;
    tone.kind = CaptureSelection::Kind::Tone;
    SetCaptureSelection(tone);
    EXPECT_EQ(GetCaptureSelection().kind, CaptureSelection::Kind::Tone);
    ClearCaptureSelection();
    setenv("PAVO_AUDIO_INPUT", "tone-440", 1);
    // A misspelt variable gives no device at all, while an unset one, checked at the end, gives
    // ALSA.
    EXPECT_EQ(GetCaptureSelection().kind, CaptureSelection::Kind::None);
    EXPECT_EQ(WaveInGetDeviceCount(), 0u);
    unsetenv("PAVO_AUDIO_INPUT");
    EXPECT_EQ(GetCaptureSelection().kind, CaptureSelection::Kind::Alsa);
}

TEST_F(WaveInTest, ToneDeliversOneBufferPerBufferLengthOnOneCaptureThread)
{
    Select("tone:861.3:8000");
    EXPECT_EQ(WaveInGetDeviceCount(), 1u);
    OpenAndQueue(Format());
    ASSERT_EQ(WaveInStart(device), WaveInResult::Ok);
    // One nanosecond short of a full buffer: nothing may arrive early. The counts are read
    // straight after each Advance, so Advance has to return only once the capture thread has dealt
    // with the new time.
    clock.Advance(kBufferNs - 1);
    EXPECT_EQ(recorder.DataCount(), 0u);
    clock.Advance(1);
    EXPECT_EQ(recorder.DataCount(), 1u);
    // Nine more periods make ten buffers from a single header, since the recorder queues it again
    // from within each callback.
    clock.Advance(9 * kBufferNs);
    ASSERT_EQ(recorder.DataCount(), 10u);
    ASSERT_EQ(WaveInStop(device), WaveInResult::Ok);

    // Read without the mutex, which is possible because no data callback runs after WaveInStop has
    // returned.
    std::set<std::thread::id> threads(recorder.threads.begin(), recorder.threads.end());
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
    // The sine runs on across buffers: sample k of the whole stream.
    for (std::size_t b = 0; b < 10; ++b) {
        ASSERT_EQ(recorder.buffers[b].size(), 1024u);
        for (std::size_t i = 0; i < 512; i += 37) {
            // Position in the whole stream: i = 37 in buffer 3 is sample 1573. The tone makes
            // 9.9997 cycles in a buffer, so a phase restarted at each buffer would be only about
            // 16 off at the start of the second one, which the tolerance of 1 still catches.
            const double k = double(b * 512 + i);
            EXPECT_NEAR(Sample(recorder.buffers[b], i), 8000 * std::sin(2 * M_PI * 861.3 * k / 44100), 1.0);
        }
    }
    EXPECT_EQ(WaveInDroppedBuffers(device), 0u);
}

TEST_F(WaveInTest, BuffersCapturedWithNothingQueuedAreDroppedAndResetHandsQueuedOnesBack)
{
    Select("click:120");
    // Without requeueing, two buffers face five periods: two are filled and the other three
    // periods are counted as dropped.
    recorder.requeue = false;
    OpenAndQueue(Format(), 2);
    ASSERT_EQ(WaveInStart(device), WaveInResult::Ok);
    clock.Advance(5 * kBufferNs);
    EXPECT_EQ(recorder.DataCount(), 2u);
    EXPECT_EQ(WaveInDroppedBuffers(device), 3u);

    ASSERT_EQ(WaveInAddBuffer(device, &headers[0]), WaveInResult::Ok);
    // Reset returns the buffer just queued through the same Data callback, with no bytes in it, as
    // the third delivery. Its flags go from queued to done, so the owner can tell that it has the
    // header back.
    ASSERT_EQ(WaveInReset(device), WaveInResult::Ok);
    ASSERT_EQ(recorder.DataCount(), 3u);
    EXPECT_TRUE(recorder.buffers[2].empty());
    EXPECT_EQ(headers[0].flags & kWaveHeaderQueued, 0u);
    EXPECT_NE(headers[0].flags & kWaveHeaderDone, 0u);

    ASSERT_EQ(WaveInClose(device), WaveInResult::Ok);
    // Keeps TearDown from closing the device a second time.
    device = nullptr;
    // Open comes before any data, and Close is the last message, already delivered when
    // WaveInClose returns.
    EXPECT_EQ(recorder.messages.front(), WaveInMessage::Open);
    EXPECT_EQ(recorder.messages.back(), WaveInMessage::Close);
}

TEST_F(WaveInTest, EightBitStereoFillsEveryChannelAroundTheMidpoint)
{
    Select("tone:1000:16000");
    OpenAndQueue(Format(22050, 8, 2));
    ASSERT_EQ(WaveInStart(device), WaveInResult::Ok);
    // 1024 bytes at 22050 frames of 2 bytes take 23219954.6 ns. The cast drops the fraction, and
    // the added nanosecond carries the clock past the end of the buffer.
    clock.Advance(std::int64_t(1e9 * 1024 / (22050 * 2)) + 1);
    ASSERT_EQ(recorder.DataCount(), 1u);
    const auto& b = recorder.buffers[0];
    // Started at the opposite ends of the range, so the first sample replaces both. The buffer
    // holds about 23 cycles of the tone, enough to come close to both peaks.
    int lo = 255, hi = 0;
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        EXPECT_EQ(b[i], b[i + 1]);
        lo = std::min<int>(lo, b[i]);
        hi = std::max<int>(hi, b[i]);
    }
    // Unsigned 8-bit samples rest at 128, and 16000 / 256 is 62.5, so the tone swings about 62 to
    // either side.
    EXPECT_NEAR(lo, 128 - 62, 2);
    EXPECT_NEAR(hi, 128 + 62, 2);
}

TEST_F(WaveInTest, WavFilePlaysInALoopResampledToTheDeviceRate)
{
    const std::string path = dir.File("loop.wav");
    // 22050 Hz stereo: a ramp on the left, its negative on the right, so the mono mix is silence
    // except for the marker frame 0 of 16000 on both sides.
    std::vector<std::int16_t> frames;
    for (int i = 0; i < 1000; ++i) {
        // The ramp ends at 9990, so neither it nor its negative overflows. Only the marker has the
        // same sign on both sides and survives the mix, as (16000 + 16000) / 2.
        const std::int16_t v = i == 0 ? 16000 : std::int16_t(i * 10);
        frames.push_back(v);
        frames.push_back(i == 0 ? v : std::int16_t(-v));
    }
    WriteWav(path, 22050, 2, frames);
    Select("wav:" + path);
    OpenAndQueue(Format());
    ASSERT_EQ(WaveInStart(device), WaveInResult::Ok);
    // Eight buffers hold 4096 samples, just enough to reach the marker's second return at sample
    // 4000.
    clock.Advance(8 * kBufferNs);
    ASSERT_EQ(WaveInStop(device), WaveInResult::Ok);
    ASSERT_EQ(recorder.DataCount(), 8u);
    std::vector<std::int16_t> all;
    for (const auto& b : recorder.buffers)
        for (std::size_t i = 0; i < b.size() / 2; ++i)
            all.push_back(Sample(b, i));
    // The file lasts 2000 samples at 44.1 kHz; the marker comes back each time.
    EXPECT_NEAR(all[0], 16000, 2);
    EXPECT_NEAR(all[1], 8000, 2); // half way to the next (silent) frame
    EXPECT_NEAR(all[2], 0, 2);
    EXPECT_NEAR(all[2000], 16000, 2);
    EXPECT_NEAR(all[4000], 16000, 2);
    EXPECT_NEAR(all[1000], 0, 2);
}

TEST_F(WaveInTest, DamagedOrMissingWavFileIsNoDeviceAndSaysWhy)
{
    const std::string path = dir.File("bad.wav");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // The format chunk claims a length far beyond the end of the file. The terminating zero of the
    // literal is not written.
    const char bytes[] = "RIFF\x10\0\0\0WAVEfmt \xff\xff\xff\xff";
    std::fwrite(bytes, 1, sizeof bytes - 1, file);
    std::fclose(file);
    g_debugLines.clear();
    WaveInSetDebugSink(&CollectDebug);
    for (const std::string& p : {path, path + ".missing"}) {
        // Selecting succeeds for both paths, because parsing looks only at the text; the file
        // matters when devices are counted or opened.
        Select("wav:" + p);
        EXPECT_EQ(WaveInGetDeviceCount(), 0u);
        WaveIn* d = nullptr;
        EXPECT_EQ(WaveInOpen(&d, kWaveMapper, Format(), &Recorder::Proc, &recorder), WaveInResult::BadDevice);
        EXPECT_EQ(d, nullptr);
    }
    ASSERT_FALSE(g_debugLines.empty());
    // The damaged file is tried first, so its reason is in the first line.
    EXPECT_NE(g_debugLines[0].find("damaged format chunk"), std::string::npos) << g_debugLines[0];
}

TEST(WavFileTest, RefusesWhatItCannotPlayAndSaysWhy)
{
    // The defaults describe a playable file, so each case below changes only what it is about.
    struct Form {
        std::uint16_t tag = 1, channels = 1;
        std::uint32_t rate = 44100;
        std::uint16_t bits = 16;
        bool withData = true;
        int chunksBefore = 0;  // empty chunks between the format and the data
    };
    // Builds the file in memory. Only the tag, channels, rate and bits follow the form; the other
    // header bytes stay the same even where they no longer agree with it. The RIFF size is 0 in
    // the played cases too, so the parser must not rely on it.
    auto wav = [](const Form& form) {
        std::vector<unsigned char> f = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                        'f', 'm', 't', ' ', 16, 0, 0, 0};
        const std::uint32_t r = form.rate;
        const unsigned char fmt[16] = {std::uint8_t(form.tag), std::uint8_t(form.tag >> 8),
                                       std::uint8_t(form.channels), std::uint8_t(form.channels >> 8),
                                       std::uint8_t(r), std::uint8_t(r >> 8), std::uint8_t(r >> 16), std::uint8_t(r >> 24),
                                       0x88, 0x58, 1, 0, 2, 0, std::uint8_t(form.bits), 0};
        f.insert(f.end(), fmt, fmt + 16);
        for (int i = 0; i < form.chunksBefore; ++i)
            f.insert(f.end(), {'J', 'U', 'N', 'K', 0, 0, 0, 0});
        // Four bytes of data: two mono samples, 1 and 2.
        if (form.withData)
            f.insert(f.end(), {'d', 'a', 't', 'a', 4, 0, 0, 0, 1, 0, 2, 0});
        return f;
    };
    // Returns a default form with one change applied, so that a case fits on one line.
    const auto with = [](auto change) {
        Form form;
        change(form);
        return form;
    };
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* error;  // empty: played
    };
    // The texts are compared whole, which also fixes the order of the checks: floating point has
    // an unplayable sample size too, yet is reported as not PCM. Zero channels or a zero rate get
    // a message of their own, apart from values that are merely out of range. The 10000 empty
    // chunks show that the search for the data is not cut short after a few.
    const Case cases[] = {
        {"16-bit PCM", wav(Form()), ""},
        {"the data after many chunks", wav(with([](Form& f) { f.chunksBefore = 10000; })), ""},
        {"floating point", wav(with([](Form& f) { f.tag = 3; f.bits = 32; })), "not PCM"},
        {"24 bits", wav(with([](Form& f) { f.bits = 24; })), "only 8- and 16-bit samples are played"},
        {"an encoding libsndfile does not know", wav(with([](Form& f) { f.tag = 99; })), "not PCM"},
        {"no data", wav(with([](Form& f) { f.withData = false; })), "no data chunk"},
        {"no channel", wav(with([](Form& f) { f.channels = 0; })), "the format chunk names 0 channels"},
        {"rate 0", wav(with([](Form& f) { f.rate = 0; })), "the format chunk names a sample rate of 0"},
        {"65 channels", wav(with([](Form& f) { f.channels = 65; })), "implausible channel count: 65"},
        {"500 Hz", wav(with([](Form& f) { f.rate = 500; })), "implausible sample rate: 500 Hz"},
        {"the largest rate", wav(with([](Form& f) { f.rate = 4294967295u; })),
         "implausible sample rate: 4294967295 Hz"},
        {"four bytes", {'R', 'I', 'F', 'F'}, "not a RIFF WAVE file"},
        {"no format", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}, "no format chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WavSamples s;
        std::string error;
        // An empty expected text stands for success, and success has to leave error empty as well.
        EXPECT_EQ(ParseWav(c.bytes.data(), c.bytes.size(), s, error), *c.error == '\0') << error;
        EXPECT_EQ(error, c.error);
    }
    WavSamples s;
    std::string error;
    const auto good = wav(Form());
    ASSERT_TRUE(ParseWav(good.data(), good.size(), s, error));
    EXPECT_EQ(s.sampleRate, 44100u);
    ASSERT_EQ(s.mono.size(), 2u);
    // Samples are scaled so that 32768 would be 1.0; the second sample in the file is 2.
    EXPECT_FLOAT_EQ(s.mono[1], 2 / 32768.0f);
}

TEST_F(WaveInTest, RefusalAndFailureOnTheNthReadOfTheSimulator)
{
    CaptureSelection s;
    ASSERT_TRUE(ParseCaptureSelection("tone:440", s));
    // A refusing simulator looks like a missing device, both in the count and on opening.
    s.refuseOpen = true;
    SetCaptureSelection(s);
    EXPECT_EQ(WaveInGetDeviceCount(), 0u);
    WaveIn* d = nullptr;
    EXPECT_EQ(WaveInOpen(&d, kWaveMapper, Format(), &Recorder::Proc, &recorder), WaveInResult::BadDevice);

    s.refuseOpen = false;
    // Reads are counted from 1, so three buffers arrive before the fourth read fails, although
    // time for ten goes by.
    s.failOnRead = 4;
    SetCaptureSelection(s);
    OpenAndQueue(Format());
    ASSERT_EQ(WaveInStart(device), WaveInResult::Ok);
    clock.Advance(10 * kBufferNs); // must not wait for the ended capture thread
    EXPECT_EQ(recorder.DataCount(), 3u) << WaveInDroppedBuffers(device);
    // Stopping still succeeds when the capture thread has already ended by itself.
    EXPECT_EQ(WaveInStop(device), WaveInResult::Ok);
}

TEST_F(WaveInTest, OpenChecksDeviceAndFormat)
{
    Select("tone:440");
    WaveIn* d = nullptr;
    // The simulator offers a single device, so number 3 does not exist.
    EXPECT_EQ(WaveInOpen(&d, 3, Format(), &Recorder::Proc, &recorder), WaveInResult::BadDevice);
    WaveInFormat bad = Format();
    // 16-bit mono needs a blockAlign of 2. The 24-bit format in the next check agrees with itself
    // but is refused for its sample size.
    bad.blockAlign = 3;
    EXPECT_EQ(WaveInOpen(&d, kWaveMapper, bad, &Recorder::Proc, &recorder), WaveInResult::BadFormat);
    EXPECT_EQ(WaveInOpen(&d, kWaveMapper, Format(44100, 24), &Recorder::Proc, &recorder), WaveInResult::BadFormat);
    EXPECT_EQ(d, nullptr);
    Select("none");
    EXPECT_EQ(WaveInGetDeviceCount(), 0u);
    // With no device even a good format yields BadDevice.
    EXPECT_EQ(WaveInOpen(&d, kWaveMapper, Format(), &Recorder::Proc, &recorder), WaveInResult::BadDevice);
}

TEST(WaveInStopTest, NoDataCallbackRunsOnceStopHasReturned)
{
    FreeRunningClock clock;
    InstallPacingClock(&clock);
    CaptureSelection s;
    ASSERT_TRUE(ParseCaptureSelection("tone:440", s));
    SetCaptureSelection(s);

    // Shared between the capture thread and the test thread, hence the atomics. The stopped flag
    // divides callbacks that are in order from late ones.
    struct State {
        std::atomic<int> inCallback{0};
        std::atomic<int> calls{0};
        std::atomic<bool> stopped{false};
        std::atomic<int> lateCalls{0};
    } state;
    // Captures nothing, so that it converts to a plain function pointer; the state travels through
    // the instance argument.
    auto proc = [](WaveIn* d, WaveInMessage m, void* instance, WaveInHeader* h) {
        auto* st = static_cast<State*>(instance);
        // Closing hands the queued buffer back empty after stopped has been set. Without this test
        // it would be counted as a late call.
        if (m != WaveInMessage::Data || h->bytesRecorded == 0)
            return;
        st->inCallback.fetch_add(1);
        if (st->stopped.load())
            st->lateCalls.fetch_add(1);
        st->calls.fetch_add(1);
        WaveInAddBuffer(d, h);
        st->inCallback.fetch_sub(1);
    };
    std::vector<std::uint8_t> data(1024);
    for (int round = 0; round < 20; ++round) {
        WaveIn* d = nullptr;
        ASSERT_EQ(WaveInOpen(&d, kWaveMapper, Format(), proc, &state), WaveInResult::Ok);
        // A new header each round, declared outside the callback's reach but alive until
        // WaveInClose, which gives it back.
        WaveInHeader h;
        h.data = data.data();
        h.bufferLength = 1024;
        WaveInPrepareHeader(d, &h);
        WaveInAddBuffer(d, &h);
        // Cleared before the start, or the first callbacks of the next round would count as late.
        state.stopped = false;
        const int before = state.calls.load();
        ASSERT_EQ(WaveInStart(d), WaveInResult::Ok);
        // The call count runs on over all rounds, so each one waits for five more than it began
        // with. Stop is then called while callbacks are in full flow.
        while (state.calls.load() < before + 5) // the thread delivers without pause
            std::this_thread::yield();
        ASSERT_EQ(WaveInStop(d), WaveInResult::Ok);
        state.stopped = true;
        // Stop must wait for a callback already running, not just prevent the next one.
        EXPECT_EQ(state.inCallback.load(), 0);
        ASSERT_EQ(WaveInClose(d), WaveInResult::Ok);
    }
    // Checked after the last close, when no device is left that could still add to it.
    EXPECT_EQ(state.lateCalls.load(), 0);
    InstallPacingClock(nullptr);
    ClearCaptureSelection();
}

TEST(AlsaCaptureTest, WithoutACaptureDeviceThereIsNoInputAndAlsaSpeaksOnlyToTheTrace)
{
    g_debugLines.clear();
    WaveInSetDebugSink(&CollectDebug);
    CaptureSelection s;
    s.kind = CaptureSelection::Kind::Alsa;
    s.alsaName = "pavo_no_such_pcm";
    SetCaptureSelection(s);
    EXPECT_EQ(WaveInGetDeviceCount(), 0u);
    WaveIn* d = nullptr;
    Recorder recorder;
    EXPECT_EQ(WaveInOpen(&d, kWaveMapper, Format(), &Recorder::Proc, &recorder), WaveInResult::BadDevice);
    ASSERT_FALSE(g_debugLines.empty());
    bool sawAlsaLib = false;
    // A prefix test: rfind with position 0 can match only at the start of the line.
    for (const auto& line : g_debugLines)
        sawAlsaLib = sawAlsaLib || line.rfind("ALSA ", 0) == 0;
    EXPECT_TRUE(sawAlsaLib) << "alsa-lib's own message reaches the sink";
    WaveInSetDebugSink(nullptr);
    ClearCaptureSelection();
}

TEST(AlsaCaptureTest, CapturesFromAlsasNullDeviceAndStopsCleanly)
{
    // alsa-lib's own "null" PCM needs no sound card; it captures silence flat out.
    CaptureSelection s;
    ASSERT_TRUE(ParseCaptureSelection("alsa:null", s));
    SetCaptureSelection(s);
    // Not every installation defines this PCM. No fixture cleans up here, so the selection is
    // cleared before skipping.
    if (WaveInGetDeviceCount() == 0) {
        ClearCaptureSelection();
        GTEST_SKIP() << "this alsa-lib has no null PCM";
    }
    Recorder recorder;
    WaveIn* d = nullptr;
    ASSERT_EQ(WaveInOpen(&d, kWaveMapper, Format(), &Recorder::Proc, &recorder), WaveInResult::Ok);
    // A non-zero filling, so that the zeros found later must have been written by the capture.
    std::vector<std::uint8_t> data(1024, 0xAB);
    WaveInHeader h;
    h.data = data.data();
    h.bufferLength = 1024;
    ASSERT_EQ(WaveInPrepareHeader(d, &h), WaveInResult::Ok);
    ASSERT_EQ(WaveInAddBuffer(d, &h), WaveInResult::Ok);
    ASSERT_EQ(WaveInStart(d), WaveInResult::Ok);
    // No clock is moved by hand here, so the test polls until three buffers have come.
    while (recorder.DataCount() < 3)
        std::this_thread::yield();
    ASSERT_EQ(WaveInStop(d), WaveInResult::Ok);
    // Taken after the stop, when no more data arrives, so that closing can be seen to add exactly
    // one.
    const std::size_t count = recorder.DataCount();
    {
        std::lock_guard<std::mutex> lock(recorder.mutex);
        EXPECT_EQ(recorder.buffers[0].size(), 1024u);
        EXPECT_EQ(recorder.buffers[0][0], 0); // silence, not the bytes the buffer held
    }
    ASSERT_EQ(WaveInClose(d), WaveInResult::Ok);
    // Closing hands the requeued buffer back, empty.
    ASSERT_EQ(recorder.DataCount(), count + 1);
    // The recorder doesn't queue an empty buffer again, so this is the last one.
    EXPECT_TRUE(recorder.buffers.back().empty());
    ClearCaptureSelection();
}
