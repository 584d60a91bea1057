// The camera module "BeatAnimatedCamera": the distance and two angles (in
// half turns, about y and about x) sweep their ranges, bouncing at the ends,
// at a pace the bass quickens; beats flip their directions at random. Until
// it is given a parameter the camera stands still at distance 40.
#pragma once

#include "generators/cameras/GeneratorCameraModule.h"
#include "generators/GeneratorParameter.h"

class BeatAnimatedCamera : public GeneratorCameraModule {
public:
    BeatAnimatedCamera() : GeneratorCameraModule(L"BeatAnimatedCamera") {}
    GeneratorCameraModuleProcessor* CreateProcessor() override;
};

class BeatAnimatedCameraProcessor : public GeneratorCameraModuleProcessor {
public:
    bool Start() override;
    void Stop() override {}
    void Apply(double time) override;
    // "speed", "speed_bass_factor", "zpos_bass_factor" (floats),
    // "DistanceRange", "AngleRangeX", "AngleRangeY" (2D vectors): false when
    // the value does not parse. Any accepted call, of a known name or not,
    // restarts the motion at the lower ends with the velocity speed.
    bool SetParameter(const std::wstring& name, const std::wstring& value) override;

    float GetDistance() const { return m_distance; }
    float GetAngleX() const { return m_angleX; }
    float GetAngleY() const { return m_angleY; }
    float GetDistanceVelocity() const { return m_distanceVelocity; }
    float GetAngleXVelocity() const { return m_angleXVelocity; }
    float GetAngleYVelocity() const { return m_angleYVelocity; }

private:
    GeneratorValue m_speed{1};
    GeneratorValue m_speedBassFactor{1};
    GeneratorValue m_zposBassFactor{0};
    GeneratorVector2D m_distanceRange{5, 40};
    GeneratorVector2D m_angleRangeX{-3.1415f, 3.1415f};
    GeneratorVector2D m_angleRangeY{-3.1415f, 3.1415f};
    double m_lastTime = -1;
    float m_distance = 40, m_distanceVelocity = 0;
    float m_angleX = 0, m_angleXVelocity = 0;
    float m_angleY = 0, m_angleYVelocity = 0;
};
