// A camera of a generator: a name and the processor its camera module made
// (owned). Modules that draw 3D geometry find it by name and call Apply
// while they draw; the generator drives the rest. Everything forwards to the
// processor, which a camera holds once it is made or read.
#pragma once

#include "generators/cameras/GeneratorCameraModule.h"

#include <memory>
#include <string>

class XmlElement;

class GeneratorCamera {
public:
    // Without a processor until Parse makes one.
    GeneratorCamera() = default;
    GeneratorCamera(std::wstring name, GeneratorCameraModuleProcessor* processor)
        : m_processor(processor), m_name(std::move(name))
    {
    }
    virtual ~GeneratorCamera() = default;
    GeneratorCamera(const GeneratorCamera&) = delete;
    GeneratorCamera& operator=(const GeneratorCamera&) = delete;

    const std::wstring& GetName() const { return m_name; }
    GeneratorCameraModuleProcessor* GetProcessor() const { return m_processor.get(); }

    // A `camera` element: its `module`, looked up in the camera-module
    // library, its `name`, and the processor's parameters. Every refusal is
    // silent (a module may log its own).
    bool Parse(const XmlElement* element);

    bool CreateGPUResources(GPU::Renderer* renderer) { return m_processor->CreateGPUResources(renderer); }
    void ReleaseGPUResources() { m_processor->ReleaseGPUResources(); }
    bool Start() { return m_processor->Start(); }
    void Stop() { m_processor->Stop(); }
    void Apply(double time) { m_processor->Apply(time); }

private:
    std::unique_ptr<GeneratorCameraModuleProcessor> m_processor;
    std::wstring m_name;
};
