// The demo project's pictures: stills to play and slides for the
// background, all 320 by 240.
#pragma once

#include "tools/skin/SkinCanvas.h"

#include <string>
#include <vector>

constexpr int kDemoWidth = 320;
constexpr int kDemoHeight = 240;

// The colour that fills every slide's left half, and that no skin picture
// uses: the first run finds its background by it.
constexpr Rgb kSlideMarker{255, 0, 200};

struct DemoPicture {
    std::string name; // the file name
    SkinCanvas canvas;
};

// The six stills, in the order the first bank plays them.
std::vector<DemoPicture> DemoStills();
// The four slides, their left halves in the marker colour.
std::vector<DemoPicture> DemoSlides();
