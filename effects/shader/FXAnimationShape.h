// A shape that draws a key-framed animation and moves it along its time
// line, either at a speed or towards a position. Speed, position, the two
// fades and the tempo lock are texts naming where each value comes from,
// resolved on every update: an effect variable, a built-in variable of the
// processor, a controller channel (speed and position only), a number, or
// else a fallback.
//
// The shape read from the file owns its animation. A copy (each running
// effect works on its own, and each pass on its own copy of the shape)
// shares the animation and starts its time line again at 0.
//
// Contract: read where effect files are loaded; copied, given its object,
// updated and drawn on the render thread.
#pragma once

#include "control/HeldChannel.h"
#include "effects/shader/FXShape.h"

#include <cstdint>
#include <memory>
#include <string>

class Animation;
class AnimationObject;
class FXVariableList;

class FXAnimationShape : public FXShape {
public:
    enum ControlMode : std::int32_t { SpeedControl = 0, PositionControl = 1 };

    explicit FXAnimationShape(std::unique_ptr<::Animation> owned);
    FXAnimationShape(const FXAnimationShape& other);
    FXAnimationShape& operator=(const FXAnimationShape&) = delete;
    ~FXAnimationShape() override;

    std::unique_ptr<FXShape> Clone() const override { return std::make_unique<FXAnimationShape>(*this); }
    // An AnimationObject with a processor per item, remembered as this
    // shape's object; null when a processor cannot be made. The mapping and
    // the target size are not used: every item draws through its own
    // mapping and places itself.
    std::unique_ptr<GPU::GraphicalObject> CreateGraphicalObject(GPU::Renderer* renderer, GPU::Mapping* mapping,
                                                                IntSize targetSize) override;
    // Moves the time line to the processor's time in seconds and hands the
    // position to the object. The first update puts it at 0; without an
    // object nothing moves.
    void Update(double time, const FXVariableList* effectVariables, const FXVariableList* builtInVariables);

    bool OwnsAnimation() const { return m_owned != nullptr; }

    ::Animation* animation;
    std::int32_t controlMode = SpeedControl;
    std::wstring bpmSync = L"off";
    std::wstring speed = L"0.6";
    std::wstring position = L"elapsed_time";
    std::wstring fadeIn = L"0";
    std::wstring fadeOut = L"0";
    AnimationObject* animationObject = nullptr;  // the last one made; the caller owns it
    bool firstUpdate = true;
    double animationPosition = 0.0;  // in time-line units, unbounded in speed control
    double lastTime = 0.0;
    // The channels that speed and position name when they name one, held so
    // that an update looks an address up only when its text changes (or the
    // sources do). A copy looks its own up.
    mutable HeldChannel speedChannel, positionChannel;

private:
    std::unique_ptr<::Animation> m_owned;
};

// The values an update works with, after resolving the shape's texts.
struct AnimationShapeInputs {
    bool bpmSync = false;
    float speed = 0.6f;
    float position = 0.0f;  // already folded into [0, 1]
    float fadeIn = 0.0f;    // never negative
    float fadeOut = 0.0f;   // never negative
};

// Resolves the shape's five texts against the two variable lists (either
// may be null) and the controller service's channels.
AnimationShapeInputs ResolveAnimationShapeInputs(const FXAnimationShape& shape, const FXVariableList* effectVariables,
                                                 const FXVariableList* builtInVariables);

// The time-line units per second of a speed between 0 and 1: 0.5 stands
// still, 0.6 gives 1.2; outside [0.1, 0.9] the curve is five times steeper.
float AnimationSpeedRate(float speed);
