// One movie file's playback graph: the file read by filesrc, decoded by
// whatever decodebin picks, scaled, and converted to the requested subtype,
// flipped for BGR (24-bit samples come bottom-up, last row first) and
// handed to an app sink that keeps the latest sample. The decoded subtype
// leaves the decoder's pictures in its own format when the players convert
// that format themselves (planar YUV 4:2:0, 4:2:2 or 4:4:4 of 8 bits, or of
// 10 bits in video range, packed YUV in video range, 32-bit BGR), and
// otherwise asks for planar 4:2:0 YUV, or 32-bit BGR for RGB; the packed
// subtypes give YUV in video range with the movie's own matrix, BT.601 or
// BT.709. The sink is synchronised to the pipeline clock,
// so a running graph delivers its pictures in real time at its rate.
//
// Every operation runs on the thread that owns the graph (the player's);
// only the sample listener is called on GStreamer's streaming thread.
// Operations that can fail give a GraphResult: kGraphOk, or a failure code
// that callers log as "0x%08lx".
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>

typedef struct _GstElement GstElement;
typedef struct _GstClock GstClock;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

namespace dshow {

enum class PlaybackSubtype { Decoded, Uyvy, Yuy2, Bgr24 };
// How a sample's pixels lie: packed YUV, 24-bit BGR, 32-bit BGR (the fourth
// byte unused), or planar YUV with chroma at half the width, and at half
// the height too for 4:2:0, or at the full size for 4:4:4.
enum class SampleFormat { Uyvy, Yuy2, Bgr24, Bgrx, Yuv420, Yuv422, Yuv444 };
// What a YUV sample says of its matrix.
enum class SampleMatrix { Untagged, Bt601, Bt709 };
enum class PlaybackState { Stopped, Paused, Running };
// How a running stream stopped: its data ran out, or a stream error ended it.
enum class StreamEnd { None, Ended, Failed };

using GraphResult = std::int32_t;
constexpr std::int32_t kLargestPlaybackSide = 8192;
constexpr GraphResult kGraphOk = 0;
// The state change is still under way when the limit ran out.
constexpr GraphResult kGraphIntermediate = 0x00040237;
constexpr GraphResult kGraphFailed = std::int32_t(0x80004005u);
// Not built, or stopped where a stream is needed.
constexpr GraphResult kGraphNotConnected = std::int32_t(0x80040209u);
// A seek or rate the pipeline does not take.
constexpr GraphResult kGraphRefused = std::int32_t(0x80004001u);
// No sample has arrived since the graph was built or last positioned.
constexpr GraphResult kGraphNoSample = std::int32_t(0x8004020Du);

// The latest sample as the sink holds it: valid only inside the reader.
struct SampleView {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::int32_t width = 0, height = 0;
    SampleFormat format = SampleFormat::Uyvy;
    std::int32_t stride = 0;  // bytes from one row to the next (of the luma plane when planar)
    // Planar YUV: where the Y, U and V planes start in data, and their strides.
    std::size_t planeOffsets[3] = {};
    std::int32_t planeStrides[3] = {};
    // Planar YUV: bits a sample; above 8, each sample is 16 bits, little-endian.
    int depth = 8;
    double time = -1;  // the picture's movie time in seconds; -1 when unknown
    std::uint64_t serial = 0;  // the sample's number among those that came (GetSampleSerial)
    SampleMatrix matrix = SampleMatrix::Untagged;  // the packed subtypes' always says
    bool fullRange = false;                        // YUV codes 0-255 (JPEG), else video range
};

// The element that decodes the video, as decodebin chose it.
struct DecoderIdentity {
    std::wstring fourCC;        // from the compressed caps, when they carry one
    std::wstring file;          // the plugin's file
    std::wstring version;       // the plugin's version
    std::string outputFormat;   // the decoded caps' format name ("I420", "UYVY", ...)
};

// Test controls, read by every graph as it is used. Set them before the
// graph is built; ResetPlaybackTestControls puts everything back.
struct PlaybackTestControls {
    std::set<PlaybackSubtype> refusedSubtypes;  // Connect fails for these
    bool refuseRates = false;                   // SetRate always refused
    double failSeeksFrom = std::numeric_limits<double>::infinity();  // seeks to here or later fail
    std::size_t sampleSizeLimit = 0;            // samples handed over cut to this many bytes (0: whole)
    int connectLimitMs = 0;                     // the connect limit (0: the normal one)
    bool holdSamples = false;                   // the sink's streaming threads wait, as on a slow decoder, until cleared
};
void SetPlaybackTestControls(const PlaybackTestControls& controls);
PlaybackTestControls GetPlaybackTestControls();
void ResetPlaybackTestControls();
// Pipelines built from now on run on this clock (a test clock) instead of
// their own; null gives them back their own. The graph keeps a reference.
void SetPlaybackClock(GstClock* clock);
// How long building and prerolling a graph may take.
std::chrono::milliseconds GetPlaybackConnectLimit();
// Graphs given up by a connect that ran out of time whose teardown, on a
// thread of its own, has not ended yet (their reads may still hang).
int GetAbandonedPlaybackGraphCount();

struct PendingStateChange;

class PlaybackGraph {
public:
    PlaybackGraph() = default;
    ~PlaybackGraph() { Disconnect(); }
    PlaybackGraph(const PlaybackGraph&) = delete;
    PlaybackGraph& operator=(const PlaybackGraph&) = delete;

