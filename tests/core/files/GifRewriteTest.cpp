// GIF pictures through the resources service: damaged files that made
// wxWidgets' decoder write past its tables or read a picture hidden in the
// data are refused or read safely, and sound files decode exactly as the
// decoder reads them itself.
#include "tests/support/ResourceTestSupport.h"

#include "core/Trace.h"
#include "tests/support/ScopedTrace.h"

#include <wx/log.h>
#include <wx/palette.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// Builds GIF files piece by piece, with any code size and any data blocks.
struct GifBuilder {
    // "GIF89a", a screen of width x height and a global table of four colours.
    explicit GifBuilder(int width = 4, int height = 4)
    {
        Text("GIF89a");
        Word(width);
        Word(height);
        bytes.insert(bytes.end(), {0x81, 0, 0});
        bytes.insert(bytes.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    }
    // Byte by byte: a range insert into the empty vector of the constructor
    // makes GCC 12 warn of a memmove overflow that cannot happen.
    void Text(const char* text)
    {
        for (; *text; ++text)
            bytes.push_back(static_cast<unsigned char>(*text));
    }
    void Word(int value)
    {
        bytes.push_back(static_cast<unsigned char>(value & 0xFF));
        bytes.push_back(static_cast<unsigned char>(value >> 8));
    }
    // A picture descriptor, then the code size byte.
    void Descriptor(int width, int height, int codeSize, int flags = 0)
    {
        bytes.push_back(0x2C);
        Word(0);
        Word(0);
        Word(width);
        Word(height);
        bytes.push_back(static_cast<unsigned char>(flags));
        bytes.push_back(static_cast<unsigned char>(codeSize));
    }
    // The data as blocks of at most 255 bytes, without the empty block.
    void Blocks(const Bytes& data)
    {
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::size_t length = std::min<std::size_t>(255, data.size() - at);
            bytes.push_back(static_cast<unsigned char>(length));
            bytes.insert(bytes.end(), data.begin() + at, data.begin() + at + length);
        }
    }
    void End() { bytes.push_back(0); }
    void Trailer() { bytes.push_back(0x3B); }
    // A whole picture: descriptor, its coded pixels and the empty block.
    void Picture(int width, int height, int codeSize, const Bytes& pixels, int flags = 0)
    {
        Descriptor(width, height, codeSize, flags);
        Blocks(Codes(pixels, codeSize));
        End();
    }

    // The pixels as codes of codeSize + 1 bits, a clear code before each
    // one: the table never grows, and the end code closes them.
    static Bytes Codes(const Bytes& pixels, int codeSize)
    {
        const unsigned clear = 1u << codeSize;
        Bytes out;
        unsigned buffer = 0;
        int bits = 0;
        auto put = [&](unsigned code) {
            buffer |= code << bits;
            for (bits += codeSize + 1; bits >= 8; bits -= 8, buffer >>= 8)
                out.push_back(static_cast<unsigned char>(buffer & 0xFF));
        };
        for (unsigned char p : pixels) {
            put(clear);
            put(p);
        }
        put(clear + 1);
        if (bits > 0)
            out.push_back(static_cast<unsigned char>(buffer & 0xFF));
        return out;
    }

    Bytes bytes;
};

// Four rows of 0 1 2 3: black, red, green, blue.
const Bytes kStripes = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};

Bytes Stripes()
{
    GifBuilder gif;
    gif.Picture(4, 4, 2, kStripes);
    gif.Trailer();
    return gif.bytes;
}

struct GifTest : ResourcesTest {
    void SetUp() override
    {
        ResourcesTest::SetUp();
        if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF))
            wxImage::AddHandler(new wxGIFHandler);
    }
    std::unique_ptr<wxImage> Load(const Bytes& bytes, int type = VexWxResourcesService::kAnyImageType)
    {
        WriteBytes(dir.File("picture.gif"), bytes);
        wxLogNull quiet;
        return std::unique_ptr<wxImage>(resources->LoadImage(Path(dir.WideFile("picture.gif")), type));
    }
    std::wstring Log() const
    {
        std::wstring text;
        for (const std::wstring& line : trace->LogLines())
            text += line + L"\n";
        return text;
    }

    ScopedTrace<> trace;
};

