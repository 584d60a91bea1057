// Every registered effect at every GPU level, the built-in ones and the
// sample shader effects: those whose set-up succeeds start, run five frames
// on every harness picture and stop. A new effect is walked without editing
// this test. The frames after the first two allocate nothing: a frame on the
// render thread must not.
#include "HarnessFixture.h"
#include "tests/support/AllocationCounter.h"

#include "core/files/Path.h"

#include <wx/string.h>

#include <filesystem>
#include <vector>

namespace {

TEST_F(HarnessFixture, EveryRunnableEffectStartsRunsFiveFramesAndStops)
{
    for (std::int32_t level = 0; level <= 4; ++level) {
        SCOPED_TRACE(testing::Message() << "level " << level);
        ASSERT_TRUE(Open(level));
        EffectLibrary* library = EffectLibrary::GetInstance();
        AddBuiltInEffectsToLibrary(library);
        Path::SetAlias(L"fx", std::filesystem::absolute("res/FXFiles").wstring());
        ASSERT_EQ(AddShaderFXEffectsToLibrary(library), 0);
        ASSERT_TRUE(library->CreateGPUResources(Renderer()));
        GPU::BitmapTexture2D* inputs[] = {harness.AddTexture(HarnessPictures::Ramp(kWidth, kHeight)),
                                          harness.AddTexture(HarnessPictures::Checker(kWidth, kHeight, 4)),
                                          harness.AddTexture(HarnessPictures::Marker(kWidth, kHeight))};
        GPU::RenderTarget2D* output = harness.AddTarget();
        int walked = 0;
        IteratorPtr<Effect> it(library->CreateEffectIterator(false));
        for (; !it->IsDone(); it->Next()) {
            Effect* effect = it->Current();
            if (effect->HasFailed())
                continue;
            SCOPED_TRACE(wxString(effect->GetName()).utf8_str().data());
            std::unique_ptr<Processor> processor(effect->CreateProcessor());
            ASSERT_NE(processor, nullptr);
            ASSERT_TRUE(processor->StartWithRenderer(0.0));
            std::vector<float> parameters;
            for (int i = 0; i < effect->GetParameterCount(); ++i)
                parameters.push_back(1.0f - effect->GetParameterDefault(i));
            // The first two frames may make what the effect keeps: a pooled
            // target lent, a texture grown, the device program of a drawing
            // state an animation reaches. The later ones make nothing.
            for (int frame = 0; frame < 5; ++frame)
                for (GPU::BitmapTexture2D* input : inputs) {
                    AllocationCount allocations;
                    harness.RunFrame(*processor, frame / 30.0, output, input, int(parameters.size()),
                                     parameters.data());
                    if (frame >= 2) {
                        EXPECT_EQ(allocations.Get(), 0) << "allocations in frame " << frame;
                    }
                    EXPECT_FALSE(Renderer()->IsInsideScene());
                }
            processor->StopForward();
            ++walked;
        }
        EXPECT_GE(walked, 3);
        library->ReleaseGPUResources();
        DeleteSingleton<EffectLibrary>();
        harness.Close();
    }
}

} // namespace
