// The visual library's way to the generators, installed by whoever boots:
// "#generator:" and a name gives the library's generator of that name. The
// installed object only forwards, so uninstalling it deletes no generator;
// without a library there are no generators.
#pragma once

#include "generators/GeneratorLibrary.h"
#include "sources/GeneratorFinder.h"

class GeneratorLibraryFinder : public GeneratorFinder {
public:
    VisualSource* FindGenerator(const std::wstring& name) override
    {
        GeneratorLibrary* library = GeneratorLibrary::PeekInstance();
        return library ? library->FindGenerator(name) : nullptr;
    }
};
