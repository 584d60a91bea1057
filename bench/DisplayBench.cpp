// Frames per second of the displayer: a 1280 by 720 main output presented to
// the full-screen output window and read back, with both decks, into three
// 320 by 240 preview windows. Needs an X display (make bench runs under a
// virtual one); each frame waits for the GPU so that queued work counts.
#include "core/Memory.h"
#include "core/pixels/W32BlitterService.h"
#include "gpu/display/Displayer.h"
#include "gpu/display/DisplayerService.h"
#include "gpu/GPUEnginePreferencesService.h"
#include "gpu/GPULevelService.h"
#include "gpu/display/MonitorService.h"
#include "gpu/targets/RenderTarget2D.h"
#include "gpu/Renderer.h"
#include "gpu/Service.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <cstdio>
#include <memory>

namespace {

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

void PresentFullScreenWithPreviews(benchmark::State& state)
{
    InstallW32MonitorService();
    MonitorService* monitors = MonitorService::Get();
    if (!monitors->ListMonitors() || monitors->GetCount() == 0) {
        state.SkipWithError("no monitor");
        UninstallMonitorService();
        return;
    }
    Memory::Install(new WXWMemory);
    BlitterService::Install(new W32BlitterService);
    // The previews: a main window whose three children are on another
    // adapter than the output, as with two monitors, so they are drawn.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "previews", wxPoint(0, 0), wxSize(960, 240));
    wxWindow* previews[3];
    for (int i = 0; i < 3; ++i)
        previews[i] = new wxWindow(frame, wxID_ANY, wxPoint(320 * i, 0), wxSize(320, 240));
    frame->Show();
    wxTheApp->Yield(true);
    DisplayerService::GetInstance()->SetPreviewWindows(previews[0], previews[1], previews[2]);
    GPUEnginePreferencesService::GetInstance()->SetPreviewScale(1.0f);

    Monitor* monitor = monitors->GetFirst();
    if (!monitor->StartFullScreen({false, 1280, 720, false})) {
        state.SkipWithError("no output window");
    } else {
        DisplayProperties output = *monitor->GetDisplayProperties();
        output.adapter = 1;  // the main window lies on adapter 0
        GPU::ServiceD3D service;
        std::unique_ptr<GPU::Renderer> renderer(service.CreateRenderer(output, IntSize(1280, 720), {}));
        if (renderer)
            GPULevelService::GetInstance()->ApplyCaps(renderer->GetCaps());
        std::unique_ptr<GPU::RenderTarget2D> main(GPU::CreateRenderTarget2D(renderer.get(), IntSize(1280, 720), GPU::kFormatARGB32, L"main"));
        std::unique_ptr<GPU::RenderTarget2D> deck(GPU::CreateRenderTarget2D(renderer.get(), IntSize(640, 480), GPU::kFormatARGB32, L"deck"));
        std::unique_ptr<Displayer> displayer(DisplayerService::GetInstance()->CreateDisplayer(renderer.get()));
        if (!renderer || !main || main->errorFlag || !deck || deck->errorFlag || !displayer || displayer->errorFlag) {
            state.SkipWithError("no renderer, textures or displayer");
        } else {
            // The adapter check of each presentation is left out: the output
            // stands for a second monitor.
            WindowAdapterLocator::Uninstall();
            for (auto _ : state) {
                if (displayer->Present(main.get(), deck.get(), deck.get()) != GPU::kSuccess) {
                    state.SkipWithError("present failed");
                    break;
                }
                glFinish();
                wxTheApp->ProcessPendingEvents();
            }
            state.counters["fps"] =
                benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        }
        displayer.reset();
        deck.reset();
        main.reset();
        renderer.reset();
        monitor->StopFullScreen();
    }
    DisplayerService::GetInstance()->SetPreviewWindows(nullptr, nullptr, nullptr);
    frame->Destroy();
    wxTheApp->Yield(true);
    BlitterService::Uninstall();
    Memory::Uninstall();
    UninstallMonitorService();
}

BENCHMARK(PresentFullScreenWithPreviews)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new BenchApp);
    if (!wxGetenv("DISPLAY") || !wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "DisplayBench: needs an X display\n");
        return 0;
    }
    wxTheApp->CallOnInit();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
