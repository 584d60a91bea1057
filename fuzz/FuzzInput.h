// What the fuzz targets share: the input bytes as a file's text, decoded by
// their byte-order mark through the file object's own decoding, and that text
// parsed as an XML document. An empty input is no text.
#pragma once

#include "core/files/WXVexFile.h"
#include "core/xml/XmlDocument.h"

#include <cstdint>
#include <cstdio>
#include <string>

inline bool DecodeFuzzInput(const std::uint8_t* data, std::size_t size, std::wstring& text)
{
    if (size == 0)
        return false;
    std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!stream)
        return false;
    WXVexFile file(stream);
    return file.ReadAll(text);
}

inline bool ParseFuzzInput(const std::uint8_t* data, std::size_t size, XmlDocument& document)
{
    std::wstring text;
    if (!DecodeFuzzInput(data, size, text))
        return false;
    document.Parse(text.c_str());
    return true;
}
