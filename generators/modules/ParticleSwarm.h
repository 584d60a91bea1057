// The motion of the "AnimatedParticles" swarm, apart from its drawing: each
// particle drifts to the centre, pulls on every other one with a force the
// audio bass pulse drives, slows by friction, spins, and stops dead on a
// beat. Positions stay within [-10, 10] on each axis, velocities within
// [-5, 5], the spin's magnitude within [0, 40]. Every random choice is a
// Rand15() draw, so tests script them.
#pragma once

#include <cstddef>

// The swarm's table holds at most this many particles.
constexpr int kMaxSwarmParticles = 1024;

struct ParticleMotion {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float angle = 0;           // degrees
    float angularVelocity = 0; // degrees per 25 ms, before the rotation speed factor
};

// What one frame's step reads besides the particles.
struct SwarmStep {
    float f = 0;          // the frame's length in 25 ms units
    float pulse = 0.1f;   // the bass pulse
    float count = 0;      // the "particles" value, within 0..1024
    float repulsion = 1;  // the force factor; negative pushes apart
    float maxRotationSpeed = 1;
    bool beat = false;    // the tempo's beat in this tick
};

// The particles a "particles" value makes: its ceiling, limited to the
// table (0 for none, negative, or not a number).
int SwarmParticleCount(float count);
// The value limited to 0..1024 (0 for not a number).
float LimitSwarmCount(float count);

// A new particle at table index `index` (from 0): each coordinate from one
// Rand15() draw, within [-0.5, 0.5); at rest, turned by `initialRotation`.
ParticleMotion PlaceSwarmParticle(std::size_t index, float initialRotation);

// One frame: the forces on every particle in table order (friction, the
// pull to the centre, the pull of every other particle, the beat), then the
// movement and the spin. With f = 0 only the separation of particles that
// share a coordinate changes anything.
void StepSwarm(ParticleMotion* particles, std::size_t count, const SwarmStep& step);
