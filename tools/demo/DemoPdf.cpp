/*
 * Builds a one-page PDF by hand as a single string, and holds the wording of three help documents.
 * PdfOf turns a title and lines into a content stream, then appends the page, font and content
 * objects one after the other while noting the byte offset of each. Those offsets form the
 * cross-reference table near the end, so bytes already appended must not change afterwards. The
 * document functions return fixed text and do no layout.
 */
#include "tools/demo/DemoPdf.h"

#include <cstdio>

namespace {

// Text inside a PDF string: the delimiters and the escape character escaped.
std::string Escaped(const std::string& text)
{
    std::string escaped;
    for (char c : text) {
        // A closing parenthesis left bare without a partner would end the PDF string early. Other
        // bytes pass unchanged and are read through the fonts' WinAnsiEncoding.
        if (c == '(' || c == ')' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string Offset(std::size_t offset)
{
    char text[32];
    // A cross-reference entry must be exactly 20 bytes, because readers find entry N by
    // multiplication. Offset 9 gives "0000000009 00000 n " and the newline.
    std::snprintf(text, sizeof text, "%010zu 00000 n \n", offset);
    return text;
}

} // namespace

std::string PdfOf(const DemoDocument& document)
{
    // An A4 page; the title, then the lines 15 points apart.
    std::string content = "BT\n/F2 20 Tf\n56 770 Td\n(" + Escaped(document.title) + ") Tj\n/F1 11 Tf\n0 -34 Td\n";
    // Td moves from the start of the current line, so the steps add up: title at 770, first line
    // at 736, second at 721. An empty line adds 8 to the 15 already taken, which leaves 23 between
    // paragraphs. Nothing wraps a long line or starts a second page.
    for (const std::string& line : document.lines)
        content += line.empty() ? "0 -8 Td\n" : "(" + Escaped(line) + ") Tj\n0 -15 Td\n";
    content += "ET\n";

    // An object's number is its place here plus one, and references such as "6 0 R" are written
    // out, so reordering means renumbering them. Length counts the stream through the newline
    // after ET.
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R /F2 5 0 R >> >> "
        "/Contents 6 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    std::string pdf = "%PDF-1.4\n";
    std::string table = "xref\n0 7\n0000000000 65535 f \n";
    int number = 1;
    for (const std::string& object : objects) {
        // Taken before the object is appended, so the first offset is 9, the length of the header
        // line.
        table += Offset(pdf.size());
        pdf += std::to_string(number++) + " 0 obj\n" + object + "\nendobj\n";
    }
    // startxref must name the byte where "xref" begins, so the size is read before the table is
    // added. Size 7 counts the six objects and the free entry 0.
    const std::size_t start = pdf.size();
    pdf += table + "trailer\n<< /Size 7 /Root 1 0 R >>\nstartxref\n" + std::to_string(start) + "\n%%EOF";
    return pdf;
}

DemoDocument QuickStartDocument()
{
    return {"Pavo - Quick Start",
            {
                "Pavo mixes two decks of visuals, A and B, over a background, live.",
                "",
                "1. Open the demo project (File > Open, Demo/Demo.pavo) or start a new one.",
                "2. Click a cell of deck A to play it; click a cell of deck B to play that one on deck B.",
                "3. Move the crossfader between the decks to mix them; the master preview shows the result.",
                "4. Drag an effect from the effect tree onto a cell, then turn the deck's two effect knobs.",
                "5. Drag pictures, movies or folders from the file browser onto cells to fill your own banks.",
                "6. The bank displays above each deck step through the sixteen banks of nine cells.",
                "7. Turn on AUTO to let a deck jump to another cell on the beat; SYNC follows the tempo.",
                "",
                "Save your work with File > Save. The output goes full screen from the window menu.",
            }};
}

DemoDocument ManualDocument()
{
    return {"Pavo - Documentation",
            {
                "The window",
                "Decks A and B each show one bank of nine cells. A cell holds a visual (a picture, a movie,",
                "a folder played as a slide show, a camera or a generator), an effect and its parameters.",
                "The crossfader mixes the decks; the master effect and its two knobs act on the mix.",
                "",
                "Cells",
                "Click a cell to play it on its deck; hold the right button for its menu (cut, copy, paste,",
                "clear, import and export of banks). The cell panel below edits the selected cell: blending",
                "(mix, add, subtract, multiply, maximum, minimum), keying (none, luminance, chrominance),",
                "the play mode (once, loop, ping-pong) and the played segment of a movie.",
                "",
                "Libraries",
                "The effect tree lists the effects by category, the source tree the live inputs, the",
                "generators and the texts, and the file browser the disk. Drag any of them onto a cell,",
                "onto a deck preview (the playing cell) or onto the master preview (the background).",
                "",
                "Controller",
                "A MIDI controller found at start-up drives the decks, the crossfader and the knobs.",
                "The audio input gives the tempo; BPM TAP sets it by hand.",
            }};
}

// The 1.5 in the title is a separate literal from the VERSION that WriteDemoProject writes.
DemoDocument ReleaseNotesDocument()
{
    return {"Pavo 1.5 - Release Notes",
            {
                "This release",
                "- Two decks over a background, with seven transitions for the crossfader.",
                "- Sixteen built-in effects and effects described by XML files, with animations.",
                "- Generators: live visuals drawn on the graphics card, driven by the audio.",
                "- Projects of sixteen banks of nine cells; banks can be exported and imported.",
                "- A demo project with stills, a movie, a slide show and a generator.",
                "",
                "Known limits",
                "- Cameras offer no property pages on this system.",
            }};
}
