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

private:
    friend class T_Singleton<VexSkinPictures>;
    VexSkinPictures() = default;

    wxBitmap m_toggleDisabled;
};
