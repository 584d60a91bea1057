/*
 * Keeps the effects and their categories in two lists and decides, as each effect is added,
 * whether it is kept, refused or takes the place of one with the same name. Lookups walk a list
 * from its start and compare names exactly. GPU resources are made and released by walking the
 * effects, so an effect added after such a walk is not covered by it.
 */
#include "effects/EffectLibrary.h"

#include "gpu/GPULevelService.h"

#include <cwchar>

namespace {

// The first item whose name equals the text exactly.
template <class T> T* FindNamed(T_SimpleList<T>& list, const wchar_t* name)
{
    IteratorPtr<T> it(list.CreateIterator());
    for (; !it->IsDone(); it->Next())
        if (std::wcscmp(it->Current()->GetName(), name ? name : L"") == 0)
            return it->Current();
    return nullptr;
}

} // namespace

// Categories go first, as effects keep pointers to them.
EffectLibrary::~EffectLibrary()
{
    m_categories.Clear(false);
    m_effects.Clear(false);
}

void EffectLibrary::AddEffect(Effect* effect, const wchar_t* categoryName)
{
    if (!effect)
        return;
    GPULevelService* level = GPULevelService::GetInstance();
    // Without the level service no effect can be judged, so it is refused like one above the
    // device's level.
    if (!level || effect->GetRequiredLevel() > level->GetLevel()) {
        delete effect;
        return;
    }
    EffectCategory* category = FindNamed(m_categories, categoryName);
    if (!category) {
        category = new EffectCategory(categoryName);
        m_categories.Append(category);
    }
    effect->SetCategory(category);
    if (Effect* existing = FindEffect(effect->GetName())) {
        // Equal levels keep the listed effect: with level 2 listed, a new 2 is deleted and a new 3
        // replaces it. A category made just above stays even when its effect is refused.
        if (existing->GetRequiredLevel() >= effect->GetRequiredLevel()) {
            delete effect;
            return;
        }
        m_effects.Remove(existing);
    }
    m_effects.Append(effect);
}

Effect* EffectLibrary::FindEffect(const wchar_t* name)
{
    return FindNamed(m_effects, name);
}

I_Iterator<Effect>* EffectLibrary::CreateEffectIterator(bool reverse)
{
    return m_effects.CreateIterator(reverse);
}

I_Iterator<EffectCategory>* EffectLibrary::CreateCategoryIterator()
{
    return m_categories.CreateIterator();
}

bool EffectLibrary::CreateGPUResources(GPU::Renderer* renderer)
{
    IteratorPtr<Effect> it(m_effects.CreateIterator());
    for (; !it->IsDone(); it->Next())
        it->Current()->TryCreateGPUResources(renderer);
    return true;
}

void EffectLibrary::ReleaseGPUResources()
{
    IteratorPtr<Effect> it(m_effects.CreateIterator());
    for (; !it->IsDone(); it->Next())
        it->Current()->ReleaseGPUResources();
}
