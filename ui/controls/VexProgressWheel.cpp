/*
 * Plays a wheel animation from shared skin pictures. Each wheel takes the pictures at construction
 * and leaves them at destruction, in a matching pair. Reset starts the animation over, and
 * Advance, called repeatedly from outside, moves it on by the clock; both merely request the
 * repaint in which Draw picks the picture.
 */
#include "ui/controls/VexProgressWheel.h"

#include "core/system/TimeService.h"
#include "ui/VexSkinPictures.h"

#include <wx/dc.h>

wxIMPLEMENT_DYNAMIC_CLASS(VexProgressWheel, VexControl);

VexProgressWheel::VexProgressWheel()
{
    if (VexSkinPictures* pictures = VexSkinPictures::GetInstance())
        pictures->TakeWheelPictures();
}

VexProgressWheel::~VexProgressWheel()
{
    if (VexSkinPictures* pictures = VexSkinPictures::PeekInstance())
        pictures->LeaveWheelPictures();
}

void VexProgressWheel::Reset()
{
    // Restarting the clock too gives the first frame its full 0.3 seconds.
    m_lastStep = TimeService::GetInstance()->GetTime();
    m_frame = 0;
    Refresh(false);
}

void VexProgressWheel::Advance()
{
    const double now = TimeService::GetInstance()->GetTime();
    if (now - m_lastStep <= 0.3)
        return;
    // One frame per call however late it comes: after a pause of 1 second the wheel moves on by
    // one frame, not three. The remainder takes it from the last frame back to 0.
    m_frame = (m_frame + 1) % kFrameCount;
    Refresh(false);
    m_lastStep = now;
}

bool VexProgressWheel::Enable(bool enable)
{
    Refresh(false);
    return VexControl::Enable(enable);
}

void VexProgressWheel::Draw(wxDC& dc)
{
    const wxSize size = GetClientSize();
    FillBackground(dc, size);
    const VexSkinPictures* pictures = VexSkinPictures::PeekInstance();
    if (!pictures)
        return;
    if (IsThisEnabled()) {
        const BitmapSequence& frames = pictures->GetWheelFrames();
        // The loaded sequence may hold fewer frames than kFrameCount; for a frame it lacks, the
        // background shows alone.
        if (m_frame < frames.GetCount())
            if (const wxBitmap* bitmap = frames.GetFrame(m_frame))
                dc.DrawBitmap(*bitmap, 0, 0, true);
    } else if (pictures->GetWheelDisabled().IsOk()) {
        dc.DrawBitmap(pictures->GetWheelDisabled(), 0, 0, true);
    }
}
