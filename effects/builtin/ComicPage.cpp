/*
 * Owns the panels of a page and passes creation, drawing and release on to them.
 * CreateGPUResources must succeed before any drawing, since it stores the renderer and fills the
 * list of areas. The background goes first, because its clear wipes whatever the panels showed.
 */
#include "effects/builtin/ComicPage.h"

#include "gpu/Renderer.h"

#include <new>

ComicPage::~ComicPage()
{
    ComicPage::ReleaseGPUResources();
}

bool ComicPage::CreateGPUResources(GPU::Renderer* renderer)
{
    // Empties the list first, so that creating twice does not append a second set of panels.
    ReleaseGPUResources();
    m_renderer = renderer;
    if (!CreateAreas())
        return false;
    for (const std::unique_ptr<ComicArea>& area : m_areas)
        if (!area->CreateGPUResources(renderer))
            return false;
    return PreparePicture();
}

void ComicPage::ReleaseGPUResources()
{
    for (const std::unique_ptr<ComicArea>& area : m_areas)
        area->ReleaseGPUResources();
    m_areas.clear();
}

void ComicPage::DrawInArea(int index, GPU::Texture2D* texture)
{
    if (index >= 0 && index < GetAreaCount())
        m_areas[static_cast<std::size_t>(index)]->DrawPicture(texture);
}

const ComicArea* ComicPage::GetArea(int index) const
{
    return index >= 0 && index < GetAreaCount() ? m_areas[static_cast<std::size_t>(index)].get() : nullptr;
}

void BlackComicPage2::DrawBackground()
{
    m_renderer->ClearColor(GPU::Color(0, 0, 0, 1));
    for (const std::unique_ptr<ComicArea>& area : m_areas)
        area->DrawFrame();
}

bool BlackComicPage2::CreateAreas()
{
    struct Panel {
        float x, y, width, height;
    };
    static constexpr Panel kPanels[] = {
        {0.033f, 0.051f, 0.525f, 0.422f}, {0.587f, 0.051f, 0.374f, 0.422f}, {0.033f, 0.526f, 0.324f, 0.422f},
        {0.386f, 0.526f, 0.248f, 0.422f}, {0.661f, 0.526f, 0.3f, 0.422f},
    };
    // A panel's index is its place in this table, and ComicProcessor::kPanelCount has to match the
    // number of rows.
    for (const Panel& p : kPanels) {
        std::unique_ptr<ComicArea> area(new (std::nothrow) ComicArea(p.x, p.y, p.width, p.height, 0.01f));
        if (!area)
            return false;
        m_areas.push_back(std::move(area));
    }
    return true;
}
