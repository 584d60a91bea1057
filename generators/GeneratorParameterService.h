// Resolves the texture and camera names of module parameters against a
// generator's lists, and splits a `parameter` element into its name and
// value. No state; the look-ups may run on the render thread.
#pragma once

#include "core/Singleton.h"
#include "core/xml/XmlNode.h"

#include <string>

class GeneratorCamera;
class GeneratorTexture;

using GeneratorTextureList = I_List<GeneratorTexture>;
using GeneratorCameraList = I_List<GeneratorCamera>;

class GeneratorParameterService : public T_Singleton<GeneratorParameterService> {
public:
    // The first picture named exactly name, else the first render target of
    // that name (so a picture wins over a render target of the same name);
    // false, texture unchanged, when none. A null list holds nothing.
    bool FindTexture(const std::wstring& name, GeneratorTextureList* pictures, GeneratorTextureList* renderTargets,
                     GeneratorTexture*& texture) const;
    // The first camera named exactly name; false, camera unchanged, when none.
    bool FindCamera(const std::wstring& name, GeneratorCameraList* cameras, GeneratorCamera*& camera) const;

    // The `exp` attribute "name=value" split at '=', both pieces trimmed of
    // spaces; pieces after the second are ignored and `action` is not read.
    // Without `exp`, or with fewer than two pieces ("speed", "speed="):
    // false with an empty name and value, which the caller hands on to the
    // module like any other parameter.
    bool ParseParameter(const XmlElement* element, std::wstring& name, std::wstring& value) const;
    // Hands every `parameter` child of the element, in document order, to
    // set(name, value) as ParseParameter splits it, whatever ParseParameter
    // answers; the first false of set stops the walk and is the result.
    template <class Set> bool SetParameters(const XmlElement* element, Set set) const
    {
        std::wstring name, value;
        for (const XmlElement* child = element ? element->FirstChildElement(L"parameter") : nullptr; child;
             child = child->NextSiblingElement(L"parameter")) {
            ParseParameter(child, name, value);
            if (!set(name, value))
                return false;
        }
        return true;
    }

private:
    friend class T_Singleton<GeneratorParameterService>;
    GeneratorParameterService() = default;
};
