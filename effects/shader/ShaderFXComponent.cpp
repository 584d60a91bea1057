/*
 * Translates effect text through wxWidgets, or returns it unchanged without a translations object.
 */
#include "effects/shader/ShaderFXComponent.h"

#include <wx/translation.h>

std::wstring TranslateShaderFXText(const std::wstring& text)
{
    if (!wxTranslations::Get())
        return text;
    return wxGetTranslation(wxString(text)).ToStdWstring();
}
