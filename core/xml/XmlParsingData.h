// What one parse keeps while it reads: where in the text rows and columns
// were last counted, how deep the elements are nested, and the document
// being read.
#pragma once

class XmlDocument;

class XmlParsingData {
public:
    // Elements nested deeper than this are refused, so that hostile input
    // cannot exhaust the stack.
    static constexpr int kMaxDepth = 256;

    XmlParsingData(const wchar_t* start, int tabSize);

    // Counts rows and columns up to p, a position in the same text.
    void Stamp(const wchar_t* p);
    int Row() const { return m_row; }
    int Column() const { return m_column; }

    int depth = 0;
    // Kept here so that a node need not walk up its parents for it: that walk,
    // once per attribute, made reading cost the file's size times its depth.
    XmlDocument* document = nullptr;
    // The text is the document's own and may be written: a long value is then
    // left where it is instead of being copied.
    bool ownText = false;

private:
    const wchar_t* m_start;
    const wchar_t* m_end; // the terminator: a value left in place ends in one of its own
    const wchar_t* m_at;
    int m_tabSize;
    int m_row = 1;
    int m_column = 1;
};
