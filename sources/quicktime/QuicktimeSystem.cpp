/*
 * Ties the toolbox's start-up and shut-down to one object, and makes off-screen worlds and file
 * specs for callers. QuicktimeService looks up the installed system at each forwarded call and
 * keeps no pointer to it. The service also enters the Movie Toolbox on its own account and passes
 * its sound flag on to it.
 */
#include "sources/quicktime/QuicktimeSystem.h"

#include "core/pixels/PixelBuffer.h"
#include "core/SetupData.h"
#include "core/system/SysTime.h"
#include "core/text/TextConversions.h"
#include "core/Trace.h"
#include "sources/FFmpegLog.h"

#include "platform/audio/Playback.h"

bool W32QTSGWorld::Make(PixelBuffer& buffer)
{
    // Recorded before anything can fail: CreateGWorld deletes a world whose Make returned false,
    // and the destructor then makes this one current.
    m_previous = quicktime::GetCurrentWorld();
    const std::int32_t width = buffer.GetWidth();
    const std::int32_t height = buffer.GetHeight();
    if (buffer.GetPixelKind() == PixelKindBgra32) {
        if (width <= 0 || height <= 0)
            return false;
        const std::int32_t rowBytes = width * 4;
        // The trailing () zeroes the pixels, and nothrow turns a failed allocation into the null
        // tested next. A 720 by 576 buffer takes 720 * 4 = 2880 bytes a row, 1,658,880 in all.
        m_bitmap.reset(new (std::nothrow) std::uint8_t[std::size_t(rowBytes) * std::size_t(height)]());
        if (!m_bitmap || quicktime::GWorld::Create(quicktime::k32BGRAPixelFormat, width, height, m_bitmap.get(),
                                                   rowBytes, m_world) != quicktime::kNoError)
            return false;
        buffer.Set(width, height, m_bitmap.get(), PixelKindBgra32, m_world->GetRowBytes() & 0x7fff, false);
        return true;
    }
    if (buffer.GetPixelKind() == PixelKindUyvy) {
        // No memory is passed in, so the pixel address and row length are read back from the
        // finished world.
        if (quicktime::GWorld::Create(quicktime::k2vuyPixelFormat, width, height, nullptr, 0, m_world) !=
            quicktime::kNoError)
            return false;
        buffer.Set(width, height, m_world->GetPixelBase(), PixelKindUyvy, m_world->GetRowBytes() & 0x7fff, false);
        return true;
    }
    return true;
}

// The body runs before the members are destroyed, so the previous world is current again before
// m_world goes; m_bitmap, declared first, is freed after the world that uses it.
W32QTSGWorld::~W32QTSGWorld()
{
    quicktime::SetCurrentWorld(m_previous);
}

namespace {

std::uint32_t MovieClock()
{
    return ReadSysMilliseconds();
}

} // namespace

W32QuicktimeSystem::W32QuicktimeSystem()
{
    InstallFFmpegLogHook();
    quicktime::Initialize();
    quicktime::SetClock(MovieClock);
    quicktime::SetSoundLog([](const std::string& line) { TraceLog(L"%ls", Utf8ToWide(line)); });
    quicktime::EnterMovies();
}

// Leaves the movies before the log and clock are taken out, and terminates the toolbox last.
W32QuicktimeSystem::~W32QuicktimeSystem()
{
    quicktime::ExitMovies();
    quicktime::SetSoundLog(nullptr);
    quicktime::SetClock(nullptr);
    quicktime::Terminate();
}

QTSGWorld* W32QuicktimeSystem::CreateGWorld(PixelBuffer* buffer)
{
    if (!buffer)
        return nullptr;
    auto* world = new W32QTSGWorld;
    if (!world->Make(*buffer)) {
        delete world;
        return nullptr;
    }
    return world;
}

bool W32QuicktimeSystem::MakeFileSpec(const std::wstring& path, quicktime::FileSpec& spec)
{
    // UTF-8 names the file exactly; an 8-bit stand-in could name another.
    std::string utf8;
    if (!WideToUtf8(path, utf8)) {
        TraceLog(L"Failed getting multibyte file name: %ls", path);
        return false;
    }
    if (quicktime::NativePathToFileSpec(utf8, spec) != quicktime::kNoError) {
        TraceLog(L"Failed getting FSRef, file: %ls", path);
        return false;
    }
    return true;
}

QuicktimeService::QuicktimeService()
{
    quicktime::EnterMovies();
    quicktime::SetSoundEnabled(m_sound.load());
}

QuicktimeService::~QuicktimeService()
{
    quicktime::ExitMovies();
}

void QuicktimeService::SetSoundFlag(bool sound)
{
    m_sound.store(sound);
    quicktime::SetSoundEnabled(sound);
    // The playback device the user named, read where the store may be read.
    std::wstring device;
    SetupData::GetInstance()->GetString(kSoundDeviceKey, device);
    std::string name;
    // After a failed conversion an empty name is passed on, whatever the conversion left behind.
    if (!WideToUtf8(device, name))
        name.clear();
    platform_audio::SetPlaybackDeviceName(name);
}

QTSGWorld* QuicktimeService::CreateGWorld(PixelBuffer* buffer)
{
    QuicktimeSystem* system = QuicktimeSystem::Get();
    return system ? system->CreateGWorld(buffer) : nullptr;
}

bool QuicktimeService::MakeFileSpec(const std::wstring& path, quicktime::FileSpec& spec)
{
    QuicktimeSystem* system = QuicktimeSystem::Get();
    return system && system->MakeFileSpec(path, spec);
}
