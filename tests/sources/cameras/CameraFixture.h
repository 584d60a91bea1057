// What the camera tests share: the sources services, the settings store in
// a folder of the test's own, the capture backend's test devices listed by a
// camera enumerator, and a wait for the frame the render thread would take.
#pragma once

#include "tests/sources/SourcesFixture.h"

#include "core/ApplicationBase.h"
#include "core/pixels/PixelBuffer.h"
#include "core/SetupData.h"
#include "core/files/VexWxResourcesService.h"
#include "platform/dshow/CaptureDevices.h"
#include "sources/cameras/DSCamera.h"
#include "sources/cameras/DSCameraEnumerator.h"
#include "tests/support/FileTestSupport.h"
#include "tests/support/PavoApplication.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPictures.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using Rows = std::vector<std::vector<std::uint8_t>>;

// Waits for a real streaming thread, so a generous limit.
constexpr auto kPatience = std::chrono::seconds(20);

struct CameraFixture : SourcesFixture {
    void SetUp() override
    {
        SourcesFixture::SetUp();
        EnsureImageHandlers();
        ApplicationBase::Install(new PavoApplication);
        Path::SetAlias(L"prefs", Wide(dir.Path()));
        Path::SetAlias(L"res", Wide(PAVO_GENERATED_RESOURCES));
        VexWxResourcesService::Install();
        dshow::SetCaptureBackend("test");
        dshow::ClearTestCaptureDevices();
        enumerator = new DSCameraEnumerator;
        CameraEnumerator::Install(enumerator);
        VisualSourceService::GetInstance()->InstallHandlers(false);
    }
    void TearDown() override
    {
        CameraEnumerator::Uninstall();
        DeleteSingleton<SetupData>();
        dshow::ClearTestCaptureDevices();
        dshow::SetCaptureBackend("");
        VexResourcesService::Uninstall();
        ApplicationBase::Uninstall();
        SourcesFixture::TearDown();
    }

    DSCamera* Camera(const std::wstring& name)
    {
        return dynamic_cast<DSCamera*>(enumerator->FindByName(name));
    }
    // A test device listed as a camera of that name.
    DSCamera* Plug(const std::wstring& name, const char* pattern, int width, int height, bool tuner = false)
    {
        paths.push_back(dshow::AddTestCaptureDevice(name, pattern, width, height, tuner));
        EXPECT_TRUE(enumerator->Enumerate());
        return Camera(name);
    }
    // Takes frames as the render thread does until one passes; its rows.
    Rows WaitForFrame(DSCamera* camera, const std::function<bool(PixelBuffer*)>& good)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            camera->LockFrame();
            PixelBuffer* frame = camera->GetFrame();
            Rows rows;
            if (frame && good(frame))
                for (std::int32_t r = 0; r < frame->GetHeight(); ++r)
                    rows.emplace_back(frame->GetRow(r), frame->GetRow(r) + frame->GetWidth() * 4);
            camera->UnlockFrame();
            if (!rows.empty())
                return rows;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "no frame came";
        return {};
    }
    static bool Any(PixelBuffer*) { return true; }

    TempDir dir;
    DSCameraEnumerator* enumerator = nullptr;
    std::vector<std::wstring> paths;
};

