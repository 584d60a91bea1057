// The capture's overlapping read-back, over a converter that hands each
// stream's pictures over one call late as the card's does: frames arrive one
// presentation late with their own pictures, the last with its own
// presentation, and pictures handed back are filled again.
#include "engine/offscreen/HeadlessServices.h"

#include "core/pixels/PixelBuffer.h"
#include "gpu/textures/Texture.h"
#include "gpu/textures/TextureToBitmapConverter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>

namespace {

constexpr int kWidth = 4, kHeight = 2;

// Reads a texture back as a picture filled with its width, taken as its
// tag: 0xFF0000tt in every pixel.
class LateConverter : public GPU::TextureToBitmapConverter {
public:
    LateConverter() : TextureToBitmapConverter(nullptr, IntSize(kWidth, kHeight))
    {
        for (int i = 0; i < kStreams; ++i)
            pictures[i].Set(kWidth, kHeight, bytes[i], PixelKindBgra32, kWidth * 4, false);
    }
    GPU::ErrorCode Convert(GPU::Texture2D*, PixelBuffer**) override { return GPU::kErrDeviceCall; }
    GPU::ErrorCode ConvertLate(int stream, GPU::Texture2D* texture, PixelBuffer** previous) override
    {
        Flush(stream, previous);
        pending[stream] = texture ? texture->size.width : -1;
        return GPU::kSuccess;
    }
    GPU::ErrorCode Flush(int stream, PixelBuffer** picture) override
    {
        *picture = nullptr;
        if (pending[stream] >= 0) {
            const std::uint32_t pixel = 0xFF000000u | std::uint32_t(pending[stream]);
            for (int i = 0; i < kWidth * kHeight; ++i)
                std::memcpy(bytes[stream] + i * 4, &pixel, 4);
            *picture = &pictures[stream];
        }
        pending[stream] = -1;
        return GPU::kSuccess;
    }
    void Drop(int stream) override { pending[stream] = -1; }

    int pending[kStreams] = {-1, -1, -1};
    std::uint8_t bytes[kStreams][kWidth * kHeight * 4] = {};
    PixelBuffer pictures[kStreams];
};

struct FrameCaptureTest : ::testing::Test {
    FrameCapture& Make(int frames, bool previews = false)
    {
        HeadlessOptions options;
        options.frames = frames;
        options.fps = 25;
        options.previews = previews;
        capture = std::make_unique<FrameCapture>(options, &clock);
        return *capture;
    }
    // A texture tagged for the converter.
    GPU::Texture2D* Tagged(int tag)
    {
        textures.push_back(std::make_unique<GPU::Texture2D>(nullptr));
        textures.back()->size = IntSize(tag, 1);
        return textures.back().get();
    }
    void Take(GPU::Texture2D* main, GPU::Texture2D* deckA = nullptr, GPU::Texture2D* deckB = nullptr,
              float position = 0)
    {
        const float positions[2] = {position, 0};
        capture->Take(&converter, main, deckA, deckB, positions);
    }
    static std::uint32_t Tag(const HeadlessPicture& picture)
    {
        EXPECT_EQ(picture.width, kWidth);
        EXPECT_EQ(picture.pixels.size(), std::size_t(kWidth * kHeight));
        return picture.pixels.empty() ? 0 : picture.pixels.front();
    }

