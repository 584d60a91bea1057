// A generated visual: a live visual source read from one generator file that
// draws its picture every frame by running its passes in order, each module
// into its render target. What it shows is the main render target
// "mainRenderTarget", private and of the output's size.
//
// Life: constructed from the file's path and parsed on the user-interface
// thread at start-up (a generator that fails to parse is deleted); kept by
// the generator library, whose render thread calls CreateGPUResources when
// the engine starts and ReleaseGPUResources when it stops; started, advanced
// and stopped by the decks through the VisualSource base's counted Acquire,
// Tick and Release on the render thread. Nothing is locked: only the output
// size may be read by another thread, and it is atomic.
#pragma once

#include "core/files/Path.h"
#include "core/SimpleList.h"
#include "generators/GeneratorCamera.h"
#include "generators/GeneratorPass.h"
#include "generators/GeneratorTexture.h"
#include "sources/VisualSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GeneratorRenderTarget;
class XmlElement;

class Generator : public VisualSource {
public:
    // Only the main render target, and the thumbnail beside the file (the
    // file's path ending in "jpg" in place of its last three characters)
    // opened and acquired when a loader opens it.
    explicit Generator(const Path& file);
    // Lets the thumbnail go and deletes the passes (with their processors),
    // pictures, render targets and cameras in that order; each frees what
    // it still holds on the GPU.
    ~Generator() override;

    // Reads the file; true when all of it was accepted. A refusal is logged
    // with the file's resolved path, and the caller deletes the generator.
    bool Parse();
    const std::wstring& GetName() const { return m_name; }
    // After a refusal: the module, name and value of the pass parameter that
    // refused the file (empty when something else did), for the tools.
    const std::wstring& GetRefusedModule() const { return m_refusedModule; }
    const std::wstring& GetRefusedName() const { return m_refusedName; }
    const std::wstring& GetRefusedValue() const { return m_refusedValue; }
    // The highest level that the passes' modules need; 0 before Parse.
    std::int32_t GetRequiredLevel() const { return m_requiredLevel; }

    // Render thread, from the generator library. Every picture (opening its
    // file), render target, pass and camera in that order; the first false
    // is the answer and leaves what was made so far.
    bool CreateGPUResources(GPU::Renderer* renderer);
    void ReleaseGPUResources();

    // The output size that the last CreateGPUResources found, 0 by 0 before.
    std::int32_t GetWidth() const override { return m_width.load(); }
    std::int32_t GetHeight() const override { return m_height.load(); }
    bool IsFileBased() const override { return false; }
    // The thumbnail's frame, or null without a thumbnail.
    PixelBuffer* GetFrame() override;
    // The main render target's texture; the renderer is not needed.
    GPU::Texture2D* GetTexture(GPU::Renderer* renderer) override;
    // One frame of a started generator, at that time: the audio systems
    // updated, the shared targets borrowed, every pass run, the shared
    // targets given back and the frame marked ready. An exception that
    // leaves a pass ends the frame's passes and is logged.
    void Advance(const double& time) override;
    VisualKind GetKind() const override { return VisualKindLive; }
    bool Open() override { return true; }
    void Close() override {}
    // False without GPU resources. Starts the render targets, the pictures,
    // the passes (with the program time) and the cameras; the first that
    // refuses stops everything again, makes the answer false and is named in
    // the log and by GetStartFailure.
    bool Start() override;
    // Why the last Start failed ("" after one that succeeded).
    const std::wstring& GetStartFailure() const { return m_startFailure; }
    // Stops whatever the last Start started; nothing when that was done
    // already, so a failed Start and the Release after it stop once.
    void Stop() override;
    // True once after each frame drawn.
    bool IsFrameReady() override;
    std::int32_t GetByteSize() const override { return 0; }
    PixelBuffer* GetThumbnailFrame() override { return GetFrame(); }

    // What the file declared, for the modules' look-ups and for inspection.
    GeneratorTextureList* GetPictures() { return &m_pictures; }
    // The main render target first.
    GeneratorTextureList* GetRenderTargets() { return &m_renderTargets; }
    GeneratorCameraList* GetCameras() { return &m_cameras; }
    const std::vector<std::unique_ptr<GeneratorPass>>& GetPasses() const { return m_passes; }
    GeneratorRenderTarget* GetMainRenderTarget() const { return m_mainRenderTarget; }
    VisualSource* GetThumbnail() const { return m_thumbnail; }
    bool IsStarted() const { return m_started; }

private:
    // The steps of Parse; each false has been logged where the format says.
    bool ParseDocument(const std::wstring& fullPath);
    bool ParseTextures(const XmlElement* textures);
    bool ParseCameras(const XmlElement* cameras);
    bool ParsePasses(const XmlElement* passes, const std::wstring& fullPath);
    // False, logged with the first target that passes it, when the targets'
    // own pixels come to more than kMaxTargetBytes: as the file declares
    // them, or as Start would make them.
    bool TargetsFit(bool declared);
    // Stops what Start started and keeps and logs the reason; false.
    bool RefuseStart(const std::wstring& why);

    // Far above what the shipped generators hold at any output size, so that
    // a slip in a file cannot take gigabytes of video memory.
    static constexpr std::int64_t kMaxTargetBytes = std::int64_t(256) << 20;

    VisualSource* m_thumbnail = nullptr; // owned
    std::int32_t m_requiredLevel = 0;
    // Walked every frame, so a vector rather than a list with its iterators.
    std::vector<std::unique_ptr<GeneratorPass>> m_passes;
    T_SimpleList<GeneratorTexture> m_pictures{true, false};
    T_SimpleList<GeneratorTexture> m_renderTargets{true, false}; // render targets only
    T_SimpleList<GeneratorCamera> m_cameras{true, false};
    GPU::Renderer* m_renderer = nullptr;
    std::wstring m_name;
    std::wstring m_refusedModule, m_refusedName, m_refusedValue;
    std::wstring m_startFailure;
    Path m_file;
    GeneratorRenderTarget* m_mainRenderTarget = nullptr; // in m_renderTargets
    std::atomic<std::int32_t> m_width{0};
    std::atomic<std::int32_t> m_height{0};
    bool m_frameReady = false;
    bool m_gpuReady = false;
    bool m_started = false;
    // Something was started since the last Stop.
    bool m_stopPending = false;
};
