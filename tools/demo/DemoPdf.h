// One-page PDF documents of plain text: a title and lines in the standard
// Helvetica faces, which every reader has, so nothing is embedded.
#pragma once

#include <string>
#include <vector>

struct DemoDocument {
    std::string title;
    std::vector<std::string> lines; // an empty line is a paragraph break
};

// The whole file, from "%PDF-" to "%%EOF"; the same bytes every time.
std::string PdfOf(const DemoDocument& document);

// The three help documents: the quick start, the documentation and the
// release notes.
DemoDocument QuickStartDocument();
DemoDocument ManualDocument();
DemoDocument ReleaseNotesDocument();
