// A test on a variable that lets a pass run only while it holds, or one of
// the two fixed answers.
#pragma once

#include "effects/shader/ShaderFXComponent.h"

#include <cstdint>
#include <string>

class FXVariableList;

class FXPassCondition : public ShaderFXComponent {
public:
    enum Operator : std::uint32_t {
        Equal = 0,
        Greater = 1,
        GreaterOrEqual = 2,
        Less = 3,
        LessOrEqual = 4,
        NotEqual = 5,
        InRange = 6,  // ">=and<": value <= v < upper bound
        Never = 7,
        Always = 8,
    };

    FXPassCondition() = default;
    FXPassCondition(const FXPassCondition&) = default;
    FXPassCondition& operator=(const FXPassCondition&) = default;

    Operator op = Always;
    std::wstring variableName;
    float value = 0.0f;
    float upperBound = 0.0f;

    // The variable is looked up in the effect's list, then among the built-in
    // variables; a condition on a variable in neither is false.
    bool Evaluate(const FXVariableList* effectVariables, const FXVariableList* builtInVariables) const;
};
