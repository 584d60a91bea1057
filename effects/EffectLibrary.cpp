#include "effects/EffectLibrary.h"

#include "gpu/GPULevelService.h"

#include <cwchar>

namespace {

bool SameText(const wchar_t* a, const wchar_t* b)
{
    return std::wcscmp(a ? a : L"", b ? b : L"") == 0;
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
    if (!level || effect->GetRequiredLevel() > level->GetLevel()) {
        delete effect;
        return;
    }
    EffectCategory* category = FindCategory(categoryName);
    if (!category) {
        category = new EffectCategory(categoryName);
        m_categories.Append(category);
    }
    effect->SetCategory(category);
    if (Effect* existing = FindEffect(effect->GetName())) {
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
    IteratorPtr<Effect> it(m_effects.CreateIterator());
    for (; !it->IsDone(); it->Next())
        if (SameText(it->Current()->GetName(), name))
            return it->Current();
    return nullptr;
}

EffectCategory* EffectLibrary::FindCategory(const wchar_t* name)
{
    IteratorPtr<EffectCategory> it(m_categories.CreateIterator());
    for (; !it->IsDone(); it->Next())
        if (SameText(it->Current()->GetName(), name))
            return it->Current();
    return nullptr;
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