    // Builds the graph for the file and the subtype and prerolls it, paused,
    // by the deadline (by default the connect limit from now). False, with
    // the reason, when GStreamer does not run, an element is missing, the
    // file gives no video or a picture wider or taller than largestSide, the
    // caps cannot be negotiated, the subtype is refused or the deadline
    // passed; nothing is kept then. A graph whose start or reads still hang
    // at the deadline is left to a thread of its own, which takes it down
    // once they return. A demuxer that fails while decodebin tries it (whose
    // error decodebin keeps to itself) fails the connect once nothing streams.
    bool Connect(const std::wstring& path, PlaybackSubtype subtype, std::wstring& error,
                 std::chrono::steady_clock::time_point deadline, std::int32_t largestSide = kLargestPlaybackSide);
    bool Connect(const std::wstring& path, PlaybackSubtype subtype, std::wstring& error,
                 std::int32_t largestSide = kLargestPlaybackSide)
    {
        return Connect(path, subtype, error, std::chrono::steady_clock::now() + GetPlaybackConnectLimit(),
                       largestSide);
    }
    // Takes the pipeline down; the streaming thread has ended on return.
    void Disconnect();
    bool IsConnected() const { return m_pipeline != nullptr; }
    // Whether the last Connect failed on a picture larger than its limit,
    // which no other subtype changes.
    bool RefusedPictureSize() const { return m_refusedSize; }
    // Whether the last Connect failed on the subtype itself (the sink's caps
    // could not be negotiated), so that another subtype may connect; every
    // other failure is the file's.
    bool RefusedFormat() const { return m_refusedFormat; }
    PlaybackSubtype GetSubtype() const { return m_subtype; }
    // The samples' format as GStreamer names it ("I420", "UYVY", ...), as
    // connected.
    const std::string& GetSampleFormat() const { return m_sampleFormat; }
    // The stream's picture size as connected.
    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }
    // Asks for samples of this size from now on; the picture at the
    // current position comes again at the new size.
    GraphResult SetOutputSize(std::int32_t width, std::int32_t height);

    GraphResult Run();
    GraphResult Pause();
    GraphResult Stop();
    // The state, once the change under way has ended or the limit ran out
    // (kGraphIntermediate, with the state it is going to).
    GraphResult GetState(int limitMs, PlaybackState& state);
    // A seek with that rate from the current position; refused rates leave
    // the rate as it was.
    GraphResult SetRate(double rate);
    double GetRate() const { return m_rate; }

    // Seconds; 0 when unknown.
    double GetDuration();
    // The movie's length as its pictures give it, for a file whose container
    // claims more (one cut short): the duration from then on, so that a seek
    // past it lands on the last picture there is. Until the next Connect.
    void SetLength(double seconds);
    // Seconds from the first picture: the target of a seek until its first
    // sample has come, and after it while the graph stays paused.
    double GetPosition();
    // Where the last picture starts, seconds from the first; infinity when
    // the length is unknown. Seeks go no further.
    double GetLastPictureTime();
    // Flushing, accurate seeks to a position or by a distance from the
    // current one, or to the last picture from past it. The sample at the
    // old position is dropped.
    GraphResult SeekTo(double seconds);
    GraphResult SeekBy(double seconds);
    // The frame number at a time, from the stream's frame rate; false for
    // a stream without one, or whose pictures do not keep to it.
    bool TimeToFrame(double seconds, std::int64_t& frame) const;
    // Whether the stream has stopped since the graph was prerolled or last
    // positioned; for a stream error, error says why. A file cut short
    // ends where its data does, before its stated duration.
    StreamEnd GetStreamEnd(std::wstring& error) const;
    // The movie time at which the current sample's picture ends (one frame
    // after its own); -1 without a current sample.
    double GetSampleEnd() const;

    // The number of the current sample among those that have come since the
    // graph was built, the same for as long as it stays current; 0 without one.
    std::uint64_t GetSampleSerial() const;
    // Calls read with the latest sample; kGraphNoSample without one.
    GraphResult ReadCurrentSample(const std::function<void(const SampleView&)>& read);
    // One-shot: the stream stops after its sample, as a paused pipeline
    // that has prerolled one. Setting it pauses a running graph.
    void SetOneShot(bool oneShot);
    // Called on the streaming thread for every sample (the preroll too)
    // and once when the stream stops (its end or an error); an empty one
    // removes it, after any call under way has returned.
    void SetSampleListener(std::function<void()> listener);

    // False when no element of the graph decodes video.
    bool GetDecoder(DecoderIdentity& decoder) const;