// wx's own decoding of sound GIF bytes.
std::unique_ptr<wxImage> DecodeDirectly(const Bytes& bytes)
{
    wxMemoryInputStream in(bytes.data(), bytes.size());
    auto image = std::make_unique<wxImage>();
    if (!image->LoadFile(in, wxBITMAP_TYPE_GIF))
        return nullptr;
    return image;
}

void ExpectSamePixels(const wxImage& expected, const wxImage& actual)
{
    ASSERT_EQ(actual.GetWidth(), expected.GetWidth());
    ASSERT_EQ(actual.GetHeight(), expected.GetHeight());
    const std::size_t bytes = std::size_t(expected.GetWidth()) * expected.GetHeight() * 3;
    EXPECT_TRUE(std::equal(expected.GetData(), expected.GetData() + bytes, actual.GetData()));
    EXPECT_EQ(actual.HasMask(), expected.HasMask());
    EXPECT_EQ(actual.HasAlpha(), expected.HasAlpha());
}

TEST_F(GifTest, DamagedFilesAreRefusedWithTheReasonInTheLog)
{
    struct Case {
        const char* name;
        Bytes bytes;
        const wchar_t* reason;
    };
    auto codeSize = [](int size) {
        GifBuilder gif;
        gif.Descriptor(4, 4, size);
        gif.Blocks(GifBuilder::Codes(kStripes, 11));
        gif.End();
        gif.Trailer();
        return gif.bytes;
    };
    // A picture of no pixels whose data still holds one.
    GifBuilder empty;
    empty.Descriptor(0, 0, 2);
    empty.Blocks({0x04, 0x05});
    empty.End();
    empty.Trailer();
    // Stray bytes before a picture that the decoder would still find.
    GifBuilder stray;
    stray.bytes.insert(stray.bytes.end(), {0x00, 0x99});
    const Bytes bad = codeSize(15);
    stray.bytes.insert(stray.bytes.end(), bad.begin() + 25, bad.end());
    // Within its screen, which the header check lets pass, a picture too large.
    GifBuilder large(16, 16);
    large.Picture(8192, 8193, 2, {});
    GifBuilder pictureless;
    pictureless.Trailer();
    const Bytes whole = Stripes();
    const Case cases[] = {
        {"code size 12 (past the decoder's tables)", codeSize(12), L"an LZW code size of 12, outside 1-11"},
        {"code size 15 (a crash)", codeSize(15), L"an LZW code size of 15, outside 1-11"},
        {"code size 255", codeSize(255), L"an LZW code size of 255, outside 1-11"},
        {"code size 0 (the decoder leaked)", codeSize(0), L"an LZW code size of 0, outside 1-11"},
        {"no pixels", empty.bytes, L"a picture of 0 x 0 pixels"},
        {"stray bytes", stray.bytes, L"an LZW code size of 15, outside 1-11"},
        {"too large", large.bytes, L"a picture of 8192 x 8193 pixels, more than the 67108864 pixels taken"},
        {"no picture", pictureless.bytes, L"the file holds no picture"},
        {"cut in the colour table", Bytes(whole.begin(), whole.begin() + 20), L"the file ends inside its colour table"},
        {"cut in the descriptor", Bytes(whole.begin(), whole.begin() + 30),
         L"the file ends inside its picture descriptor"},
    };
    for (const Case& c : cases) {
        trace->Clear();
        EXPECT_EQ(Load(c.bytes), nullptr) << c.name;
        EXPECT_EQ(Log(), L"Error: GIF picture " + dir.WideFile("picture.gif") + L" is not loaded: " + c.reason + L"\n")
            << c.name;
    }
    // Named as a GIF, a file of other bytes is refused the same way.
    trace->Clear();
    EXPECT_EQ(Load(PngBytes(2, 2), wxBITMAP_TYPE_GIF), nullptr);
    EXPECT_NE(Log().find(L"no GIF header"), std::wstring::npos) << Log();
}

TEST_F(GifTest, APictureHiddenInTheDataBlocksIsNeverDecoded)
{
    // After its end code the decoder goes on at the next data block: a
    // second block that holds a whole picture of code size 15 was read as
    // one and crashed it. Only the first picture is read, whatever follows.
    GifBuilder hidden;
    const Bytes bad = [] {
        GifBuilder gif;
        gif.Picture(4, 4, 15, kStripes);
        return Bytes(gif.bytes.begin() + 25, gif.bytes.end());
    }();
    hidden.Descriptor(4, 4, 2);
    hidden.Blocks(GifBuilder::Codes(kStripes, 2));
    hidden.Blocks(bad);
    hidden.End();
    hidden.Trailer();
    std::unique_ptr<wxImage> image = Load(hidden.bytes);
    ASSERT_NE(image, nullptr) << Log();
    ExpectSamePixels(*DecodeDirectly(Stripes()), *image);
    EXPECT_EQ(Log(), L"");
}

