// The camera modules family: the generators' camera modules, their library and
// the beat-driven camera motions. It uses the top of generators/ only.

// A camera module: a named descriptor in the camera-module library that makes
// one processor per camera of a generator. The processor's life follows a
// module processor's (GeneratorModule.h), with Start taking no time and
// Apply(time) in place of Render: Apply sets the renderer's matrices for the
// module that draws through the camera.
#pragma once

#include "generators/GeneratorParameterService.h"

#include <string>

namespace GPU {
class Renderer;
} // namespace GPU

class GeneratorCameraModuleProcessor;

class GeneratorCameraModule {
public:
    explicit GeneratorCameraModule(std::wstring name) : m_name(std::move(name)) {}
    virtual bool CreateGPUResources(GPU::Renderer*) { return true; }
    virtual void ReleaseGPUResources() {}
    // A new processor, owned by the caller.
    virtual GeneratorCameraModuleProcessor* CreateProcessor() = 0;
    virtual ~GeneratorCameraModule() = default;
    GeneratorCameraModule(const GeneratorCameraModule&) = delete;
    GeneratorCameraModule& operator=(const GeneratorCameraModule&) = delete;

    const std::wstring& GetName() const { return m_name; }

private:
    std::wstring m_name;
};

class GeneratorCameraModuleProcessor {
public:
    GeneratorCameraModuleProcessor() = default;
    virtual ~GeneratorCameraModuleProcessor() = default;
    GeneratorCameraModuleProcessor(const GeneratorCameraModuleProcessor&) = delete;
    GeneratorCameraModuleProcessor& operator=(const GeneratorCameraModuleProcessor&) = delete;

    virtual bool CreateGPUResources(GPU::Renderer* renderer)
    {
        m_renderer = renderer;
        return true;
    }
    virtual void ReleaseGPUResources() {}
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual void Apply(double time) = 0;
    virtual bool SetParameter(const std::wstring& name, const std::wstring& value) = 0;
    // SetParameter for each `parameter` of the camera element; the first
    // false refuses the camera.
    bool SetParameters(const XmlElement* camera)
    {
        return GeneratorParameterService::GetInstance()->SetParameters(
            camera, [this](const std::wstring& name, const std::wstring& value) { return SetParameter(name, value); });
    }

protected:
    GPU::Renderer* m_renderer = nullptr;
};
