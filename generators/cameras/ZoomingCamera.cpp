/*
 * Moves one distance towards a near or a far target, chosen afresh in each Apply by whether there
 * is a beat, and shifts the world matrix by it. The distance persists between frames, so a beat
 * that ends early turns the movement back from wherever it had got to.
 */
#include "generators/cameras/ZoomingCamera.h"

#include "control/TempoService.h"
#include "generators/cameras/CameraMotion.h"
#include "gpu/Renderer.h"
#include "gpu/drawing/TransformationMatrix.h"

GeneratorCameraModuleProcessor* ZoomingCamera::CreateProcessor()
{
    return new ZoomingCameraProcessor;
}

bool ZoomingCameraProcessor::SetParameter(const std::wstring& name, const std::wstring& value)
{
    if (name == L"attack")
        m_attack.Parse(value);
    else if (name == L"release")
        m_release.Parse(value);
    else if (name == L"distance_min")
        m_distanceMin.Parse(value);
    else if (name == L"distance_max")
        m_distanceMax.Parse(value);
    return true;
}

bool ZoomingCameraProcessor::Start()
{
    m_lastTime = -1;
    // Parameters have to be set before Start for the opening distance to follow distance_max.
    m_currentDistance = m_distanceMax.value;
    return true;
}

void ZoomingCameraProcessor::Apply(double time)
{
    const float dt = StepCameraTime(m_lastTime, time);
    const bool beat = TempoService::GetInstance()->IsBeat();
    const float rate = beat ? m_attack.value : m_release.value;
    const float target = beat ? m_distanceMin.value : m_distanceMax.value;
    // Catching 0 here also keeps the division below defined.
    if (rate == 0) {
        m_currentDistance = target;
    } else if (dt > 0) {
        // With an attack of 0.5, a frame of 0.1 seconds moves the distance by 0.2.
        const float step = dt * (1.0f / rate);
        if (m_currentDistance > target) {
            m_currentDistance -= step;
            if (m_currentDistance < target)
                m_currentDistance = target;
        } else {
            m_currentDistance += step;
            // A distance already at the target also comes this way and is clamped straight back.
            if (m_currentDistance > target)
                m_currentDistance = target;
        }
    }
    if (m_renderer)
        m_renderer->GetWorldMatrix()->Translate(Vector3(0, 0, -m_currentDistance));
}
