// What the still-image and folder tests share: the sources services, the
// resources service over the test's folder (alias "res"), the loaders of the
// program, pictures written at test time, and a count of the messages that
// wxWidgets logs (a damaged picture must never reach the user through them).
#pragma once

#include "tests/sources/SourcesFixture.h"

#include "core/files/Path.h"
#include "core/files/VexWxResourcesService.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPictures.h"


#include <string>

struct StillsFixture : SourcesFixture {
    void SetUp() override
    {
        SourcesFixture::SetUp();
        EnsureImageHandlers();
        Path::SetAlias(L"res", Wide(dir.Path()));
        resources = VexWxResourcesService::Install();
        VisualSourceService::GetInstance()->InstallHandlers(false);
    }
    void TearDown() override
    {
        SourcesFixture::TearDown();
        VexResourcesService::Uninstall();
    }
    VisualSourceService* Service() { return VisualSourceService::GetInstance(); }
    // A picture of the test's folder, written now; its wide path.
    std::wstring Picture(const std::string& name, wxBitmapType type, int width = 16, int height = 12,
                         PictureColour colour = {200, 40, 10})
    {
        EXPECT_TRUE(WritePicture(dir.File(name), width, height, type, colour)) << name;
        return dir.WideFile(name);
    }

    TempDir dir;
    VexWxResourcesService* resources = nullptr;
    CapturingLog logs{wxLOG_Max};
};
