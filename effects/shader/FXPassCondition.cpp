/*
 * Decides whether a pass may run: the fixed answers come first, then the named variable's current
 * value is compared with the condition's constants.
 */
#include "effects/shader/FXPassCondition.h"

#include "effects/shader/FXVariable.h"

bool FXPassCondition::Evaluate(const FXVariableList* effectVariables, const FXVariableList* builtInVariables) const
{
    if (op == Never)
        return false;
    if (op == Always)
        return true;
    // An effect variable hides a built-in one of the same name, and either list may be null.
    const FXVariable* variable = effectVariables ? effectVariables->FindVariable(variableName) : nullptr;
    if (!variable && builtInVariables)
        variable = builtInVariables->FindVariable(variableName);
    if (!variable)
        return false;
    const float v = variable->value;
    switch (op) {
    case Equal: return v == value;
    case NotEqual: return v != value;
    case Greater: return v > value;
    case GreaterOrEqual: return v >= value;
    case Less: return v < value;
    case LessOrEqual: return v <= value;
    // Half-open: with value 1 and upperBound 2, a variable at 1 passes and one at 2 does not.
    case InRange: return value <= v && v < upperBound;
    default: return true;
    }
}
