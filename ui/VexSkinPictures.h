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

    // The knobs' 21 frames of "bitmap:rotary/" and their disabled picture
    // 0.gif, loaded once for the whole run.
    void LoadKnobPictures();
    const BitmapSequence& GetKnobFrames() const { return m_knobFrames; }
    const wxBitmap& GetKnobDisabled() const { return m_knobDisabled; }

    // The busy wheel's 18 frames of "bitmap:wheel/" and its disabled picture
    // 0.png, held while a wheel lives: each wheel takes them as it is made
    // and lets go as it is destroyed, the last one releasing the frames.
    void TakeWheelPictures();
    void LeaveWheelPictures();
    const BitmapSequence& GetWheelFrames() const { return m_wheelFrames; }
    const wxBitmap& GetWheelDisabled() const { return m_wheelDisabled; }

    // The progress bars' track pictures of "bitmap:progressbar", loaded while
    // the left end is missing, and the speed bars' normal-speed thumb.
    void LoadProgressTrack();
    void LoadNormalSpeedThumb();
    const wxBitmap& GetProgressLeft() const { return m_progressLeft; }
    const wxBitmap& GetProgressRight() const { return m_progressRight; }
    const wxBitmap& GetProgressCentre() const { return m_progressCentre; }
    const wxBitmap& GetNormalSpeedThumb() const { return m_normalSpeedThumb; }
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

    bool m_knobsLoaded = false;
    BitmapSequence m_knobFrames;
    wxBitmap m_knobDisabled;
    int m_wheels = 0;
    BitmapSequence m_wheelFrames;
    wxBitmap m_wheelDisabled;
    wxBitmap m_progressLeft;
    wxBitmap m_progressRight;
    wxBitmap m_progressCentre;
    wxBitmap m_normalSpeedThumb;
    wxBitmap m_bankBackground;
    BitmapSequence m_bankDigits;
};
