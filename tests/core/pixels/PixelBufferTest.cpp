/*
 * Tests how PixelBuffer computes its row pitch, obtains and frees its pixels, and keeps track of
 * whether it owns them. Each test installs a CountingMemory as the memory service, and its
 * counters and last request reveal what the buffer asked for and gave back. Pixels come from
 * Create or are lent through Set; only the former may go back to the service, and only once.
 */
#include "core/pixels/PixelBuffer.h"

#include "tests/support/CountingMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

struct PixelBufferTest : ::testing::Test {
    // The fixture keeps its own pointer to the installed service to read the counters and set its
    // limit. Buffers held in a test body are destroyed before TearDown, so their pixels are freed
    // while the service is still installed.
    void SetUp() override { Memory::Install(memory = new CountingMemory); }
    void TearDown() override { Memory::Uninstall(); }
    CountingMemory* memory = nullptr;
};

TEST_F(PixelBufferTest, CreateTakesRowPitchFromKindAndMemoryFromTheService)
{
    std::unique_ptr<PixelBuffer> rgb32(PixelBuffer::Create(640, 480, PixelKindBgra32, true));
    ASSERT_NE(rgb32, nullptr);
    // 640 pixels of 4 bytes make a row of 2560 bytes, and 480 such rows make 1228800.
    EXPECT_EQ(rgb32->GetBytesPerRow(), 2560);
    EXPECT_EQ(rgb32->GetByteCount(), 1228800);
    EXPECT_EQ(memory->lastRequest, 1228800u);
    EXPECT_NE(rgb32->GetData(), nullptr);
    EXPECT_TRUE(rgb32->OwnsData());

    std::unique_ptr<PixelBuffer> rgb24(PixelBuffer::Create(640, 480, PixelKindBgr24, false));
    ASSERT_NE(rgb24, nullptr);
    EXPECT_EQ(rgb24->GetBytesPerRow(), 1920);
    EXPECT_EQ(rgb24->GetData(), nullptr);
    // The count is still 1: with false as the last argument, Create fills in the geometry but
    // requests no memory.
    EXPECT_EQ(memory->allocations, 1);

    std::unique_ptr<PixelBuffer> unknown(PixelBuffer::Create(10, 10, PixelKind(9), false));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->GetBytesPerRow(), 0);
}

TEST_F(PixelBufferTest, BytesPerPixelFollowKind)
{
    const std::int32_t expected[] = {0, 1, 2, 3, 4, 2, 2, 3, 0};
    for (int kind = 0; kind < 9; ++kind)
        EXPECT_EQ(PixelBuffer::GetBytesPerPixel(PixelKind(kind)), expected[kind]) << "kind " << kind;
}

TEST_F(PixelBufferTest, CreateRefusesWhatCannotBeAllocatedWhole)
{
    struct Case {
        const char* what;
        std::int32_t width, height;
        PixelKind kind;
        std::size_t limit;
        std::size_t expectedRequest; // 0: the memory service is not asked
    };
    // A width of 600000000 needs 2400000000 bytes a row, above the 32-bit signed limit of
    // 2147483647, so it fails before any request. In the next case the row of 4000000 bytes fits
    // and only the total is large, so the service is asked and its limit of 2^40 bytes refuses.
    const Case cases[] = {
        {"kind without pixels", 16, 16, PixelKindNone, SIZE_MAX, 0},
        {"negative width", -4, 16, PixelKindBgra32, SIZE_MAX, 0},
        {"negative height", 16, -4, PixelKindBgra32, SIZE_MAX, 0},
        {"row pitch beyond 32 bits", 600000000, 1, PixelKindBgra32, SIZE_MAX, 0},
        // 4e12 bytes: asked for in full (never a size cut to 32 bits) and refused.
        {"size beyond 32 bits", 1000000, 1000000, PixelKindBgra32, std::size_t(1) << 40, 4000000000000u},
        {"memory refused", 640, 480, PixelKindBgra32, 1000, 1228800},
    };
    for (const Case& c : cases) {
        memory->limit = c.limit;
        // Cleared for each case, so that 0 afterwards proves the service was not asked.
        memory->lastRequest = 0;
        EXPECT_EQ(PixelBuffer::Create(c.width, c.height, c.kind, true), nullptr) << c.what;
        EXPECT_EQ(memory->lastRequest, c.expectedRequest) << c.what;
    }
    EXPECT_EQ(memory->allocations, 0);
}

TEST_F(PixelBufferTest, CreateWithoutMemoryServiceFails)
{
    // TearDown calls Uninstall again, so that call has to cope with an empty slot.
    Memory::Uninstall();
    EXPECT_EQ(PixelBuffer::Create(4, 4, PixelKindBgra32, true), nullptr);
}

TEST_F(PixelBufferTest, SetFreesOnlyOwnedData)
{
    std::unique_ptr<PixelBuffer> buffer(PixelBuffer::Create(4, 4, PixelKindBgra32, true));
    ASSERT_NE(buffer, nullptr);
    std::uint8_t frame[2 * 4 * 8] = {};

    // An interlaced view of someone else's frame: half the rows, twice the pitch.
    buffer->Set(4, 2, frame, PixelKindUyvy, 16, false);
    EXPECT_EQ(memory->frees, 1);
    EXPECT_EQ(buffer->GetData(), frame);
    EXPECT_EQ(buffer->GetRow(1), frame + 16);
    EXPECT_EQ(buffer->GetPixelKind(), PixelKindUyvy);
    EXPECT_FALSE(buffer->OwnsData());

    buffer->Set(8, 8, frame, PixelKindGray8, 8, false);
    // On borrowed pixels FreeData does nothing and even keeps the pointer, whereas owned data
    // becomes null.
    buffer->FreeData();
    EXPECT_EQ(memory->frees, 1);
    EXPECT_EQ(buffer->GetData(), frame);
}

TEST_F(PixelBufferTest, FreeDataTwiceAndDeletingAfterwardsFreeOnce)
{
    // A raw pointer is used because the test counts the frees right after the delete. FreeData
    // drops only the pixels; width and pitch, 8 * 3 = 24, remain.
    PixelBuffer* buffer = PixelBuffer::Create(8, 2, PixelKindBgr24, true);
    ASSERT_NE(buffer, nullptr);
    buffer->FreeData();
    buffer->FreeData();
    EXPECT_EQ(buffer->GetData(), nullptr);
    EXPECT_EQ(buffer->GetWidth(), 8);
    EXPECT_EQ(buffer->GetBytesPerRow(), 24);
    delete buffer;
    EXPECT_EQ(memory->frees, 1);

    // A record deleted without FreeData still gives its pixels back.
    delete PixelBuffer::Create(8, 2, PixelKindBgr24, true);
    EXPECT_EQ(memory->frees, 2);
    EXPECT_EQ(memory->allocations, 2);
}

TEST_F(PixelBufferTest, EmptyBufferIsAllZeroAndOwning)
{
    std::unique_ptr<PixelBuffer> empty(PixelBuffer::CreateEmpty());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetWidth(), 0);
    EXPECT_EQ(empty->GetHeight(), 0);
    EXPECT_EQ(empty->GetData(), nullptr);
    EXPECT_EQ(empty->GetBytesPerRow(), 0);
    EXPECT_EQ(empty->GetPixelKind(), PixelKindNone);
    // Ownership is set even though there is no data, so owning alone does not mean that pixels
    // exist.
    EXPECT_TRUE(empty->OwnsData());
}

} // namespace
