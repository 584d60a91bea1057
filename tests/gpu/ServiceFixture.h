// What the tests of the GPU services share: a trace that records its lines
// and fresh level and preference singletons for every test.
#pragma once

#include "core/Singleton.h"
#include "core/Trace.h"
#include "gpu/GPUEnginePreferencesService.h"
#include "gpu/GPULevelService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Gives tests a recording trace and a fresh start for the level and preference singletons. SetUp
// removes instances left by earlier code before it installs the trace, and TearDown undoes both.
// The accessors then create the singletons on first use, so a test can prepare its surroundings
// before touching them.
class RecordingTrace : public Trace {
public:
    void Debug(const wchar_t* message) override { lines.emplace_back(message); }
    void Log(const wchar_t* message) override { lines.emplace_back(message); }
    bool Has(const std::wstring& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    std::vector<std::wstring> lines;
};

template <class T> void DeleteSingleton()
{
    // PeekInstance is used because GetInstance would create the very object that is to be removed.
    if (T* old = T::PeekInstance())
        SingletonRegistry::GetInstance().Remove(old, true);
}

struct ServiceFixture : ::testing::Test {
    void SetUp() override
    {
        DeleteSingleton<GPULevelService>();
        DeleteSingleton<GPUEnginePreferencesService>();
        trace = new RecordingTrace;
        Trace::Install(trace);
    }
    void TearDown() override
    {
        // The trace pointer must not be used after this call.
        Trace::Uninstall();
        DeleteSingleton<GPULevelService>();
        DeleteSingleton<GPUEnginePreferencesService>();
    }
    // A card that runs everything, with the given texture limits.
    static GPUCaps Card(bool npot, int maxSize)
    {
        GPUCaps c;
        c.RenderTargetSupport = true;
        c.MultitextureUnits = 8;
        c.NpotTextureSupport = npot;
        c.TextureSizeMax = maxSize;
        c.BlendSubtractSupport = c.BlendMinMaxSupport = true;
        c.PixelShaderMajorVersion = c.VertexShaderMajorVersion = 3;
        return c;
    }
    static GPULevelService* Level() { return GPULevelService::GetInstance(); }
    static GPUEnginePreferencesService* Prefs() { return GPUEnginePreferencesService::GetInstance(); }

    RecordingTrace* trace = nullptr;
};
