/*
 * Fills process-wide registries at start-up and takes part of them down at exit: loaders and
 * sizers go to the visual source service, forwarders and slide-show settings behind their seams,
 * effects, transitions and generators into the libraries. The loaders have to be in place first,
 * since ApplyLoaderPreferences looks one of them up and InstallVisualSizers ends by initialising
 * them. UninstallEngineSeams works in the reverse order of its counterpart before it ends the
 * loaders.
 */
#include "engine/EngineBoot.h"

#include "effects/EffectLibrary.h"
#include "effects/transitions/TransitionLibrary.h"
#include "engine/EngineForwarders.h"
#include "engine/GeneratorBoot.h"
#include "engine/PreferencesSlideshowSettings.h"
#include "gpu/display/PVVisualSizer.h"
#include "sources/ffmpeg/FFMPEGMovieLoader.h"
#include "sources/stills/FolderPlayer.h"
#include "sources/stills/SlideshowSettings.h"
#include "sources/VisualSourceService.h"

void InstallVisualSources(bool mpegFamily)
{
    VisualSourceService::GetInstance()->InstallHandlers(mpegFamily);
    new FolderPlayerLoader;
}

void ApplyLoaderPreferences(bool quickTimeSound)
{
    // Without an FFMG handler the setting is left as it was. The flag is inverted: quickTimeSound
    // true means FFmpeg is not allowed QuickTime audio.
    if (VisualSourceService::GetInstance()->FindHandler(MakeFourCC("FFMG")))
        FFMPEGMovieLoader::SetQuickTimeAudioAllowed(!quickTimeSound);
}

void InstallVisualSizers()
{
    VisualSourceService* sources = VisualSourceService::GetInstance();
    for (std::int32_t kind = 0; kind < VisualSourceService::kSizerCount; ++kind)
        sources->SetSizer(kind, PVVisualSizer::GetInstance()->GetSizer(kind));
    sources->Init(0);
}

void InstallEngineSeams()
{
    EngineForwarders::Install();
    SlideshowSettings::Install(new PreferencesSlideshowSettings);
}

void UninstallEngineSeams()
{
    SlideshowSettings::Uninstall();
    EngineForwarders::Uninstall();
    if (VisualSourceService* sources = VisualSourceService::PeekInstance())
        sources->Exit();
}

void StartLibraries(const std::function<void(const wchar_t* step)>& announce)
{
    // Calling an empty std::function throws, so each step tests announce before using it.
    const auto step = [&announce](const wchar_t* name) {
        if (announce)
            announce(name);
    };
    step(L"Initialize effect library");
    EffectLibrary* effects = EffectLibrary::GetInstance();
    AddBuiltInEffectsToLibrary(effects);
    AddShaderFXEffectsToLibrary(effects);

    step(L"Initialize transition library");
    AddTransitionsToLibrary();

    step(L"Initialize generator library");
    if (GeneratorBoot* generators = GeneratorBoot::Get())
        generators->Start();
}

void StopLibraries()
{
    if (GeneratorBoot* generators = GeneratorBoot::Get())
        generators->Stop();
}
