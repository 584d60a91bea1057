// Files for end-to-end runs of the mix, made at test time: solid stills
// written by wxWidgets, MJPEG AVI movies made by the ffmpeg command (cached in
// the build folder, see TestMedia.h), and project files whose cells play them.
//
//     MixProject project;
//     project.Cell(0, 0).path = StillOf(dir, "green", 0x00FF00);
//     project.Cell(0, 0).blendingMode = BlendingModeAddition;
//     project.Write(dir + "/mix.xml");
#pragma once

#include "tests/support/TestMedia.h"
#include "tests/support/TestPictures.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <utility>

// A 16 by 16 PNG of one opaque colour (0xRRGGBB) in the folder; its path, or
// empty when it could not be written.
inline std::string StillOf(const std::string& folder, const std::string& name, std::uint32_t rgb)
{
    const std::string path = folder + "/" + name + ".png";
    const PictureColour colour{std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)};
    return WritePicture(path, 16, 16, wxBITMAP_TYPE_PNG, colour) ? path : std::string();
}

// An MJPEG AVI movie of one of ffmpeg's moving test patterns ("testsrc2",
// "testsrc"), cached in the build folder; empty when ffmpeg fails.
inline std::string MjpegMovie(int width, int height, int rate, int seconds, const std::string& pattern = "testsrc2")
{
    const std::string source = pattern + "=s=" + std::to_string(width) + "x" + std::to_string(height) +
                               ":r=" + std::to_string(rate) + ":d=" + std::to_string(seconds);
    return TestMedia::Make("mix-movie.avi", {"-f", "lavfi", "-i", source, "-c:v", "mjpeg", "-q:v", "3",
                                             "-pix_fmt", "yuvj420p"});
}

// A preferences file of the given settings ("BACKGROUND", "MASKONA", ...);
// every other setting keeps its default. True when written whole.
inline bool WriteMixPreferences(const std::string& file, const std::map<std::string, std::string>& settings)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" ?>\n<PAVO_Preferences>\n<DATA";
    for (const auto& [key, value] : settings)
        out << ' ' << key << "=\"" << value << '"';
    out << " />\n</PAVO_Preferences>\n";
    out.close();
    return bool(out);
}

// A project of cells written as the project file holds them; cells not set
// stay empty.
class MixProject {
public:
    struct CellFile {
        std::string path;    // the visual; empty: none
        std::string effect;  // an effect's name; empty: none
        int blendingMode = 0;
        int maskingMode = 0;
        float maskCenter = 0.5f, maskWidth = 0.1f, maskSmooth = 0.15f;
        float fxParam1 = 0.5f, fxParam2 = 0.5f;
    };

    CellFile& Cell(int bank, int cell) { return m_cells[{bank, cell}]; }

    // True when the whole file was written.
    bool Write(const std::string& file) const
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "<?xml version=\"1.0\" ?>\n<PAVO PATH=\"" << Escaped(file) << "\" VERSION=\"1.5\">\n<PROJECT>\n";
        for (int bank = 0; bank < 16; ++bank) {
            out << "<BANK>\n";
            for (int cell = 0; cell < 9; ++cell) {
                const auto found = m_cells.find({bank, cell});
                out << "<CELL>";
                if (found != m_cells.end())
                    WriteCell(out, found->second);
                else
                    out << "<Params />";
                out << "</CELL>\n";
            }
            out << "</BANK>\n";
        }
        out << "</PROJECT>\n</PAVO>\n";
        out.close();
        return bool(out);
    }

private:
    static std::string Escaped(const std::string& text)
    {
        std::string escaped;
        for (char c : text) {
            switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c;
            }
        }
        return escaped;
    }

    static std::string Number(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%f", double(value));
        return text;
    }

    static void WriteCell(std::ofstream& out, const CellFile& cell)
    {
        if (!cell.path.empty())
            out << "<Source PATH=\"" << Escaped(cell.path) << "\" />";
        if (!cell.effect.empty())
            out << "<Effect NAME=\"" << Escaped(cell.effect) << "\" />";
        out << "<Params PLAYMODE=\"0\" BLENDINGMODE=\"" << cell.blendingMode << "\" MASKINGMODE=\""
            << cell.maskingMode << "\" MASKCENTER=\"" << Number(cell.maskCenter) << "\" MASKWIDTH=\""
            << Number(cell.maskWidth) << "\" MASKSMOOTH=\"" << Number(cell.maskSmooth) << "\" FXPARAM1=\""
            << Number(cell.fxParam1) << "\" FXPARAM2=\"" << Number(cell.fxParam2) << "\" />";
    }

    std::map<std::pair<int, int>, CellFile> m_cells;
};
