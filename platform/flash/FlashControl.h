// What the Flash player asks of the control hosting layer: the hosting
// module, a hidden top-level window with a control-host child window, the
// control that the host creates by programmatic id, and the control's calls.
//
// Linux has no Flash control. The hosting module and the windows succeed and
// do nothing; the registry of controls is empty, so creating a control fails
// with kClassNotRegistered and no version can be read. Tests register a
// control of their own (RegisterControl) behind the same calls.
//
// Contract: the calls on windows, hosts and controls run on the one thread
// that owns them (the player's user-interface thread); the registry itself
// may be used from any thread. Every control call answers a result code,
// kOk on success.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace flash {

using Result = std::int32_t;
constexpr Result kOk = 0;
constexpr Result kFailed = static_cast<Result>(0x80004005);
constexpr Result kNoInterface = static_cast<Result>(0x80004002);
constexpr Result kClassNotRegistered = static_cast<Result>(0x80040154);

// The movie's ready state once it has loaded completely.
constexpr std::int32_t kReadyStateComplete = 4;
// Scale mode: the movie stretched to the host's size.
constexpr std::int32_t kScaleExactFit = 2;

// A picture the control draws into: top-down rows of 24-bit pixels (blue,
// green, red), each row exactly 3 x width bytes.
class Bitmap {
public:
    // Null for a size that is not positive.
    static std::unique_ptr<Bitmap> Create(std::int32_t width, std::int32_t height);

    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }
    std::int32_t GetBytesPerRow() const { return 3 * m_width; }
    std::uint8_t* GetPixels() { return m_pixels.get(); }

private:
    Bitmap(std::int32_t width, std::int32_t height);

    std::int32_t m_width;
    std::int32_t m_height;
    std::unique_ptr<std::uint8_t[]> m_pixels;
};

class Control {
public:
    virtual ~Control() = default;

    virtual Result LoadMovie(std::int32_t layer, const std::wstring& path) = 0;
    virtual Result PutMenu(bool menu) = 0;
    virtual Result PutLoop(bool loop) = 0;
    virtual Result PutScaleMode(std::int32_t mode) = 0;
    virtual Result PutEmbedMovie(bool embed) = 0;
    virtual Result GetReadyState(std::int32_t& state) = 0;
    virtual Result GetTotalFrames(std::int32_t& frames) = 0;
    virtual Result PutAllowScriptAccess(const std::wstring& access) = 0;
    // Major version in the high 16 bits, minor in the low 16.
    virtual Result GetFlashVersion(std::int32_t& version) = 0;
    virtual Result GotoFrame(std::int32_t frame) = 0;
    // A variable that the movie does not have answers a failure.
    virtual Result GetVariable(const std::wstring& name, std::wstring& value) = 0;
    virtual Result SetVariable(const std::wstring& name, const std::wstring& value) = 0;
    virtual Result PutFlashVars(const std::wstring& vars) = 0;
    // Draws the current frame over the whole bitmap.
    virtual Result Draw(Bitmap& bitmap) = 0;
};

// A message waiting in a host window's queue: what dispatching it runs.
using Message = std::function<void()>;

// The control-host child window of size width x height. It owns the control
// it creates and a queue of messages that the control posts to itself and
// that the owner dispatches.
class HostWindow {
public:
    HostWindow(std::int32_t width, std::int32_t height) : m_width(width), m_height(height) {}
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Creates the control registered under the programmatic id in this host;
    // kClassNotRegistered when none is, kFailed when the factory gives none.
    Result CreateControl(const std::wstring& programmaticId);
    // The created control, or null. Owned by the host.
    Control* GetControl() const { return m_control.get(); }

    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }

    // Any thread.
    void PostMessage(Message message);
    // Takes the oldest waiting message; false when none waits.
    bool PeekMessage(Message& message);
    static void DispatchMessage(Message& message);

private:
    std::int32_t m_width;
    std::int32_t m_height;
    std::unique_ptr<Control> m_control;
    std::mutex m_queueMutex;
    std::deque<Message> m_queue;
};

// An invisible top-level window that parents the host window. Nothing to do
// here: it only has to exist while the host does.
class Window {
public:
    Window(const std::wstring& className, const std::wstring& title) : m_className(className), m_title(title) {}
    const std::wstring& GetClassName() const { return m_className; }
    const std::wstring& GetTitle() const { return m_title; }

private:
    std::wstring m_className;
    std::wstring m_title;
};

// The hosting module: its start, its end and the registration of the host
// window classes. All succeed.
bool InitModule();
void TermModule();
bool RegisterHostWindowClasses();

// Makes a new control for a host.
using ControlFactory = std::function<std::unique_ptr<Control>(HostWindow& host)>;

// Registers a control under its programmatic id and class id, with the file
// version of its module (major version in the high 16 bits of the most
// significant 32). A second registration under the same programmatic id
// replaces the first.
void RegisterControl(const std::wstring& programmaticId, const std::wstring& classId, std::uint64_t fileVersion,
                     ControlFactory factory);
void UnregisterControl(const std::wstring& programmaticId);

// The file version of the module registered under the class id; kClassNotRegistered
// when no control has that class id.
Result GetControlFileVersion(const std::wstring& classId, std::uint64_t& fileVersion);

} // namespace flash
