// A user-facing parameter of a shader effect, which feeds the shader
// constant of the same name. A normal variable follows its parameter inside
// its range, optionally filtered over time; an incremental one moves at a
// speed its parameter chooses between two increments.
#pragma once

#include "effects/shader/FXComponentList.h"

#include <cstdint>
#include <string>
#include <vector>

class FXVariableList;

class FXVariable : public ShaderFXComponent {
public:
    enum Kind : std::uint32_t { Normal = 0, Incremental = 1 };

    struct EnumerationItem {
        std::wstring label;
        float value;
    };

    // Characters of the unit that are kept, and pairs of the enumeration.
    static constexpr std::size_t kUnitLength = 10;
    static constexpr std::size_t kMaxEnumeration = 16;

    FXVariable() = default;
    FXVariable(const FXVariable&) = default;
    FXVariable& operator=(const FXVariable&) = default;

    // Keeps the translated text beside it, so that callers may hold the
    // pointer that GetTranslatedName gives for as long as the variable lives.
    void SetDisplayName(const std::wstring& name);
    const std::wstring& GetDisplayName() const { return m_displayName; }
    const wchar_t* GetTranslatedName() const { return m_translatedName.c_str(); }

    std::wstring name;
    Kind kind = Normal;
    float defaultValue = 0.0f;
    float incrementMin = -1.0f;
    float incrementMax = 1.0f;
    float rangeMin = 0.0f;
    float rangeMax = 1.0f;
    std::wstring increaseFilter;
    std::wstring decreaseFilter;
    std::wstring unit = L"%";
    std::vector<EnumerationItem> enumeration;
    float previousTime = 0.0f;
    float value = 0.0f;

    // Moves the value towards the parameter x (0 to 1) at time t in seconds.
    // A filter names a variable of either list (the effect's first) or is a
    // number: the seconds the value takes to move by 1. A filter level not
    // above 0, or not a number, means no filter.
    void Update(float x, float t, const FXVariableList* effectVariables, const FXVariableList* builtInVariables);

private:
    float FilterLevel(const std::wstring& filter, const FXVariableList* effectVariables,
                      const FXVariableList* builtInVariables) const;

    std::wstring m_displayName;
    std::wstring m_translatedName;
};

class FXVariableList : public FXComponentList<FXVariable, 16> {
public:
    FXVariable* FindVariable(const std::wstring& name) const { return Find(name); }
};
