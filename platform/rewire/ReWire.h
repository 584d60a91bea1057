// The ReWire client library's entry points, as the ReWire device calls them.
// Linux has no ReWire: with no library installed, opening answers "library
// not loadable" (9) and every other entry point answers kNotOpen, which is
// what a machine without the library looks like to the caller. Tests install
// a scripted host (ScriptedHost.h) behind the same entry points.
//
// Results: kOk (1) for success; RWPComCheckConnectionImp answers
// kPortConnected (111) while the port is connected. All entry points run on
// the user-interface thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rewire {

constexpr int kOk = 1;
constexpr int kNotOpen = 2;
constexpr int kLibraryNotLoadable = 9;
constexpr int kLibraryTooOld = 101;
constexpr int kPortConnected = 111;
constexpr int kNothingToRead = 112;

using PortHandle = std::uintptr_t; // 0: no port

// What stands behind the entry points: the library and the mixer application.
class Library {
public:
    virtual ~Library() = default;
    virtual int Open() = 0;
    virtual int Close() = 0;
    virtual int IsMixerAppRunning(bool* running) = 0;
    virtual int LoadDevice(const char* name) = 0;
    virtual int UnloadDevice(const char* name) = 0;
    virtual int ComConnect(const char* signature, PortHandle* handle) = 0;
    virtual int ComCheckConnection(PortHandle handle) = 0;
    virtual int ComDisconnect(PortHandle handle) = 0;
    virtual int ComSend(PortHandle handle, int channel, std::size_t size, const void* message) = 0;
    // size: in, the buffer's capacity; out, the bytes written into it (a longer
    // message is cut to the capacity).
    virtual int ComRead(PortHandle handle, int channel, std::size_t* size, void* buffer) = 0;
};

// Puts a library behind the entry points (not owned); null removes it.
void InstallLibrary(Library* library);

int RWPOpenImp();
int RWPCloseImp();
int RWIsReWireMixerAppRunningImp(bool* running);
int RWPLoadDeviceImp(const char* deviceName);
int RWPUnloadDeviceImp(const char* deviceName);
int RWPComConnectImp(const char* signature, PortHandle* handle);
int RWPComCheckConnectionImp(PortHandle handle);
int RWPComDisconnectImp(PortHandle handle);
int RWPComSendImp(PortHandle handle, int channel, std::size_t size, const void* message);
int RWPComReadImp(PortHandle handle, int channel, std::size_t* size, void* buffer);

} // namespace rewire
