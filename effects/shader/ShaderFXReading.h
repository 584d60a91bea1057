// Helpers the shader-effect readers share: numbers in the C locale that
// must be finite, keyword tables, the name limit and the reserved names.
#pragma once

#include <initializer_list>
#include <string>

namespace ShaderFXReading {

// Names of variables, textures, samplers, shaders, shapes and pass inputs.
constexpr std::size_t kMaxNameLength = 63;

// Logs "Name too long ..." and answers false for a name over the limit.
bool CheckNameLength(const std::wstring& name);

// Reads up to count comma-separated numbers from the start of text into
// values, leaving the others as they were; answers how many were read, or 0
// when the text does not begin with a number or one of them is not finite.
int ReadFloats(const wchar_t* text, float* values, int count);
int ReadInts(const wchar_t* text, int* values, int count);
// One number, which must be finite.
bool ReadFloat(const wchar_t* text, float& value);

// The index of text among the words, -1 when it is none of them.
int FindKeyword(const wchar_t* text, std::initializer_list<const wchar_t*> words);

// The texture names an effect may not define.
bool IsReservedTextureName(const std::wstring& name);
// The names a pass input or target may use without a sampler.
bool IsReservedInputName(const std::wstring& name);

} // namespace ShaderFXReading
