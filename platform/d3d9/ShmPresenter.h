// Shows pictures in an X window through a shared-memory segment (the X
// server's MIT-SHM extension), on an X connection of its own: the picture is
// written once into memory the server reads, instead of crossing the
// connection's socket. Only where the server offers the extension and can
// attach the segment (a local server), and only for windows of 24 bits in
// 32-bit pixels with red, green, blue in the low three bytes (the order of
// BGRA bytes on this machine); `Open` answers false otherwise and the caller
// presents another way.
//
// Each presentation asks for the window's size after its picture. The
// answer comes once the server has put the picture in the window (others'
// connections see it from then on) and the segment is free again; it also
// tells the next picture the window's size without a round trip of its own.
// `EndPicture` sends both and returns at once, so the server copies the
// picture while the caller makes the next one; `WaitShown` takes the answer
// for a caller that needs the window to show the picture, and the next
// `BeginPicture` takes it before the segment is written again.
//
// Contract: one thread uses a presenter at a time. Nothing here is locked.
#pragma once

#include "platform/d3d9/Types.h"

#include <cstddef>
#include <cstdint>

namespace d3d9 {

class ShmPresenter {
public:
    ShmPresenter() = default;
    ShmPresenter(const ShmPresenter&) = delete;
    ShmPresenter& operator=(const ShmPresenter&) = delete;
    ~ShmPresenter();

    // Connects and checks the extension and the window; false (and closed)
    // when this window cannot be shown through shared memory.
    bool Open(NativeWindow window);
    void Close();
    bool IsOpen() const { return m_connection != nullptr; }

    // The window's size as last answered.
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // Memory for a picture of width by height, rows top first, 4 bytes a
    // pixel, no padding; null when the connection failed or the segment
    // could not grow.
    std::uint8_t* BeginPicture(int width, int height);
    // Sends the picture written since BeginPicture to the window's top left,
    // without waiting for the server; false when the connection has failed.
    bool EndPicture();
    // Returns once the window shows the last picture sent (at once when
    // there is none in flight); false when the connection has failed.
    bool WaitShown() { return TakeSize(); }

private:
    bool Resize(std::size_t bytes);
    void DetachSegment();
    // Takes the answer to the size asked after the last picture, if any.
    bool TakeSize();

    void* m_connection = nullptr;
    std::uint32_t m_window = 0;
    std::uint32_t m_gc = 0;
    std::uint8_t m_depth = 0;
    int m_width = 0, m_height = 0;

    std::uint32_t m_segment = 0;  // the server's name for it; 0 when none
    std::uint8_t* m_memory = nullptr;
    std::size_t m_capacity = 0;

    int m_pictureWidth = 0, m_pictureHeight = 0;
    bool m_sizeAsked = false;
    unsigned int m_sizeRequest = 0;
};

} // namespace d3d9
