/*
 * Converts text between UTF-16, wide characters and UTF-8, one code point at a time. UTF-16 is
 * handled as little-endian bytes; big-endian input is swapped into a copy and handed to
 * Utf16ToWide. Malformed input becomes U+FFFD and does not fail a call. dstBytes enters as the
 * room in bytes and, on success, leaves as the bytes written. When the room runs out, Utf16ToWide
 * and WideToUtf16 keep what fitted, while the two UTF-8 conversions leave the buffer zeroed.
 */
#include "core/text/StringService.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

std::uint16_t ReadUnit(const unsigned char* p)
{
    // Put together from single bytes, so neither the alignment of the source nor the machine's
    // byte order matters.
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

bool IsHigh(std::uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(std::uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Walks UTF-16LE bytes as code points; a lone surrogate is U+FFFD.
template <class F> void ForEachUtf16CodePoint(const void* src, std::size_t srcBytes, F&& f)
{
    const auto* p = static_cast<const unsigned char*>(src);
    // The division drops an odd last byte.
    const std::size_t units = srcBytes / 2;
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t u = ReadUnit(p + 2 * i);
        if (IsHigh(u) && i + 1 < units && IsLow(ReadUnit(p + 2 * (i + 1)))) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            u = 0x10000 + ((u - 0xD800) << 10) + (ReadUnit(p + 2 * (i + 1)) - 0xDC00);
            ++i;
        } else if (IsHigh(u) || IsLow(u)) {
            // Only the lone unit is replaced; the unit after it is read on its own in the next
            // round.
            u = kReplacement;
        }
        // The callback returns false to end the walk early, as the callers do when their buffer is
        // full.
        if (!f(static_cast<char32_t>(u)))
            return;
    }
}

// Appends one code point as UTF-16 units.
void PutUtf16(std::vector<std::uint16_t>& out, char32_t c)
{
    if (c > 0x10FFFF || IsHigh(c) || IsLow(c))
        c = kReplacement;
    if (c >= 0x10000) {
        // 0x1F600 leaves 0xF600: its upper bits, 0x3D, give D83D and its lower ten, 0x200, give
        // DE00.
        c -= 0x10000;
        out.push_back(static_cast<std::uint16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<std::uint16_t>(c));
    }
}

// Decodes one UTF-8 sequence at p (n bytes left); returns the bytes used.
// A malformed or truncated sequence gives U+FFFD and uses one byte.
std::size_t DecodeUtf8(const unsigned char* p, std::size_t n, char32_t& out)
{
    const unsigned char b = p[0];
    std::size_t len;
    char32_t c;
    // The smallest code point that needs this length. A lower result is an overlong form: C0 80
    // decodes to 0, below 0x80, and is replaced.
    char32_t min;
    if (b < 0x80) {
        out = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        len = 2, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, c = b & 0x07, min = 0x10000;
    } else {
        out = kReplacement;
        return 1;
    }
    // Using one byte lets decoding resume at the very next one: E2 82 at the end of the text gives
    // two U+FFFD, one for each byte.
    if (len > n) {
        out = kReplacement;
        return 1;
    }
    for (std::size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            out = kReplacement;
            return 1;
        }
        c = (c << 6) | (p[i] & 0x3F);
    }
    // Here the bytes have the right shape and only the value is refused, so the whole sequence is
    // used: ED A0 80, a surrogate, gives a single U+FFFD.
    out = (c < min || c > 0x10FFFF || IsHigh(c) || IsLow(c)) ? kReplacement : c;
    return len;
}

} // namespace

