/*
 * Looks up generator objects by name and cuts parameter texts into name and value. Both look-ups
 * walk a list through the same template, which stops at the first exact match, so with duplicate
 * names the earlier entry wins. Results are written only on success.
 */
#include "generators/GeneratorParameterService.h"

#include "core/xml/XmlNode.h"
#include "generators/GeneratorCamera.h"
#include "generators/GeneratorTexture.h"
#include "gpu/LittleTools.h"

namespace {

template <class T> T* FindNamed(const std::wstring& name, I_List<T>* list)
{
    if (!list)
        return nullptr;
    IteratorPtr<T> it(list->CreateIterator());
    for (; !it->IsDone(); it->Next())
        if (it->Current()->GetName() == name)
            return it->Current();
    return nullptr;
}

} // namespace

bool GeneratorParameterService::FindTexture(const std::wstring& name, GeneratorTextureList* pictures,
                                            GeneratorTextureList* renderTargets, GeneratorTexture*& texture) const
{
    GeneratorTexture* found = FindNamed(name, pictures);
    if (!found)
        found = FindNamed(name, renderTargets);
    if (!found)
        return false;
    texture = found;
    return true;
}

bool GeneratorParameterService::FindCamera(const std::wstring& name, GeneratorCameraList* cameras,
                                           GeneratorCamera*& camera) const
{
    GeneratorCamera* found = FindNamed(name, cameras);
    if (!found)
        return false;
    camera = found;
    return true;
}

bool GeneratorParameterService::ParseParameter(const XmlElement* element, std::wstring& name,
                                               std::wstring& value) const
{
    // Cleared first because SetParameters reuses the same two strings for each child: a failed
    // parse must not hand on the name and value of the parameter before it.
    name.clear();
    value.clear();
    const wchar_t* exp = element ? element->Attribute(L"exp") : nullptr;
    if (!exp)
        return false;
    const LittleTools* tools = LittleTools::GetInstance();
    const std::vector<std::wstring> pieces = tools->Split(exp, L'=');
    if (pieces.size() < 2)
        return false;
    // Trimming comes after the split, so " speed = 2 = 3 " gives "speed" and "2".
    name = tools->Trim(pieces[0], L' ');
    value = tools->Trim(pieces[1], L' ');
    return true;
}
