// What gl tests of pictures read from files and uploaded share: an
// off-screen renderer, the device's count of uploads, the file and
// resource services, the visual source service with the PNG loader, and a
// temporary folder for the pictures written at test time.
#pragma once

#include "core/text/StringService.h"
#include "core/files/SysFileSystem.h"
#include "core/files/VexWxResourcesService.h"
#include "core/files/WXWSysFileSystem.h"
#include "gpu/d3d/RendererD3D.h"
#include "platform/d3d9/Device.h"
#include "sources/stills/ImageLoaders.h"
#include "sources/VisualSourceService.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/GpuObjectsFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPictures.h"

#include <string>

struct PictureUploadFixture : GpuObjectsFixture {
    void SetUp() override
    {
        GpuObjectsFixture::SetUp();
        StringService::Install(new W32StringService);
        SysFileSystem::Install(new WXWSysFileSystem);
        VexWxResourcesService::Install();
        DeleteSingleton<VisualSourceService>();
        VisualSourceService::GetInstance();
        new PNGLoader;
        ASSERT_NE(MakeRenderer(), nullptr);
    }
    void TearDown() override
    {
        DeleteSingleton<VisualSourceService>();
        VexResourcesService::Uninstall();
        SysFileSystem::Uninstall();
        StringService::Uninstall();
        GpuObjectsFixture::TearDown();
    }
    // The images the device has taken from memory so far.
    std::uint64_t Uploads() const
    {
        return static_cast<GPU::RendererD3D*>(renderer.get())->GetDevice()->GetWorkCounts().uploads;
    }
    // The test folder as a wide path.
    std::wstring Folder() const { return std::wstring(dir.Path().begin(), dir.Path().end()); }

    TempDir dir;
};
