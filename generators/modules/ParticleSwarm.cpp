#include "generators/modules/ParticleSwarm.h"

#include "core/Rand15.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kPositionLimit = 10;
constexpr float kVelocityLimit = 5;
constexpr float kForceLimit = 10;
constexpr float kMaxSpin = 40;

// A small positive step of one Rand15() draw: (draw + 1) x scale / 32767.
float RandomStep(float scale)
{
    return float(Rand15() + 1) * scale / float(kRand15Max);
}

// Moves `moving` up by tiny random steps until it differs from `fixed`, so
// that no distance between two particles is 0. Near +-10 a step can be below
// half a float step and leave the value as it was; it then takes the next
// float up, so the loop always ends.
void Separate(float& moving, float fixed)
{
    while (moving == fixed) {
        const float moved = moving + RandomStep(0.01f);
        moving = moved != moving ? moved : std::nextafter(moving, std::numeric_limits<float>::infinity());
    }
}

void Forces(ParticleMotion* particles, std::size_t count, std::size_t i, float f, float k, bool beat)
{
    ParticleMotion& p = particles[i];
    float* v = p.velocity;

    const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (speed != 0) {
        const float scale = std::max(0.0f, speed - f * 0.01f) / speed;
        for (int c = 0; c < 3; ++c)
            v[c] *= scale;
    }

    for (int c = 0; c < 3; ++c) {
        float pull = -0.01f * p.position[c];
        if (pull == 0)
            pull += RandomStep(0.0001f);
        v[c] += pull * f;
    }

    // Particles that share a coordinate with this one are moved apart first,
    // in table order, so that no distance below is 0; the pull of the others
    // then needs no test per pair.
    for (std::size_t j = 0; j < count; ++j) {
        if (j == i)
            continue;
        float* other = particles[j].position;
        for (int c = 0; c < 3; ++c)
            Separate(other[c], p.position[c]);
    }
    const float x = p.position[0], y = p.position[1], z = p.position[2];
    const float g = 0.1f * f;
    float ax = 0, ay = 0, az = 0;
    const auto pullOf = [&](std::size_t from, std::size_t to) {
        for (std::size_t j = from; j < to; ++j) {
            const float* other = particles[j].position;
            ax += std::clamp(k / (other[0] - x), -kForceLimit, kForceLimit);
            ay += std::clamp(k / (other[1] - y), -kForceLimit, kForceLimit);
            az += std::clamp(k / (other[2] - z), -kForceLimit, kForceLimit);
        }
    };
    pullOf(0, i);
    pullOf(i + 1, count);
    v[0] += ax * g;
    v[1] += ay * g;
    v[2] += az * g;
    p.angularVelocity += az * 3.0f * f;

    for (int c = 0; c < 3; ++c)
        v[c] = beat ? 0.0f : std::clamp(v[c], -kVelocityLimit, kVelocityLimit);
}

void Move(ParticleMotion& p, float f, float maxRotationSpeed)
{
    for (int c = 0; c < 3; ++c)
        p.position[c] = std::clamp(p.position[c] + p.velocity[c] * f, -kPositionLimit, kPositionLimit);
    // The spin slows by 0.05 per 25 ms and keeps its direction.
    const float damped = std::clamp(std::fabs(p.angularVelocity) - f * 0.05f, 0.0f, kMaxSpin);
    p.angularVelocity = std::copysign(damped, p.angularVelocity);
    p.angle += p.angularVelocity * maxRotationSpeed * f;
}

} // namespace

float LimitSwarmCount(float count)
{
    if (!(count > 0))
        return 0;
    return std::min(count, float(kMaxSwarmParticles));
}

int SwarmParticleCount(float count)
{
    return int(std::ceil(LimitSwarmCount(count)));
}

ParticleMotion PlaceSwarmParticle(std::size_t index, float initialRotation)
{
    const int i = int(index) + 1;
    ParticleMotion p;
    for (float& coordinate : p.position)
        coordinate = (float((i * Rand15()) % 256) * 2.0f / 256.0f - 1.0f) * 0.5f;
    p.angle = initialRotation;
    return p;
}

void StepSwarm(ParticleMotion* particles, std::size_t count, const SwarmStep& step)
{
    if (count == 0)
        return;
    const float k = step.pulse / (step.count * 3.0f) * step.repulsion;
    for (std::size_t i = 0; i < count; ++i)
        Forces(particles, count, i, step.f, k, step.beat);
    for (std::size_t i = 0; i < count; ++i)
        Move(particles[i], step.f, step.maxRotationSpeed);
}
