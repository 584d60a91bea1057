/*
 * Turns the command line of the off-screen renderer into a HeadlessOptions and holds the usage
 * text. The parser walks the arguments once: flags are set directly, while the text of an option
 * with a value goes to a small reader that accepts it only when the whole text fits the form and
 * the range. The first argument that does not fit ends the parse with a message naming it. Names
 * of variables, effects and files are not checked here, only their form.
 */
#include "engine/headless/HeadlessOptions.h"

#include "core/text/NumberReader.h"

#include <wx/string.h>

// The limits are spelled out here and again in the parser's messages, while the checks mostly use
// the constants of HeadlessOptions; a changed limit has to be changed in each of these places.
const char* const kRenderUsage =
    "usage: pavo-render [options]\n"
    "Renders the mix off screen and writes one PNG picture per frame.\n"
    "  --project F          the project file to load (only read)\n"
    "  --prefs F            the preferences file to start from (only read)\n"
    "  --res DIR            the resource folder (default: the source tree's res)\n"
    "  --frames N           how many frames to render, 1-100000 (default 1)\n"
    "  --fps F              frames per second of the graph clock, above 0 up to 1000 (default 30)\n"
    "  --size WxH           the output size, each side 1-4096 (default 640x480)\n"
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

namespace {

// Command lines come before any service is installed: wxWidgets converts.
std::wstring Utf8ToWide(const std::string& text)
{
    return wxString::FromUTF8(text.c_str()).ToStdWstring();
}

// The whole text as a finite decimal number.
bool ReadWholeDouble(const std::string& text, double& value)
{
    const std::wstring wide = Utf8ToWide(text);
    const wchar_t* end = nullptr;
    double v = 0;
    // A leading blank is refused up front, and the reader must have stopped at the terminator, so
    // "30fps" fails instead of reading as 30.
    if (wide.empty() || IsNumberBlank(wide[0]) || !TryReadFiniteDouble(wide.c_str(), v, &end) || *end != L'\0')
        return false;
    value = v;
    return true;
}

// The whole text as a decimal integer within [low, high].
bool ReadWholeInt(const std::string& text, std::int32_t low, std::int32_t high, std::int32_t& value)
{
    const std::wstring wide = Utf8ToWide(text);
    const wchar_t* end = nullptr;
    std::int32_t v = 0;
    if (wide.empty() || IsNumberBlank(wide[0]) || !TryReadDecimalInt(wide.c_str(), v, &end) || *end != L'\0')
        return false;
    // The range is tested before value is written, so a refused number leaves the caller's
    // variable as it was.
    if (v < low || v > high)
        return false;
    value = v;
    return true;
}

bool ReadSize(const std::string& text, IntSize& size)
{
    const std::size_t x = text.find('x');
    std::int32_t w = 0, h = 0;
    // Splits at the first lower-case x: "640x480" gives 640 and 480. "640X480" has no place to
    // split and "640x" leaves an empty height, so both fail.
    if (x == std::string::npos || !ReadWholeInt(text.substr(0, x), 1, HeadlessOptions::kMaxSide, w) ||
        !ReadWholeInt(text.substr(x + 1), 1, HeadlessOptions::kMaxSide, h))
        return false;
    size = IntSize(w, h);
    return true;
}

bool ReadSetting(const std::string& text, HeadlessOptions::Setting& setting)
{
    const std::size_t equals = text.find('=');
    double value = 0;
    // A name must stand before the first equals sign: "MXAB=0.5" gives MXAB and 0.5, while "=0.5"
    // and "MXAB=" fail. Whether the name exists is found out only when the run applies it to the
    // control room.
    if (equals == std::string::npos || equals == 0 || !ReadWholeDouble(text.substr(equals + 1), value) ||
        value < 0 || value > 1)
        return false;
    setting.name = Utf8ToWide(text.substr(0, equals));
    setting.value = float(value);
    return true;
}

bool ReadDeck(const std::string& text, HeadlessOptions& options)
{
    // The length is tested first, so that both characters can be read. "B=2:5" leaves "2:5" as the
    // place and ends as bank 2, cell 5 in decks[1].
    if (text.size() < 2 || (text[0] != 'A' && text[0] != 'B') || text[1] != '=')
        return false;
    const std::string place = text.substr(2);
    const std::size_t colon = place.find(':');
    HeadlessOptions::DeckCell deck;
    if (colon == std::string::npos ||
        !ReadWholeInt(place.substr(0, colon), 0, HeadlessOptions::kBanks - 1, deck.bank) ||
        !ReadWholeInt(place.substr(colon + 1), 0, HeadlessOptions::kCellsPerBank - 1, deck.cell))
        return false;
    // Written only once bank and cell are both good; a second --deck for the same deck replaces
    // the first.
    options.decks[text[0] == 'A' ? 0 : 1] = deck;
    return true;
}

} // namespace

