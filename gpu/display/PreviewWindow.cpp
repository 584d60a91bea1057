/*
 * Carries pictures from the thread that posts them to a wxWidgets window. Post fills the posted
 * buffer and queues Paint through CallAfter. Paint and Redraw both go through TakePosted to pick
 * up the newest picture; Paint then blits straight to the window, while Redraw scales into an
 * image and draws that on the given device context. The client size and native handle are atomics
 * refreshed by the size event, so reading them needs no lock.
 */
#include "gpu/display/PreviewWindow.h"

#include "core/pixels/BlitterService.h"
#include "platform/monitors/OutputWindow.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/pen.h>
#include <wx/window.h>

#include <cstring>

std::shared_ptr<PreviewWindow> PreviewWindow::Create(wxWindow* window)
{
    if (!window)
        return nullptr;
    // The constructor is private, which rules out make_shared; shared ownership is required
    // because Post calls shared_from_this.
    return std::shared_ptr<PreviewWindow>(new PreviewWindow(window));
}

PreviewWindow::PreviewWindow(wxWindow* window) : m_window(window)
{
    Refresh();
    m_window->Bind(wxEVT_SIZE, &PreviewWindow::OnSize, this);
}

PreviewWindow::~PreviewWindow()
{
    Detach();
}

void PreviewWindow::Detach()
{
    if (m_window)
        m_window->Unbind(wxEVT_SIZE, &PreviewWindow::OnSize, this);
    m_window = nullptr;
}

void PreviewWindow::Refresh()
{
    const wxSize client = m_window->GetClientSize();
    m_width = client.x;
    m_height = client.y;
    TakeNativeWindow();
}

void PreviewWindow::TakeNativeWindow()
{
    // Only a zero handle is replaced, so the first one taken stays, even after Detach.
    if (m_window && !m_native.load())
        m_native = monitors::NativeWindowOf(m_window);
}

void PreviewWindow::OnSize(wxSizeEvent& event)
{
    Refresh();
    // Skipping lets the window's other size handlers, such as sizer layout, still run.
    event.Skip();
}

IntSize PreviewWindow::GetClientSize() const
{
    return IntSize(m_width.load(), m_height.load());
}

bool PreviewWindow::Post(const PixelBuffer& picture)
{
    const std::int32_t width = picture.GetWidth(), height = picture.GetHeight();
    if (picture.GetPixelKind() != PixelKindBgra32 || width <= 0 || height <= 0 || !picture.GetData())
        return false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Rows are stored packed, whatever the source stride: a picture 3 pixels wide takes 12
        // bytes per row here even when its source rows lie 16 bytes apart.
        const std::size_t row = static_cast<std::size_t>(width) * 4;
        m_postedBytes.resize(row * static_cast<std::size_t>(height));
        for (std::int32_t y = 0; y < height; ++y)
            std::memcpy(m_postedBytes.data() + row * static_cast<std::size_t>(y),
                        picture.GetData() + static_cast<std::size_t>(picture.GetBytesPerRow()) * y, row);
        m_postedWidth = width;
        m_postedHeight = height;
        m_fresh = true;
    }
    // The exchange returns the old flag, so only the first post since the last Paint queues a
    // call.
    if (!m_queued.exchange(true) && wxTheApp) {
        // The call holds the preview alive until it has run.
        std::shared_ptr<PreviewWindow> self = shared_from_this();
        wxTheApp->CallAfter([self] { self->Paint(); });
    }
    return true;
}

bool PreviewWindow::TakePosted()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_fresh) {
            // A swap, so that neither side allocates once both buffers have grown.
            m_postedBytes.swap(m_shownBytes);
            // Set anew after each swap, since m_shownBytes then has other storage behind it.
            m_shown.Set(m_postedWidth, m_postedHeight, m_shownBytes.data(), PixelKindBgra32, m_postedWidth * 4,
                        false);
            m_fresh = false;
        }
    }
    return m_shown.GetData() != nullptr;
}

void PreviewWindow::Paint()
{
    // Cleared before the picture is taken: a post arriving from here on queues another Paint.
    // Cleared afterwards, a picture posted in between could stay undrawn.
    m_queued = false;
    BlitterService* blitter = BlitterService::Get();
    if (!blitter || !m_window || !TakePosted())
        return;
    blitter->ToWindow(&m_shown, m_window);
    ++m_paints;
}

void PreviewWindow::Redraw(wxDC& dc)
{
    wxSize client = dc.GetSize();
    if (m_window)
        client = m_window->GetClientSize();
    if (client.x <= 0 || client.y <= 0)
        return;
    BlitterService* blitter = BlitterService::Get();
    if (blitter && m_window && TakePosted()) {
        // The false argument skips zeroing the pixels, so ToImage has to fill the whole image.
        wxImage image(client.x, client.y, false);
        blitter->ToImage(&m_shown, image);
        dc.DrawBitmap(wxBitmap(image), 0, 0, false);
        return;
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(0, 0, client.x, client.y);
}
