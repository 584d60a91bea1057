// The base of the skinned controls that the layout makes as pictures: a
// borderless control that paints itself and keeps the layout's optional
// bitmap. On GTK a static bitmap is a window-less image that gets no paint,
// mouse or enter and leave events, so these controls are plain controls
// instead, made by handlers of our own (VexControlHandlers.h).
//
// Contract: user-interface thread only. A subclass draws itself by
// overriding Draw, which the paint handler calls with a prepared paint
// device context; Draw never loads a file. A control that overrides nothing
// shows the layout's bitmap at its top-left corner.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>

class wxDC;
class wxMenu;

class VexControl : public wxControl {
public:
    VexControl() = default;
    VexControl(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap = wxNullBitmap,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
               const wxString& name = wxS("VexControl"));

    // The second step of a default-constructed control, as the layout's
    // handler calls it; wxBORDER_NONE is added to the style.
    bool Create(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap = wxNullBitmap,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                const wxString& name = wxS("VexControl"));

    const wxBitmap& GetLayoutBitmap() const { return m_layoutBitmap; }

    // Draws the control as its paint handler does, into any device context.
    virtual void Draw(wxDC& dc);

    bool AcceptsFocus() const override { return false; }

    // Shows the control's pop-up menu with the control's tooltip taken away
    // while it is open: a tooltip would cover the menu, and switching
    // tooltips off does nothing under GTK 3.
    void PopupMenuWithoutTip(wxMenu& menu, const wxPoint& at);
    // The control's tooltip; one set while its menu is open comes after it.
    void SetTip(const wxString& tip);

protected:
    // Covers an area of the given size with the background colour, without an outline.
    void FillBackground(wxDC& dc, const wxSize& size) const;
    // The layout's size, else the bitmap's.
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);

    wxBitmap m_layoutBitmap;
    bool m_menuOpen = false;
    wxString m_tip;

    wxDECLARE_DYNAMIC_CLASS(VexControl);
    wxDECLARE_EVENT_TABLE();
};
