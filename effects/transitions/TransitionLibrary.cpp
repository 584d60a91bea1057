#include "effects/transitions/TransitionLibrary.h"

#include "effects/transitions/MaskTransitionEffect.h"
#include "effects/transitions/TransparencyTransitionEffect.h"
#include "gpu/GPULevelService.h"

#include <cwchar>
#include <new>

bool TransitionLibrary::AddTransition(TransitionEffect* transition)
{
    if (!transition)
        return false;
    GPULevelService* level = GPULevelService::GetInstance();
    if (!level || transition->GetRequiredLevel() > level->GetLevel())
        return false;
    m_transitions.Append(transition);
    return true;
}

TransitionEffect* TransitionLibrary::FindTransition(const wchar_t* name)
{
    IteratorPtr<TransitionEffect> it(m_transitions.CreateIterator());
    for (; !it->IsDone(); it->Next())
        if (std::wcscmp(it->Current()->GetName(), name ? name : L"") == 0)
            return it->Current();
    return nullptr;
}

bool TransitionLibrary::CreateGPUResources(GPU::Renderer*& renderer)
{
    if (!TransitionEffect::CreateSharedResources(renderer))
        return false;
    IteratorPtr<TransitionEffect> it(m_transitions.CreateIterator());
    for (; !it->IsDone(); it->Next())
        if (!it->Current()->CreateGPUResources(renderer))
            return false;
    return true;
}

void TransitionLibrary::ReleaseGPUResources()
{
    TransitionEffect::ReleaseSharedResources();
    IteratorPtr<TransitionEffect> it(m_transitions.CreateIterator());
    for (; !it->IsDone(); it->Next())
        it->Current()->ReleaseGPUResources();
}

namespace {

void Offer(TransitionLibrary* library, TransitionEffect* transition)
{
    if (transition && !library->AddTransition(transition))
        delete transition;
}

} // namespace

void AddTransitionsToLibrary()
{
    TransitionLibrary* library = TransitionLibrary::GetInstance();
    if (!library)
        return;
    Offer(library, new (std::nothrow) TransparencyTransitionEffect(TransparencyExponential));
    Offer(library, new (std::nothrow) TransparencyTransitionEffect(TransparencySmoothExponential));
    Offer(library, new (std::nothrow) TransparencyTransitionEffect(TransparencyLinear));
    Offer(library, new (std::nothrow) MaskTransitionEffect(MaskCircular));
    Offer(library, new (std::nothrow) MaskTransitionEffect(MaskRectangular));
    Offer(library, new (std::nothrow) MaskTransitionEffect(MaskSmoothCircular));
    Offer(library, new (std::nothrow) MaskTransitionEffect(MaskSmoothRectangular));
}
