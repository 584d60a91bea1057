// The start-up window: the start-up picture with two lines over it, the boot
// step at (15, 255) and the title with its version at (15, 270), in black in
// the device context's default font.
//
// Contract: user-interface thread. The picture belongs to the bitmap cache.
#pragma once

#include "core/text/WideFormat.h"

#include <wx/frame.h>

#include <string>

class Path;
class wxBitmap;

class VexSplashScreenWidget : public wxFrame {
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;
    // A line holds at most 1023 characters; longer ones are cut.
    static constexpr std::size_t kLineBuffer = 1024;

    VexSplashScreenWidget();

    // Takes the picture from the bitmap cache (none when missing: the window
    // shows the lines alone), centres the window on the screen and shows it.
    bool Init(const Path& picture);

    template <class... A> void SetLogLine(const wchar_t* format, const A&... args)
    {
        SetLine(m_logLine, Format(format, args...));
    }
    template <class... A> void SetTitleLine(const wchar_t* format, const A&... args)
    {
        SetLine(m_titleLine, Format(format, args...));
    }

    const std::wstring& GetLogLine() const { return m_logLine; }
    const std::wstring& GetTitleLine() const { return m_titleLine; }
    bool HasPicture() const { return m_image != nullptr; }

    // Draws the picture and the lines; the paint handler draws through it.
    void Draw(wxDC& dc);

private:
    template <class... A> static std::wstring Format(const wchar_t* format, const A&... args)
    {
        wchar_t buffer[kLineBuffer];
        FormatWide(buffer, kLineBuffer, format, args...);
        return buffer;
    }
    void SetLine(std::wstring& line, std::wstring text);
    void OnPaint(wxPaintEvent& event);

    wxBitmap* m_image = nullptr;
    std::wstring m_logLine = L"log";
    std::wstring m_titleLine = L"Pavo";
};
