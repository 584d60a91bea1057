// Stand-ins for the real generator modules, camera modules and textures:
// they record what is asked of them and draw nothing.
#pragma once

#include "generators/GeneratorCamera.h"
#include "generators/cameras/GeneratorCameraModule.h"
#include "generators/GeneratorModule.h"
#include "generators/GeneratorTexture.h"

#include <cstdint>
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

// What the processors of one scripted module were given and did, and how
// they answer; shared with the test.
struct ModuleScript {
    std::int32_t level = 0;
    bool startResult = true;
    // Parameters of this name are refused.
    std::wstring refusedName = L"refuse";
    std::vector<std::pair<std::wstring, std::wstring>> parameters;
    std::vector<GeneratorTexture*> textures; // "texture" values, resolved
    std::vector<GeneratorCamera*> cameras;   // "camera" values, resolved
    int starts = 0, stops = 0, renders = 0;
};

// Records its parameters in the script and resolves "texture" and "camera"
// as the real modules do (an unknown name is refused); draws nothing.
class ScriptedProcessor : public GeneratorModuleProcessor {
public:
    explicit ScriptedProcessor(ModuleScript* script) : m_script(script) {}
    bool Start(double) override
    {
        ++m_script->starts;
        return m_script->startResult;
    }
    void Stop() override { ++m_script->stops; }
    void Render(double, GPU::RenderTarget2D*) override { ++m_script->renders; }
    bool SetParameter(const std::wstring& name, const std::wstring& value) override
    {
        m_script->parameters.emplace_back(name, value);
        if (name == m_script->refusedName)
            return false;
        if (name == L"texture") {
            GeneratorTexture* texture = nullptr;
            if (!FindTexture(value, texture))
                return false;
            m_script->textures.push_back(texture);
        } else if (name == L"camera") {
            GeneratorCamera* camera = nullptr;
            if (!FindCamera(value, camera))
                return false;
            m_script->cameras.push_back(camera);
        }
        return true;
    }

private:
    ModuleScript* m_script;
};

class ScriptedModule : public RecordingModule<GeneratorModule> {
public:
    ScriptedModule(std::wstring name, ModuleScript* script, ModuleCalls* calls = nullptr)
        : RecordingModule(std::move(name), calls, true), m_script(script)
    {
    }
    GeneratorModuleProcessor* CreateProcessor() override { return new ScriptedProcessor(m_script); }
    int GetRequiredLevel() const override { return m_script->level; }

private:
    ModuleScript* m_script;
};

class TestTexture : public GeneratorTexture {
public:
    explicit TestTexture(std::wstring name) : GeneratorTexture(std::move(name)) {}
    bool Parse(const XmlElement*) override { return true; }
    bool Start() override { return true; }
    void Stop() override {}
};
