// The QuickTime platform layer and the service over it. QuicktimeSystem is
// the installed layer: the platform start-up installs W32QuicktimeSystem,
// whose life spans the toolbox's, and the exit sequence deletes it.
// QuicktimeService is the singleton that keeps the Movie Toolbox entered for
// the players and carries the QuickTime sound setting.
//
// QTSGWorld is an off-screen world over a pixel buffer: 32-bit BGRA over
// memory of the world's own (the bitmap the buffer is set to), or '2vuy'
// (UYVY) rows that the toolbox allocates. Rows are top-down.
#pragma once

#include "core/Singleton.h"
#include "platform/quicktime/MovieToolbox.h"

#include <atomic>
#include <memory>
#include <string>

class PixelBuffer;

class QTSGWorld {
public:
    virtual ~QTSGWorld() = default;
    // The toolbox world, or null when none was made for the buffer's kind.
    virtual quicktime::GWorld* GetGWorld() const = 0;
    virtual int GetDevice() const { return 0; }
};

class W32QTSGWorld : public QTSGWorld {
public:
    // Makes the world for the buffer's kind and points the buffer at its
    // pixels (not owning). False when the toolbox refuses the world; a kind
    // other than BGRA or UYVY makes nothing and is no failure.
    bool Make(PixelBuffer& buffer);
    // Makes the world that was current at Make current again.
    ~W32QTSGWorld() override;
    quicktime::GWorld* GetGWorld() const override { return m_world.get(); }

private:
    std::unique_ptr<std::uint8_t[]> m_bitmap;  // the 32-bit world's pixels
    std::unique_ptr<quicktime::GWorld> m_world;
    quicktime::GWorld* m_previous = nullptr;
};

class QuicktimeSystem : public T_Installable<QuicktimeSystem> {
public:
    // A new world for the buffer, owned by the caller; null when it fails.
    virtual QTSGWorld* CreateGWorld(PixelBuffer* buffer) = 0;
    // False, with a line in the log, when the path names no file.
    virtual bool MakeFileSpec(const std::wstring& path, quicktime::FileSpec& spec) = 0;
};

class W32QuicktimeSystem : public QuicktimeSystem {
public:
    // Initialises the toolbox on the calling thread (the user-interface
    // thread) and enters the Movie Toolbox; movie times follow the installed
    // millisecond clock, and FFmpeg's messages go to the debug trace.
    W32QuicktimeSystem();
    ~W32QuicktimeSystem() override;

    QTSGWorld* CreateGWorld(PixelBuffer* buffer) override;
    bool MakeFileSpec(const std::wstring& path, quicktime::FileSpec& spec) override;
};

class QuicktimeService : public T_Singleton<QuicktimeService> {
public:
    ~QuicktimeService() override;

    // Forward to the installed system; null or false without one.
    QTSGWorld* CreateGWorld(PixelBuffer* buffer);
    bool MakeFileSpec(const std::wstring& path, quicktime::FileSpec& spec);

    // The settings store's name of the ALSA device that plays movie sound
    // (an ALSA PCM name such as "plughw:1,0"); without it, "default".
    static constexpr const wchar_t* kSoundDeviceKey = L"SOUNDDEVICE";

    // Whether movies keep their sound: set on the user-interface thread,
    // read by players on any thread. Off, no movie is heard, even one
    // opened while it was on. Setting it also takes the playback device's
    // name from the settings store.
    bool GetSoundFlag() const { return m_sound.load(); }
    void SetSoundFlag(bool sound);

private:
    friend class T_Singleton<QuicktimeService>;
    QuicktimeService();

    std::atomic<bool> m_sound{true};
};
