// The pixels family: the picture buffer that moves between players, cameras
// and the GPU layer, and the blitter that converts and copies it. It uses only
// the top of core/ (Memory, Singleton).

// The in-memory picture that moves between players, cameras, the blitter and
// the GPU layer: a size, a pixel layout, a row pitch and a pointer to the
// first byte of the top row. Owned pixel memory comes from the installed
// Memory service and goes back to it; a buffer that does not own its data
// describes someone else's memory (a decoder's frame, a locked texture, an
// interlaced view with half the height and twice the row pitch).
//
// A buffer is a plain record without a lock: its producer and its consumers
// agree on who touches it when.
#pragma once

#include <cstdint>

// Layout of one pixel; the values are stored and compared as numbers.
enum PixelKind : std::int32_t {
    PixelKindNone = 0,
    PixelKindGray8 = 1,   // one 8-bit channel
    PixelKindGray16 = 2,  // two bytes per pixel, uploaded like PixelKindGray8
    PixelKindBgr24 = 3,   // blue, green, red
    PixelKindBgra32 = 4,  // blue, green, red, a fourth byte (alpha, or 255 or 0)
    PixelKindUyvy = 5,    // packed 4:2:2, bytes U Y0 V Y1 for each pair of pixels
    PixelKindYuy2 = 6,    // packed 4:2:2, bytes Y0 U Y1 V for each pair of pixels
    PixelKindRgb24 = 7,   // red, green, blue
};

class PixelBuffer {
public:
    // An empty record: all fields 0, owning (nothing yet).
    PixelBuffer() = default;
    // Frees owned data, so a record deleted without FreeData does not leak.
    ~PixelBuffer();
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    // A new buffer of the size and kind, owning, with bytes per row = width x
    // bytes per pixel. With allocate, the pixels (not cleared) come from the
    // Memory service. Null when allocating a kind without pixels, when a size
    // is negative or too large (sizes are computed in 64 bits and the row
    // pitch must fit its 32-bit field), or when the memory cannot be had.
    static PixelBuffer* Create(std::int32_t width, std::int32_t height, PixelKind kind, bool allocate);
    // A new buffer with all fields 0 and owning, to be filled later with Set.
    static PixelBuffer* CreateEmpty();

    // Frees the current data when owned, then takes all six fields as given.
    void Set(std::int32_t width, std::int32_t height, void* data, PixelKind kind, std::int32_t bytesPerRow,
             bool ownsData);
    // Gives owned data back to the Memory service and clears the pointer;
    // the other fields stay. Harmless when there is nothing to free.
    void FreeData();

    static std::int32_t GetBytesPerPixel(PixelKind kind);
    std::int32_t GetBytesPerPixel() const { return GetBytesPerPixel(m_kind); }

    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }
    std::uint8_t* GetData() const { return m_data; }
    bool OwnsData() const { return m_ownsData; }
    std::int32_t GetBytesPerRow() const { return m_bytesPerRow; }
    PixelKind GetPixelKind() const { return m_kind; }
    // Bytes per row x height, in 64 bits: the size of an owned allocation.
    std::int64_t GetByteCount() const { return std::int64_t(m_bytesPerRow) * m_height; }
    // The first byte of a row; the offset is computed in 64 bits.
    std::uint8_t* GetRow(std::int32_t row) const { return m_data + std::int64_t(row) * m_bytesPerRow; }

private:
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::uint8_t* m_data = nullptr;
    bool m_ownsData = true;
    std::int32_t m_bytesPerRow = 0;
    PixelKind m_kind = PixelKindNone;
};
