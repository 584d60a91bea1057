// The steps of start-up and exit that the program and the off-screen engine
// share, so that both boots install the same loaders, sizers and seams in
// the same order.
//
// Contract: user-interface thread, during start-up or exit, while the engine
// is stopped.
#pragma once

#include <functional>

// The visual source service's loaders, then the folder loader, which joins
// them as it is constructed. The program leaves the FFmpeg loader's
// MPEG-family option off (MPEG-2 and MPEG-4 part 2 go to the other back
// ends); only a tool asked to play them another way turns it on.
void InstallVisualSources(bool mpegFamily = false);

// The loaders' choice that the preferences make: with the sound of QuickTime
// movies wanted ("QTSOUND"), QuickTime files that carry sound go to the
// QuickTime player instead of FFmpeg. At start-up, after the preferences are
// read, and whenever they are accepted.
void ApplyLoaderPreferences(bool quickTimeSound);

// The five output sizers of PVVisualSizer as the visual source service's
// sizers for the kinds 0 to 4, then the loaders' initialisation.
void InstallVisualSizers();

// The engine's forwarders behind the control and sources seams, and the
// slide-show settings read from the preferences.
void InstallEngineSeams();

// Takes down what InstallEngineSeams installed and lets every loader end.
void UninstallEngineSeams();

// The libraries the mix draws from: the effect library's built-in effects,
// then the shader effects of "fx:"; the transitions; then the generators of
// "gen:" through the installed GeneratorBoot (engine/GeneratorBoot.h). Once
// the GPU level is known, the loaders are installed and the aliases set.
// announce, when given, hears each library's step first (the splash lines).
void StartLibraries(const std::function<void(const wchar_t* step)>& announce = nullptr);

// Takes down the ways to the generators that StartLibraries installed; the
// libraries themselves go with the singletons.
void StopLibraries();
