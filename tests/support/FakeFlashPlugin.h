// A Flash plug-in library for tests: a module built beside the tests from
// FakeFlashPlugin.cpp, loaded by the plug-in host like the real library.
//
// It plays a scripted movie: each instance starts with the variables and the
// frame count set here, "GotoFrame" moves its frame, and its paint event
// fills the host's frame with (frame & 0xFF, frame >> 8, 0x5A, 0xFF) in
// blue-green-red-unused order (FakeFlashFrameOf reads it back). Each new
// instance asks its page for the location through a "javascript:" URL, as
// movies do, and can delete the movie file it names before the host streams
// it. Every call it gets is recorded with its thread, and the export that
// would switch off local-file security counts its calls.
//
// The module and the test share one state, reached through the module's
// export kFakeFlashPluginStateName (FakeFlashPluginStateOf). The plug-in
// thread writes it while the test reads it, so it has a lock.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct FakeFlashPluginState {
    struct Call {
        std::string name;  // "NPP_New", "GotoFrame 49", "SetVariable text=", ...
        std::thread::id thread;
    };

    std::mutex mutex;
    // Read when an instance is made.
    std::int32_t totalFrames = 100;
    std::int32_t version = (10 << 16) | 3;
    std::map<std::string, std::string> variables;
    bool deleteMovieWhenInstantiated = false;

    // Written by the plug-in.
    std::vector<Call> calls;
    std::vector<std::string> parameters;  // "name=value" of the newest instance
    std::string movieUrl;                 // the URL of the newest movie stream
    std::size_t movieBytes = 0;           // the bytes it delivered
    std::string pageLocation;             // what the "javascript:" stream delivered
    std::uint32_t pluginTableSize = 0;
    std::uint32_t browserTableSize = 0;
    std::int32_t windowWidth = 0;
    std::int32_t windowHeight = 0;
    int securityCalls = 0;
    int liveInstances = 0;

    void Record(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({name, std::this_thread::get_id()});
    }
    std::vector<std::string> CallNames()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> names;
        for (const Call& call : calls)
            names.push_back(call.name);
        return names;
    }
    // The calls whose names begin with prefix.
    std::vector<std::string> Matching(const std::string& prefix)
    {
        std::vector<std::string> found;
        for (const std::string& name : CallNames())
            if (name.rfind(prefix, 0) == 0)
                found.push_back(name);
        return found;
    }
};

using FakeFlashPluginStateFunction = FakeFlashPluginState* (*)();
constexpr const char* kFakeFlashPluginStateName = "FakeFlashPlugin_State";

// Whether the library at that path is loaded in the process.
inline bool IsLibraryLoaded(const std::string& path)
{
    return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr;
}

// The state of the fake at that path, loading it when the host has not yet
// (the host's own load then finds the same module).
inline FakeFlashPluginState* FakeFlashPluginStateOf(const std::string& path)
{
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return nullptr;
    auto state = reinterpret_cast<FakeFlashPluginStateFunction>(dlsym(module, kFakeFlashPluginStateName));
    return state ? state() : nullptr;
}
