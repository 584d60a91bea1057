// The camera module "RotatingCamera": the scene spins about the "speed" axis
// at ten degrees per second for each unit of its length, tilted by the
// "angle" axis (its length in degrees), and stands at a distance that the
// bass pushes from "distance".x towards "distance".y. Each camera starts at
// its own random phase of up to ten seconds.
#pragma once

#include "generators/cameras/GeneratorCameraModule.h"
#include "generators/GeneratorParameter.h"

class YRotatingCamera : public GeneratorCameraModule {
public:
    YRotatingCamera() : GeneratorCameraModule(L"RotatingCamera") {}
    GeneratorCameraModuleProcessor* CreateProcessor() override;
};

class YRotatingCameraProcessor : public GeneratorCameraModuleProcessor {
public:
    YRotatingCameraProcessor();

    bool Start() override { return true; }
    void Stop() override {}
    void Apply(double time) override;
    // "speed", "angle" (3D vectors) and "distance" (2D): false when the
    // value does not parse; any other name is accepted and ignored.
    bool SetParameter(const std::wstring& name, const std::wstring& value) override;

    float GetPhase() const { return m_phase; }

private:
    float m_phase;
    GeneratorVector3D m_speed{10, 10, 10};
    float m_speedLength;
    GeneratorVector3D m_angle{0, 0, 0};
    float m_angleLength = 0;
    GeneratorVector2D m_distance{10, 20};
};
