// What the browser plug-in host asks of the system: loading a plug-in
// library and finding its exports, and the queue of tasks posted to the
// plug-in thread, which the host runs between its calls into the plug-in
// (where a browser would run the thread's window messages).
//
// A library is loaded with every symbol bound at once and kept to itself;
// it is never unloaded. Paths are UTF-8 and must be absolute: a relative one
// is refused without being tried, so no library is ever looked for in the
// working folder or along the loader's search list.
#pragma once

#include <functional>
#include <string>

namespace flash {

// The library's handle, or null when it cannot be loaded (or the path is
// not absolute).
void* LoadPluginLibrary(const std::string& utf8Path);
// The export of that name, or null.
void* FindPluginExport(void* library, const char* name);

using PluginTask = std::function<void()>;

// Any thread: queues a task for the plug-in thread.
void PostPluginTask(PluginTask task);
// Takes the oldest queued task; false when none waits.
bool TakePluginTask(PluginTask& task);

} // namespace flash
