// The built-in generator modules, under the names that `pass` elements give.
#pragma once

#include "generators/GeneratorModule.h"
#include "generators/ModuleLibrary.h"

class GeneratorModuleLibrary : public T_ModuleLibrary<GeneratorModuleLibrary, GeneratorModule> {
private:
    friend class T_Singleton<GeneratorModuleLibrary>;
    GeneratorModuleLibrary() = default;
};
