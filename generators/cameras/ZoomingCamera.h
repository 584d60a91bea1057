// The camera module "ZoomingCamera": on beats the scene moves towards
// "distance_min" at one unit per "attack" seconds, between beats back to
// "distance_max" at one unit per "release" seconds; a rate of 0 jumps.
#pragma once

#include "generators/cameras/GeneratorCameraModule.h"
#include "generators/GeneratorParameter.h"

class ZoomingCamera : public GeneratorCameraModule {
public:
    ZoomingCamera() : GeneratorCameraModule(L"ZoomingCamera") {}
    GeneratorCameraModuleProcessor* CreateProcessor() override;
};

class ZoomingCameraProcessor : public GeneratorCameraModuleProcessor {
public:
    // Starts at distance_max with no frame drawn yet.
    bool Start() override;
    void Stop() override {}
    void Apply(double time) override;
    // "attack", "release", "distance_min", "distance_max": a value that does
    // not parse is ignored; every name is accepted.
    bool SetParameter(const std::wstring& name, const std::wstring& value) override;

    float GetCurrentDistance() const { return m_currentDistance; }

private:
    GeneratorValue m_attack{0};
    GeneratorValue m_release{0};
    GeneratorValue m_distanceMin{20};
    GeneratorValue m_distanceMax{80};
    float m_currentDistance = 0;
    double m_lastTime = 0; // -1: no frame since Start
};
