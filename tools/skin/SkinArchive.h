// Writing the skin archive: pictures encoded by their file names' types
// into a ZIP whose bytes depend on nothing but the pictures.
#pragma once

#include "tools/skin/SkinCanvas.h"

#include <map>
#include <string>
#include <vector>

using SkinBytes = std::vector<char>;

// The picture as the file type of its name ends in (.jpg, .png, .gif):
// PNGs with an alpha channel when masked, GIFs reduced to 256 colours with
// the mask colour as their transparent index. Empty when it cannot be encoded.
SkinBytes EncodeSkinPicture(const SkinCanvas& canvas, const std::string& name, bool masked);

// Writes the entries, and an entry for every folder above them, sorted by
// name and all with one fixed time, to a temporary file beside `archive`
// that is then renamed over it. False, with nothing left behind, when any
// of that fails.
bool WriteSkinArchive(const std::string& archive, const std::map<std::string, SkinBytes>& entries);
