// One of the three windows in which the engine shows its pictures: the
// master output ("ID_PREVIEW") and the two decks ("ID_DECKA_PREVIEW",
// "ID_DECKB_PREVIEW").
//
// The render thread hands its pictures to the displayer service's preview
// window for this control (gpu/display/PreviewWindow.h); every repaint of the control
// draws that preview's latest picture again, so an exposure or a hidden and
// shown frame never leaves it blank. Before the previews are known, or before
// the first picture, it is black. A left press sends a button command event
// with the control's id up through its parents; pointer entry and exit show
// and take back the control's help text. A visual or an effect dropped on
// the master preview becomes the background or the master effect; on a
// deck's preview it goes to the cell that deck plays, and to nothing while
// the deck plays none.
//
// Contract: user-interface thread only. The main window gives the topic once
// it has made the control.
#pragma once

#include "ui/HelpText.h"
#include "ui/VexControl.h"
#include "ui/VexDropTarget.h"

class PreviewWindow;

class VexDeckPreview : public VexControl, public VexDropWindow {
public:
    // The background is painted by the control alone: the toolkit never
    // erases it over a picture.
    VexDeckPreview();

    // The help topic shown while the pointer is over the control; true.
    bool SetTopic(HelpTopic topic);
    HelpTopic GetTopic() const { return m_topic; }

    // The displayer service's preview that draws into this control, or null.
    PreviewWindow* FindPreview() const;

    // The latest picture of the control's preview, or black.
    void Draw(wxDC& dc) override;

    void OnDrop(VexRecieverDataObject& record) override;

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);

    HelpTopic m_topic = 0;

    wxDECLARE_DYNAMIC_CLASS(VexDeckPreview);
    wxDECLARE_EVENT_TABLE();
};
