#include "effects/ShaderFXList.h"

namespace {

// Written and read on the user-interface thread during start-up.
std::wstring& CurrentFile()
{
    static std::wstring file;
    return file;
}

} // namespace

void ShaderFXList::SetCurrentFile(const std::wstring& path)
{
    CurrentFile() = path;
}

const std::wstring& ShaderFXList::GetCurrentFile()
{
    return CurrentFile();
}
