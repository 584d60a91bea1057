// Stand-ins for the real generator modules, camera modules and textures:
// they record what is asked of them and draw nothing.
#pragma once

#include "generators/GeneratorCamera.h"
#include "generators/GeneratorCameraModule.h"
#include "generators/GeneratorModule.h"
#include "generators/GeneratorTexture.h"

#include <string>
#include <utility>
#include <vector>

// Counts the GPU set-ups and releases of the modules of one test.
struct ModuleCalls {
    std::vector<std::wstring> created, released;
};

// A module of either kind that records its GPU set-up and release.
template <class Module> class RecordingModule : public Module {
public:
    RecordingModule(std::wstring name, ModuleCalls* calls, bool gpuResult)
        : Module(std::move(name)), m_calls(calls), m_gpuResult(gpuResult)
    {
    }
    bool CreateGPUResources(GPU::Renderer*) override
    {
        if (m_calls)
            m_calls->created.push_back(this->GetName());
        return m_gpuResult;
    }
    void ReleaseGPUResources() override
    {
        if (m_calls)
            m_calls->released.push_back(this->GetName());
    }

private:
    ModuleCalls* m_calls;
    bool m_gpuResult;
};

class TestProcessor : public GeneratorModuleProcessor {
public:
    bool Start(double) override { return true; }
    void Stop() override {}
    void Render(double, GPU::RenderTarget2D*) override {}
    bool SetParameter(const std::wstring&, const std::wstring&) override { return true; }
};

class TestModule : public RecordingModule<GeneratorModule> {
public:
    TestModule(std::wstring name, ModuleCalls* calls = nullptr, bool gpuResult = true)
        : RecordingModule(std::move(name), calls, gpuResult)
    {
    }
    GeneratorModuleProcessor* CreateProcessor() override { return new TestProcessor; }
};

class TestCameraProcessor : public GeneratorCameraModuleProcessor {
public:
    bool Start() override { return true; }
    void Stop() override {}
    void Apply(double) override {}
    bool SetParameter(const std::wstring&, const std::wstring&) override { return true; }
};

class TestCameraModule : public RecordingModule<GeneratorCameraModule> {
public:
    TestCameraModule(std::wstring name, ModuleCalls* calls = nullptr, bool gpuResult = true)
        : RecordingModule(std::move(name), calls, gpuResult)
    {
    }
    GeneratorCameraModuleProcessor* CreateProcessor() override { return new TestCameraProcessor; }
};

class TestTexture : public GeneratorTexture {
public:
    explicit TestTexture(std::wstring name) : GeneratorTexture(std::move(name)) {}
    bool Parse(const XmlElement*) override { return true; }
    bool Start() override { return true; }
    void Stop() override {}
};
