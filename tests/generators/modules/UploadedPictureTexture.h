// A generator texture that holds a picture the test made in memory and
// uploaded, so that gl tests of modules know every texel they sample: one
// colour (with its alpha), or a pattern in which every pixel differs.
#pragma once

#include "core/pixels/PixelBuffer.h"
#include "core/ValueTypes.h"
#include "generators/GeneratorTexture.h"
#include "gpu/textures/BitmapTexture2D.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class UploadedPictureTexture : public GeneratorTexture {
public:
    // colour(x, y) gives blue, green, red and alpha of each pixel.
    using Colour = std::function<void(int x, int y, std::uint8_t bgra[4])>;

    UploadedPictureTexture(std::wstring name, GPU::Renderer* renderer, IntSize size, const Colour& colour)
        : GeneratorTexture(std::move(name))
    {
        m_picture.reset(PixelBuffer::Create(size.width, size.height, PixelKindBgra32, true));
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                colour(x, y, m_picture->GetRow(y) + 4 * x);
        m_upload.reset(GPU::CreateBitmapTexture2D(renderer, m_picture.get()));
        m_texture = m_upload.get();
    }
    ~UploadedPictureTexture() override { m_texture = nullptr; }

    bool Parse(const XmlElement*) override { return true; }
    bool Start() override { return true; }
    void Stop() override {}

    static Colour Solid(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 255)
    {
        return [=](int, int, std::uint8_t bgra[4]) {
            bgra[0] = blue, bgra[1] = green, bgra[2] = red, bgra[3] = alpha;
        };
    }
    // Opaque, every pixel of a picture up to 64 by 64 its own colour.
    static Colour Pattern()
    {
        return [](int x, int y, std::uint8_t bgra[4]) {
            bgra[0] = std::uint8_t(4 * x);
            bgra[1] = std::uint8_t(5 * y);
            bgra[2] = std::uint8_t(255 - 3 * (x + y));
            bgra[3] = 255;
        };
    }

private:
    std::unique_ptr<PixelBuffer> m_picture;
    std::unique_ptr<GPU::BitmapTexture2D> m_upload;
};