bool StringService::Utf16BeToWide(const void* src, std::size_t srcBytes, void* dst, std::size_t& dstBytes)
{
    std::vector<unsigned char> swapped;
    try {
        swapped.resize(srcBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const auto* p = static_cast<const unsigned char*>(src);
    // Stops before an odd last byte, which the length passed on below leaves out too.
    for (std::size_t i = 0; i + 1 < srcBytes; i += 2) {
        swapped[i] = p[i + 1];
        swapped[i + 1] = p[i];
    }
    return Utf16ToWide(swapped.data(), srcBytes - srcBytes % 2, dst, dstBytes);
}

bool W32StringService::Utf16ToWide(const void* src, std::size_t srcBytes, void* dst, std::size_t& dstBytes)
{
    const std::size_t capacity = dstBytes / sizeof(wchar_t);
    std::size_t written = 0;
    bool fits = true;
    ForEachUtf16CodePoint(src, srcBytes, [&](char32_t c) {
        // Reached only when a further code point is waiting, so text that fills the buffer exactly
        // still succeeds.
        if (written == capacity) {
            fits = false;
            return false;
        }
        const wchar_t w = static_cast<wchar_t>(c);
        std::memcpy(static_cast<unsigned char*>(dst) + written * sizeof(wchar_t), &w, sizeof w);
        ++written;
        return true;
    });
    dstBytes = written * sizeof(wchar_t);
    return fits;
}

bool W32StringService::WideToUtf16(const void* src, std::size_t srcBytes, void* dst, std::size_t& dstBytes)
{
    std::vector<std::uint16_t> units;
    // Only a first guess: a character above U+FFFF takes two units and the vector grows.
    units.reserve(srcBytes / sizeof(wchar_t));
    const auto* p = static_cast<const unsigned char*>(src);
    for (std::size_t i = 0; i + sizeof(wchar_t) <= srcBytes; i += sizeof(wchar_t)) {
        wchar_t w;
        std::memcpy(&w, p + i, sizeof w);
        PutUtf16(units, static_cast<char32_t>(w));
    }
    // Whole units only: with room for 5 bytes and three units to store, two are written, dstBytes
    // becomes 4 and the result is false.
    const std::size_t fit = std::min(units.size(), dstBytes / 2);
    auto* out = static_cast<unsigned char*>(dst);
    for (std::size_t i = 0; i < fit; ++i) {
        out[2 * i] = static_cast<unsigned char>(units[i] & 0xFF);
        out[2 * i + 1] = static_cast<unsigned char>(units[i] >> 8);
    }
    dstBytes = fit * 2;
    return fit == units.size();
}

bool W32StringService::Utf8ToUtf16(const void* src, std::size_t srcBytes, void* dst, std::size_t& dstBytes)
{
    // Clearing first leaves zeros after the text wherever room remains, and an all-zero buffer on
    // failure, since nothing is written before the size check.
    std::memset(dst, 0, dstBytes);
    std::vector<std::uint16_t> units;
    const auto* p = static_cast<const unsigned char*>(src);
    for (std::size_t i = 0; i < srcBytes;) {
        char32_t c;
        // DecodeUtf8 uses at least one byte and no more than are left, so the loop ends exactly at
        // srcBytes.
        i += DecodeUtf8(p + i, srcBytes - i, c);
        PutUtf16(units, c);
    }
    // Empty input counts as failure here, unlike in Utf16ToUtf8; on either failure dstBytes keeps
    // the value it came with.
    if (units.empty() || units.size() > dstBytes / 2)
        return false;
    auto* out = static_cast<unsigned char*>(dst);
    for (std::size_t i = 0; i < units.size(); ++i) {
        out[2 * i] = static_cast<unsigned char>(units[i] & 0xFF);
        out[2 * i + 1] = static_cast<unsigned char>(units[i] >> 8);
    }
    dstBytes = units.size() * 2;
    return true;
}

bool W32StringService::Utf16ToUtf8(const void* src, std::size_t srcBytes, void* dst, std::size_t& dstBytes)
{
    const std::size_t capacity = dstBytes;
    std::memset(dst, 0, capacity);
    auto* out = static_cast<unsigned char*>(dst);
    std::size_t n = 0;
    bool fits = true;
    ForEachUtf16CodePoint(src, srcBytes, [&](char32_t c) {
        unsigned char bytes[4];
        std::size_t len;
        // The walk has already replaced lone surrogates and a pair cannot exceed U+10FFFF, so each
        // code point arriving here has a valid form of one to four bytes.
        if (c < 0x80) {
            bytes[0] = static_cast<unsigned char>(c), len = 1;
        } else if (c < 0x800) {
            bytes[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
            bytes[1] = static_cast<unsigned char>(0x80 | (c & 0x3F)), len = 2;
        } else if (c < 0x10000) {
            // U+20AC gives E2 82 AC.
            bytes[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
            bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (c & 0x3F)), len = 3;
        } else {
            bytes[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
            bytes[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = static_cast<unsigned char>(0x80 | (c & 0x3F)), len = 4;
        }
        // Tested for the whole sequence, so a character is never written in part.
        if (n + len > capacity) {
            fits = false;
            return false;
        }
        std::memcpy(out + n, bytes, len);
        n += len;
        return true;
    });
    if (!fits) {
        // The part already written is wiped, so a caller cannot take a cut text for a complete
        // one.
        std::memset(dst, 0, capacity);
        dstBytes = 0;
        return false;
    }
    dstBytes = n;
    return true;
}
