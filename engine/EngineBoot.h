// The steps of start-up and exit that the program and the off-screen engine
// share, so that both boots install the same loaders, sizers and seams in
// the same order.
//
// Contract: user-interface thread, during start-up or exit, while the engine
// is stopped.
#pragma once

// The visual source service's loaders (the MPEG-family option off), then the
// folder loader, which joins them as it is constructed.
void InstallVisualSources();

// The five output sizers of PVVisualSizer as the visual source service's
// sizers for the kinds 0 to 4, then the loaders' initialisation.
void InstallVisualSizers();

// The engine's forwarders behind the control and sources seams, and the
// slide-show settings read from the preferences.
void InstallEngineSeams();

// Takes down what InstallEngineSeams installed and lets every loader end.
void UninstallEngineSeams();
