// Plays a Flash movie through the Flash browser plug-in library, as a
// browser would but without a browser or a window: the plug-in draws
// windowless into the host's 32-bit frame, the host streams the movie file
// into the instance itself, scripts the movie through the plug-in's
// scriptable object ("GotoFrame", "GetVariable", "SetVariable",
// "TotalFrames", "FlashVersion", "StopPlay") and sends it a paint event.
//
// Every call into the plug-in runs on the plug-in thread (OSXFlashThreader):
// the operations here send FlashCommand records there, and the On-thread
// operations are what those commands run. Opening makes one instance to
// learn the movie's frames, variables and duration and destroys it again;
// each start makes the instance that plays (streaming the file anew) and each
// stop ends it. The last Release stops the player, which must happen before
// it is deleted.
//
// The frame lock guards the frame: the plug-in paints under it and the frame
// is freed under it, so an upload that holds it never reads freed pixels.
#pragma once

#include "platform/flash/PluginInterface.h"
#include "sources/flash/FlashMoviePlayer.h"
#include "sources/flash/SwfHeader.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class FlashCommand;
class FlashPluginLibrary;
class OSXFlashThreadMessenger;
class PixelBuffer;

namespace MozillaHost {

class OSXFlashMoviePlayer : public FlashMoviePlayer {
public:
    // portablePath: the movie's resolved path with '/' separators.
    explicit OSXFlashMoviePlayer(const std::wstring& portablePath);
    // Ends an instance left behind (a player deleted unstopped).
    ~OSXFlashMoviePlayer() override;

    std::int32_t GetWidth() const override { return m_width.load(); }
    std::int32_t GetHeight() const override { return m_height.load(); }
    // Takes the frame: clears the ready flag; null once the movie met its end
    // and while no instance plays.
    PixelBuffer* GetFrame() override;
    bool Open() override;
    void Close() override {}
    bool Start() override;
    void Stop() override;
    bool IsFrameReady() override { return m_frameReady.load(); }
    std::wstring GetInfo() const override;
    std::wstring GetPlayerName() const override { return GetPluginName(); }
    bool IsThreaded() const override { return true; }
    void LockFrame() override { m_frameMutex.lock(); }
    void UnlockFrame() override { m_frameMutex.unlock(); }
    void ShowFrameAt(double position) override;
    double GetCurrentTime() override { return m_lastShownPosition.load(); }

    // The movie's URL as the plug-in is given it: "file://", the absolute
    // path in UTF-8, with space, '#', '?', '%' and bytes above 0x7F written
    // as "%XX". Plug-in thread.
    const std::string& GetMovieUrl() const { return m_movieUrl; }
    // Every plug-in player's name: "Netscape Flash Player" until the first
    // instance tells its version.
    static std::wstring GetPluginName();
    // At least 1 after an instantiation.
    std::int32_t GetFrameCount() const { return m_frameCount; }

    // The URL of a movie at that path (see GetMovieUrl).
    static std::string MovieUrlOf(const std::wstring& path);

    static constexpr std::int32_t kVariableBufferSize = 32768;

protected:
    PixelBuffer* GetShownFrame() override;
    // Adds a parameter of the instance being made; a name already there
    // keeps its first value. 0, or -1 when the parameter cannot be added.
    int AddParameter(const std::string& name, const std::string& value);
    const std::vector<std::pair<std::string, std::string>>& GetParameters() const { return m_parameters; }

private:
    friend class ::OSXFlashThreadMessenger;

    // What the plug-in thread runs.
    bool Instantiate();
    void DestroyInstance();
    bool Restart();
    void StopInstance();
    void GoToPosition(double position);
    bool HasVariableOnThread(const std::wstring& name);
    bool GetVariableOnThread(const std::wstring& name, std::wstring& value);
    bool SetVariableOnThread(const std::wstring& name, const std::wstring& value);

    bool SendCommand(FlashCommand& command) override;
    // The steps of an instantiation after the library is loaded.
    bool CreateInstance();
    bool CreateBitmap();
    bool SetWindow();
    void QueryFlashVersion();
    bool StreamMovie();
    void ReadFrameCount();
    // Calls a method of the scriptable object; false without one.
    bool Invoke(const char* method, const np::Variant* arguments, std::uint32_t count, np::Variant& result);
    void ReleaseResult(np::Variant& result);
    bool GetVariableText(const std::string& name, std::string& text);
    // Runs the tasks posted to the plug-in thread for up to 1 s of the
    // program clock.
    void RunPendingTasks();
    bool HasInstance() const { return m_instanceMade.load(); }

    FlashPluginLibrary* m_library = nullptr;
    std::vector<std::pair<std::string, std::string>> m_parameters;
    np::Instance m_instance{};
    // The plug-in made the instance and has not destroyed it yet.
    std::atomic<bool> m_instanceMade{false};
    np::Object* m_scriptable = nullptr;  // one reference
    np::SavedData* m_savedData = nullptr;
    np::Window m_window{};
    np::Drawable m_drawable{};
    std::string m_movieUrl;
    np::Event m_paintEvent{np::kEventPaint, 0, 0};
    std::unique_ptr<std::uint8_t[]> m_pixels;  // the bitmap the plug-in paints
    SwfHeader m_header;
    std::atomic<std::int32_t> m_width{640};
    std::atomic<std::int32_t> m_height{480};
    std::int32_t m_bitsPerPixel = 32;
    std::int32_t m_frameCount = 1;
    mutable std::mutex m_infoMutex;
    std::wstring m_infoText = L"Flash";
    std::atomic<bool> m_frameReady{false};
    std::unique_ptr<PixelBuffer> m_frame;  // wraps the bitmap's pixels
    std::atomic<double> m_lastShownPosition{0};
    std::mutex m_frameMutex;
    bool m_restart = false;  // plug-in thread
};

} // namespace MozillaHost
