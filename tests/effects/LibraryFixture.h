// What the unit tests of the effect model share: "res:" on an empty
// temporary folder (so no thumbnail exists), the file and resources services,
// a recording trace, and fresh level and library singletons.
#pragma once

#include "tests/support/FileTestSupport.h"
#include "tests/support/ServiceFixture.h"

#include "core/files/BitmapResourceService.h"
#include "core/files/Path.h"
#include "core/files/VexWxResourcesService.h"
#include "effects/EffectLibrary.h"

#include <string>
#include <vector>

struct LibraryFixture : ServiceFixture {
    void SetUp() override
    {
        ServiceFixture::SetUp();
        DeleteSingleton<EffectLibrary>();
        DeleteSingleton<BitmapResourceService>();
        StringService::Install(new W32StringService);
        SysFileSystem::Install(new WXWSysFileSystem);
        Path::SetAlias(L"res", Wide(dir.Path()));
        VexWxResourcesService::Install();
    }
    void TearDown() override
    {
        DeleteSingleton<EffectLibrary>();
        DeleteSingleton<BitmapResourceService>();
        VexResourcesService::Uninstall();
        SysFileSystem::Uninstall();
        StringService::Uninstall();
        ServiceFixture::TearDown();
    }
    static EffectLibrary* Library() { return EffectLibrary::GetInstance(); }
    // The library's effect names, or category names, in list order.
    static std::vector<std::wstring> EffectNames()
    {
        std::vector<std::wstring> names;
        IteratorPtr<Effect> it(Library()->CreateEffectIterator(false));
        for (; !it->IsDone(); it->Next())
            names.emplace_back(it->Current()->GetName());
        return names;
    }
    static std::vector<std::wstring> CategoryNames()
    {
        std::vector<std::wstring> names;
        IteratorPtr<EffectCategory> it(Library()->CreateCategoryIterator());
        for (; !it->IsDone(); it->Next())
            names.emplace_back(it->Current()->GetName());
        return names;
    }

    TempDir dir;
};
