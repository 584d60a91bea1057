/*
 * Looks a camera up by walking the enumerated list from its start.
 */
#include "sources/cameras/CameraEnumerator.h"

Camera* CameraEnumerator::FindByName(const std::wstring& name)
{
    IteratorPtr<Camera> it(CreateIterator());
    for (; !it->IsDone(); it->Next())
        if (it->Current()->GetName() == name)
            return it->Current();
    return nullptr;
}
