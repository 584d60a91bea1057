// The main of the benchmarks that need wxWidgets started (images, the locale,
// the off-screen engine) but no window.
#include <benchmark/benchmark.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!wxEntryStart(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
