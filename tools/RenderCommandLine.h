// The command line of pavo-render, read through the tools' one reader
// (ToolArguments.h) into the options of an off-screen run of the engine:
// the same limits as the other tools for the same kind of value, and the
// same messages and exit status for what it refuses. It takes no operands;
// --set and --deck may come more than once.
#pragma once

#include "engine/offscreen/HeadlessOptions.h"
#include "tools/ToolArguments.h"

#include <wx/string.h>

#include <string>

inline const char kRenderUsage[] =
    "usage: pavo-render [options]\n"
    "Renders the mix off screen and writes one PNG picture per frame.\n"
    "  --project F          the project file to load (only read)\n"
    "  --prefs F            the preferences file to start from (only read)\n"
    "  --res DIR            the resource folder, whose FXFiles and GENFiles hold the shader\n"
    "                       effects and generators (default: the build's res)\n"
    "  --frames N           how many frames to render, 1-100000 (default 1)\n"
    "  --fps F              frames per second of the graph clock, above 0 up to 1000 (default 30)\n"
    "  --size WxH           the output size, each side 1-8192 (default 640x480)\n"
    "  --level L            force the GPU level 0-4\n"
    "  --set NAME=VALUE     set a variable (by id, such as MXAB) or a channel (by name,\n"
    "                       such as INSTA_BLACK) to a value 0-1 before the first frame\n"
    "  --deck A|B=BANK:CELL play a cell of the project on a deck: bank 0-15, cell 0-8\n"
    "  --transition NAME    the cross-fade transition\n"
    "  --master-fx NAME     the master effect\n"
    "  --previews           also write both decks' previews\n"
    "  --real-time          pace the frames in real time, as the program plays, so that\n"
    "                       movies play on their own clocks (default: each frame at once,\n"
    "                       every movie showing the frame of the graph time)\n"
    "  --no-fusion          draw every pointwise stage in a pass of its own, never runs\n"
    "                       of them in one (the same pictures, for comparisons)\n"
    "  --out DIR            the folder of the pictures (frame-NNNN.png)\n";

namespace render_command_line {

// Command lines come before any service is installed: wxWidgets converts.
inline std::wstring Wide(const std::string& text)
{
    return wxString::FromUTF8(text.c_str()).ToStdWstring();
}

// "NAME=VALUE", the value a decimal from 0 to 1.
inline bool ReadSetting(const std::string& text, HeadlessOptions::Setting& setting)
{
    const std::size_t equals = text.find('=');
    double value = 0;
    if (equals == std::string::npos || equals == 0 ||
        !ToolArguments::ReadDecimalText(text.substr(equals + 1), value) || value < 0 || value > 1)
        return false;
    setting.name = Wide(text.substr(0, equals));
    setting.value = float(value);
    return true;
}

// "A=BANK:CELL" or "B=BANK:CELL".
inline bool ReadDeck(const std::string& text, HeadlessOptions& options)
{
    if (text.size() < 2 || (text[0] != 'A' && text[0] != 'B') || text[1] != '=')
        return false;
    const std::size_t colon = text.find(':', 2);
    HeadlessOptions::DeckCell deck;
    int bank = 0, cell = 0;
    if (colon == std::string::npos ||
        !ToolArguments::ReadWholeText(text.substr(2, colon - 2), 0, HeadlessOptions::kBanks - 1, bank) ||
        !ToolArguments::ReadWholeText(text.substr(colon + 1), 0, HeadlessOptions::kCellsPerBank - 1, cell))
        return false;
    deck.bank = bank;
    deck.cell = cell;
    options.decks[text[0] == 'A' ? 0 : 1] = deck;
    return true;
}

} // namespace render_command_line

// Reads the command line into `options`, which it leaves as they were when
// it gives false: the tool then ends at once with arguments.Status() (after
// --help, or for a command line it refuses, with a message on standard
// error). `arguments` is made with the tool's name and kRenderUsage.
inline bool ReadRenderCommandLine(int argc, char** argv, ToolArguments& arguments, HeadlessOptions& options)
{
    using namespace render_command_line;
    for (const char* flag : {"--previews", "--real-time", "--no-fusion"})
        arguments.AcceptFlag(flag);
    for (const char* option : {"--project", "--prefs", "--res", "--frames", "--fps", "--size", "--level", "--set",
                               "--deck", "--transition", "--master-fx", "--out"})
        arguments.AcceptValue(option);
    if (!arguments.Parse(argc, argv, 0, 0))
        return false;
    HeadlessOptions read;
    if (!arguments.ReadWhole("--frames", 1, HeadlessOptions::kMaxFrames, read.frames) ||
        !arguments.ReadDecimal("--fps", 0, HeadlessOptions::kMaxFps, read.fps) ||
        !arguments.ReadSize("--size", read.size.width, read.size.height) ||
        !arguments.ReadWhole("--level", 0, HeadlessOptions::kMaxLevel, read.level))
        return false;
    if (read.fps <= 0)
        return arguments.RefuseValue("--fps", "a decimal above 0 up to 1000", *arguments.Value("--fps"));
    for (const std::string& text : *arguments.Values("--set")) {
        HeadlessOptions::Setting setting;
        if (!ReadSetting(text, setting))
            return arguments.RefuseValue("--set", "NAME=VALUE, the value a decimal from 0 to 1", text);
        read.settings.push_back(setting);
    }
    for (const std::string& text : *arguments.Values("--deck"))
        if (!ReadDeck(text, read))
            return arguments.RefuseValue("--deck", "A=BANK:CELL or B=BANK:CELL, bank 0 to 15, cell 0 to 8", text);
    const auto text = [&arguments](const char* option) {
        const std::string* value = arguments.Value(option);
        return value ? *value : std::string();
    };
    read.project = Wide(text("--project"));
    read.preferences = Wide(text("--prefs"));
    read.resourceFolder = Wide(text("--res"));
    read.transition = Wide(text("--transition"));
    read.masterEffect = Wide(text("--master-fx"));
    read.outputFolder = text("--out");
    read.previews = arguments.HasFlag("--previews");
    read.realTime = arguments.HasFlag("--real-time");
    read.fusion = !arguments.HasFlag("--no-fusion");
    options = read;
    return true;
}
