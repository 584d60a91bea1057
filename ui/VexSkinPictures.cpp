/*
 * Loads the shared skin pictures and keeps them for the controls that draw them. Every single
 * picture goes through LoadSkinCopy, while numbered frames are loaded by BitmapSequence. Repeated
 * loading is held off in three ways: by testing whether a picture is there, by a flag, or by
 * counting users. A control calls the matching load method before it asks for a picture.
 */
#include "ui/VexSkinPictures.h"

#include "core/ToolkitLog.h"
#include "core/files/Path.h"
#include "core/files/VexWxResourcesService.h"
#include "core/text/WideFormat.h"

#include <wx/log.h>

#include <memory>

wxBitmap LoadSkinCopy(const Path& path)
{
    // The cast also gives null when no service is installed, so both cases end in an empty bitmap.
    auto* resources = dynamic_cast<VexWxResourcesService*>(VexResourcesService::Get());
    if (!resources)
        return wxBitmap();
    // A damaged skin picture shows nothing; the image handler's complaint would be a message box.
    QuietToolkitLog quiet;
    // The loaded bitmap belongs to this function and is deleted on return; the caller gets its own
    // wxBitmap object.
    const std::unique_ptr<wxBitmap> loaded(resources->LoadBitmap(path, VexWxResourcesService::kAnyImageType));
    return loaded ? *loaded : wxBitmap();
}

void VexSkinPictures::LoadToggleDisabled()
{
    if (m_toggleDisabled.IsOk())
        return;
    m_toggleDisabled = LoadSkinCopy(Path(FormatWideString(L"%lsmodes-empty.jpg", L"bitmap:buttons/"), true));
}

void VexSkinPictures::LoadKnobPictures()
{
    if (m_knobsLoaded)
        return;
    // Set before loading, so missing knob pictures are not looked for again.
    m_knobsLoaded = true;
    m_knobFrames.Load(Path(L"bitmap:rotary/", true), L"", 21, BitmapSequence::kGif);
    m_knobDisabled = LoadSkinCopy(Path(L"bitmap:rotary/0.gif", true));
}

void VexSkinPictures::TakeWheelPictures()
{
    // The count rises even when nothing is loaded. With two users it goes 0, 1, 2 and only the
    // first step loads; leaving goes 2, 1, 0 and only the last step releases the frames.
    if (m_wheels++ > 0)
        return;
    m_wheelFrames.Load(Path(L"bitmap:wheel/", true), L"", 18, BitmapSequence::kPng);
    if (!m_wheelDisabled.IsOk())
        m_wheelDisabled = LoadSkinCopy(Path(L"bitmap:wheel/0.png", true));
}

void VexSkinPictures::LeaveWheelPictures()
{
    // A call without a matching take leaves the count at 0. The disabled picture stays loaded
    // after the frames go.
    if (m_wheels > 0 && --m_wheels == 0)
        m_wheelFrames.Release();
}

void VexSkinPictures::LoadProgressTrack()
{
    // The left end stands for all three pieces: while it is missing, each call tries all of them
    // again.
    if (m_progressLeft.IsOk())
        return;
    const wchar_t* folder = L"bitmap:progressbar";
    m_progressLeft = LoadSkinCopy(Path(FormatWideString(L"%ls/left.gif", folder), true));
    m_progressRight = LoadSkinCopy(Path(FormatWideString(L"%ls/right.gif", folder), true));
    m_progressCentre = LoadSkinCopy(Path(FormatWideString(L"%ls/center.gif", folder), true));
}

void VexSkinPictures::LoadNormalSpeedThumb()
{
    if (!m_normalSpeedThumb.IsOk())
        m_normalSpeedThumb = LoadSkinCopy(Path(L"bitmap:progressbar/speedone.gif", true));
}

void VexSkinPictures::LoadBankPictures()
{
    if (m_bankBackground.IsOk())
        return;
    m_bankBackground = LoadSkinCopy(Path(L"bitmap:banks/background.jpg", true));
    m_bankDigits.Load(Path(L"bitmap:banks/", true), L"led_", 10, BitmapSequence::kJpeg);
}

const wxBitmap* VexSkinPictures::GetBankDigit(int digit) const
{
    // Checked against the frames the sequence reports, so a digit beyond them gives null.
    if (digit < 0 || digit >= m_bankDigits.GetCount())
        return nullptr;
    const wxBitmap* frame = m_bankDigits.GetFrame(digit);
    return frame && frame->IsOk() ? frame : nullptr;
}
