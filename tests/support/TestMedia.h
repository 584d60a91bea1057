// Movies and pictures that the ffmpeg command (and for bilevel TIFFs the
// libtiff tools) make when a test first asks for them, kept in the build
// folder so that each is made once per build.
// Link with pavo_test_media, which tells where the command and the folder are.
//
//     const std::string movie = TestMedia::Make("ramp.avi", {"-f", "lavfi", "-i", TestMedia::LumaRamp(32, 32, 10),
//                                                            "-frames:v", "20", "-c:v", "mpeg4"});
//
// The file's name carries a hash of the arguments, so a changed recipe makes
// a new file. A file is made under a name of its own and renamed into place,
// so tests running side by side never see half a file. The command runs
// without a shell: nothing in the arguments is interpreted.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace TestMedia {

inline std::string Folder()
{
#ifdef PAVO_TEST_MEDIA_DIR
    return PAVO_TEST_MEDIA_DIR;
#else
    return (std::filesystem::temp_directory_path() / "pavo-test-media").string();
#endif
}

inline std::string Command()
{
#ifdef PAVO_FFMPEG_COMMAND
    return PAVO_FFMPEG_COMMAND;
#else
    return "ffmpeg";
#endif
}

// Runs a program with the arguments; true when it exits with 0.
inline bool Run(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The path of the file that the ffmpeg arguments (everything before the
// output name) make, made now if it does not exist yet; empty when ffmpeg
// fails. The name's extension chooses the container.
inline std::string Make(const std::string& name, const std::vector<std::string>& arguments)
{
    std::string recipe;
    for (const std::string& a : arguments)
        recipe += a + '\n';
    char hash[32];
    std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(recipe));
    const std::filesystem::path file(name);
    const std::string stem = file.stem().string(), extension = file.extension().string();
    const std::string folder = Folder();
    const std::string path = folder + "/" + stem + "-" + hash + extension;
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored))
        return path;
    std::filesystem::create_directories(folder, ignored);
    static std::atomic<int> counter{0};
    const std::string part =
        folder + "/" + stem + "-" + hash + ".part" + std::to_string(getpid()) + "-" + std::to_string(counter++) + extension;
    std::vector<std::string> full{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    full.insert(full.end(), arguments.begin(), arguments.end());
    full.push_back(part);
    if (!Run(Command(), full)) {
        std::filesystem::remove(part, ignored);
        return {};
    }
    std::filesystem::rename(part, path, ignored);
    return ignored ? std::string() : path;
}

// A blank (white) bilevel TIFF of the size, its pixels compressed as the
// libtiff tools name it ("g4", "g3:2d", "jbig", "zip", ...): a portable
// bitmap made here, turned into a TIFF by ppm2tiff and compressed by tiffcp
// in one strip, kept in the media folder as the ffmpeg command's files are; empty when a
// tool fails.
inline std::string BilevelTiff(int width, int height, const std::string& compression)
{
    std::string coding = compression;
    for (char& c : coding)
        if (c == ':')
            c = '-';
    const std::string folder = Folder();
    const std::string stem = folder + "/bilevel-" + std::to_string(width) + "x" + std::to_string(height) + "-" + coding;
    const std::string path = stem + ".tif";
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored))
        return path;
    std::filesystem::create_directories(folder, ignored);
    static std::atomic<int> counter{0};
    const std::string part = stem + ".part" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    {
        // A portable bitmap's zero bits are white.
        std::ofstream bitmap(part + ".pbm", std::ios::binary);
        bitmap << "P4\n" << width << " " << height << "\n";
        const std::string row(std::size_t((width + 7) / 8), '\0');
        for (int y = 0; y < height; ++y)
            bitmap.write(row.data(), std::streamsize(row.size()));
    }
    const bool made = Run("ppm2tiff", {"-c", "none", part + ".pbm", part + ".raw.tif"}) &&
                      Run("tiffcp", {"-c", compression, "-r", std::to_string(height), part + ".raw.tif", part + ".tif"});
    std::filesystem::remove(part + ".pbm", ignored);
    std::filesystem::remove(part + ".raw.tif", ignored);
    if (!made) {
        std::filesystem::remove(part + ".tif", ignored);
        return {};
    }
    std::filesystem::rename(part + ".tif", path, ignored);
    return ignored ? std::string() : path;
}

// A copy of an AVI file whose main header and video format claim another
// picture size, the data left as it is; false when the file holds no such
// headers or cannot be written.
inline bool WriteAviClaimingSize(const std::string& from, const std::string& to, std::uint32_t width,
                                 std::uint32_t height)
{
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto put = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
    };
    // The main header's width and height follow eight other fields; the
    // format's follow its own size.
    const std::size_t main = bytes.find("avih"), format = bytes.find("strf");
    if (main == std::string::npos || format == std::string::npos || format + 20 > bytes.size())
        return false;
    put(main + 8 + 32, width);
    put(main + 8 + 36, height);
    put(format + 8 + 4, width);
    put(format + 8 + 8, height);
    std::ofstream out(to, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// A copy of a Motion JPEG movie whose every picture's frame header claims
// another size, the coded data left as it is (a JPEG marker cannot occur
// inside the coded data, where every 0xFF byte is followed by 0); false when
// the file holds no frame header or the copy cannot be written.
inline bool WriteMjpegClaimingSize(const std::string& from, const std::string& to, std::uint16_t width,
                                   std::uint16_t height)
{
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string baseline("\xFF\xC0", 2);
    std::size_t headers = 0;
    for (std::size_t at = bytes.find(baseline); at != std::string::npos && at + 9 <= bytes.size();
         at = bytes.find(baseline, at + 2), ++headers) {
        // Length, precision, then height and width, most significant byte first.
        bytes[at + 5] = char(height >> 8);
        bytes[at + 6] = char(height & 0xFF);
        bytes[at + 7] = char(width >> 8);
        bytes[at + 8] = char(width & 0xFF);
    }
    std::ofstream out(to, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return headers > 0 && bool(out);
}

// A lavfi source of flat grey pictures whose frame n has luma 16 + 4n and
// neutral chroma (exact in 4:2:0 video for n below 60).
inline std::string LumaRamp(int width, int height, int rate)
{
    return "color=c=black:s=" + std::to_string(width) + "x" + std::to_string(height) + ":r=" + std::to_string(rate) +
           ",format=yuv420p,geq=lum='16+N*4':cb=128:cr=128";
}

// The luma of frame n of LumaRamp.
constexpr int RampLuma(int frame)
{
    return 16 + 4 * frame;
}

// The video-range luma that a grey of 32-bit pixels was decoded from by the
// players' integer formula, whose gain is 285/256 from a black at 16: reads
// a grey picture back as its luma, exactly for the luma of a ramp.
constexpr int LumaOfGrey(int grey)
{
    return 16 + int((grey + 0.5) * 256 / 285 + 0.5);
}

} // namespace TestMedia
