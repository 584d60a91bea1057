// The generators' side of the shared start-up (engine/GeneratorBoot.h): the
// library reads "gen:", then the visual library finds "#generator:" names in
// it and the render thread makes its GPU resources.
#pragma once

#include "engine/GeneratorBoot.h"
#include "engine/GeneratorGpuResources.h"
#include "generators/GeneratorLibrary.h"
#include "generators/GeneratorLibraryFinder.h"
#include "generators/GeneratorLibraryGpuResources.h"
#include "sources/GeneratorFinder.h"

class GeneratorLibraryBoot : public GeneratorBoot {
public:
    void Start() override
    {
        GeneratorLibrary::GetInstance()->Load();
        GeneratorFinder::Install(new GeneratorLibraryFinder);
        GeneratorGpuResources::Install(new GeneratorLibraryGpuResources);
    }
    void Stop() override
    {
        GeneratorGpuResources::Uninstall();
        GeneratorFinder::Uninstall();
    }
};
