// The process-wide list of effects, filed under named categories. The main
// window fills it at start-up (built-in effects first, then the shader
// effects); the render thread prepares and releases the effects' GPU
// resources at each engine start and stop; menus, the effect tree and cells
// read it.
//
// Invariants: every listed effect has a category of the category list, no
// two listed effects share a name, and none needs a GPU level above the
// device's.
//
// Contract: filled on the user-interface thread before the render thread
// exists, then only read (user-interface, project-loading and render
// threads); so the lists have no lock.
#pragma once

#include "core/Singleton.h"
#include "effects/Effect.h"
#include "effects/EffectCategory.h"

class EffectLibrary : public T_Singleton<EffectLibrary> {
public:
    // Takes ownership of the effect whether it keeps it or not. An effect
    // above the device's GPU level is deleted before its category is made.
    // Of two effects with the same name the first stays, unless the new one
    // needs a higher level: then the old one is deleted and the new one goes
    // to the end of the list.
    void AddEffect(Effect* effect, const wchar_t* categoryName);
    // The first effect of exactly that name (case-sensitive), or null.
    Effect* FindEffect(const wchar_t* name);
    // New iterators; the caller deletes them.
    I_Iterator<Effect>* CreateEffectIterator(bool reverse);
    I_Iterator<EffectCategory>* CreateCategoryIterator();
    // TryCreateGPUResources on every effect in list order; true in every case.
    bool CreateGPUResources(GPU::Renderer* renderer);
    void ReleaseGPUResources();

    int GetEffectCount() const { return m_effects.GetCount(); }
    int GetCategoryCount() const { return m_categories.GetCount(); }

private:
    friend class T_Singleton<EffectLibrary>;
    EffectLibrary() : m_effects(true, false), m_categories(true, false) {}
    ~EffectLibrary() override;

    T_SimpleList<Effect> m_effects;
    T_SimpleList<EffectCategory> m_categories;
};

// Files the sixteen built-in effects under their categories, in the order the
// effect menus show them.
void AddBuiltInEffectsToLibrary(EffectLibrary* library);
// Reads the shader effects of "fx:" (ShaderFXList::Load) and files each, in
// the order their files were read, under the category its file names,
// after what the library already holds. The library owns them from then on
// and deletes those it refuses, so the shader-effect list forgets its
// effects (it keeps its categories). Returns 0; -1, with a line in the log
// and nothing added, when the list cannot be read, and -1 for a null
// library, which reads nothing.
int AddShaderFXEffectsToLibrary(EffectLibrary* library);
