// A horizontal bar with a thumb: the decks' play positions, and the base of
// the speed bars and the volume slider. It is a controller channel whose
// value is the thumb's place 0..1; the bar itself does not react to the
// mouse.
//
// A value set through SetValue is clamped to 0..1 and taken only when the
// thumb would move by more than one pixel; a smaller change leaves even the
// channel's value as it was, so the timer's position updates repaint only
// when the thumb moves. The track (the class-wide ends and centre pieces of
// "bitmap:progressbar") is drawn once per size into a background picture.
//
// Contract: user-interface thread only; the channel contract of
// VexChannelControl.h.
#pragma once

#include "ui/HelpText.h"
#include "ui/controls/SliderGeometry.h"
#include "ui/controls/VexChannelControl.h"

#include <memory>
#include <string>

class VexProgressBar : public VexChannelControl {
public:
    // Loads the class-wide track pictures while the left end is missing.
    VexProgressBar();
    ~VexProgressBar() override;

    // The thumb, name + ".gif" of "bitmap:progressbar", and the help topic.
    void SetSkin(const std::wstring& name, HelpTopic topic);
    HelpTopic GetTopic() const { return m_topic; }
    float GetThumbValue() const { return m_value; }
    bool HasBackground() const { return m_background != nullptr; }

    void SetValue(float value, bool markChanged) override;

    void Draw(wxDC& dc) override;

protected:
    // The background for the client size, rebuilt when the size changed;
    // extra draws on it after the track (the speed bar's mark).
    const wxBitmap& Background(const wxSize& size, const wxBitmap& thumb);
    virtual void DrawOnTrack(wxDC& dc, const ThumbTravel& travel);
    void DrawThumb(wxDC& dc, const wxBitmap& thumb, float value, int height) const;
    ThumbTravel Travel(const wxBitmap& thumb) const;
    const wxBitmap& GetThumb() const { return m_thumb; }

    float m_value = 0.0f;

private:
    void OnSize(wxSizeEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);

    int m_leftWidth = 0;
    int m_rightX = 0;
    std::unique_ptr<wxBitmap> m_background;
    wxBitmap m_thumb;
    HelpTopic m_topic = 0;

    wxDECLARE_DYNAMIC_CLASS(VexProgressBar);
    wxDECLARE_EVENT_TABLE();
};