ParseResult ParseRenderCommandLine(const std::vector<std::string>& arguments, HeadlessOptions& options,
                                   std::string& error)
{
    // Starts from the defaults and collects everything, so that the caller's options stay
    // untouched when the parse ends in help or an error.
    HeadlessOptions read;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Acts as soon as it is reached, so a bad argument further left is reported instead of the
        // help.
        if (option == "--help" || option == "-h")
            return ParseResult::Help;
        if (option == "--previews") {
            read.previews = true;
            continue;
        }
        if (option == "--real-time") {
            read.realTime = true;
            continue;
        }
        if (option == "--no-fusion") {
            read.fusion = false;
            continue;
        }
        // Tells an unknown option from one that lacks its value. A name added here needs a branch
        // below as well, or its value would be read and silently dropped.
        static const char* const withValue[] = {"--project", "--prefs",  "--res",        "--frames",
                                                "--fps",     "--size",   "--level",      "--set",
                                                "--deck",    "--transition", "--master-fx", "--out"};
        bool known = false;
        for (const char* name : withValue)
            known = known || option == name;
        if (!known) {
            error = "unknown option '" + option +
                    "' (known: --project, --prefs, --res, --frames, --fps, --size, --level, --set, --deck, "
                    "--transition, --master-fx, --previews, --real-time, --no-fusion, --out)";
            return ParseResult::BadInput;
        }
        if (i + 1 >= arguments.size()) {
            error = option + " needs a value";
            return ParseResult::BadInput;
        }
        // The next argument is the value whatever it looks like: "--out --previews" names a folder
        // "--previews".
        const std::string& value = arguments[++i];
        // Stays true for the options that take free text; their value is accepted as it is, even
        // when empty.
        bool good = true;
        std::string expected;
        if (option == "--project") {
            read.project = Utf8ToWide(value);
        } else if (option == "--prefs") {
            read.preferences = Utf8ToWide(value);
        } else if (option == "--res") {
            read.resourceFolder = Utf8ToWide(value);
        } else if (option == "--out") {
            read.outputFolder = value;
        } else if (option == "--transition") {
            read.transition = Utf8ToWide(value);
        } else if (option == "--master-fx") {
            read.masterEffect = Utf8ToWide(value);
        } else if (option == "--frames") {
            std::int32_t n = 0;
            good = ReadWholeInt(value, 1, HeadlessOptions::kMaxFrames, n);
            read.frames = n;
            expected = "a whole number 1-100000";
        } else if (option == "--fps") {
            // The reader knows no range, so the bounds are tested after it has written to
            // read.fps; a refused value goes away with read.
            good = ReadWholeDouble(value, read.fps) && read.fps > 0 && read.fps <= HeadlessOptions::kMaxFps;
            expected = "a decimal number above 0 up to 1000";
        } else if (option == "--size") {
            good = ReadSize(value, read.size);
            expected = "WIDTHxHEIGHT, each 1-4096";
        } else if (option == "--level") {
            good = ReadWholeInt(value, 0, HeadlessOptions::kMaxLevel, read.level);
            expected = "a level 0-4";
        } else if (option == "--set") {
            HeadlessOptions::Setting setting;
            good = ReadSetting(value, setting);
            // Settings pile up in command-line order, and the run applies them in that order.
            read.settings.push_back(setting);
            expected = "NAME=VALUE with a decimal value 0-1";
        } else if (option == "--deck") {
            good = ReadDeck(value, read);
            expected = "A=BANK:CELL or B=BANK:CELL, bank 0-15, cell 0-8";
        }
        if (!good) {
            error = "bad value '" + value + "' for " + option + " (expected " + expected + ")";
            return ParseResult::BadInput;
        }
    }
    options = read;
    return ParseResult::Ok;
}
