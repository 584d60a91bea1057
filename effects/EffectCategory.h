// A named group of effects in the effect library (the effect tree shows one
// branch per category). Categories are made by the library and never renamed.
#pragma once

#include <string>

class EffectCategory {
public:
    explicit EffectCategory(const wchar_t* name) : m_name(name ? name : L"") {}

    const wchar_t* GetName() const { return m_name.c_str(); }

private:
    std::wstring m_name;
};
