// Stand-ins for what the audio-reading modules are given: an audio system
// whose reading is a function of the position that the test chooses, which
// keeps every position read, and a generator's three lists with one picture
// ("picture"), one render target ("target") and one camera ("camera") for
// parameters to name.
#pragma once

#include "core/SimpleList.h"
#include "generators/GeneratorAudioSystem.h"
#include "generators/GeneratorCamera.h"
#include "generators/GeneratorModule.h"
#include "tests/generators/TestModules.h"

#include <functional>
#include <utility>
#include <vector>

class ScriptedAudioSystem : public GeneratorAudioSystem {
public:
    explicit ScriptedAudioSystem(std::function<float(float)> reading = [](float) { return 0.0f; })
        : m_reading(std::move(reading))
    {
    }
    float GetValue(float x) const override
    {
        positions.push_back(x);
        return m_reading(x);
    }
    void Update() override {}

    mutable std::vector<float> positions;

private:
    std::function<float(float)> m_reading;
};

struct ModuleNameLists {
    ModuleNameLists()
    {
        pictures.Append(new TestTexture(L"picture"));
        targets.Append(new TestTexture(L"target"));
        cameras.Append(new GeneratorCamera(L"camera", new TestCameraProcessor));
    }
    void GiveTo(GeneratorModuleProcessor& processor) { processor.SetLists(&pictures, &targets, &cameras); }

    T_SimpleList<GeneratorTexture> pictures{true}, targets{true};
    T_SimpleList<GeneratorCamera> cameras{true};
};
