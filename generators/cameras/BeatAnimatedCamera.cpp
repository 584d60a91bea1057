/*
 * Integrates a distance and two angles frame by frame, then writes them to the renderer's world
 * matrix. In Apply, beats may first reverse the velocities, the bass then scales the steps, and
 * Bounce keeps the results inside their ranges. SetParameter rewinds this motion, while Start
 * resets the clock alone.
 */
#include "generators/cameras/BeatAnimatedCamera.h"

#include "control/TempoService.h"
#include "core/Rand15.h"
#include "generators/cameras/CameraMotion.h"
#include "gpu/Renderer.h"
#include "gpu/drawing/TransformationMatrix.h"

namespace {

// A beat of this tick, and then a new random draw above the threshold.
bool BeatFlip(int threshold)
{
    // The draw is made on beats only. A lower threshold passes more often, so the angles' separate
    // flips at 6553 are likelier than those at 10922.
    return TempoService::GetInstance()->IsBeat() && Rand15() > threshold;
}

// Turns back at either end of the range, at the speed.
void Bounce(float& value, float& velocity, const GeneratorVector2D& range, float speed)
{
    // Only the end being approached is tested. With range 5 to 40 and speed 1, a distance of 41
    // moving at 1 becomes 40 moving at -1.
    if (velocity > 0 && value > range.y) {
        value = range.y;
        velocity = -speed;
    }
    if (velocity < 0 && value < range.x) {
        value = range.x;
        velocity = speed;
    }
}

} // namespace

GeneratorCameraModuleProcessor* BeatAnimatedCamera::CreateProcessor()
{
    return new BeatAnimatedCameraProcessor;
}

bool BeatAnimatedCameraProcessor::SetParameter(const std::wstring& name, const std::wstring& value)
{
    GeneratorParameter* parameter = nullptr;
    if (name == L"speed")
        parameter = &m_speed;
    else if (name == L"speed_bass_factor")
        parameter = &m_speedBassFactor;
    else if (name == L"zpos_bass_factor")
        parameter = &m_zposBassFactor;
    else if (name == L"DistanceRange")
        parameter = &m_distanceRange;
    else if (name == L"AngleRangeX")
        parameter = &m_angleRangeX;
    else if (name == L"AngleRangeY")
        parameter = &m_angleRangeY;
    if (parameter && !parameter->Parse(value))
        return false;
    // State is rebuilt from all three ranges and the speed, not just the one changed, so
    // parameters may arrive in any order.
    m_distance = m_distanceRange.x;
    m_angleX = m_angleRangeX.x;
    m_angleY = m_angleRangeY.x;
    m_distanceVelocity = m_angleXVelocity = m_angleYVelocity = m_speed.value;
    return true;
}

bool BeatAnimatedCameraProcessor::Start()
{
    m_lastTime = -1;
    return true;
}

void BeatAnimatedCameraProcessor::Apply(double time)
{
    const float dt = StepCameraTime(m_lastTime, time);
    const float bass = ReadCameraBass();
    if (BeatFlip(10922))
        m_distanceVelocity = -m_distanceVelocity;
    if (BeatFlip(10922)) {
        m_angleXVelocity = -m_angleXVelocity;
        m_angleYVelocity = -m_angleYVelocity;
    }
    if (BeatFlip(6553))
        m_angleXVelocity = -m_angleXVelocity;
    if (BeatFlip(6553))
        m_angleYVelocity = -m_angleYVelocity;

    const float g = bass * m_speedBassFactor.value;
    // Without bass the angles still move at 0.2 of their velocity; with g = 1 the factor is about
    // 0.53.
    const float factor = g / 3.0f + 0.2f;
    const float speed = m_speed.value;
    m_angleX += m_angleXVelocity * factor * dt;
    Bounce(m_angleX, m_angleXVelocity, m_angleRangeX, speed);
    m_angleY += m_angleYVelocity * factor * dt;
    Bounce(m_angleY, m_angleYVelocity, m_angleRangeY, speed);
    m_distance += m_distanceVelocity * (g * 20.0f + 10.0f) * dt;
    Bounce(m_distance, m_distanceVelocity, m_distanceRange, speed);

    // The motion above advances even without a renderer; just the matrix work needs one.
    if (!m_renderer)
        return;
    const float bass2 = ReadCameraBass();
    GPU::TransformationMatrix* world = m_renderer->GetWorldMatrix();
    // The last call acts on the scene first: it is tipped by 90 degrees, turned by the two angles,
    // and finally pushed away.
    world->Translate(Vector3(0, 0, bass2 * m_zposBassFactor.value - m_distance));
    world->Rotate(m_angleX * 180.0f, Vector3(0, 1, 0));
    world->Rotate(m_angleY * 180.0f, Vector3(1, 0, 0));
    world->Rotate(90.0f, Vector3(1, 0, 0));
}
