// What can drive the tempo service: normally the beat detection that
// follows the audio, which runs on the audio thread and exchanges its tempo
// and beat with the readers as atomic values.
//
// Contract: GetBPM and IsBeat may be called from the user-interface and the
// render thread; Update is called once per timer tick on the user-interface
// thread and advances the source's notion of the current tick. The service
// never deletes its source, and a source is never deleted through this
// interface. A source that is destroyed while it is the service's source is
// taken away from the service first (see ~TempoSource), but an owner clears
// it itself (TempoService::ClearTempoSource) before it starts tearing the
// source down.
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
