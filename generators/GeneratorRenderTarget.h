// A render target of a generator. A private one is the generator's own from
// Start to Stop and keeps its picture between frames; a shared one borrows a
// target of the engine's pool for each generator frame (AcquireShared at its
// start, ReleaseShared at its end) and holds nothing in between. The main
// render target, whose picture the generator shows, is private and of the
// output's size.
#pragma once

#include "generators/GeneratorTexture2D.h"

#include <cstdint>
#include <string>

namespace GPU {
class RenderTarget2D;
} // namespace GPU

class GeneratorRenderTarget : public GeneratorTexture2D {
public:
    static constexpr const wchar_t* kMainName = L"mainRenderTarget";

    // 100% by 100% of the output, private.
    explicit GeneratorRenderTarget(std::wstring name = kMainName);
    ~GeneratorRenderTarget() override;

    // A `render_target` element: its `name`, its `size` ("W%,H%" or "W,H",
    // "100%,100%" when absent) and its `private` flag ("true" or "false").
    // Only a percent size of exactly 100 by 100 may be shared. False, logged,
    // for a missing name, a size of neither form or another private text.
    bool Parse(const XmlElement* element) override;

    // A private target makes its texture, cleared to opaque black: false when
    // a side comes to 0 or less, or the GPU cannot make it. One of the
    // engine pool's size is kept from the pool instead, so that starting a
    // generator makes no target of a frame's size. A shared one does
    // nothing.
    bool Start() override;
    // Deletes the texture a private target made, or gives the pool's back.
    void Stop() override;
    // A pool target is the pool's to delete: forgotten here.
    void ReleaseGPUResources() override;
    // A shared target other than the main one borrows a pool target (none
    // when the pool has none to lend).
    virtual void AcquireShared();
    // A shared target gives its pool target back.
    virtual void ReleaseShared();

    // The size in percent of the output, or in pixels.
    void SetSize(IntSize size, bool inPercent)
    {
        m_size = size;
        m_inPercent = inPercent;
    }
    void SetPrivate(bool isPrivate) { m_isPrivate = isPrivate; }
    bool IsInPercent() const { return m_inPercent; }
    bool IsPrivate() const { return m_isPrivate; }
    GPU::RenderTarget2D* GetRenderTarget() const;
    // The pixel size a private target is made at on this renderer, after the
    // GPU's limits and the generator sizer.
    IntSize ComputePixelSize() const;
    // The bytes of pixels the target holds of its own (four a pixel): its
    // pixel size as declared (0 for a size in percent of an output not yet
    // known), or as Start will make it; 0 for a shared target, which the
    // pool owns.
    std::int64_t DeclaredBytes() const;
    std::int64_t StartBytes() const;

protected:
    bool m_inPercent = true;
    bool m_isPrivate = true;

private:
    // Whether the private texture is kept from the engine's pool.
    bool m_fromPool = false;
};
