// An effect's description and factory: its name, the category the library
// filed it under, the lowest GPU level it needs, its thumbnail and its
// parameters (each a float from 0 to 1). Processors (Processor.h) are the
// running instances it makes.
//
// Contract: effects are made and filed on the user-interface thread at
// start-up; the render thread calls the GPU operations and CreateProcessor.
// The name and the parameter names live as long as the effect and never
// move, so controller feedback and menus may keep the pointers.
#pragma once

#include <cstdint>
#include <string>

class EffectCategory;
class Processor;
class wxBitmap;

namespace GPU {
class Renderer;
}

class Effect {
public:
    // Fetches the thumbnail "res:bitmaps/effects/<name>.jpg" from the bitmap
    // cache (null when there is no such picture).
    explicit Effect(const wchar_t* name);
    Effect& operator=(const Effect&) = delete;
    // Leaves the thumbnail, the shared icon and the category alone: the
    // bitmap cache and the library own them.
    virtual ~Effect() = default;

    // False: the effect cannot run on this renderer.
    virtual bool CreateGPUResources(GPU::Renderer* renderer) = 0;
    virtual void ReleaseGPUResources() = 0;
    // A new processor for the renderer of the last CreateGPUResources, owned
    // by the caller; null when the effect has none.
    virtual Processor* CreateProcessor() = 0;
    virtual int GetParameterCount() = 0;
    // Null at or beyond the count.
    virtual const wchar_t* GetParameterName(int index) = 0;
    virtual float GetParameterDefault(int index) = 0;
    // The thumbnail for 1; the shared small effect icon
    // "res:bitmaps/effects/effect_small.png" for any other value. Both may
    // be null. User-interface thread.
    wxBitmap* GetBitmap(int which);

    const wchar_t* GetName() const { return m_name.c_str(); }
    EffectCategory* GetCategory() const { return m_category; }
    void SetCategory(EffectCategory* category) { m_category = category; }
    std::int32_t GetRequiredLevel() const { return m_requiredLevel; }
    bool HasFailed() const { return m_failed; }
    // CreateGPUResources, keeping its failure: a later success clears it.
    void TryCreateGPUResources(GPU::Renderer* renderer);

protected:
    // For copies made on the render thread: takes over the name, level,
    // category and thumbnail as they are, asking neither the bitmap cache
    // nor the toolkit.
    Effect(const Effect&) = default;
    void SetRequiredLevel(std::int32_t level) { m_requiredLevel = level; }

private:
    std::int32_t m_requiredLevel = -1;
    std::wstring m_name;
    bool m_failed = false;
    EffectCategory* m_category = nullptr;  // not owned
    wxBitmap* m_thumbnail = nullptr;       // the bitmap cache's
};
