// Text of a byte block, decoded by its byte-order mark: FF FE is UTF-16LE,
// FE FF UTF-16BE, EF BB BF UTF-8 (the mark is dropped); anything else is
// 8-bit text, one character per byte. The text ends at the first zero unit
// or at the end of the block, whichever comes first; nothing past the block
// is read. An odd byte at the end of UTF-16 text is ignored.
#pragma once

#include <cstddef>
#include <string>

// False when the text needs the string service and none is installed, or a
// conversion fails.
bool DecodeTextBytes(const unsigned char* data, std::size_t bytes, std::wstring& text);
