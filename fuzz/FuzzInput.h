// What the fuzz targets share: the input bytes as a file's text, decoded by
// their byte-order mark through the file object's own decoding.
#pragma once

#include "core/files/WXVexFile.h"

#include <cstdint>
#include <cstdio>
#include <string>

inline bool DecodeFuzzInput(const std::uint8_t* data, std::size_t size, std::wstring& text)
{
    std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!stream)
        return false;
    WXVexFile file(stream);
    return file.ReadAll(text);
}
