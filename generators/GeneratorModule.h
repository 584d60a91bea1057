// A generator module: a named descriptor in the module library that makes
// one processor per pass. The processor takes its parameters from the pass
// and draws.
//
// A processor's life, in order:
//   1. made by CreateProcessor while its pass is read, at the module's defaults;
//   2. SetLists, then SetParameter once per `parameter` element in file order,
//      on the user-interface thread; texture and camera names are resolved at
//      once (FindTexture, FindCamera) and the found objects kept;
//   3. CreateGPUResources on the render thread when the engine starts (an
//      override must keep the renderer as the base does);
//   4. Start with the program time when the generator starts (false fails the
//      start), Stop when it stops;
//   5. Render once per generator frame, inside a scene begun on the pass's
//      target, which is handed over too; exceptions may leave it;
//   6. ReleaseGPUResources when the engine stops; deleted with its pass.
#pragma once

#include "generators/GeneratorParameterService.h"

#include <algorithm>
#include <string>
#include <vector>

namespace GPU {
class Renderer;
class RenderTarget2D;
} // namespace GPU

class GeneratorModuleProcessor;

class GeneratorModule {
public:
    explicit GeneratorModule(std::wstring name) : m_name(std::move(name)) {}
    virtual ~GeneratorModule() = default;
    GeneratorModule(const GeneratorModule&) = delete;
    GeneratorModule& operator=(const GeneratorModule&) = delete;

    virtual bool CreateGPUResources(GPU::Renderer*) { return true; }
    virtual void ReleaseGPUResources() {}
    // A new processor, owned by the caller.
    virtual GeneratorModuleProcessor* CreateProcessor() = 0;
    // The GPU level the module needs.
    virtual int GetRequiredLevel() const { return 0; }

    // The name generator files use, compared exactly.
    const std::wstring& GetName() const { return m_name; }

private:
    std::wstring m_name;
};

class GeneratorModuleProcessor {
public:
    GeneratorModuleProcessor() = default;
    virtual ~GeneratorModuleProcessor() = default;
    GeneratorModuleProcessor(const GeneratorModuleProcessor&) = delete;
    GeneratorModuleProcessor& operator=(const GeneratorModuleProcessor&) = delete;

    virtual bool CreateGPUResources(GPU::Renderer* renderer)
    {
        m_renderer = renderer;
        return true;
    }
    virtual void ReleaseGPUResources() {}
    virtual bool Start(double time) = 0;
    virtual void Stop() = 0;
    virtual void Render(double time, GPU::RenderTarget2D* target) = 0;
    // False refuses the generator file; each module says what it accepts.
    virtual bool SetParameter(const std::wstring& name, const std::wstring& value) = 0;
    // SetParameter for each `parameter` of the pass element; the first false
    // refuses the pass, and is kept as the refused parameter.
    bool SetParameters(const XmlElement* pass)
    {
        return GeneratorParameterService::GetInstance()->SetParameters(
            pass, [this](const std::wstring& name, const std::wstring& value) {
                if (SetParameter(name, value))
                    return true;
                m_refusedName = name;
                m_refusedValue = value;
                return false;
            });
    }
    // The name and value of the parameter that SetParameters refused, for
    // the tools' messages (the log only names the file); empty before.
    const std::wstring& GetRefusedName() const { return m_refusedName; }
    const std::wstring& GetRefusedValue() const { return m_refusedValue; }

    // The generator's lists (not owned), searched by FindTexture and FindCamera.
    void SetLists(GeneratorTextureList* pictures, GeneratorTextureList* renderTargets, GeneratorCameraList* cameras)
    {
        m_pictures = pictures;
        m_renderTargets = renderTargets;
        m_cameras = cameras;
    }
    // Remembers what it found, so that a pass knows whether its module
    // reads the target it draws into.
    bool FindTexture(const std::wstring& name, GeneratorTexture*& texture)
    {
        if (!GeneratorParameterService::GetInstance()->FindTexture(name, m_pictures, m_renderTargets, texture))
            return false;
        m_resolvedTextures.push_back(texture);
        return true;
    }
    bool ReadsTexture(const GeneratorTexture* texture) const
    {
        return std::find(m_resolvedTextures.begin(), m_resolvedTextures.end(), texture) != m_resolvedTextures.end();
    }
    bool FindCamera(const std::wstring& name, GeneratorCamera*& camera) const
    {
        return GeneratorParameterService::GetInstance()->FindCamera(name, m_cameras, camera);
    }

protected:
    GPU::Renderer* m_renderer = nullptr;

private:
    GeneratorTextureList* m_pictures = nullptr;
    GeneratorTextureList* m_renderTargets = nullptr;
    GeneratorCameraList* m_cameras = nullptr;
    std::vector<GeneratorTexture*> m_resolvedTextures; // not owned
    std::wstring m_refusedName, m_refusedValue;
};
