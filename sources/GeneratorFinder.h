// How the visual library reaches the generated visuals ("#generator:" and a
// name). The generators install an implementation; with none installed there
// are no generators.
#pragma once

#include "core/Singleton.h"

#include <string>

class VisualSource;

class GeneratorFinder : public T_Installable<GeneratorFinder> {
public:
    // The generator of exactly that name, or null. The generators keep it.
    virtual VisualSource* FindGenerator(const std::wstring& name) = 0;
};
