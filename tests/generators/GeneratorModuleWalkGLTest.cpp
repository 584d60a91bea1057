// Every camera module and every module the generator library registers: each
// gets a processor and is offered a picture as "texture", a camera as
// "camera" and an effect of the effect library as "name" (a refusal is no
// failure here); those that start draw three frames into a 64x48 target and
// stop. A module that joins the registration is walked without editing this
// test.
#include "GeneratorGpuFixture.h"

#include "core/files/BitmapResourceService.h"
#include "effects/EffectLibrary.h"
#include "generators/GeneratorCamera.h"
#include "generators/cameras/GeneratorCameraModuleLibrary.h"
#include "generators/GeneratorLibrary.h"
#include "generators/GeneratorModuleLibrary.h"
#include "generators/GeneratorPass.h"
#include "tests/support/PassThroughEffect.h"

#include <wx/string.h>

#include <memory>

namespace {

// The libraries are singletons and are dropped both before and after each test. The first drop
// clears what an earlier test may have left, so the walk sees only what the construction below
// registers.
struct ModuleWalkTest : GeneratorGpuFixture {
    void SetUp() override
    {
        GeneratorGpuFixture::SetUp();
        DropSingletons();
        ASSERT_NE(Open(IntSize(64, 48)), nullptr);
        // Called for its side effect: constructing the library registers the modules that the walk
        // goes through.
        GeneratorLibrary::GetInstance();
        // The name must match the one offered as "name" in the walk, or no module could find the
        // effect.
        EffectLibrary::GetInstance()->AddEffect(new PassThroughEffect(L"Walk Effect"), L"Walk");
    }
    void TearDown() override
    {
        DropSingletons();
        GeneratorGpuFixture::TearDown();
    }
    static void DropSingletons()
    {
        DeleteSingleton<GeneratorLibrary>();
        DeleteSingleton<GeneratorModuleLibrary>();
        DeleteSingleton<GeneratorCameraModuleLibrary>();
        DeleteSingleton<EffectLibrary>();
        DeleteSingleton<BitmapResourceService>();
    }
    // Turns a wide name into UTF-8 for the trace. The buffer is a temporary, but the returned
    // string copies it before it goes.
    static std::string Name(const std::wstring& name) { return wxString(name).utf8_str().data(); }
};

// The objects that modules may refer to are made and started first, then the camera modules and
// the generator modules are walked in turn.
TEST_F(ModuleWalkTest, EveryRegisteredModuleThatStartsDrawsThreeFramesAndStops)
{
    ASSERT_TRUE(WritePicture(dir.File("walk.png"), 16, 16, wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(EffectLibrary::GetInstance()->CreateGPUResources(renderer.get()));
    GeneratorModuleLibrary* modules = GeneratorModuleLibrary::GetInstance();
    GeneratorCameraModuleLibrary* cameraModules = GeneratorCameraModuleLibrary::GetInstance();
    // The modules' own resources are created before any processor asks for its share.
    ASSERT_TRUE(modules->CreateGPUResources(renderer.get()));
    ASSERT_TRUE(cameraModules->CreateGPUResources(renderer.get()));

    // What a generator would hold: a picture, the target and a camera.
    T_SimpleList<GeneratorTexture> pictures(true, false), targets(true, false);
    T_SimpleList<GeneratorCamera> cameras(true, false);
    auto* picture = new GeneratorPicture2D(L"walkPicture", Path(L"gen:walk.png", true));
    pictures.Append(picture);
    auto* target = new GeneratorRenderTarget;
    // The same 64 by 48 as the renderer's output, given in pixels and not in percent.
    target->SetSize(IntSize(64, 48), false);
    targets.Append(target);
    GeneratorCameraModule* spin = cameraModules->FindModule(L"RotatingCamera");
    ASSERT_NE(spin, nullptr);
    auto* camera = new GeneratorCamera(L"walkCamera", spin->CreateProcessor());
    cameras.Append(camera);
    ASSERT_TRUE(Prepare(*picture));
    ASSERT_TRUE(Prepare(*target));
    ASSERT_TRUE(camera->CreateGPUResources(renderer.get()));
    ASSERT_TRUE(camera->Start());

    int cameraModulesWalked = 0;
    IteratorPtr<GeneratorCameraModule> cameraIt(cameraModules->CreateIterator());
    for (; !cameraIt->IsDone(); cameraIt->Next()) {
        SCOPED_TRACE(Name(cameraIt->Current()->GetName()));
        std::unique_ptr<GeneratorCameraModuleProcessor> processor(cameraIt->Current()->CreateProcessor());
        ASSERT_NE(processor, nullptr);
        ASSERT_TRUE(processor->CreateGPUResources(renderer.get()));
        // A processor that declines to start is not an error, but its resources are still released
        // below.
        if (processor->Start()) {
            // Three frames at 30 a second: the times are 0, 1/30 and 2/30.
            for (int frame = 0; frame < 3; ++frame)
                processor->Apply(frame / 30.0);
            processor->Stop();
        }
        processor->ReleaseGPUResources();
        ++cameraModulesWalked;
    }
    // Guards against a walk that passes because it found nothing. Three is the number the library
    // registers at construction, and more are welcome.
    EXPECT_GE(cameraModulesWalked, 3);

    IteratorPtr<GeneratorModule> it(modules->CreateIterator());
    for (; !it->IsDone(); it->Next()) {
        GeneratorModule* module = it->Current();
        SCOPED_TRACE(Name(module->GetName()));
        GeneratorModuleProcessor* processor = module->CreateProcessor();
        ASSERT_NE(processor, nullptr);
        GeneratorPass pass(module, processor, target);
        // Has to come before the parameters: "texture" and "camera" are looked up by name in these
        // lists, and without lists each look-up fails.
        processor->SetLists(&pictures, &targets, &cameras);
        // The results are ignored on purpose, since a module refuses the parameters it has no use
        // for.
        processor->SetParameter(L"texture", L"walkPicture");
        processor->SetParameter(L"camera", L"walkCamera");
        processor->SetParameter(L"name", L"Walk Effect");
        ASSERT_TRUE(pass.CreateGPUResources(renderer.get()));
        if (pass.Start(0.0)) {
            for (int frame = 0; frame < 3; ++frame) {
                pass.Process(frame / 30.0);
                // Checked after each frame, because a module that leaves the scene open would
                // disturb whatever draws next.
                EXPECT_FALSE(renderer->IsInsideScene());
            }
            pass.Stop();
        }
        pass.ReleaseGPUResources();
    }

    // Camera, target and picture go in the reverse of the order they were prepared in, each
    // stopped before its resources are released. The libraries follow once nothing made from them
    // is still running.
    camera->Stop();
    camera->ReleaseGPUResources();
    target->Stop();
    target->ReleaseGPUResources();
    picture->Stop();
    picture->ReleaseGPUResources();
    modules->ReleaseGPUResources();
    cameraModules->ReleaseGPUResources();
    EffectLibrary::GetInstance()->ReleaseGPUResources();
}

} // namespace
