/*
 * Turns a panel's page rectangle into two quads, a white frame and a cropped picture inside it.
 * The constructor does only arithmetic and fixes the crop; the GPU objects come later from
 * CreateGPUResources, which writes positions and texture corners once. After that a draw changes
 * nothing but the picture's texture.
 */
#include "effects/builtin/ComicArea.h"

#include "effects/ProcessorTools.h"
#include "gpu/GPUEnginePreferencesService.h"
#include "gpu/Renderer.h"

ComicWindow ComicCrop(float width, float height)
{
    float sx = 1, sy = 1;
    if (height < width)
        sy = height / width;
    else if (height > width)
        sx = width / height;
    return {0.5f - sx / 2, 0.5f - sy / 2, 0.5f + sx / 2, 0.5f + sy / 2};
}

ComicArea::ComicArea(float x, float y, float width, float height, float border)
    : m_x(x), m_y(y), m_width(width), m_height(height), m_border(border), m_window(ComicCrop(width, height))
{
}

ComicArea::~ComicArea()
{
    ReleaseGPUResources();
}

QuadCorners ComicArea::GetFrameCorners() const
{
    return InsetCorners(0, 0);
}

QuadCorners ComicArea::GetPictureCorners() const
{
    // With a border of 0.01 this is 0.0075 across and 0.01 up and down, which is the same number
    // of pixels on a 4:3 output.
    return InsetCorners(0.75f * m_border, m_border);
}

// Page units span 1 and clip units 2, and y changes direction, hence the doubling and the 1 - y -
// height. The panel at (0.033, 0.051) of 0.525 by 0.422 gets left -0.934, right 0.116, bottom
// 0.054 and top 0.898 before any inset.
QuadCorners ComicArea::InsetCorners(float dx, float dy) const
{
    const float left = 2 * m_x - 1 + dx;
    const float bottom = 2 * (1 - m_y - m_height) - 1 + dy;
    const float right = 2 * m_x - 1 + 2 * m_width - dx;
    const float top = 2 * (1 - m_y - m_height) - 1 + 2 * m_height - dy;
    return {Vector2(left, top), Vector2(right, top), Vector2(left, bottom), Vector2(right, bottom)};
}

// Everything is built in locals and moved into the members at the end, so a failure on the way
// leaves the area empty. The mappings are declared before the quads so that, on an early return,
// the quads are destroyed first.
bool ComicArea::CreateGPUResources(GPU::Renderer* renderer)
{
    ReleaseGPUResources();
    std::unique_ptr<GPU::Mapping> frameMapping = CreateOneStageMapping(renderer);
    std::unique_ptr<GPU::Mapping> pictureMapping = CreateOneStageMapping(renderer);
    if (!frameMapping || !pictureMapping)
        return false;
    std::unique_ptr<GPU::Quad> frameQuad =
        CreateQuad(renderer, frameMapping.get(), GPU::MeshArraysConfiguration(true, false, {}));
    std::unique_ptr<GPU::Quad> pictureQuad =
        CreateQuad(renderer, pictureMapping.get(), GPU::MeshArraysConfiguration(false, false, {2}));
    if (!frameQuad || !pictureQuad)
        return false;

    // The frame is its white vertex colour, opaque, whatever stage 0 holds.
    frameMapping->SetColorOperation(0, kVertexColor);
    frameMapping->SetAlphaOperation(0, GPU::AlphaOperation(GPU::kAlphaSelectArg1, GPU::kAlphaArgCurrent, 0, 0));
    frameQuad->SetColor(GPU::Color(1, 1, 1, 1));

    // Stays zero when there is no preferences service. The offset is baked into the corners here,
    // so another target size needs the resources to be created again.
    Vector2 offset(0, 0);
    if (GPUEnginePreferencesService* preferences = GPUEnginePreferencesService::GetInstance())
        offset = renderer->GetTexelOffset(preferences->GetRendererTargetSize(renderer));
    WriteCorners(*frameQuad, GetFrameCorners(), offset);
    WriteCorners(*pictureQuad, GetPictureCorners(), offset);
    const ComicWindow& w = m_window;
    WriteTextureCorners(*pictureQuad, {Vector2(w.left, w.top), Vector2(w.right, w.top), Vector2(w.left, w.bottom),
                                       Vector2(w.right, w.bottom)});

    m_frameMapping = std::move(frameMapping);
    m_frameQuad = std::move(frameQuad);
    m_pictureMapping = std::move(pictureMapping);
    m_pictureQuad = std::move(pictureQuad);
    return true;
}

void ComicArea::ReleaseGPUResources()
{
    // The quads draw through the mappings, so they go first.
    m_frameQuad.reset();
    m_pictureQuad.reset();
    m_frameMapping.reset();
    m_pictureMapping.reset();
}

void ComicArea::DrawFrame()
{
    if (m_frameQuad)
        m_frameQuad->Draw();
}

void ComicArea::DrawPicture(GPU::Texture2D* texture)
{
    // The picture's quad and mapping are set and released together, so this test covers the
    // mapping as well.
    if (!m_pictureQuad)
        return;
    m_pictureMapping->SetTexture(0, texture);
    m_pictureQuad->Draw();
}
