// The GPU objects many parts of the engine share, made once per engine
// start: two scratch render targets of the engine's size ("Shared Texture 1"
// and "Shared Texture 2"), the RGB-to-HSV and HSV-to-RGB lookup volumes
// (from GPU level 2) and a 16 by 16 opaque black texture. The CPU side of the
// volumes, two cubes of edge by edge by edge pixels, is built once at boot.
//
// Contract: BuildColorTables on the user-interface thread during boot;
// CreateGpuResources and ReleaseGpuResources on the render thread, which
// alone reads the objects; no lock (they change only while the engine
// starts or stops). ReleaseGpuResources must run before the renderer is
// deleted: the destructor frees only the CPU tables.
#pragma once

#include "core/Singleton.h"

#include <cstdint>

class PixelBuffer;

namespace GPU {
class BitmapTexture2D;
class BitmapTexture3D;
class RenderTarget2D;
class Renderer;
} // namespace GPU

class GPUResourceService : public T_Singleton<GPUResourceService> {
public:
    static constexpr std::int32_t kBlackSide = 16;

    // Fills the two tables with the corner of the 32-cubes that the card's
    // largest texture holds. False (and logged) when memory runs out; the
    // volumes are then not made.
    bool BuildColorTables();
    // Makes the volumes (GPU level 2 and above), the shared targets of the
    // renderer's target size and the black texture. False when a shared
    // target could not be made; what was made stays until release.
    bool CreateGpuResources(GPU::Renderer* renderer);
    // Deletes every GPU object and the black picture; the tables stay.
    void ReleaseGpuResources();
    // Deletes the two tables, while the memory service that made them is
    // still installed; BuildColorTables makes them again.
    void ReleaseColorTables();

    GPU::BitmapTexture3D* GetRgbToHsvVolume() const { return m_rgbToHsvVolume; }
    GPU::BitmapTexture3D* GetHsvToRgbVolume() const { return m_hsvToRgbVolume; }
    GPU::RenderTarget2D* GetSharedTarget1() const { return m_sharedTarget1; }
    GPU::RenderTarget2D* GetSharedTarget2() const { return m_sharedTarget2; }
    GPU::BitmapTexture2D* GetBlackTexture() const { return m_blackTexture; }

    std::int32_t GetCubeEdge() const { return m_edge; }
    const PixelBuffer* GetRgbToHsvTable() const { return m_rgbToHsvTable; }
    const PixelBuffer* GetHsvToRgbTable() const { return m_hsvToRgbTable; }
    GPU::Renderer* GetRenderer() const { return m_renderer; }

private:
    friend class T_Singleton<GPUResourceService>;
    GPUResourceService() = default;
    ~GPUResourceService() override;

    GPU::Renderer* m_renderer = nullptr;  // not owned
    std::int32_t m_edge = 0;
    PixelBuffer* m_rgbToHsvTable = nullptr;
    PixelBuffer* m_hsvToRgbTable = nullptr;
    GPU::BitmapTexture3D* m_rgbToHsvVolume = nullptr;
    GPU::BitmapTexture3D* m_hsvToRgbVolume = nullptr;
    GPU::RenderTarget2D* m_sharedTarget1 = nullptr;
    GPU::RenderTarget2D* m_sharedTarget2 = nullptr;
    PixelBuffer* m_blackBitmap = nullptr;
    GPU::BitmapTexture2D* m_blackTexture = nullptr;
};
