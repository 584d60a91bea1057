/*
 * Builds the colour lookup tables in memory and, from them, the shared GPU objects.
 * BuildColorTables comes first, as it sets the edge and the two tables that CreateGpuResources
 * turns into volumes. The volumes and the black texture are optional: their getters can return
 * null after a successful start, whereas the two shared targets are required. The tables outlive
 * ReleaseGpuResources, so the engine can start again without building them anew.
 */
#include "gpu/GPUResourceService.h"

#include "core/pixels/PixelBuffer.h"
#include "core/system/System.h"
#include "core/Trace.h"
#include "gpu/textures/BitmapTexture2D.h"
#include "gpu/textures/BitmapTexture3D.h"
#include "gpu/textures/ColorTables.h"
#include "gpu/GPUEnginePreferencesService.h"
#include "gpu/GPULevelService.h"
#include "gpu/targets/RenderTarget2D.h"

#include <algorithm>
#include <cstring>

namespace {

// The corner of the cube below edge, into a buffer of edge by edge * edge.
void CopyCorner(const ColorCubeEntry* cube, PixelBuffer& table, std::int32_t edge)
{
    // The two outer axes select a row and the third runs along it. With an edge of 16 and a cube
    // of 32, a = 1 and b = 2 copy 16 entries from entry (32 + 2) * 32 = 1088 into row 18.
    for (std::int32_t a = 0; a < edge; ++a)
        for (std::int32_t b = 0; b < edge; ++b)
            std::memcpy(table.GetRow(a * edge + b), cube + (a * kColorCubeEdge + b) * kColorCubeEdge,
                        std::size_t(edge) * sizeof(ColorCubeEntry));
}

// The table is edge wide and edge * edge high, one row for each pair of outer indices. Null when
// there is no cube or no memory; the caller owns the result.
PixelBuffer* MakeTable(const ColorCubeEntry* cube, std::int32_t edge)
{
    if (!cube)
        return nullptr;
    PixelBuffer* table = PixelBuffer::Create(edge, edge * edge, PixelKindBgra32, true);
    if (table)
        CopyCorner(cube, *table, edge);
    return table;
}

// Takes the pointer by reference and clears it, so releasing twice does nothing and the getters
// return null afterwards.
template <class T> void Delete(T*& object)
{
    delete object;
    object = nullptr;
}

} // namespace

GPUResourceService::~GPUResourceService()
{
    Delete(m_rgbToHsvTable);
    Delete(m_hsvToRgbTable);
}

void GPUResourceService::ReleaseColorTables()
{
    Delete(m_rgbToHsvTable);
    Delete(m_hsvToRgbTable);
}

bool GPUResourceService::BuildColorTables()
{
    ReleaseColorTables();
    // The lower bound turns a negative side into 0, which the next test rejects. A largest texture
    // side of 16 gives an edge of 16.
    m_edge = std::clamp(GPULevelService::GetInstance()->ClampTextureSize(kColorCubeEdge), 0, kColorCubeEdge);
    if (m_edge == 0) {
        TraceLog(L"ERROR: The card holds no colour table texture");
        return false;
    }
    m_rgbToHsvTable = MakeTable(BuildRgbToHsvTable(), m_edge);
    m_hsvToRgbTable = MakeTable(BuildHsvToRgbTable(), m_edge);
    if (m_rgbToHsvTable && m_hsvToRgbTable)
        return true;
    TraceLog(L"ERROR: Not enough memory for the colour tables");
    // One table may have been made; both go, so that the tables exist as a pair or not at all.
    Delete(m_rgbToHsvTable);
    Delete(m_hsvToRgbTable);
    return false;
}

// Overwrites the object pointers without deleting what they held, so ReleaseGpuResources must run
// between two calls.
bool GPUResourceService::CreateGpuResources(GPU::Renderer* renderer)
{
    m_renderer = renderer;
    if (GPULevelService::GetInstance()->GetLevel() >= 2 && m_rgbToHsvTable && m_hsvToRgbTable) {
        const IntSize3 size(m_edge, m_edge, m_edge);
        m_rgbToHsvVolume = GPU::CreateBitmapTexture3D(renderer, m_rgbToHsvTable, size, GPU::kFormatARGB32, 0);
        m_hsvToRgbVolume = GPU::CreateBitmapTexture3D(renderer, m_hsvToRgbTable, size, GPU::kFormatARGB32, 0);
    }
    const IntSize size = GPUEnginePreferencesService::GetInstance()->GetRendererTargetSize(renderer);
    m_sharedTarget1 = GPU::CreateRenderTarget2D(renderer, size, GPU::kFormatARGB32, L"Shared Texture 1");
    m_sharedTarget2 = GPU::CreateRenderTarget2D(renderer, size, GPU::kFormatARGB32, L"Shared Texture 2");
    // A target can be returned and still carry an error, so both are tested. Failed volumes do not
    // reach this test and do not stop the start.
    if (!m_sharedTarget1 || m_sharedTarget1->errorFlag || !m_sharedTarget2 || m_sharedTarget2->errorFlag) {
        TraceLog(L"ERROR: Could not shared render target's data");
        return false;
    }
    m_blackBitmap = PixelBuffer::Create(kBlackSide, kBlackSide, PixelKindBgra32, true);
    if (m_blackBitmap) {
        // Opaque black: alpha is the last byte in memory, or the first when
        // the system stores 32-bit pixels the other way round.
        System* system = System::Get();
        const std::uint8_t black[4] = {0, 0, 0, 255};
        const std::uint8_t reversed[4] = {255, 0, 0, 0};
        // Without an installed system the little-endian order is taken.
        const std::uint8_t* pixel = system && system->IsBigEndian() ? reversed : black;
        for (std::int32_t y = 0; y < kBlackSide; ++y)
            for (std::int32_t x = 0; x < kBlackSide; ++x)
                std::memcpy(m_blackBitmap->GetRow(y) + x * 4, pixel, 4);
        m_blackTexture = GPU::CreateBitmapTexture2D(renderer, m_blackBitmap);
    }
    return true;
}

void GPUResourceService::ReleaseGpuResources()
{
    Delete(m_rgbToHsvVolume);
    Delete(m_hsvToRgbVolume);
    Delete(m_sharedTarget1);
    Delete(m_sharedTarget2);
    // The texture goes before the bitmap it was made from.
    Delete(m_blackTexture);
    Delete(m_blackBitmap);
}
