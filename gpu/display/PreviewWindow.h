// One preview window of the main window as the render thread sees it.
//
// The render thread never touches the toolkit: it hands each picture over
// (`Post` copies it into the posted buffer under the picture lock) and
// queues one repaint on the user-interface thread, which swaps the posted
// buffer with the one it shows under that lock and then, without it, draws
// the shown picture with the blitter's ToWindow. The lock is thus held only
// to copy or swap, never through a scale or an X draw, so a slow X server
// never holds up the render thread. While a repaint is queued, further
// pictures only replace the posted buffer's contents, so a slow
// user-interface thread gets the newest picture and never a backlog. The window's client size and X window
// are kept up to date on the user-interface thread and read by the render
// thread without touching the window.
//
// A repaint of the window itself (an exposure, a Refresh) goes through
// Redraw, which draws the kept picture again, so the window never falls back
// to a blank background once a picture came.
//
// Contract: created, detached and deleted on the user-interface thread;
// the window must outlive it or be detached before it goes (a repaint still
// queued then draws nothing). Post and the getters other than GetWindow are
// called from any thread. The two buffers grow to the largest picture posted
// and are reused afterwards.
#pragma once

#include "core/pixels/PixelBuffer.h"
#include "core/ValueTypes.h"
#include "platform/monitors/Displays.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class wxDC;
class wxSizeEvent;
class wxWindow;

class PreviewWindow : public std::enable_shared_from_this<PreviewWindow> {
public:
    static std::shared_ptr<PreviewWindow> Create(wxWindow* window);
    ~PreviewWindow();
    PreviewWindow(const PreviewWindow&) = delete;
    PreviewWindow& operator=(const PreviewWindow&) = delete;

    // Copies a 32-bit picture and queues its drawing; false when the
    // picture is not one or is empty.
    bool Post(const PixelBuffer& picture);

    // On the user-interface thread, from the window's paint handler: draws the
    // latest picture scaled to the window's client size, or black before the
    // first picture (and once detached).
    void Redraw(wxDC& dc);

    // Lets go of the window: no more drawing or size tracking.
    void Detach();

    // On the user-interface thread: takes the window's X window, when it had
    // none yet (a window gets one once it is shown).
    void TakeNativeWindow();

    wxWindow* GetWindow() const { return m_window; }
    IntSize GetClientSize() const;
    monitors::NativeWindow GetNativeWindow() const { return m_native.load(); }
    // Pictures drawn into the window so far.
    int GetPaintCount() const { return m_paints.load(); }

private:
    explicit PreviewWindow(wxWindow* window);
    void OnSize(wxSizeEvent& event);
    void Refresh();
    // On the user-interface thread: draws the latest picture.
    void Paint();
    // On the user-interface thread: makes the newest posted picture the shown
    // one; true when there is a picture to show.
    bool TakePosted();

    wxWindow* m_window;  // not owned; null once detached
    std::atomic<std::int32_t> m_width{0}, m_height{0};
    std::atomic<monitors::NativeWindow> m_native{0};
    std::atomic<bool> m_queued{false};
    std::atomic<int> m_paints{0};

    // Guards the posted picture: its bytes, its size and whether it is newer
    // than the shown one.
    std::mutex m_lock;
    std::vector<std::uint8_t> m_postedBytes;
    std::int32_t m_postedWidth = 0, m_postedHeight = 0;
    bool m_fresh = false;

    // The picture drawn; user-interface thread only.
    std::vector<std::uint8_t> m_shownBytes;
    PixelBuffer m_shown;
};
