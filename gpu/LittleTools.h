// Text helpers of the GPU-side code: whole text resources (the shader
// sources), and trimming and splitting for the generator description reader.
// No state; callable from any thread.
#pragma once

#include "core/Singleton.h"

class Path;

#include <string>
#include <vector>

class LittleTools : public T_Singleton<LittleTools> {
public:
    // The whole resource (an archive entry or a file) as text decoded by its
    // byte-order mark, through the installed resources service. Empty when
    // it cannot be read or no service is installed.
    std::wstring LoadTextResource(const Path& path) const;
    // The text without the character repeated at its start and end; inner
    // occurrences and other characters stay.
    std::wstring Trim(const std::wstring& text, wchar_t c) const;
    // The parts between separators, in order. A separator always ends a
    // part (an empty one too); the part after the last separator counts
    // only when it is not empty, so "a," gives one part and "," one empty
    // part. An empty text gives none.
    std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) const;
    bool Contains(const std::wstring& text, const std::wstring& part) const;
    std::wstring RemoveAll(const std::wstring& text, wchar_t c) const;

private:
    friend class T_Singleton<LittleTools>;
    LittleTools() = default;
};