    // What the graph did, for tests.
    int GetSeekCount() const { return m_seeks; }
    int GetRateCount() const { return m_rateSets; }
    // Waits up to ms for a current sample of that movie time or later.
    bool WaitForSampleAt(double seconds, int ms) const;
    // Waits up to ms for the stream to stop.
    bool WaitForStreamEnd(int ms) const;

private:
    struct Shared;  // what the streaming thread shares with the graph
    enum class PrerollEnd { Done, Failed, Hung };

    // The steps of Connect. Build makes, sets up and links the elements and
    // keeps them; false, with the graph empty, when one is missing or they
    // do not link.
    bool Build(const std::wstring& path, PlaybackSubtype subtype, std::int32_t largestSide, std::wstring& error);
    // Pauses the graph and waits for its first picture by the deadline;
    // change is the state change, which may still be under way when Hung.
    PrerollEnd Preroll(std::chrono::steady_clock::time_point deadline, std::int32_t largestSide,
                       std::shared_ptr<PendingStateChange>& change, std::wstring& error);
    // Reads the bus until the pipeline has prerolled, an element says why it
    // will not, nothing streams any more or the deadline passes.
    PrerollEnd AwaitPreroll(GstBus* bus, std::chrono::steady_clock::time_point deadline, std::int32_t largestSide,
                            std::wstring& error);
    bool NothingStreams() const;
    // An error or one of the graph's own messages (a picture too large, no
    // video) met while prerolling.
    void ReadPrerollFailure(GstMessage* message, std::int32_t largestSide, std::wstring& error);
    // The size, format and frame rate the sink negotiated.
    bool ReadNegotiatedCaps(std::wstring& error);
    // A program stream's first picture and length, from its time stamps,
    // and the frame rate of a stream that declares none or a made-up one.
    void ReadMovieTimes(const std::wstring& path);

    GraphResult SeekWithRate(double seconds, double rate);
    // The flushing, accurate seek itself; false when the pipeline refuses it.
    bool FlushingSeek(double seconds, double rate);
    // A seek past the last picture, on a graph that is not a program
    // stream: the seek goes to the last picture's start and a paused graph
    // steps on from the picture it landed on until the stream ends. False
    // when the pipeline refuses the seek.
    bool LandOnLastPicture(double lastStart, double rate, bool paused);
    // A program stream has no index: its demuxer lands where the target's
    // time stamp lies, often inside a group of pictures, and the decoder
    // starts at the next key frame that carries a time of its own. The graph is paused, sought before the
    // target and stepped forward to the target's frame. False when no seek
    // was taken.
    bool LandOn(double target, double rate);
    // A movie whose pictures lie at uneven distances: the decoders give each
    // picture the length of the stream's nominal rate, and an accurate seek
    // lands on the first picture that length carries past the target, one
    // before or after the one due. The graph is paused, sought to the
    // target (or before it, until a picture at or before it comes) and
    // stepped on while the next picture still starts by the target, so that
    // it shows the last one that starts at or before it, or the last of the
    // movie past its end. False when no seek was taken.
    bool LandOnPictureAt(double target, double rate);
    // A running graph goes on from the picture a landing left without a
    // step, not from where the landing's seek began.
    void StartRunningAtCurrentSample();
    // The landing itself, on a paused graph; with again, a step past the
    // last picture lands once more on the last one reached. m_landed says
    // whether its seek brought a picture.
    bool LandPaused(double target, double rate, bool again);
    // The time of the next sample after the count, once it has come within
    // the settle limit; -1 without one, at once when the stream ends.
    double WaitForSampleAfter(std::uint64_t count) const;
    // Whether the stream that the last seek began has stopped.
    bool StreamHasEnded() const;
    // Waits for a state change under way; false when the graph is not at
    // least paused afterwards. state: the state it settled in.
    bool Settle(PlaybackState& state);
    // Hands the pipeline to a thread that takes it down once the state
    // change under way has returned; the graph is empty afterwards.
    void Abandon(std::shared_ptr<PendingStateChange> change);

    GstElement* m_pipeline = nullptr;
    GstElement* m_filter = nullptr;   // the caps of the requested subtype
    GstElement* m_sink = nullptr;
    Shared* m_shared = nullptr;
    PlaybackSubtype m_subtype = PlaybackSubtype::Decoded;
    std::string m_sampleFormat;
    std::int32_t m_width = 0, m_height = 0;
    std::int32_t m_rateNumerator = 0, m_rateDenominator = 1;
    double m_rate = 1.0;
    double m_length = -1;  // seconds, from the time stamps; -1 when the pipeline's own length serves
    double m_heldPosition = -1;  // where a paused graph was sent; -1 when it runs or was not sent
    bool m_programStream = false;
    bool m_variableRate = false;  // its pictures lie at uneven distances (LandOnPictureAt)
    bool m_landed = false;  // the last landing's seek brought a picture
    bool m_landingStepped = false;  // the last landing stepped to its picture
    bool m_refusedSize = false;
    bool m_refusedFormat = false;
    int m_seeks = 0, m_rateSets = 0;
};

} // namespace dshow
