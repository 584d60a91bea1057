// The trash: a skinned picture that clears what one of this process's cells
// drags onto it, the visual (with the cell's parameters reset) or the
// effect. Anything else dropped on it (a library's item, another program's
// record, a stale or forged token) does nothing.
//
// Contract: user-interface thread only.
#pragma once

#include "ui/VexDropTarget.h"
#include "ui/controls/VexStaticBitmap.h"

class VexTrashButton : public VexStaticBitmap, public VexDropWindow {
public:
    void OnDrop(VexRecieverDataObject& record) override;

private:
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);

    wxDECLARE_DYNAMIC_CLASS(VexTrashButton);
    wxDECLARE_EVENT_TABLE();
};
