#include "effects/shader/FXAnimationShape.h"

#include "control/Channel.h"
#include "control/TempoService.h"
#include "core/text/CLocale.h"
#include "effects/animation/Animation.h"
#include "effects/animation/AnimationObject.h"
#include "effects/shader/FXVariable.h"

#include <cmath>
#include <cwchar>
#include <optional>

namespace {

const FXVariable* FindIn(const FXVariableList* list, const std::wstring& name)
{
    return list ? list->FindVariable(name) : nullptr;
}

// The first rule that applies: an effect variable, a built-in variable, a
// channel (through the holder, when one is given), the text as a number. A
// value that is not finite counts as none, so that the caller's fallback
// applies: a NaN position would never leave the time line again.
std::optional<float> Resolve(const std::wstring& text, const FXVariableList* effectVariables,
                             const FXVariableList* builtInVariables, HeldChannel* channel)
{
    std::optional<float> value;
    if (const FXVariable* variable = FindIn(effectVariables, text)) {
        value = variable->value;
    } else if (const FXVariable* builtIn = FindIn(builtInVariables, text)) {
        value = builtIn->value;
    } else if (const std::optional<float> read = channel ? channel->Read(text) : std::nullopt; read) {
        value = read;
    } else {
        float number = 0.0f;
        CLocaleScope c;
        if (std::swscanf(text.c_str(), L"%f", &number) == 1)
            value = number;
    }
    if (value && !std::isfinite(*value))
        value.reset();
    return value;
}

// "off", "on", or an effect variable that locks while at least 0.5.
bool ResolveBpmSync(const std::wstring& text, const FXVariableList* effectVariables)
{
    if (text == L"off")
        return false;
    if (text == L"on")
        return true;
    const FXVariable* variable = FindIn(effectVariables, text);
    return variable && variable->value >= 0.5f;
}

// A fade that resolves below 0 acts as 0: the position then jumps instead of
// moving away from its target.
float Fade(const std::wstring& text, const FXVariableList* effectVariables, const FXVariableList* builtInVariables)
{
    const float fade = Resolve(text, effectVariables, builtInVariables, nullptr).value_or(0.0f);
    return fade < 0.0f ? 0.0f : fade;
}

// One step towards the target at one time-line unit per `fade` seconds,
// never past it; a fade of 0 jumps.
double Approach(double current, double target, double elapsed, float fade)
{
    if (fade == 0.0f)
        return target;
    if (target < current)
        return std::fmax(current - elapsed / fade, target);
    return std::fmin(current + elapsed / fade, target);
}

} // namespace

FXAnimationShape::FXAnimationShape(std::unique_ptr<::Animation> owned)
    : FXShape(FXShape::Animation), animation(owned.get()), m_owned(std::move(owned))
{
}

FXAnimationShape::FXAnimationShape(const FXAnimationShape& other)
    : FXShape(other),
      animation(other.animation),
      controlMode(other.controlMode),
      bpmSync(other.bpmSync),
      speed(other.speed),
      position(other.position),
      fadeIn(other.fadeIn),
      fadeOut(other.fadeOut),
      animationObject(other.animationObject)
{
}

FXAnimationShape::~FXAnimationShape() = default;

std::unique_ptr<GPU::GraphicalObject> FXAnimationShape::CreateGraphicalObject(GPU::Renderer* renderer, GPU::Mapping*,
                                                                              IntSize)
{
    animationObject = nullptr;
    if (!animation)
        return nullptr;
    auto object = std::make_unique<AnimationObject>(renderer, animation);
    if (!object->CreateItemProcessors())
        return nullptr;
    animationObject = object.get();
    return object;
}

void FXAnimationShape::Update(double time, const FXVariableList* effectVariables,
                              const FXVariableList* builtInVariables)
{
    const AnimationShapeInputs in = ResolveAnimationShapeInputs(*this, effectVariables, builtInVariables);
    if (!animationObject)
        return;
    if (firstUpdate) {
        firstUpdate = false;
        animationPosition = 0.0;
    } else {
        const double elapsed = time - lastTime;
        const float rate = AnimationSpeedRate(in.speed);
        if (controlMode == SpeedControl && !in.bpmSync) {
            animationPosition += elapsed * rate;
        } else if (controlMode == SpeedControl) {
            // A whole number of time-line units per beat.
            animationPosition += std::ceil(rate) * elapsed * TempoService::GetInstance()->GetBPM() / 60.0;
        } else if (controlMode == PositionControl) {
            // A thousandth short of the end, so that 1 does not wrap to 0.
            const double target = (animation->GetLength() - 0.001) * in.position;
            if (target != animationPosition)
                animationPosition = Approach(animationPosition, target, elapsed,
                                             target < animationPosition ? in.fadeOut : in.fadeIn);
        }
    }
    animationObject->SetPosition(animationPosition);
    lastTime = time;
}

AnimationShapeInputs ResolveAnimationShapeInputs(const FXAnimationShape& shape, const FXVariableList* effectVariables,
                                                 const FXVariableList* builtInVariables)
{
    AnimationShapeInputs in;
    in.bpmSync = ResolveBpmSync(shape.bpmSync, effectVariables);
    in.speed = Resolve(shape.speed, effectVariables, builtInVariables, &shape.speedChannel).value_or(0.6f);
    std::optional<float> position = Resolve(shape.position, effectVariables, builtInVariables, &shape.positionChannel);
    if (!position) {
        static const std::wstring kElapsedTime = L"elapsed_time";
        position = Resolve(kElapsedTime, nullptr, builtInVariables, nullptr);
    }
    float p = std::fabs(position.value_or(0.0f));
    if (p > 1.0f)
        p = std::fmod(p, 1.0f);
    in.position = p;
    in.fadeIn = Fade(shape.fadeIn, effectVariables, builtInVariables);
    in.fadeOut = Fade(shape.fadeOut, effectVariables, builtInVariables);
    return in;
}

float AnimationSpeedRate(float speed)
{
    if (speed > 0.9f)
        speed = 0.9f + 5.0f * (speed - 0.9f);
    if (speed < 0.1f)
        speed = 0.1f + 5.0f * (speed - 0.1f);
    return (speed - 0.5f) * 12.0f;
}
