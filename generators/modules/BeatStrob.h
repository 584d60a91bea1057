// The generator module "BeatStrob": a strobe locked to the tempo. A pattern
// of eight beats flashes the texture over the whole target for one frame
// every two beats and twice more half a beat apart before the cycle ends;
// every other frame is opaque black. SimpleStrobPattern2 is the pattern,
// apart from the drawing.
#pragma once

#include "core/ValueTypes.h"
#include "generators/GeneratorModule.h"

#include <memory>

class GeneratorTexture;

namespace GPU {
class Mapping;
class Quad;
} // namespace GPU

// Where a strobe stands in its cycle, in units of two beats, and whether
// this frame flashes: it does in each frame that reaches or passes one of
// the events 0, 1, 2, 3, 3.25 and 3.5 of a cycle of 4 units.
class SimpleStrobPattern2 {
public:
    // At position 0 at program time `now`. The frame before the first counts
    // as before the cycle, so the first frame flashes.
    explicit SimpleStrobPattern2(double now);
    virtual ~SimpleStrobPattern2() = default;
    SimpleStrobPattern2(const SimpleStrobPattern2&) = delete;
    SimpleStrobPattern2& operator=(const SimpleStrobPattern2&) = delete;

    // Advance at the program clock's time, the tempo service's tempo and its
    // beat of this tick.
    void Advance();
    // One frame at time `now` (seconds) and tempo `bpm`, a tempo below 1
    // counting as 1. A beat within 0.1 of the cycle's start or end puts the
    // pattern back to its start; the pattern wraps to 0 at its end.
    void Advance(double now, float bpm, bool beat);
    // Sets the value from the position and the previous frame's position.
    virtual void Evaluate();

    float GetValue() const { return m_value; }
    float GetPosition() const { return m_position; }

private:
    float m_value = 0;
    float m_position = 0;
    float m_previous = -1;
    float m_length = 4;
    double m_lastTime;
};

class BeatStrob : public GeneratorModule {
public:
    BeatStrob() : GeneratorModule(L"BeatStrob") {}
    GeneratorModuleProcessor* CreateProcessor() override;
};

class BeatStrobProcessor : public GeneratorModuleProcessor {
public:
    BeatStrobProcessor();
    ~BeatStrobProcessor() override;

    // Refuses without a texture; the pattern starts anew.
    bool Start(double time) override;
    // Deletes the pattern, the quad and the mapping.
    void Stop() override;
    // Advances the pattern; draws the texture over the target in a frame
    // that flashes, else clears it to opaque black.
    void Render(double time, GPU::RenderTarget2D* target) override;
    // "texture" answers whether the name was found; every other name is
    // refused.
    bool SetParameter(const std::wstring& name, const std::wstring& value) override;

    // While started.
    const SimpleStrobPattern2* GetPattern() const { return m_pattern.get(); }

private:
    // The quad moved by half a pixel of the target's size, so that its
    // texels land on the target's pixels.
    void AlignQuad(IntSize targetSize);

    std::unique_ptr<GPU::Mapping> m_mapping;
    std::unique_ptr<GPU::Quad> m_quad;
    std::unique_ptr<SimpleStrobPattern2> m_pattern;
    GeneratorTexture* m_texture = nullptr; // the generator's
    Vector2 m_quadShift;                   // by which the quad's corners are moved now
};
