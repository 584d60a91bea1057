#include "engine/EngineBoot.h"

#include "engine/EngineForwarders.h"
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
