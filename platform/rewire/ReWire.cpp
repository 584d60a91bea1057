/*
 * Forwards each entry point to the Library that g_library points at, and answers with a fixed code
 * while that pointer is null. The pointer is borrowed, so a library has to stay alive until
 * another one or null takes its place.
 */
#include "platform/rewire/ReWire.h"

namespace rewire {

namespace {
Library* g_library = nullptr;
} // namespace

void InstallLibrary(Library* library)
{
    g_library = library;
}

int RWPOpenImp()
{
    return g_library ? g_library->Open() : kLibraryNotLoadable;
}

int RWPCloseImp()
{
    return g_library ? g_library->Close() : kNotOpen;
}

int RWIsReWireMixerAppRunningImp(bool* running)
{
    // Preset, so the caller reads false even when no library answers or ScriptedHost returns early
    // without writing it.
    if (running)
        *running = false;
    return g_library ? g_library->IsMixerAppRunning(running) : kNotOpen;
}

int RWPLoadDeviceImp(const char* deviceName)
{
    return g_library ? g_library->LoadDevice(deviceName) : kNotOpen;
}

int RWPUnloadDeviceImp(const char* deviceName)
{
    return g_library ? g_library->UnloadDevice(deviceName) : kNotOpen;
}

int RWPComConnectImp(const char* signature, PortHandle* handle)
{
    if (handle)
        *handle = 0;
    return g_library ? g_library->ComConnect(signature, handle) : kNotOpen;
}

int RWPComCheckConnectionImp(PortHandle handle)
{
    return g_library ? g_library->ComCheckConnection(handle) : kNotOpen;
}

int RWPComDisconnectImp(PortHandle handle)
{
    return g_library ? g_library->ComDisconnect(handle) : kNotOpen;
}

int RWPComSendImp(PortHandle handle, int channel, std::size_t size, const void* message)
{
    return g_library ? g_library->ComSend(handle, channel, size, message) : kNotOpen;
}

int RWPComReadImp(PortHandle handle, int channel, std::size_t* size, void* buffer)
{
    // Only this branch clears size: an installed library still needs the capacity that comes in
    // through it.
    if (!g_library) {
        if (size)
            *size = 0;
        return kNotOpen;
    }
    return g_library->ComRead(handle, channel, size, buffer);
}

} // namespace rewire
