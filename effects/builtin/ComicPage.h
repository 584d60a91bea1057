// A comic page: a background with panels (ComicArea), each of which can be
// given a picture on its own, so that a panel keeps what it was last drawn
// with while the others change. BlackComicPage2 is the one page there is:
// five white-framed panels on black.
#pragma once

#include "effects/builtin/ComicArea.h"

#include <memory>
#include <vector>

namespace GPU {
class Renderer;
class Texture2D;
} // namespace GPU

class ComicPage {
public:
    ComicPage() = default;
    ComicPage(const ComicPage&) = delete;
    ComicPage& operator=(const ComicPage&) = delete;
    // Releases the areas.
    virtual ~ComicPage();

    // Keeps the renderer, lays out the areas, makes each area's objects in
    // turn and prepares the page's picture. False at the first step that
    // fails; ReleaseGPUResources then drops what was made.
    virtual bool CreateGPUResources(GPU::Renderer* renderer);
    // Releases and deletes every area.
    virtual void ReleaseGPUResources();
    // Inside a scene on the page's target.
    virtual void DrawBackground() = 0;
    // The texture into area `index`; nothing for an index off the page.
    virtual void DrawInArea(int index, GPU::Texture2D* texture);
    // Called inside the scene that shows the page, after it.
    virtual void EndDraw() {}

    int GetAreaCount() const { return static_cast<int>(m_areas.size()); }
    const ComicArea* GetArea(int index) const;

protected:
    // Fills the areas, in drawing order.
    virtual bool CreateAreas() = 0;
    // Pages printed on a picture would make it here.
    virtual bool PreparePicture() = 0;

    GPU::Renderer* m_renderer = nullptr;  // not owned
    std::vector<std::unique_ptr<ComicArea>> m_areas;
};

class BlackComicPage2 : public ComicPage {
public:
    // Clears to opaque black and draws every area's frame.
    void DrawBackground() override;

protected:
    // Two panels above, three below.
    bool CreateAreas() override;
    bool PreparePicture() override { return true; }
};