    SteppedSysTime clock{1000, false};
    LateConverter converter;
    std::vector<std::unique_ptr<GPU::Texture2D>> textures;
    std::unique_ptr<FrameCapture> capture;
};

TEST_F(FrameCaptureTest, EachFrameArrivesAtTheNextPresentationAndTheLastWithItsOwn)
{
    FrameCapture& frames = Make(3, true);
    Take(Tagged(1), Tagged(11), Tagged(21), 0.25f);
    EXPECT_EQ(clock.GetMilliseconds(), 1040u) << "the next frame's graph time";
    EXPECT_TRUE(frames.TakeArrived().empty()) << "the card may still be drawing frame 0";

    // Deck B shows nothing in frame 1: its picture is black, one frame late too.
    Take(Tagged(2), Tagged(12), nullptr, 0.5f);
    std::vector<HeadlessFrame> arrived = frames.TakeArrived();
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(Tag(arrived[0].main), 0xFF000001u);
    EXPECT_EQ(Tag(arrived[0].decks[0]), 0xFF00000Bu);
    EXPECT_EQ(Tag(arrived[0].decks[1]), 0xFF000015u);
    EXPECT_EQ(arrived[0].deckPositions[0], 0.25f);

    Take(Tagged(3), Tagged(13), Tagged(23), 0.75f);
    arrived = frames.TakeArrived();
    ASSERT_EQ(arrived.size(), 2u) << "the last frame is waited for";
    EXPECT_EQ(Tag(arrived[0].main), 0xFF000002u);
    EXPECT_EQ(Tag(arrived[0].decks[1]), 0xFF000000u);
    EXPECT_EQ(arrived[0].deckPositions[0], 0.5f);
    EXPECT_EQ(Tag(arrived[1].main), 0xFF000003u);
    EXPECT_EQ(Tag(arrived[1].decks[0]), 0xFF00000Du);
    EXPECT_EQ(arrived[1].deckPositions[0], 0.75f);
    EXPECT_EQ(converter.pending[0], -1) << "nothing left under way";
}

TEST_F(FrameCaptureTest, PastTheAskedFramesTheRenderThreadWaitsForTheAbandon)
{
    // The stepped clock stands still past the last frame: a render thread let
    // through would draw unpaced frames while the frames are written.
    FrameCapture& frames = Make(1);
    Take(Tagged(1));
    ASSERT_EQ(frames.TakeArrived().size(), 1u);
    std::future<void> render = std::async(std::launch::async, [&] { Take(Tagged(2)); });
    // Only a Take that does not wait can be over; one that waits never is.
    EXPECT_EQ(render.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    frames.Abandon();
    render.get();
    EXPECT_TRUE(frames.TakeArrived().empty());
    EXPECT_EQ(converter.pending[0], -1) << "nothing more read";
    EXPECT_EQ(clock.GetMilliseconds(), 1040u) << "nor stepped";
}

TEST_F(FrameCaptureTest, PicturesHandedBackAreFilledAgainInsteadOfNewOnes)
{
    constexpr int kFrames = 40;
    for (bool recycle : {true, false}) {
        SCOPED_TRACE(recycle ? "recycled" : "kept");
        FrameCapture& frames = Make(kFrames);
        std::vector<HeadlessFrame> kept;
        std::vector<std::uint32_t> tags;
        for (int i = 0; i < kFrames; ++i) {
            Take(Tagged(i));
            for (HeadlessFrame& frame : frames.TakeArrived()) {
                tags.push_back(Tag(frame.main));
                if (recycle)
                    frames.Recycle(std::move(frame));
                else
                    kept.push_back(std::move(frame));
            }
        }
        ASSERT_EQ(tags.size(), std::size_t(kFrames));
        for (int i = 0; i < kFrames; ++i)
            EXPECT_EQ(tags[i], 0xFF000000u | std::uint32_t(i)) << "frame " << i;
        if (recycle)
            EXPECT_LE(frames.GetPicturesMade(), FrameCapture::kQueuedFrames);
        else
            EXPECT_EQ(frames.GetPicturesMade(), std::size_t(kFrames));
    }
}

TEST_F(FrameCaptureTest, AnAbandonedRunDropsTheFrameUnderWayAndNoLongerWaits)
{
    FrameCapture& frames = Make(10);
    // Four frames queued and the fifth under way.
    for (int i = 0; i < 5; ++i)
        Take(Tagged(i));
    frames.Abandon();
    // The queue was full: without the abandon this Take would wait for room.
    Take(Tagged(5));
    EXPECT_TRUE(frames.TakeArrived().empty());
}

} // namespace
