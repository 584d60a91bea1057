// The render thread's way to the generator library's GPU resources,
// installed by whoever boots. It only forwards, so uninstalling it leaves the
// library as it is; without a library there is nothing to create.
#pragma once

#include "engine/GeneratorGpuResources.h"
#include "generators/GeneratorLibrary.h"

class GeneratorLibraryGpuResources : public GeneratorGpuResources {
public:
    bool CreateGPUResources(GPU::Renderer* renderer) override
    {
        GeneratorLibrary* library = GeneratorLibrary::PeekInstance();
        return !library || library->CreateGPUResources(renderer);
    }
    void ReleaseGPUResources() override
    {
        if (GeneratorLibrary* library = GeneratorLibrary::PeekInstance())
            library->ReleaseGPUResources();
    }
};
