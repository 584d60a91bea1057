// What the unit tests of generator files and the generator library share:
// a "gen:" folder of the test's own (files written at test time), the
// resources service over it, a recording trace, a fresh generator library
// with its camera modules, and scripted test modules in the module library:
// "Draw" of level 0 and "Effect" of level 2, standing in for the real ones.
#pragma once

#include "tests/support/ScopedTrace.h"
#include "tests/support/ResourceTestSupport.h"

#include "core/Trace.h"
#include "generators/Generator.h"
#include "generators/cameras/GeneratorCameraModuleLibrary.h"
#include "generators/GeneratorLibrary.h"
#include "generators/GeneratorModuleLibrary.h"
#include "gpu/GPULevelService.h"
#include "sources/VisualSourceService.h"
#include "tests/support/DeleteSingleton.h"
#include "TestModules.h"

#include <filesystem>
#include <memory>
#include <string>

struct GeneratorFileFixture : ResourcesTest {
    void SetUp() override
    {
        ResourcesTest::SetUp();
        DropSingletons();
        std::filesystem::create_directories(dir.File("gen"));
        Path::SetAlias(L"gen", Wide(dir.File("gen")));
        GPULevelService::GetInstance()->ForceLevel(4);
        library = GeneratorLibrary::GetInstance();
        effectScript.level = 2;
        GeneratorModuleLibrary::GetInstance()->Append(new ScriptedModule(L"Draw", &drawScript));
        GeneratorModuleLibrary::GetInstance()->Append(new ScriptedModule(L"Effect", &effectScript));
    }
    void TearDown() override
    {
        DropSingletons();
        ResourcesTest::TearDown();
    }
    static void DropSingletons()
    {
        DeleteSingleton<GeneratorLibrary>();
        DeleteSingleton<GeneratorModuleLibrary>();
        DeleteSingleton<GeneratorCameraModuleLibrary>();
        DeleteSingleton<GeneratorParameterService>();
        DeleteSingleton<VisualSourceService>();
        DeleteSingleton<GPULevelService>();
    }

    // Writes a file of the "gen:" folder.
    void Write(const std::string& name, const std::string& text) { WriteBytes(dir.File("gen/" + name), TextBytes(text)); }
    // A generator file with one "Draw" pass and the given declarations.
    void WriteWithPass(const std::string& name, const std::string& declarations, const std::string& pass = "")
    {
        Write(name, "<Generator name='" + name + "'>" + declarations + "<Passes><pass module='Draw'" + pass +
                        "/></Passes></Generator>");
    }
    static Path GenPath(const std::string& name) { return Path(L"gen:" + Wide(name), true); }
    static std::wstring FullPath(const std::string& name) { return GenPath(name).GetFullPath(); }
    // The file's generator when it parses, else null.
    static std::unique_ptr<Generator> Read(const std::string& name)
    {
        auto generator = std::make_unique<Generator>(GenPath(name));
        if (!generator->Parse())
            generator.reset();
        return generator;
    }

    ScopedTrace<> trace;
    GeneratorLibrary* library = nullptr;
    ModuleScript drawScript, effectScript;
};