TEST_F(GifTest, SoundFilesDecodeAsTheDecoderReadsThem)
{
    struct Case {
        const char* name;
        Bytes bytes;
    };
    GifBuilder interlaced(4, 9);
    Bytes rows(36);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<unsigned char>(i / 4 % 4);
    interlaced.Picture(4, 9, 2, rows, 0x40);
    interlaced.Trailer();
    GifBuilder wide;
    wide.Picture(4, 4, 8, kStripes);
    wide.Trailer();
    // A transparent colour, and a picture larger than its screen.
    GifBuilder transparent(2, 2);
    transparent.bytes.insert(transparent.bytes.end(), {0x21, 0xF9, 4, 1, 0, 0, 2, 0});
    transparent.Picture(4, 4, 2, kStripes);
    transparent.Trailer();
    // wx's own writer codes with a growing table and clear codes when it is
    // full: a picture of many colours and 12 000 pixels gets there.
    wxImage many(120, 100);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 120; ++x) {
            const int k = (x * 7 + y * 3) % 200;
            many.SetRGB(x, y, static_cast<unsigned char>(k), static_cast<unsigned char>(255 - k),
                        static_cast<unsigned char>(k / 2));
        }
    }
    many.SetMaskColour(0, 255, 0);
    // wx writes only a picture that has a palette.
    unsigned char red[200], green[200], blue[200];
    for (int k = 0; k < 200; ++k) {
        red[k] = static_cast<unsigned char>(k);
        green[k] = static_cast<unsigned char>(255 - k);
        blue[k] = static_cast<unsigned char>(k / 2);
    }
    many.SetPalette(wxPalette(200, red, green, blue));
    wxMemoryOutputStream saved;
    ASSERT_TRUE(many.SaveFile(saved, wxBITMAP_TYPE_GIF));
    Bytes written(saved.GetSize());
    saved.CopyTo(written.data(), written.size());
    const Case cases[] = {
        {"code size 2", Stripes()},
        {"code size 8", wide.bytes},
        {"interlaced", interlaced.bytes},
        {"transparent", transparent.bytes},
        {"written by wx", written},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<wxImage> expected = DecodeDirectly(c.bytes);
        ASSERT_NE(expected, nullptr);
        std::unique_ptr<wxImage> image = Load(c.bytes);
        ASSERT_NE(image, nullptr) << Log();
        ExpectSamePixels(*expected, *image);
    }
    EXPECT_EQ(Log(), L"");
}

TEST_F(GifTest, CutOrInvalidDataShowsThePixelsReadAndLogsTheDamage)
{
    // Half the codes, then the end of the file: the first two rows are there.
    Bytes cut = Stripes();
    cut.resize(13 + 12 + 10 + 1 + 1 + 6);
    std::unique_ptr<wxImage> image = Load(cut);
    ASSERT_NE(image, nullptr) << Log();
    EXPECT_EQ(image->GetRed(1, 0), 255);
    EXPECT_EQ(image->GetGreen(2, 1), 255);
    EXPECT_EQ(image->GetBlue(3, 3), 0) << "a missing pixel takes the first colour";
    EXPECT_NE(Log().find(L"is damaged: 8 of its 16 pixels could be read"), std::wstring::npos) << Log();

    // A code the table does not hold yet ends the pixels there.
    trace->Clear();
    GifBuilder invalid;
    invalid.Descriptor(4, 4, 2);
    invalid.Blocks({0xCC, 0x01}); // clear, 1, then code 7 of a table that ends at 6
    invalid.End();
    invalid.Trailer();
    image = Load(invalid.bytes);
    ASSERT_NE(image, nullptr) << Log();
    EXPECT_EQ(image->GetRed(0, 0), 255);
    EXPECT_NE(Log().find(L"is damaged: 1 of its 16 pixels could be read"), std::wstring::npos) << Log();
}

} // namespace
