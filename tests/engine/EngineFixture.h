// What the tests of the project model share: the "Pavo" application (so the
// settings file is "Pavo_settings.xml" and files record version 1.5),
// temporary "bin" and "prefs" folders, a fake clock, a recording trace, the
// real visual library over a fake loader (any existing file opens), an effect
// library holding one fake effect, and fresh model singletons for every test.
#pragma once

#include "core/ApplicationBase.h"
#include "core/files/BitmapResourceService.h"
#include "core/files/Path.h"
#include "core/SetupData.h"
#include "core/system/SysThread.h"
#include "core/files/VexWxResourcesService.h"
#include "core/system/WXWSysThreadExecuter.h"
#include "effects/EffectLibrary.h"
#include "engine/project/MRUList.h"
#include "engine/project/PersistencyService.h"
#include "engine/Preferences.h"
#include "engine/project/Project.h"
#include "gpu/GPUEnginePreferencesService.h"
#include "gpu/GPULevelService.h"
#include "sources/VisualLibrary.h"
#include "sources/VisualSourceService.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/FakeFileLoader.h"
#include "tests/support/FakeSysTime.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/PavoApplication.h"
#include "tests/support/ScopedTrace.h"

#include <filesystem>
#include <memory>
#include <string>

// An effect whose two parameters default to 0.25 and 0.75.
class FakeEffect : public Effect {
public:
    explicit FakeEffect(const wchar_t* name) : Effect(name) {}
    bool CreateGPUResources(GPU::Renderer*) override { return true; }
    void ReleaseGPUResources() override {}
    Processor* CreateProcessor() override { return nullptr; }
    int GetParameterCount() override { return 2; }
    const wchar_t* GetParameterName(int index) override { return index == 0 ? L"Amount" : index == 1 ? L"Speed" : nullptr; }
    float GetParameterDefault(int index) override { return index == 0 ? 0.25f : 0.75f; }
};

struct EngineFixture : ::testing::Test {
    void SetUp() override
    {
        DropModel();
        clock = std::make_unique<ScopedFakeSysTime>(1000);
        ApplicationBase::Install(new PavoApplication);
        StringService::Install(new W32StringService);
        SysFileSystem::Install(MakeFileSystem());
        SysThreadExecuter::Install(new WXWSysThreadExecuter);
        std::filesystem::create_directories(dir.File("bin"));
        std::filesystem::create_directories(dir.File("prefs"));
        std::filesystem::create_directories(dir.File("res"));
        Path::SetAlias(L"bin", Wide(dir.File("bin")));
        Path::SetAlias(L"prefs", Wide(dir.File("prefs")));
        Path::SetAlias(L"res", Wide(dir.File("res")));
        VexWxResourcesService::Install();
        VisualSourceService::GetInstance();
        loader = new FakeFileLoader;
        effect = new FakeEffect(L"Wobble");
        EffectLibrary::GetInstance()->AddEffect(effect, L"Test");
    }
    void TearDown() override
    {
        DropModel();
        VexResourcesService::Uninstall();
        SysThreadExecuter::Uninstall();
        SysFileSystem::Uninstall();
        StringService::Uninstall();
        ApplicationBase::Uninstall();
        clock.reset();
    }
    virtual SysFileSystem* MakeFileSystem() { return new WXWSysFileSystem; }

    // The project first: its cells point into the libraries.
    static void DropModel()
    {
        Project::DestroyInstance();
        DeleteSingleton<PersistencyService>();
        DeleteSingleton<MRUList>();
        DeleteSingleton<Preferences>();
        DeleteSingleton<SetupData>();
        DeleteSingleton<VisualLibrary>();
        DeleteSingleton<VisualSourceService>();
        DeleteSingleton<EffectLibrary>();
        DeleteSingleton<BitmapResourceService>();
        DeleteSingleton<GPUEnginePreferencesService>();
        DeleteSingleton<GPULevelService>();
    }

    // Writes a small file (creating its folders) and gives its full path.
    std::wstring MakeFile(const std::string& relative)
    {
        const std::filesystem::path path = dir.File(relative);
        std::filesystem::create_directories(path.parent_path());
        WriteBytes(path.string(), Bytes{1, 2, 3});
        return Wide(path.string());
    }
    VisualSource* LoadVisual(const std::wstring& path)
    {
        Path p(path);
        return VisualLibrary::GetInstance()->LoadVisual(p);
    }
    static Bank* BankAt(int index)
    {
        IteratorPtr<Bank> it(Project::GetInstance()->CreateIterator());
        for (int i = 0; !it->IsDone(); it->Next(), ++i)
            if (i == index)
                return it->Current();
        return nullptr;
    }

    TempDir dir;
    std::unique_ptr<ScopedFakeSysTime> clock;
    ScopedTrace<> trace;
    FakeFileLoader* loader = nullptr;
    FakeEffect* effect = nullptr;
};
