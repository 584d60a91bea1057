// Feeds arbitrary bytes to the shader-effect reader the way an effect file
// reaches it: decoded by its byte-order mark, parsed, and its first
// shader_fx element read; an accepted effect is copied as a processor would
// copy it and its parameters asked for. Any crash, hang, leak or undefined
// behaviour is a finding; refusals are expected.
#include "fuzz/FuzzInput.h"

#include "core/text/StringService.h"
#include "core/xml/XmlDocument.h"
#include "core/xml/XmlNode.h"
#include "effects/shader/ShaderFXList.h"
#include "effects/shader/ShaderFXReader.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StringService::Install(new W32StringService);
    ShaderFXList::SetCurrentFile(L"fx:effect.xml");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    XmlDocument doc;
    if (!ParseFuzzInput(data, size, doc))
        return 0;
    const XmlElement* element = doc.FirstChildElement(L"shader_fx");
    if (!element)
        return 0;
    std::unique_ptr<ShaderFXEffect> effect = ReadShaderFXEffect(element);
    if (!effect)
        return 0;
    ShaderFXEffect copy(*effect);
    for (int i = 0; i <= copy.GetParameterCount(); ++i) {
        copy.GetParameterName(i);
        copy.GetParameterDefault(i);
    }
    return 0;
}
