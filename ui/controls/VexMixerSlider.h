// The on-screen crossfader ("ID_SLIDER"): a thumb on a horizontal track,
// also a controller channel whose value is the thumb's place 0..1, and a
// right-click menu that chooses the crossfade's transition.
//
// A press or a drag puts the thumb's centre under the mouse, marks the
// channel with the new value and then sends a thumb-track scroll event
// (position value x 100, truncated) up through the parents, so that every
// handler reads the new value with GetValue. Until the track is measured at
// the first paint (or while its pictures are missing) it has no travel: a
// press then changes nothing, and the thumb sits in the middle.
//
// Contract: user-interface thread only; the channel contract of
// VexChannelControl.h. The transition menu walks the transition library,
// which nothing may fill meanwhile.
#pragma once

#include "ui/HelpText.h"
#include "ui/controls/VexChannelControl.h"

#include <memory>

class TransitionEffect;
class wxMenu;

class VexMixerSlider : public VexChannelControl {
public:
    static constexpr HelpTopic kTopic = 12;
    // Menu ids 1 to kMaxTransitionItems choose a transition.
    static constexpr int kMaxTransitionItems = 9;

    // Loads its six pictures of "bitmap:mixerslider".
    VexMixerSlider();
    ~VexMixerSlider() override;

    // Takes the value as the thumb's place (clamped to 0..1, NaN as 0; the
    // channel keeps the value given), passes the mark on and repaints.
    void SetValue(float value, bool markChanged) override;
    float GetThumbValue() const { return m_value; }
    int GetHalfLength() const { return m_halfLength; }
    bool HasBackground() const { return m_background != nullptr; }

    // One item per transition of the library, ids from 1 in library order,
    // the engine's current transition checked; the caller deletes it.
    wxMenu* CreateTransitionMenu() const;
    // The library's n-th transition (from 1), or null.
    static TransitionEffect* TransitionAt(int n);

    void Draw(wxDC& dc) override;

private:
    void BuildBackground(const wxSize& size);
    void SetFromMouse(int x);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnTransitionMenu(wxCommandEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);

    float m_value = 0.0f;
    int m_halfLength = 0;
    bool m_dragging = false;
    wxBitmap m_centre;
    wxBitmap m_left;
    wxBitmap m_right;
    wxBitmap m_leftEnd;
    wxBitmap m_rightEnd;
    wxBitmap m_thumb;
    std::unique_ptr<wxBitmap> m_background;

    wxDECLARE_DYNAMIC_CLASS(VexMixerSlider);
    wxDECLARE_EVENT_TABLE();
};
