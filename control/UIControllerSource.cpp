/*
 * Finds on-screen controls by name and flushes their pending values each tick, walking the one
 * list it inherits.
 */
#include "control/UIControllerSource.h"

// Both flags are false because the list must not delete the controls.
UIControllerSource::UIControllerSource()
    : ControllerSource(L"ui", L"PvUIControllerSource"), T_SimpleList<UIControlChannel>(false, false)
{
}

Channel* UIControllerSource::GetChannel(const std::wstring& name)
{
    // Walked from the tail: the latest control of a name wins.
    IteratorPtr<UIControlChannel> it(CreateIterator(true));
    for (it->First(); !it->IsDone(); it->Next())
        if (it->Current()->GetName() == name)
            return it->Current();
    return nullptr;
}

void UIControllerSource::Update(double)
{
    IteratorPtr<UIControlChannel> it(CreateIterator());
    for (it->First(); !it->IsDone(); it->Next())
        it->Current()->Notify();
}
