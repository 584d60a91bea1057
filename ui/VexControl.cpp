/*
 * Creates the borderless control, sizes it from its bitmap, paints it and manages its tooltip. A
 * paint event reaches OnPaint, which hands a prepared device context to the virtual Draw. The
 * tooltip methods share m_menuOpen and m_tip, so that a text set during a menu is held back until
 * the menu closes.
 */
#include "ui/VexControl.h"

#include <wx/dcclient.h>
#include <wx/menu.h>

wxIMPLEMENT_DYNAMIC_CLASS(VexControl, wxControl);

wxBEGIN_EVENT_TABLE(VexControl, wxControl)
    EVT_PAINT(VexControl::OnPaint)
wxEND_EVENT_TABLE()

VexControl::VexControl(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos,
                       const wxSize& size, long style, const wxString& name)
{
    Create(parent, id, bitmap, pos, size, style, name);
}

bool VexControl::Create(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos,
                        const wxSize& size, long style, const wxString& name)
{
    // Stored before SetInitialSize, which asks DoGetBestSize for any dimension left at its
    // default: a 40 by 20 bitmap with the default size gives a 40 by 20 control.
    m_layoutBitmap = bitmap;
    style = (style & ~wxBORDER_MASK) | wxBORDER_NONE;
    if (!wxControl::Create(parent, id, pos, size, style, wxDefaultValidator, name))
        return false;
    SetInitialSize(size);
    return true;
}

void VexControl::PopupMenuWithoutTip(wxMenu& menu, const wxPoint& at)
{
    m_menuOpen = true;
    m_tip = GetToolTipText();
    // Dropping the tooltip also hides one already shown.
    UnsetToolTip();
    // Returns only when the menu has closed; its handlers may call SetTip meanwhile, which then
    // replaces the text in m_tip.
    PopupMenu(&menu, at);
    m_menuOpen = false;
    if (!m_tip.empty())
        SetToolTip(m_tip);
}

void VexControl::SetTip(const wxString& tip)
{
    if (m_menuOpen)
        m_tip = tip;
    else if (tip.empty())
        UnsetToolTip();
    else if (tip != GetToolTipText())
        SetToolTip(tip);
}

void VexControl::Draw(wxDC& dc)
{
    if (m_layoutBitmap.IsOk())
        dc.DrawBitmap(m_layoutBitmap, 0, 0, false);
}

void VexControl::FillBackground(wxDC& dc, const wxSize& size) const
{
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, 0, size.x, size.y);
}

wxSize VexControl::DoGetBestSize() const
{
    if (m_layoutBitmap.IsOk())
        return m_layoutBitmap.GetSize();
    return wxControl::DoGetBestSize();
}

void VexControl::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    PrepareDC(dc);
    Draw(dc);
}
