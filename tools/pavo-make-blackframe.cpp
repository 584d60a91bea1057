// pavo-make-blackframe OUTDIR: writes blackframe.swf into OUTDIR (made when
// missing): an uncompressed Flash movie of one black frame on a 640 by 480
// stage at 25 frames per second. The Flash plug-in host starts it at boot to
// keep the plug-in loaded; the build runs this into the build folder's
// res/bitmaps.
#include "tools/ToolArguments.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

const char kUsage[] =
    "usage: pavo-make-blackframe OUTDIR\n"
    "Writes the one-frame black Flash movie blackframe.swf into OUTDIR.\n";

// Twentieths of a pixel.
constexpr std::int32_t kStageWidth = 640 * 20;
constexpr std::int32_t kStageHeight = 480 * 20;
// Bits per rectangle value: enough for 12,800 with its sign.
constexpr int kRectBits = 15;

class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : m_out(out) {}
    void Put(std::uint32_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i) {
            m_byte = std::uint8_t(m_byte << 1 | ((value >> i) & 1));
            if (++m_used == 8)
                Flush();
        }
    }
    // Pads the last byte with zero bits.
    void Finish()
    {
        if (m_used) {
            m_byte = std::uint8_t(m_byte << (8 - m_used));
            Flush();
        }
    }

private:
    void Flush()
    {
        m_out.push_back(m_byte);
        m_byte = 0;
        m_used = 0;
    }
    std::vector<std::uint8_t>& m_out;
    std::uint8_t m_byte = 0;
    int m_used = 0;
};

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(std::uint8_t(value & 0xFF));
    out.push_back(std::uint8_t(value >> 8));
}

// A tag's short header: its code in the high ten bits, its length below.
void PutTag(std::vector<std::uint8_t>& out, std::uint16_t code, const std::vector<std::uint8_t>& body)
{
    PutU16(out, std::uint16_t(code << 6 | body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

std::vector<std::uint8_t> BlackFrameMovie()
{
    std::vector<std::uint8_t> movie = {'F', 'W', 'S', 8, 0, 0, 0, 0};
    BitWriter rect(movie);
    rect.Put(kRectBits, 5);
    for (std::int32_t value : {0, kStageWidth, 0, kStageHeight})
        rect.Put(std::uint32_t(value), kRectBits);
    rect.Finish();
    PutU16(movie, 25 << 8);  // 25.0 frames per second
    PutU16(movie, 1);        // one frame
    PutTag(movie, 9, {0, 0, 0});  // black background
    PutTag(movie, 1, {});         // show the frame
    PutTag(movie, 0, {});         // end
    const std::uint32_t length = std::uint32_t(movie.size());
    for (int i = 0; i < 4; ++i)
        movie[4 + i] = std::uint8_t(length >> (8 * i));
    return movie;
}

} // namespace

int main(int argc, char** argv)
{
    ToolArguments arguments("pavo-make-blackframe", kUsage);
    if (!arguments.Parse(argc, argv, 1, 1))
        return arguments.Status();
    const std::filesystem::path folder = arguments.Operands()[0];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return arguments.Fail(kExitFailure, "cannot make the folder " + folder.string());
    const std::vector<std::uint8_t> movie = BlackFrameMovie();
    const std::string path = (folder / "blackframe.swf").string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file && std::fwrite(movie.data(), 1, movie.size(), file) == movie.size();
    if ((file && std::fclose(file) != 0) || !written)
        return arguments.Fail(kExitFailure, "cannot write " + path);
    return kExitOk;
}
