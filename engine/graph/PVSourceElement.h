// Where a visual enters the mix: a deck's source element (deck A, deck B or
// the background) lends the newest frame of its visual to its output pin
// and advances the visual's clock every frame. For movies and Flash movies it
// is also the deck's transport: it keeps the play range on the cell's
// segment and, from the deck's control-room variables, sets the speed, follows
// the tempo while the deck is synchronised, nudges the speed with the jog
// wheel and scratches the position with it while the scratch switch is on.
//
// Holds. The element counts its current visual in the engine's VisualHolds
// table from the moment it becomes current until it is replaced, set to
// none, forgotten at GPU set-up or the element is deleted, so the visual
// library never deletes a visual the render thread plays. The visual's own
// reference (Acquire, Release) follows the engine's start and stop. A
// visual replaced at a cell switch is released through the element's
// releaser (engine/VisualReleaser.h), so the frame does not wait for a
// movie's worker to end; the engine's stop waits for every such release.
//
// Threads. Made on the user-interface thread, which is when the control-room
// variables and the synchro channel are looked up (after the control room's
// set-up); everything else runs on the render thread. The variables are read
// without a lock while the user-interface thread writes them.
#pragma once

#include "engine/graph/GraphElement.h"
#include "engine/VisualReleaser.h"

#include <cstdint>
#include <string>

class BitmapPin;
class Channel;
class FolderPlayer;
class MoviePlayer;
class Variable;
class VisualSource;

class PVSourceElement : public GraphElement {
public:
    // Deck 0 (A) and 1 (B) read their speed, jog and scratch variables and
    // their synchro mapping; any other index (2, the background) none.
    explicit PVSourceElement(std::int32_t index);
    // Lets go of the current visual's hold; the reference is the engine's
    // stop to release.
    ~PVSourceElement() override;

    // Keeps the renderer for the output pin and forgets the visual without
    // releasing it (the engine's stop released it).
    bool CreateGPUResources(GPU::Renderer* renderer) override;
    void ReleaseGPUResources() override;
    // Starts the current visual (when there is one) on the cell's segment and
    // starts the transport afresh at t. A visual that throws is dropped.
    bool Start(const double& t) override;
    // Releases the current visual, which stays current, and waits for the
    // releases handed over at earlier switches.
    void Stop() override;
    // Updates the transport for t and starts the visual's clock step of t
    // without waiting for its worker.
    void SetTime(const double& t) override;
    // Lends the visual's texture when it has a new frame (or just started).
    // Off screen it first waits for the step of SetTime, so each frame shows
    // the picture of its own time; live it takes what the worker has
    // finished, at most a frame behind.
    void Process() override;
    // Waits for the step of SetTime where an off-screen render waits for it
    // and Process did not: the next frame and the deck positions read what
    // it decoded.
    void EndFrame() override;
    // Stop, then Start at t: a deck's cell triggered again.
    virtual void Restart(const double& t);

    // Releases the current visual and starts the new one (none leaves the
    // deck dark). A visual that throws while starting is dropped. Live, a
    // movie with a worker is not waited for: the deck shows the visual it
    // replaces (or stays dark) until the movie's first picture has come.
    // Virtual, with the segment, the text and the visual read back, so that
    // tests of the mixing graph can put recording elements in its place.
    virtual void SetVisual(VisualSource* visual);
    // Fractions of the visual's duration, from the next playback update on.
    virtual void SetSegment(float start, float end);
    virtual void SetText(const std::wstring& text) { m_text = text; }
    virtual VisualSource* GetVisual() const { return m_visual; }
    BitmapPin* GetOutput() const { return m_output; }

    // The movie behind a movie or a Flash movie, or null.
    static MoviePlayer* AsMovie(VisualSource* visual);

private:
    // Range and text for a movie, then the visual's reference (a threaded
    // movie's start waited for with wait).
    void StartVisual(bool wait = true);
    void UpdatePlayback(double t);
    float SyncSpeed(double duration) const;
    float FreeSpeed(double t);
    void Scratch(MoviePlayer* movie, double duration);
    // Releases the visual's reference when the element took one, through
    // the releaser.
    void ReleaseVisual();
    // Releases the visual shown while the current one makes its first
    // picture, and lets go of its hold; nothing when there is none.
    void ReleaseOutgoing();
    // Takes the visual's hold and makes it current.
    void MakeCurrent(VisualSource* visual);
    // Lets go of the current visual's hold; no visual is current after.
    void Forget();

    GPU::Renderer* m_renderer = nullptr;
    VisualSource* m_visual = nullptr;
    // The folder player behind the current visual, whose upload is reset every frame.
    FolderPlayer* m_folder = nullptr;
    // Whether the element holds a reference of the visual (Acquire returned).
    bool m_acquired = false;
    // Live, after a switch to a movie with a worker: its start is under way
    // (nothing is sent to the worker) until its first picture has come or
    // half a second of graph time and three frames have passed since the
    // switch; meanwhile the visual switched away from (if any), held and
    // still acquired, is what the output shows.
    bool m_starting = false;
    VisualSource* m_outgoing = nullptr;
    double m_switchTime = 0.0;
    int m_switchFrames = 0;  // frames of the start that found no picture
    BitmapPin* m_output; // owned by the element's pin list
    bool m_refresh = false;
    Variable* m_speed = nullptr;
    Variable* m_jog = nullptr;
    Variable* m_scratch = nullptr;
    Channel* m_synchro = nullptr;
    float m_lastSpeed = -1.0f;
    double m_scratchPosition = -1.0;
    float m_lastJog = -1.0f;
    float m_jogMotion = 0.0f;
    float m_jogNudge = 0.0f;
    float m_nudgeTime = 0.0f;
    float m_segmentStart = 0.0f;
    float m_segmentEnd = 1.0f;
    std::wstring m_text;
    double m_frameTime = 0.0;
    // Last, so that it drains before the rest of the element goes.
    VisualReleaser m_releaser;
};
