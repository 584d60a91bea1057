// The demo project file: two banks of the demo's media with effects and
// blend modes, fourteen empty banks.
#pragma once

#include <string>
#include <vector>

struct DemoCell {
    std::string path;   // absolute, or a "#generator:" name
    std::string effect; // empty: none
    int blendingMode = 0;
    int playMode = 0;   // once; the movies loop
};

// The cells of the first two banks, nine each; `folder` is the demo folder.
std::vector<std::vector<DemoCell>> DemoBanks(const std::string& folder, const std::vector<std::string>& stills);

// Writes the project to `file` (beside it first, then renamed over it);
// false when it cannot be written. Installs the string and file-system
// services for the while; none may be installed before.
bool WriteDemoProject(const std::string& file, const std::vector<std::vector<DemoCell>>& banks);
