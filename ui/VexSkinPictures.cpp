#include "ui/VexSkinPictures.h"

#include "core/Path.h"
#include "core/VexWxResourcesService.h"
#include "core/WideFormat.h"

#include <wx/log.h>

#include <memory>

wxBitmap LoadSkinCopy(const Path& path)
{
    auto* resources = dynamic_cast<VexWxResourcesService*>(VexResourcesService::Get());
    if (!resources)
        return wxBitmap();
    // A damaged skin picture shows nothing; the image handler's complaint would be a message box.
    wxLogNull quiet;
    const std::unique_ptr<wxBitmap> loaded(resources->LoadBitmap(path, VexWxResourcesService::kAnyImageType));
    return loaded ? *loaded : wxBitmap();
}

void VexSkinPictures::LoadToggleDisabled()
{
    if (m_toggleDisabled.IsOk())
        return;
    m_toggleDisabled = LoadSkinCopy(Path(FormatWideString(L"%lsmodes-empty.jpg", L"bitmap:buttons/"), true));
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
    if (digit < 0 || digit >= m_bankDigits.GetCount())
        return nullptr;
    const wxBitmap* frame = m_bankDigits.GetFrame(digit);
    return frame && frame->IsOk() ? frame : nullptr;
}
