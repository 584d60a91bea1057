/*
 * Keeps one bitmap pointer with a flag that tells whether the control must delete it, and paints
 * that bitmap inside a frame. Both setters and the destructor go through DropBitmap, so an owned
 * bitmap is freed before its pointer is replaced.
 */
#include "ui/controls/VexStaticBitmap.h"

#include "core/pixels/BlitterService.h"

#include <wx/dc.h>
#include <wx/graphics.h>
#include <wx/image.h>

wxIMPLEMENT_DYNAMIC_CLASS(VexStaticBitmap, VexControl);

VexStaticBitmap::~VexStaticBitmap()
{
    DropBitmap();
}

void VexStaticBitmap::DropBitmap()
{
    if (m_owned)
        delete m_bitmap;
    m_bitmap = nullptr;
    // SetBitmap relies on this reset: it never touches the flag, and a stale true would delete a
    // borrowed bitmap later.
    m_owned = false;
}

void VexStaticBitmap::SetBitmap(wxBitmap* bitmap)
{
    DropBitmap();
    m_bitmap = bitmap;
    Refresh(false);
}

void VexStaticBitmap::SetPicture(const PixelBuffer* picture)
{
    DropBitmap();
    const wxSize size = GetClientSize();
    // The toolkit cannot make an empty image.
    if (picture && size.x > 0 && size.y > 0) {
        wxImage image(size.x, size.y, true);
        if (BlitterService* blitter = BlitterService::Get())
            blitter->ToImage(picture, image);
        m_bitmap = new wxBitmap(image);
        m_owned = true;
    }
    Refresh(false);
}

void VexStaticBitmap::Draw(wxDC& dc)
{
    const wxSize size = GetClientSize();
    // A skin's frame is whole pixels: smoothed, its corners would take in the colour beside them.
    if (wxGraphicsContext* context = dc.GetGraphicsContext())
        context->SetAntialiasMode(wxANTIALIAS_NONE);
    if (m_bitmap && m_bitmap->IsOk()) {
        dc.DrawBitmap(*m_bitmap, 0, 0, false);
        // DrawRectangle fills with the current brush, so a solid one would cover the bitmap just
        // drawn.
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
    } else {
        dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    }
    dc.SetPen(wxPen(GetForegroundColour(), 1, wxPENSTYLE_SOLID));
    dc.DrawRectangle(0, 0, size.x, size.y);
}
