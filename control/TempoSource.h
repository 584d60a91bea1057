// What can drive the tempo service: normally the beat detection that
// follows the audio, which runs on the audio thread and exchanges its tempo
// and beat with the readers as atomic values.
//
// Contract: GetBPM and IsBeat may be called from the user-interface and the
// render thread; Update is called once per timer tick on the user-interface
// thread and advances the source's notion of the current tick. The service
// never deletes its source, and a source is never deleted through this
// interface. A source must be detached before its destruction starts, while
// another thread may still be calling it: an implementation detaches itself
// first thing in its own destructor (TempoService::ForgetTempoSource), which
// returns once no call is left inside it. ~TempoSource detaches too, for
// sources that nobody reads from another thread.
#pragma once

class TempoSource {
public:
    virtual float GetBPM() = 0;
    virtual bool IsBeat() = 0;
    virtual bool Update() = 0;

protected:
    TempoSource() = default;
    TempoSource(const TempoSource&) = default;
    TempoSource& operator=(const TempoSource&) = default;
    ~TempoSource();
};
