// The skin pictures that every control of a class shows, loaded once for the
// class by the first control constructed that finds them missing, and the
// helper that makes a control's private copy of a picture.
//
// Contract: user-interface thread only. The singleton is made on first use,
// once the toolkit runs (bitmaps need it), and deleted with the other
// singletons while the toolkit still runs; tests drop it with
// DeleteSingleton.
#pragma once

#include "core/Singleton.h"
#include "ui/BitmapSequence.h"

#include <wx/bitmap.h>

class Path;

// A bitmap of the screen's depth decoded from the picture through the
// installed resources service; an empty bitmap when the picture is missing
// or does not decode, or no such service is installed.
wxBitmap LoadSkinCopy(const Path& path);

class VexSkinPictures : public T_Singleton<VexSkinPictures> {
public:
    // Loads the toggles' disabled picture, "modes-empty.jpg" of
    // "bitmap:buttons/", unless it is already loaded: a missing file is
    // looked for again by the next toggle.
    void LoadToggleDisabled();
    const wxBitmap& GetToggleDisabled() const { return m_toggleDisabled; }

    // Loads the bank widgets' background, "background.jpg" of
    // "bitmap:banks/", and their ten LED digits "led_1.jpg" (the digit 0) to
    // "led_10.jpg" (9), unless the background is already loaded.
    void LoadBankPictures();
    const wxBitmap& GetBankBackground() const { return m_bankBackground; }
    // The LED picture of a digit 0..9, or null when it is missing.
    const wxBitmap* GetBankDigit(int digit) const;

private:
    friend class T_Singleton<VexSkinPictures>;
    VexSkinPictures() = default;

    wxBitmap m_toggleDisabled;
    wxBitmap m_bankBackground;
    BitmapSequence m_bankDigits;
};
