/*
 * Keeps a process-wide table of control factories and lets a host window build its control from
 * it. RegisterControl fills the table, CreateControl looks an id up and runs the factory, and the
 * control then belongs to the window. Each window also has a mutex-guarded message queue, which
 * its owner empties in posting order by calling PeekMessage and then DispatchMessage.
 */
#include "platform/flash/FlashControl.h"

#include <map>
#include <utility>

namespace flash {

namespace {

struct Registration {
    std::wstring classId;
    std::uint64_t fileVersion = 0;
    ControlFactory factory;
};

std::mutex g_registryMutex;

// Built on first use, so a registration made during static initialisation finds it ready. Callers
// hold g_registryMutex.
std::map<std::wstring, Registration>& Registry()
{
    static std::map<std::wstring, Registration> registry;
    return registry;
}

} // namespace

// The size is multiplied as size_t because 32 bits would overflow for 40000 x 40000 (4,800,000,000
// bytes); the trailing () zeroes the pixels.
Bitmap::Bitmap(std::int32_t width, std::int32_t height)
    : m_width(width), m_height(height),
      m_pixels(new std::uint8_t[std::size_t(3) * std::size_t(width) * std::size_t(height)]())
{
}

std::unique_ptr<Bitmap> Bitmap::Create(std::int32_t width, std::int32_t height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    return std::unique_ptr<Bitmap>(new Bitmap(width, height));
}

HostWindow::~HostWindow()
{
    // The control goes before the queue: its messages may refer to it.
    m_control.reset();
}

Result HostWindow::CreateControl(const std::wstring& programmaticId)
{
    ControlFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        auto it = Registry().find(programmaticId);
        if (it == Registry().end())
            return kClassNotRegistered;
        // Copied so that it runs with the mutex released: a factory that used the registry itself
        // would otherwise deadlock.
        factory = it->second.factory;
    }
    std::unique_ptr<Control> control = factory ? factory(*this) : nullptr;
    if (!control)
        return kFailed;
    // Reached only on success, so a failed call leaves an earlier control in place.
    m_control = std::move(control);
    return kOk;
}

void HostWindow::PostMessage(Message message)
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.push_back(std::move(message));
}

bool HostWindow::PeekMessage(Message& message)
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_queue.empty())
        return false;
    message = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

void HostWindow::DispatchMessage(Message& message)
{
    if (message)
        message();
}

bool InitModule()
{
    return true;
}

void TermModule() {}

bool RegisterHostWindowClasses()
{
    return true;
}

void RegisterControl(const std::wstring& programmaticId, const std::wstring& classId, std::uint64_t fileVersion,
                     ControlFactory factory)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    Registry()[programmaticId] = Registration{classId, fileVersion, std::move(factory)};
}

void UnregisterControl(const std::wstring& programmaticId)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    Registry().erase(programmaticId);
}

Result GetControlFileVersion(const std::wstring& classId, std::uint64_t& fileVersion)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    // The map is keyed by programmatic id, so a class id needs a scan; if entries share one, the
    // first in programmatic id order answers.
    for (const auto& [id, registration] : Registry()) {
        if (registration.classId == classId) {
            fileVersion = registration.fileVersion;
            return kOk;
        }
    }
    return kClassNotRegistered;
}

} // namespace flash
