// Byte layouts of Flash movie headers, for tests that read or open movies:
// the signature, version and declared length, then a stage rectangle with n
// bits per value, the frame rate (8.8 fixed point) and the frame count.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

using SwfBytes = std::vector<std::uint8_t>;

// The rectangle with n bits per value (n from 3 to 31), then the rate and the count.
inline SwfBytes SwfBody(unsigned n, std::uint16_t rate, std::uint16_t count)
{
    SwfBytes body;
    std::uint32_t buffer = 0;
    int bits = 0;
    const auto put = [&](std::uint32_t value, int width) {
        for (int i = width - 1; i >= 0; --i) {
            buffer = buffer << 1 | ((value >> i) & 1);
            if (++bits == 8) {
                body.push_back(std::uint8_t(buffer));
                buffer = 0;
                bits = 0;
            }
        }
    };
    put(n, 5);
    // A stage of (1 << (n - 2)) by (1 << (n - 3)) twentieths of a pixel,
    // starting one pixel above the top.
    const std::int32_t values[] = {0, 1 << (n - 2), -20, 1 << (n - 3)};
    for (std::int32_t v : values)
        put(std::uint32_t(v), int(n));
    if (bits)
        body.push_back(std::uint8_t(buffer << (8 - bits)));
    for (std::uint16_t v : {rate, count}) {
        body.push_back(std::uint8_t(v & 0xFF));
        body.push_back(std::uint8_t(v >> 8));
    }
    return body;
}

// signature: "FWS", "CWS" or anything else; the body follows the first 8 bytes.
inline SwfBytes SwfFile(const char* signature, std::uint8_t version, std::uint32_t length, const SwfBytes& body)
{
    SwfBytes file(signature, signature + 3);
    file.push_back(version);
    for (int i = 0; i < 4; ++i)
        file.push_back(std::uint8_t(length >> (8 * i)));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

inline void WriteSwf(const std::string& path, const SwfBytes& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
