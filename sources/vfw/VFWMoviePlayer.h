// The Video for Windows family: the AVI loader and player over platform/vfw.
// It uses the top of sources/ only.

// The movie player over Video for Windows: the software clock runs on the
// caller's thread (no worker), and each shown position is decoded by the
// stream's frame decoder and stretched, nearest pixel, into a 32-bit
// top-down bitmap whose pixels are the output frame. Two positions on the
// same frame decode and draw it once.
#pragma once

#include "core/pixels/PixelBuffer.h"
#include "platform/vfw/AviFile.h"
#include "sources/DumbMoviePlayer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VFWMoviePlayer : public DumbMoviePlayer {
public:
    explicit VFWMoviePlayer(const std::wstring& mediaPath);
    ~VFWMoviePlayer() override;

    std::int32_t GetWidth() const override { return m_width; }
    std::int32_t GetHeight() const override { return m_height; }
    // Clears the new-frame flag; null once the end was met.
    PixelBuffer* GetFrame() override;
    // Always true once the end was met.
    bool IsFrameReady() override { return HasReachedEnd() || m_newFrame; }
    bool Open() override;
    void Close() override;
    bool Start() override;
    void Stop() override;
    void ShowFrameAt(double position) override;
    double GetCurrentTime() override { return m_shownPosition.load(); }
    std::wstring GetPlayerName() const override { return L"VideoForWindows Player"; }
    bool IsThreaded() const override { return false; }

    // What tests look at: pictures drawn, and the last result of the file.
    int GetDrawCount() const { return m_draws; }
    vfw::Result GetLastResult() const { return m_lastResult; }

protected:
    PixelBuffer* GetShownFrame() override;

private:
    bool OpenFile();

    std::unique_ptr<vfw::File> m_file;
    std::unique_ptr<vfw::Stream> m_stream;
    std::unique_ptr<vfw::FrameDecoder> m_decoder;
    vfw::FileInfo m_fileInfo;
    std::vector<std::uint8_t> m_streamFormat;
    vfw::Result m_lastResult = vfw::kOk;
    std::atomic<double> m_shownPosition{0};
    std::int32_t m_requestedTime = 0;
    std::int32_t m_lastSample = -1;
    bool m_newFrame = false;
    vfw::BitmapInfoHeader m_bitmapHeader;
    std::unique_ptr<std::uint8_t[]> m_bitmap;  // the 32-bit top-down picture
    std::unique_ptr<PixelBuffer> m_output;     // over m_bitmap
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    int m_draws = 0;
};
