// The built-in camera modules, under the names that `camera` elements give.
#pragma once

#include "generators/cameras/GeneratorCameraModule.h"
#include "generators/ModuleLibrary.h"

class GeneratorCameraModuleLibrary : public T_ModuleLibrary<GeneratorCameraModuleLibrary, GeneratorCameraModule> {
private:
    friend class T_Singleton<GeneratorCameraModuleLibrary>;
    GeneratorCameraModuleLibrary() = default;
};
