/*
 * Turns a camera element into a named camera whose processor is made by the module it looks up.
 */
#include "generators/GeneratorCamera.h"

#include "core/xml/XmlNode.h"
#include "generators/cameras/GeneratorCameraModuleLibrary.h"

bool GeneratorCamera::Parse(const XmlElement* element)
{
    const wchar_t* moduleName = element->Attribute(L"module");
    const wchar_t* name = element->Attribute(L"name");
    if (!moduleName || !name)
        return false;
    GeneratorCameraModule* module = GeneratorCameraModuleLibrary::GetInstance()->FindModule(moduleName);
    if (!module)
        return false;
    m_name = name;
    m_processor.reset(module->CreateProcessor());
    // The processor reads its settings from the same element; a null one refuses the camera before
    // that call.
    return m_processor && m_processor->SetParameters(element);
}
