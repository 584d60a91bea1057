/*
 * Loads plug-in libraries through the dynamic loader and keeps one process-wide, mutex-guarded
 * queue of tasks, handed out in posting order.
 */
#include "platform/flash/PluginHost.h"

#include <dlfcn.h>

#include <deque>
#include <mutex>
#include <utility>

namespace flash {

namespace {

std::mutex g_taskMutex;

std::deque<PluginTask>& Tasks()
{
    static std::deque<PluginTask> tasks;
    return tasks;
}

} // namespace

void* LoadPluginLibrary(const std::string& utf8Path)
{
    if (utf8Path.empty() || utf8Path[0] != '/')
        return nullptr;
    return dlopen(utf8Path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// On glibc a null handle is RTLD_DEFAULT, so dlsym would search the whole process instead of
// failing.
void* FindPluginExport(void* library, const char* name)
{
    return library ? dlsym(library, name) : nullptr;
}

void PostPluginTask(PluginTask task)
{
    std::lock_guard<std::mutex> lock(g_taskMutex);
    Tasks().push_back(std::move(task));
}

bool TakePluginTask(PluginTask& task)
{
    std::lock_guard<std::mutex> lock(g_taskMutex);
    if (Tasks().empty())
        return false;
    // Moved out so that the caller runs it with the mutex free; the task may then post another.
    task = std::move(Tasks().front());
    Tasks().pop_front();
    return true;
}

} // namespace flash
