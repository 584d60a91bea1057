// The process-wide list of shader effects read from "fx:". For now it keeps
// the effect file being read, so that pictures resolve against its folder.
#pragma once

#include <string>

class ShaderFXList {
public:
    // Set by whoever reads an effect file, before ReadShaderFXEffect.
    static void SetCurrentFile(const std::wstring& path);
    static const std::wstring& GetCurrentFile();
};
