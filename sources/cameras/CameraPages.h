// A camera's four set-up pages, shown as modal dialogs over the main window:
//   1 "Video Capture Filter"  the device's picture controls;
//   2 "Video Capture Pin"     the capture format: size, frame rate and pixel
//                             format, among those the device offers;
//   3 "Select video input"    the device's inputs;
//   4 "TV Tuner"              the tuner's frequency.
// A page edits a model that the camera fills from its device beforehand and
// applies afterwards, when the page was accepted. Tests that run without a
// display put a shower of their own in the dialogs' place.
//
// Contract: user-interface thread.
#pragma once

#include "platform/dshow/CaptureSettings.h"

#include <functional>
#include <string>
#include <vector>

class wxWindow;

struct CameraPageModel {
    std::wstring camera;  // the camera's name, in the page's title
    std::vector<dshow::CaptureControl> controls;  // page 1: values as the user leaves them
    std::vector<dshow::CaptureFormat> formats;    // page 2: what the device offers
    dshow::CaptureFormat format;                  // page 2: the current one, then the user's
    std::vector<dshow::CaptureInput> inputs;      // page 3
    int input = 0;                                // page 3: the current one, then the user's
    dshow::CaptureTuner tuner;                    // page 4: its frequency the user's
};

// The page's title ("Video Capture Pin"), empty for another number.
std::wstring CameraPageTitle(int page);

// True when the page was accepted (the model then holds the user's choice).
using CameraPageShower = std::function<bool(int page, CameraPageModel& model)>;
// An empty shower puts the dialogs back.
void SetCameraPageShower(CameraPageShower shower);
bool ShowCameraPage(int page, CameraPageModel& model);

// The dialogs themselves, over parent (the main window, or none).
bool ShowCameraPageDialog(int page, CameraPageModel& model, wxWindow* parent);

// How the pin page names a format's parts: "320 x 240", "30 fps" (or
// "29.97 fps"), "BGRx".
std::wstring FormatSizeText(const dshow::CaptureFormat& format);
std::wstring FormatRateText(const dshow::CaptureFormat& format);
