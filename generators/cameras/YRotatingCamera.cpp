/*
 * Computes the spin from absolute time instead of adding up steps, so Apply carries nothing over
 * between frames. SetParameter splits the speed and angle vectors into a unit axis and a length,
 * which Apply uses as the amount of rotation.
 */
#include "generators/cameras/YRotatingCamera.h"

#include "core/Rand15.h"
#include "generators/cameras/CameraMotion.h"
#include "gpu/Renderer.h"
#include "gpu/drawing/TransformationMatrix.h"

#include <cmath>

namespace {

// The vector's length; the vector itself becomes its direction (a zero
// vector stays zero).
float Normalise(GeneratorVector3D& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length != 0) {
        v.x /= length;
        v.y /= length;
        v.z /= length;
    }
    return length;
}

} // namespace

GeneratorCameraModuleProcessor* YRotatingCamera::CreateProcessor()
{
    return new YRotatingCameraProcessor;
}

YRotatingCameraProcessor::YRotatingCameraProcessor() : m_phase(float(Rand15()) / 32768.0f * 10.0f)
{
    // Without a "speed" parameter the default spins at its own length,
    // about (1, 1, 1).
    m_speedLength = Normalise(m_speed);
}

bool YRotatingCameraProcessor::SetParameter(const std::wstring& name, const std::wstring& value)
{
    if (name == L"speed") {
        if (!m_speed.Parse(value))
            return false;
        m_speedLength = Normalise(m_speed);
    } else if (name == L"angle") {
        if (!m_angle.Parse(value))
            return false;
        m_angleLength = Normalise(m_angle);
    } else if (name == L"distance") {
        return m_distance.Parse(value);
    }
    return true;
}

void YRotatingCameraProcessor::Apply(double time)
{
    if (!m_renderer)
        return;
    const float t = m_phase + float(time);
    const float bass = ReadCameraBass();
    // Distances 10 and 20 with a bass of 0.5 give 10 - (10 - 20) * 0.5 = 15.
    const float d = m_distance.x - (m_distance.x - m_distance.y) * bass;
    GPU::TransformationMatrix* world = m_renderer->GetWorldMatrix();
    // The spin, called last, acts on the scene first; the tilt and the push away follow.
    world->Translate(Vector3(0, 0, -d));
    world->Rotate(m_angleLength, Vector3(m_angle.x, m_angle.y, m_angle.z));
    // The default speed (10, 10, 10) has a length of about 17.3, hence some 173 degrees per
    // second.
    world->Rotate(m_speedLength * t * 10.0f, Vector3(m_speed.x, m_speed.y, m_speed.z));
}
