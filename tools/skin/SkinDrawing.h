// The skin's pictures by group. Each function draws the picture of an entry
// name below "bitmaps/" at its table size, or returns false when the entry
// is not of its group.
#pragma once

#include "tools/skin/SkinCanvas.h"
#include "tools/skin/SkinTable.h"

#include <optional>
#include <string>

// Toggles, the trash, the bank display, knobs, wheel, sliders, bars, the
// segment and mask editors, the level bar and the cell's edit mark.
std::optional<SkinCanvas> DrawControlPicture(const std::string& name, const SkinPicture& picture);
// Logos, small icons, the splash picture, the side picture and the program icon.
std::optional<SkinCanvas> DrawArtPicture(const std::string& name, const SkinPicture& picture);
// The effects' thumbnails and their small icon.
std::optional<SkinCanvas> DrawEffectPicture(const std::string& name, const SkinPicture& picture);

// The emblem of the program's pictures: a peacock's eye of rings, centred
// at (cx, cy) with the given outer radius.
void DrawEmblem(SkinCanvas& canvas, double cx, double cy, double radius);
