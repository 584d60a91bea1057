/*
 * Lays out two banks of demo cells and writes them as an XML project of fixed shape. DemoBanks
 * pairs media paths with effects and modes, CellElement turns one cell into its element, and
 * WriteDemoProject nests cells in banks under the root and saves the tree. Saving needs the two
 * global services, which are installed just before it and removed right after.
 */
#include "tools/demo/DemoProject.h"

#include "core/text/StringService.h"
#include "core/files/WXWSysFileSystem.h"
#include "core/xml/XmlDocument.h"
#include "engine/CellParams.h"

#include <wx/string.h>

namespace {

constexpr int kBanks = 16;
constexpr int kCells = 9;

// The text must be valid UTF-8, as FromUTF8 gives an empty string for anything else.
std::wstring Wide(const std::string& text)
{
    return wxString::FromUTF8(text.c_str()).ToStdWstring();
}

// A null cell stands for an empty one. Source and Effect are left out when there is nothing to
// name, but Params is written in either case. The caller links the returned element into its bank.
XmlElement* CellElement(const DemoCell* cell)
{
    auto* element = new XmlElement(L"CELL");
    if (cell && !cell->path.empty()) {
        auto* source = new XmlElement(L"Source");
        source->SetAttribute(L"PATH", Wide(cell->path));
        element->LinkEndChild(source);
    }
    if (cell && !cell->effect.empty()) {
        auto* effect = new XmlElement(L"Effect");
        effect->SetAttribute(L"NAME", Wide(cell->effect));
        element->LinkEndChild(effect);
    }
    auto* params = new XmlElement(L"Params");
    params->SetAttribute(L"PLAYMODE", cell ? cell->playMode : PlayModeOnce);
    params->SetAttribute(L"BLENDINGMODE", cell ? cell->blendingMode : 0);
    params->SetAttribute(L"MASKINGMODE", 0);
    params->SetAttribute(L"MASKCENTER", L"0.500000");
    params->SetAttribute(L"MASKWIDTH", L"0.100000");
    params->SetAttribute(L"MASKSMOOTH", L"0.150000");
    params->SetAttribute(L"FXPARAM1", L"0.500000");
    params->SetAttribute(L"FXPARAM2", L"0.500000");
    element->LinkEndChild(params);
    return element;
}

} // namespace

std::vector<std::vector<DemoCell>> DemoBanks(const std::string& folder, const std::vector<std::string>& stills)
{
    // at() throws std::out_of_range when fewer than six names are given; further names are
    // ignored. With "/d" and "Rings.jpg", still(0) is "/d/Stills/Rings.jpg".
    auto still = [&](std::size_t i) { return folder + "/Stills/" + stills.at(i); };
    const std::string movie = folder + "/Loop.avi", slides = folder + "/Slides", generator = "#generator:Pulse Swarm";
    std::vector<std::vector<DemoCell>> banks(2);
    banks[0] = {
        {still(0), "", BlendingModeCopy},          {still(1), "Invert", BlendingModeCopy},
        {still(2), "", BlendingModeAddition},      {still(3), "Kaleido", BlendingModeCopy},
        {still(4), "", BlendingModeMultiply},      {still(5), "Warm Tint", BlendingModeAddition},
        {movie, "", BlendingModeCopy, PlayModeLoop}, {slides, "", BlendingModeCopy},
        {generator, "", BlendingModeCopy},
    };
    banks[1] = {
        {movie, "Mirror", BlendingModeCopy, PlayModeLoop}, {still(5), "", BlendingModeCopy},
        {still(3), "RGB Cycle", BlendingModeCopy}, {generator, "", BlendingModeAddition},
        {still(1), "Tiling", BlendingModeMaximum}, {slides, "Comic", BlendingModeCopy},
        {still(0), "Swing Tile", BlendingModeCopy}, {still(4), "Strips", BlendingModeAddition},
        {still(2), "Twirl Feedback", BlendingModeCopy},
    };
    return banks;
}

bool WriteDemoProject(const std::string& file, const std::vector<std::vector<DemoCell>>& banks)
{
    XmlDocument document;
    auto* root = new XmlElement(L"PAVO");
    root->SetAttribute(L"PATH", Wide(file));
    root->SetAttribute(L"VERSION", L"1.5");
    auto* project = new XmlElement(L"PROJECT");
    for (int bank = 0; bank < kBanks; ++bank) {
        auto* element = new XmlElement(L"BANK");
        for (int cell = 0; cell < kCells; ++cell) {
            // The file has 16 times 9 cells whatever the input: missing ones become empty cells
            // and surplus ones are not written. The bank is tested first, so banks[bank] is not
            // read past the end.
            const bool filled = bank < int(banks.size()) && cell < int(banks[bank].size());
            element->LinkEndChild(CellElement(filled ? &banks[bank][cell] : nullptr));
        }
        project->LinkEndChild(element);
    }
    root->LinkEndChild(project);
    document.LinkEndChild(root);

    // The document writes through the installed file system, its text
    // encoded by the string service.
    StringService::Install(new W32StringService);
    SysFileSystem::Install(new WXWSysFileSystem);
    // The result is kept so that both services are removed after a failed save too.
    const bool saved = document.SaveFile(Wide(file).c_str());
    SysFileSystem::Uninstall();
    StringService::Uninstall();
    return saved;
}
