// Conversions between the system's wide text (32-bit wchar_t here) and the
// encodings that files, libraries and devices use.
//
// Every buffer conversion takes (source, source length in bytes, destination,
// destination length in bytes): on entry the destination length is its
// capacity, on return the bytes written. No conversion adds a terminator.
// Stateless: any thread may call it at any time.
#pragma once

#include "core/Singleton.h"

#include <cstddef>

class StringService : public T_Installable<StringService> {
public:
    // UTF-16LE units to wide characters; surrogate pairs become one character.
    // An odd trailing byte is ignored. False when the capacity is too small
    // (the characters that fit are written).
    virtual bool Utf16ToWide(const void* src, std::size_t srcBytes, void* dst, std::size_t& dstBytes) = 0;
    // Wide characters to UTF-16LE; characters beyond U+FFFF become pairs.
    virtual bool WideToUtf16(const void* src, std::size_t srcBytes, void* dst, std::size_t& dstBytes) = 0;
    // Zero-fills the destination, then converts; true when at least one unit
    // was produced, false (length unchanged) on failure or too small a capacity.
    virtual bool Utf8ToUtf16(const void* src, std::size_t srcBytes, void* dst, std::size_t& dstBytes) = 0;
    // Zero-fills the destination; an empty source gives 0 bytes and true;
    // false with length 0 when the result does not fit.
    virtual bool Utf16ToUtf8(const void* src, std::size_t srcBytes, void* dst, std::size_t& dstBytes) = 0;

    // Big-endian UTF-16 to wide: the units are swapped, then converted as
    // little-endian. False when the temporary buffer cannot be had.
    bool Utf16BeToWide(const void* src, std::size_t srcBytes, void* dst, std::size_t& dstBytes);
};

// The installed implementation; malformed input becomes U+FFFD as the
// platform's own converter does.
class W32StringService : public StringService {
public:
    bool Utf16ToWide(const void* src, std::size_t srcBytes, void* dst, std::size_t& dstBytes) override;
    bool WideToUtf16(const void* src, std::size_t srcBytes, void* dst, std::size_t& dstBytes) override;
    bool Utf8ToUtf16(const void* src, std::size_t srcBytes, void* dst, std::size_t& dstBytes) override;
    bool Utf16ToUtf8(const void* src, std::size_t srcBytes, void* dst, std::size_t& dstBytes) override;
};
