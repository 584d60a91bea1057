// The generator module "AnimatedPlane": a texture on a plane that fills the
// view and, on beats, flies away and back or bends and makes one full turn.
// PlaneAnimation holds the states and their timing, apart from the drawing,
// so that scripted beats, bass, tempo and random numbers can drive it.
#pragma once

#include "core/ValueTypes.h"
#include "generators/GeneratorModule.h"
#include "generators/GeneratorParameter.h"
#include "generators/modules/GeneratorBassChannel.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace GPU {
class Mapping;
class Quad;
} // namespace GPU

class PlaneAnimation {
public:
    enum State : std::int32_t { kResting = 0, kFlyingAway = 1, kFlyingBack = 2, kTurning = 3 };

    // What one frame draws: the state, its progress g from 0 to 1 and the
    // random bits that choose the bend and the turn.
    struct Frame {
        std::int32_t state;
        float g;
        std::int32_t variant;
    };

    // The frame to draw at time, then the change of state it leads to.
    // beat: whether this tick is a beat; bass: the bass level, nothing
    // without the channel; bpm: the tempo, taken as 1 below 1 so that a
    // stopped clock cannot freeze the plane; frequency: how readily beats
    // set off animations.
    Frame Step(double time, bool beat, std::optional<float> bass, float bpm, float frequency);

    std::int32_t GetState() const { return m_state; }
    double GetStateStart() const { return m_stateStart; }
    double GetDuration() const { return m_duration; }
    std::int32_t GetVariant() const { return m_variant; }

private:
    void Enter(std::int32_t state, double duration, double time);

    std::int32_t m_state = kResting;
    // The first frame finds the resting state over, so the first beat can
    // start an animation.
    double m_stateStart = -1;
    double m_duration = 0;
    std::int32_t m_variant = 0;
};

// Where the plane's centre lies on the z axis while it flies away (state 1)
// or back (state 2) at progress g; -1 otherwise.
float PlaneDepth(std::int32_t state, float g);
// The four corners (-1, 1), (1, 1), (-1, -1), (1, -1) of the turning
// plane, bent as the variant's bits choose by sin(2 pi g): flat at g = 0,
// 0.5 and 1.
void BendPlaneCorners(std::int32_t variant, float g, Vector2 corners[4]);
// The axis the turning plane spins about.
Vector3 PlaneTurnAxis(std::int32_t variant);

class AnimatedPlane : public GeneratorModule {
public:
    AnimatedPlane() : GeneratorModule(L"AnimatedPlane") {}
    GeneratorModuleProcessor* CreateProcessor() override;
};

class AnimatedPlaneProcessor : public GeneratorModuleProcessor {
public:
    AnimatedPlaneProcessor();
    ~AnimatedPlaneProcessor() override;

    // Needs a texture. The animation goes on from where the last Stop left it.
    bool Start(double time) override;
    void Stop() override;
    void Render(double time, GPU::RenderTarget2D* target) override;
    // "texture" (whether a texture has that name) and "animation_frequency"
    // (whether the value parses); false for any other name.
    bool SetParameter(const std::wstring& name, const std::wstring& value) override;

    const PlaneAnimation& GetAnimation() const { return m_animation; }
    GPU::Quad* GetQuad() const { return m_quad.get(); }

private:
    // Writes the quad's corners, moved by the target's texel offset so
    // that a texture of the target's size lands texel for texel.
    void PlaceCorners(const Vector2 corners[4], const Vector2& texelOffset);

    GeneratorValue m_animationFrequency{1};
    GeneratorTexture* m_texture = nullptr; // the generator's
    std::unique_ptr<GPU::Mapping> m_mapping;
    std::unique_ptr<GPU::Quad> m_quad; // drawn through m_mapping, so deleted first
    PlaneAnimation m_animation;
    GeneratorBassChannel m_bass;
};
