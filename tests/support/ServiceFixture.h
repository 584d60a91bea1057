// What the tests of the GPU services share: a trace that records its lines
// and fresh level and preference singletons for every test.
#pragma once

#include "core/Trace.h"
#include "gpu/GPUEnginePreferencesService.h"
#include "gpu/GPULevelService.h"
#include "tests/support/DeleteSingleton.h"
#include "tests/support/ScopedTrace.h"

#include <gtest/gtest.h>

struct ServiceFixture : ::testing::Test {
    void SetUp() override
    {
        DeleteSingleton<GPULevelService>();
        DeleteSingleton<GPUEnginePreferencesService>();
    }
    void TearDown() override
    {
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

    ScopedTrace<> trace;
};
