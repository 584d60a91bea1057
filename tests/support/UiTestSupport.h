// Helpers of the user-interface tests: running the toolkit's events until
// something holds, painting into a memory picture, and skin pictures made in
// a temporary folder that the alias "bitmap" names.
#pragma once

#include "core/files/Path.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPictures.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// The default bound of PumpUntil. Under a sanitizer on a busy machine the
// engine's start alone (the software renderer's set-up) can take half a minute.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr std::chrono::milliseconds kPumpBound = std::chrono::seconds(90);
#else
constexpr std::chrono::milliseconds kPumpBound = std::chrono::seconds(10);
#endif

// Runs the toolkit's pending events (those of the X server and the queued
// ones) until done() holds; false when the bound passes first. The bound only
// keeps a broken display from hanging the test.
template <class Done> bool PumpUntil(Done done, std::chrono::milliseconds bound = kPumpBound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return done();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
    }
    return true;
}

// Runs what is pending now, without waiting for anything.
inline void PumpPending()
{
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
}

// A width x height picture, first filled with the background colour, into
// which draw paints through a memory device context.
inline wxImage PaintIntoMemory(int width, int height, const std::function<void(wxDC&)>& draw,
                               const wxColour& background = *wxWHITE)
{
    wxBitmap bitmap(width, height, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(background));
        dc.Clear();
        draw(dc);
    }
    return bitmap.ConvertToImage();
}

// The image's pixel at (x, y) as 0xRRGGBB.
inline unsigned long ImagePixel(const wxImage& image, int x, int y)
{
    return (static_cast<unsigned long>(image.GetRed(x, y)) << 16) |
           (static_cast<unsigned long>(image.GetGreen(x, y)) << 8) | image.GetBlue(x, y);
}

// True when some pixel of the rectangle differs from the colour (text drawn).
inline bool HasInkIn(const wxImage& image, const wxRect& area, unsigned long colour)
{
    for (int y = area.GetTop(); y <= area.GetBottom(); ++y)
        for (int x = area.GetLeft(); x <= area.GetRight(); ++x)
            if (ImagePixel(image, x, y) != colour)
                return true;
    return false;
}

// Skin pictures in a temporary "bitmap" folder, which the alias "bitmap"
// names while the fixture lives (the alias it had before is put back).
class SkinFolder {
public:
    SkinFolder()
    {
        std::filesystem::create_directories(Folder());
        if (const std::wstring* before = Path::FindAlias(L"bitmap"))
            m_before = *before;
        Path::SetAlias(L"bitmap", Wide(Folder()));
    }
    ~SkinFolder() { Path::SetAlias(L"bitmap", m_before.value_or(L"")); }
    SkinFolder(const SkinFolder&) = delete;
    SkinFolder& operator=(const SkinFolder&) = delete;

    std::string Folder() const { return m_dir.File("bitmap"); }
    // The file's path under the folder ("skin/knob.png" makes "skin").
    std::string File(const std::string& name) const { return Folder() + "/" + name; }

    // A PNG picture of one colour; true when written.
    bool AddPicture(const std::string& name, int width, int height, PictureColour colour = {200, 40, 10})
    {
        std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path());
        return WritePicture(File(name), width, height, wxBITMAP_TYPE_PNG, colour);
    }
    // Any picture written by the test's own code.
    bool AddImage(const std::string& name, const wxImage& image)
    {
        std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path());
        return image.SaveFile(wxString::FromUTF8(File(name)), wxBITMAP_TYPE_PNG);
    }

private:
    static std::wstring Wide(const std::string& text) { return wxString::FromUTF8(text).ToStdWstring(); }

    TempDir m_dir;
    std::optional<std::wstring> m_before;
};
