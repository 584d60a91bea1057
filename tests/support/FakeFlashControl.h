// A Flash control for tests, registered behind the platform's control
// registry under the programmatic id and class id the player asks for.
//
// It plays a scripted movie: a frame count, a version, variables (a missing
// one fails to read), and a picture that encodes the frame shown. GotoFrame
// posts a message to its host window and only that message, once
// dispatched, moves the picture to the frame, so a player that never pumps
// its host's queue draws a stale picture. Every pixel of a drawn frame is
// (frame & 0xFF, frame >> 8, 0x5A) in blue-green-red order.
//
// The movie records each call (its name and the thread it came on) and
// outlives the controls made on it, so a test can read it after the player
// is gone. Calls arrive on the player's user-interface thread; the test reads
// the record from its own thread, so the record has a lock.
#pragma once

#include "platform/flash/FlashControl.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct FakeFlashMovie {
    struct Call {
        std::wstring name;  // "LoadMovie", "SetVariable isrunning=true", ...
        std::thread::id thread;
    };

    std::int32_t totalFrames = 100;
    std::int32_t version = (9 << 16) | 45;
    std::int32_t readyState = flash::kReadyStateComplete;
    // Calls of these names answer kFailed.
    std::vector<std::wstring> failing;
    std::map<std::wstring, std::wstring> variables;

    void Record(const std::wstring& name)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({name, std::this_thread::get_id()});
    }
    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    std::vector<std::wstring> CallNames()
    {
        std::vector<std::wstring> names;
        for (const Call& call : Calls())
            names.push_back(call.name);
        return names;
    }
    std::wstring Variable(const std::wstring& name)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return variables[name];
    }
    bool Fails(const std::wstring& name) const
    {
        for (const std::wstring& f : failing)
            if (f == name)
                return true;
        return false;
    }

    std::mutex mutex;
    std::vector<Call> calls;
};

// The frame a picture drawn by the fake shows.
inline std::int32_t FakeFlashFrameOf(const std::uint8_t* pixel)
{
    return std::int32_t(pixel[0]) | std::int32_t(pixel[1]) << 8;
}

class FakeFlashControl : public flash::Control {
public:
    FakeFlashControl(std::shared_ptr<FakeFlashMovie> movie, flash::HostWindow& host) : m_movie(movie), m_host(host) {}

    flash::Result LoadMovie(std::int32_t, const std::wstring& path) override { return Answer(L"LoadMovie " + path); }
    flash::Result PutMenu(bool) override { return Answer(L"PutMenu"); }
    flash::Result PutLoop(bool) override { return Answer(L"PutLoop"); }
    flash::Result PutScaleMode(std::int32_t mode) override { return Answer(L"PutScaleMode " + std::to_wstring(mode)); }
    flash::Result PutEmbedMovie(bool) override { return Answer(L"PutEmbedMovie"); }
    flash::Result GetReadyState(std::int32_t& state) override
    {
        state = m_movie->readyState;
        return Answer(L"GetReadyState");
    }
    flash::Result GetTotalFrames(std::int32_t& frames) override
    {
        frames = m_movie->totalFrames;
        return Answer(L"GetTotalFrames");
    }
    flash::Result PutAllowScriptAccess(const std::wstring& access) override
    {
        return Answer(L"PutAllowScriptAccess " + access);
    }
    flash::Result GetFlashVersion(std::int32_t& version) override
    {
        version = m_movie->version;
        return Answer(L"GetFlashVersion");
    }
    flash::Result GotoFrame(std::int32_t frame) override
    {
        m_host.PostMessage([this, frame] { m_shownFrame = frame; });
        return Answer(L"GotoFrame " + std::to_wstring(frame));
    }
    flash::Result GetVariable(const std::wstring& name, std::wstring& value) override
    {
        const flash::Result result = Answer(L"GetVariable " + name);
        std::lock_guard<std::mutex> lock(m_movie->mutex);
        auto it = m_movie->variables.find(name);
        if (result != flash::kOk || it == m_movie->variables.end())
            return flash::kFailed;
        value = it->second;
        return flash::kOk;
    }
    flash::Result SetVariable(const std::wstring& name, const std::wstring& value) override
    {
        const flash::Result result = Answer(L"SetVariable " + name + L"=" + value);
        std::lock_guard<std::mutex> lock(m_movie->mutex);
        auto it = m_movie->variables.find(name);
        if (result != flash::kOk || it == m_movie->variables.end())
            return flash::kFailed;
        it->second = value;
        return flash::kOk;
    }
    flash::Result PutFlashVars(const std::wstring& vars) override { return Answer(L"PutFlashVars " + vars); }
    flash::Result Draw(flash::Bitmap& bitmap) override
    {
        std::uint8_t* p = bitmap.GetPixels();
        const std::size_t pixels = std::size_t(bitmap.GetWidth()) * std::size_t(bitmap.GetHeight());
        for (std::size_t i = 0; i < pixels; ++i, p += 3) {
            p[0] = std::uint8_t(m_shownFrame & 0xFF);
            p[1] = std::uint8_t(m_shownFrame >> 8);
            p[2] = 0x5A;
        }
        return Answer(L"Draw");
    }

private:
    flash::Result Answer(const std::wstring& call)
    {
        m_movie->Record(call);
        const std::wstring name = call.substr(0, call.find(L' '));
        return m_movie->Fails(name) ? flash::kFailed : flash::kOk;
    }

    std::shared_ptr<FakeFlashMovie> m_movie;
    flash::HostWindow& m_host;
    std::int32_t m_shownFrame = 0;
};

// Registers a fake control for its lifetime as the Flash control, with the
// given major version of its module.
class ScopedFakeFlashControl {
public:
    explicit ScopedFakeFlashControl(std::int32_t majorVersion = 9)
        : movie(std::make_shared<FakeFlashMovie>())
    {
        std::shared_ptr<FakeFlashMovie> shared = movie;
        flash::RegisterControl(kProgrammaticId, kClassId, std::uint64_t(majorVersion) << 48,
                               [shared](flash::HostWindow& host) -> std::unique_ptr<flash::Control> {
                                   return std::make_unique<FakeFlashControl>(shared, host);
                               });
    }
    ~ScopedFakeFlashControl() { flash::UnregisterControl(kProgrammaticId); }
    ScopedFakeFlashControl(const ScopedFakeFlashControl&) = delete;
    ScopedFakeFlashControl& operator=(const ScopedFakeFlashControl&) = delete;

    static constexpr const wchar_t* kProgrammaticId = L"ShockwaveFlash.ShockwaveFlash";
    static constexpr const wchar_t* kClassId = L"{D27CDB6E-AE6D-11cf-96B8-444553540000}";

    std::shared_ptr<FakeFlashMovie> movie;
};
