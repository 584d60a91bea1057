// A skinned picture: a bitmap that somebody else owns (an effect's icon, the
// trash), a picture of its own scaled to the control (a cell's thumbnail),
// or, without either, the background colour; a one-pixel frame in the
// foreground colour goes round it in every case.
//
// Contract: user-interface thread only. A bitmap given to SetBitmap must stay
// alive while it is shown; the control deletes only the bitmap that
// SetPicture made.
#pragma once

#include "ui/VexControl.h"

class PixelBuffer;

class VexStaticBitmap : public VexControl {
public:
    VexStaticBitmap() = default;
    ~VexStaticBitmap() override;

    // Shows bitmap (or nothing with null), not owned.
    void SetBitmap(wxBitmap* bitmap);
    // Shows the picture scaled to the client size over black, as a bitmap of
    // the control's own; null, or an empty client size, keeps no bitmap.
    void SetPicture(const PixelBuffer* picture);
    wxBitmap* GetBitmap() const { return m_bitmap; }

    void Draw(wxDC& dc) override;

private:
    void DropBitmap();

    wxBitmap* m_bitmap = nullptr;
    bool m_owned = false;

    wxDECLARE_DYNAMIC_CLASS(VexStaticBitmap);
};
