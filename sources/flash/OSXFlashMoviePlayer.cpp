/*
 * Runs a Flash movie inside a browser plug-in (NPAPI) and lets it paint into a pixel buffer that
 * the player owns. Open, Start, Stop and ShowFrameAt wrap their request in a FlashCommand and send
 * it through the plug-in thread's messenger, while the methods further down talk to the plug-in
 * itself. Instantiate builds everything in a fixed order: library, movie header, bitmap, instance,
 * window, movie data, frame count. GoToPosition then pushes the variables, moves the movie, paints
 * under m_frameMutex and raises m_frameReady. DestroyInstance undoes it all and may be called at
 * any stage of the build.
 */
#include "sources/flash/OSXFlashMoviePlayer.h"

#include "core/pixels/PixelBuffer.h"
#include "core/files/SysFileSystem.h"
#include "core/text/TextConversions.h"
#include "core/system/TimeService.h"
#include "core/Trace.h"
#include "core/files/VexFile.h"
#include "core/text/WideFormat.h"
#include "gpu/display/VisualSizer.h"
#include "platform/flash/PluginHost.h"
#include "sources/flash/FlashCommand.h"
#include "sources/flash/FlashPluginLibrary.h"
#include "sources/flash/OSXFlashThreader.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace MozillaHost {

namespace {

constexpr std::int32_t kDefaultWidth = 640;
constexpr std::int32_t kDefaultHeight = 480;
constexpr double kTaskPumpSeconds = 1.0;
const char kMimeType[] = "application/x-shockwave-flash";
// Also the mark for "version not yet known": QueryFlashVersion asks the plug-in only while the
// name still equals this text.
const wchar_t kUnnamedPlugin[] = L"Netscape Flash Player";

// Written once by the plug-in thread, read by any.
std::mutex g_pluginNameMutex;
std::wstring g_pluginName = kUnnamedPlugin;

void SetPluginName(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(g_pluginNameMutex);
    g_pluginName = name;
}

// The variant borrows the characters of text and copies nothing, so the string must outlive every
// use of the variant. A temporary as the argument would leave it pointing at freed memory.
np::Variant StringVariant(const std::string& text)
{
    np::Variant variant{};
    variant.type = np::VariantString;
    variant.value.stringValue.characters = text.data();
    variant.value.stringValue.length = std::uint32_t(text.size());
    return variant;
}

// UTF-8, or Latin-1 when the text does not convert; a text that converts to
// nothing although it is not empty is taken as Latin-1 too.
std::string ToPluginText(const std::wstring& text)
{
    std::string out;
    if (!WideToUtf8(text, out) || (out.empty() && !text.empty()))
        out = WideToNarrow(text);
    return out;
}

} // namespace

// Returns a copy made under the lock, so the caller's text stays the same when the plug-in thread
// writes the name.
std::wstring OSXFlashMoviePlayer::GetPluginName()
{
    std::lock_guard<std::mutex> lock(g_pluginNameMutex);
    return g_pluginName;
}

std::string OSXFlashMoviePlayer::MovieUrlOf(const std::wstring& path)
{
    std::string absolute = ToPluginText(path);
    if (absolute.empty() || absolute[0] != '/') {
        char folder[4096];
        if (getcwd(folder, sizeof folder))
            absolute = std::string(folder) + "/" + absolute;
    }
    std::string url = "file://";
    // The bytes are read as unsigned, because with a signed char those above 0x7F would be
    // negative and miss the last test. A UTF-8 "é" (C3 A9) comes out as "%C3%A9".
    for (unsigned char c : absolute) {
        // The percent sign is escaped too, so a file really named "a%20b" becomes "a%2520b" and
        // decodes back to its own name.
        if (c == ' ' || c == '#' || c == '?' || c == '%' || c > 0x7F) {
            // Room for the percent sign, two hex digits and the closing zero.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", unsigned(c));
            url += escaped;
        } else {
            url += char(c);
        }
    }
    return url;
}

OSXFlashMoviePlayer::OSXFlashMoviePlayer(const std::wstring& portablePath) : FlashMoviePlayer(portablePath) {}

OSXFlashMoviePlayer::~OSXFlashMoviePlayer()
{
    // The plug-in must never keep an instance whose host is gone.
    if (HasInstance() && OSXFlashThreader::PeekInstance()) {
        FlashCommand command(this, FlashCommandClose);
        SendCommand(command);
    }
}

// The command lives on the caller's stack and its result is read straight after Send, so this
// relies on Send returning only when the command is finished. Without a thread nothing is sent,
// and the result is the one the command was created with.
bool OSXFlashMoviePlayer::SendCommand(FlashCommand& command)
{
    if (OSXFlashThreader* threader = OSXFlashThreader::GetInstance())
        threader->GetMessenger().Send(command);
    return command.GetResult();
}

PixelBuffer* OSXFlashMoviePlayer::GetFrame()
{
    // Cleared before the frame is fetched, so that a frame finished after this point raises the
    // flag again and is not missed.
    m_frameReady.store(false);
    return GetShownFrame();
}

// The buffer stays the player's property: the pointer holds until CreateBitmap or DestroyInstance
// replaces or drops the frame. It is null at the movie's end and while there is no bitmap.
PixelBuffer* OSXFlashMoviePlayer::GetShownFrame()
{
    return HasReachedEnd() ? nullptr : m_frame.get();
}

// A trial run: the close is sent whether or not the open worked, and the answer is that of the
// open.
bool OSXFlashMoviePlayer::Open()
{
    FlashCommand open(this, FlashCommandOpen);
    const bool opened = SendCommand(open);
    FlashCommand close(this, FlashCommandClose);
    SendCommand(close);
    return opened;
}

bool OSXFlashMoviePlayer::Start()
{
    FlashCommand command(this, FlashCommandStart);
    if (!SendCommand(command))
        return false;
    // The base player starts only after the plug-in side has succeeded; Stop goes the other way
    // round, base player first.
    return DumbMoviePlayer::Start();
}

void OSXFlashMoviePlayer::Stop()
{
    DumbMoviePlayer::Stop();
    FlashCommand command(this, FlashCommandStop);
    SendCommand(command);
}

std::wstring OSXFlashMoviePlayer::GetInfo() const
{
    std::lock_guard<std::mutex> lock(m_infoMutex);
    return m_infoText;
}

void OSXFlashMoviePlayer::ShowFrameAt(double position)
{
    // Stored here already, so that the requested position can be read before the command has run;
    // GoToPosition stores it again.
    m_lastShownPosition.store(position);
    FlashCommand command(this, FlashCommandGoToPosition);
    command.SetArgument(position);
    SendCommand(command);
}

// Builds a complete instance from nothing. A step that fails returns false and leaves the results
// of earlier steps in place; Restart clears them with DestroyInstance, and so does the next call
// here.
bool OSXFlashMoviePlayer::Instantiate()
{
    TraceDebug(L"Init %ls", GetMediaPath());
    // Whatever an earlier instantiation left goes first.
    DestroyInstance();
    m_library = &FlashPluginLibrary::GetInstance();
    m_frameCount = 0;
    m_frameReady.store(false);
    std::int32_t width = kDefaultWidth;
    std::int32_t height = kDefaultHeight;
    m_bitsPerPixel = 32;
    // The sizer receives 640 x 480 and may change both numbers in place; the bitmap, the window
    // and the plug-in parameters all take the result.
    if (VisualSizer* sizer = GetOutputSizer(VisualKindFlash))
        sizer->Adjust(width, height);
    m_width.store(width);
    m_height.store(height);

    if (!m_library->EnsureLoaded()) {
        if (m_library->TakeFirstFailure())
            TraceLog(L"Error in flash player: could not initialize plugin");
        return false;
    }
    m_movieUrl = MovieUrlOf(GetMediaPath());
    {
        std::lock_guard<std::mutex> lock(m_infoMutex);
        m_infoText = L"Flash";
    }
    // Any result but 0 means the header could not be read; the info text then stays at plain
    // "Flash".
    if (ReadSwfHeader(GetMediaPath(), m_header) != 0)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_infoMutex);
        m_infoText = FormatWideString(L"Flash %d", int(m_header.version));
    }
    if (!CreateBitmap())
        return false;
    if (!CreateInstance())
        return false;
    // The duration has to wait for CreateInstance, because the frame count comes from the movie
    // once it has been streamed.
    SetDuration(DurationOfFrames(m_header, m_frameCount));
    return FlashMoviePlayer::Open();
}

bool OSXFlashMoviePlayer::CreateBitmap()
{
    const std::int32_t width = m_width.load();
    const std::int32_t height = m_height.load();
    // Each factor is widened before multiplying, so the product is not formed in 32 bits. For 640
    // x 480 at 32 bits it is 640 x 480 x 4 = 1228800 bytes, which the allocation sets to zero.
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * std::size_t(m_bitsPerPixel / 8);
    std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[bytes]());
    std::unique_ptr<PixelBuffer> frame(pixels ? PixelBuffer::CreateEmpty() : nullptr);
    if (!frame) {
        TraceLog(L"Error in flash player: could not allocate bitmap");
        return false;
    }
    frame->Set(width, height, pixels.get(), PixelKindBgra32, 4 * width, false);
    // All that can fail is done before this point, so a failure leaves the old members untouched.
    // Pixels and frame change under one lock, because the frame describes exactly these pixels.
    std::lock_guard<std::mutex> lock(m_frameMutex);
    m_pixels = std::move(pixels);
    m_frame = std::move(frame);
    return true;
}

// The first value given for a name wins, and a repeated name still returns 0. DestroyInstance has
// to empty the list between instances; otherwise the old width and height would be kept after a
// change of size.
int OSXFlashMoviePlayer::AddParameter(const std::string& name, const std::string& value)
{
    for (const auto& parameter : m_parameters)
        if (parameter.first == name)
            return 0;
    try {
        m_parameters.emplace_back(name, value);
    } catch (...) {
        TraceLog(L"Error in flash player: failed adding plugin parameter");
        return -1;
    }
    return 0;
}

bool OSXFlashMoviePlayer::CreateInstance()
{
    np::PluginFunctions& plugin = m_library->GetPluginFunctions();
    m_instance.pluginData = nullptr;
    // Gives host callbacks, which receive only the instance, a way back to this player.
    m_instance.hostData = this;
    const std::string width = std::to_string(m_width.load());
    const std::string height = std::to_string(m_height.load());
    AddParameter("allowScriptAccess", "always");
    AddParameter("LOOP", "true");
    AddParameter("MENU", "false");
    AddParameter("width", width);
    AddParameter("height", height);
    AddParameter("wmode", "opaque");
    AddParameter("Scale", "exactFit");

    // Parallel arrays of pointers into the strings of m_parameters. They are collected after the
    // last AddParameter, because a growing vector may move its strings and leave earlier pointers
    // dangling.
    std::vector<char*> names;
    std::vector<char*> values;
    for (auto& parameter : m_parameters) {
        names.push_back(parameter.first.data());
        values.push_back(parameter.second.data());
    }
    const np::Error made = plugin.newInstance
                               ? plugin.newInstance(kMimeType, &m_instance, np::kModeEmbedded,
                                                    std::int16_t(m_parameters.size()), names.data(),
                                                    values.data(), nullptr)
                               : np::kGenericError;
    if (made != np::kNoError) {
        m_instance.pluginData = nullptr;
        TraceLog(L"Error in flash player: could not create object instance");
        return false;
    }
    // Set as soon as the plug-in holds an instance, ahead of the steps that can still fail, so
    // that DestroyInstance calls the plug-in's destroy after any of those failures.
    m_instanceMade.store(true);
    if (!SetWindow())
        return false;
    if (plugin.getValue) {
        const np::Error asked = plugin.getValue(&m_instance, np::kPluginScriptableObject, &m_scriptable);
        if (asked != np::kNoError)
            std::printf("Error getting scriptable object %ld\n", long(asked));
    }
    // Frames, variables and the frame count all go through the scriptable object, so an instance
    // without one counts as failed.
    if (!m_scriptable) {
        TraceLog(L"Failed loading flash file, flash plugin version 8 or above is needed, please install a newer "
                 L"version.");
        return false;
    }
    QueryFlashVersion();
    // StreamMovie calls these five entries without testing them, so they must be checked before it
    // runs.
    if (!plugin.newStream || !plugin.writeReady || !plugin.write || !plugin.urlNotify || !plugin.destroyStream) {
        TraceLog(L"Error in flash player: some functions are missing");
        return false;
    }
    if (!StreamMovie())
        return false;
    ReadFrameCount();
    return true;
}

// Hands the plug-in the bitmap as its drawing surface, so CreateBitmap must have run. The drawable
// and the window are members because the plug-in may keep the pointers after the call.
bool OSXFlashMoviePlayer::SetWindow()
{
    const std::int32_t width = m_width.load();
    const std::int32_t height = m_height.load();
    m_drawable = np::Drawable{m_pixels.get(), width, height, 4 * width};
    m_window = np::Window{};
    m_window.window = &m_drawable;
    m_window.width = std::uint32_t(width);
    m_window.height = std::uint32_t(height);
    // The order is top, left, bottom, right: 640 x 480 gives 0, 0, 480, 640.
    m_window.clipRect = np::Rect{0, 0, std::uint16_t(height), std::uint16_t(width)};
    m_window.type = np::kWindowDrawable;
    np::PluginFunctions& plugin = m_library->GetPluginFunctions();
    const np::Error result = plugin.setWindow ? plugin.setWindow(&m_instance, &m_window) : np::kGenericError;
    if (result != np::kNoError) {
        TraceDebug(L"Error in flash player: setwindow returned %ld\n", long(result));
        TraceLog(L"Error in flash player: could not set window");
        return false;
    }
    return true;
}

// The name is shared by all players, so the first one that learns a version settles it for the
// rest. If the call fails, the movie header's version is used; if that is 0 too, the name stays
// unnamed and the next instance asks again.
void OSXFlashMoviePlayer::QueryFlashVersion()
{
    if (GetPluginName() != kUnnamedPlugin || !m_scriptable)
        return;
    np::Variant result{};
    if (Invoke("FlashVersion", nullptr, 0, result) && result.type == np::VariantInt32) {
        const std::int32_t version = result.value.intValue;
        // The major number is in the upper 16 bits and the minor in the lower: 655363 is 10 x
        // 65536 + 3 and reads "10.3".
        const std::wstring name =
            FormatWideString(L"Netscape Flash Player %d.%d", (version >> 16) & 0xFFFF, version & 0xFFFF);
        SetPluginName(name);
        TraceLog(L"Netscape Flash Player version found: %ls", name);
    } else {
        TraceDebug(L"Could not get Flash version using netscape API\n");
        if (m_header.version)
            SetPluginName(FormatWideString(L"Netscape Flash Player %d", int(m_header.version)));
    }
    ReleaseResult(result);
}

// Plays the browser's part in a download: the whole file is read into memory, then offered as one
// stream in the order newStream, writeReady, write, urlNotify, destroyStream.
bool OSXFlashMoviePlayer::StreamMovie()
{
    SysFileSystem* files = SysFileSystem::Get();
    std::unique_ptr<VexFile> file(files ? files->Open(GetMediaPath().c_str(), "rb") : nullptr);
    if (!file) {
        TraceLog(L"Error in flash player: could not open the file \"%ls\"", GetMediaPath());
        return false;
    }
    file->Seek(0, SEEK_END);
    const std::int64_t size = file->Tell();
    file->Seek(0, SEEK_SET);
    std::unique_ptr<std::uint8_t[]> contents;
    // The plug-in's write takes a signed 32-bit length, so a larger file, or a failed Tell with a
    // negative size, leaves contents null and ends in the error below.
    if (size >= 0 && size <= std::int64_t(INT32_MAX))
        contents.reset(new (std::nothrow) std::uint8_t[std::size_t(size) + 1]);
    if (!contents) {
        TraceLog(L"Error in flash player: could not allocate memory");
        return false;
    }
    // The length actually read is what goes on to the plug-in, so a short read does not pass on
    // unfilled bytes.
    const std::size_t length = file->Read(contents.get(), 1, std::size_t(size));
    file.reset();

    np::PluginFunctions& plugin = m_library->GetPluginFunctions();
    // The stream record is local and borrows m_movieUrl, so the stream has to be ended before this
    // method returns.
    np::Stream stream{m_instance.pluginData, this, m_movieUrl.c_str(), std::uint32_t(length), 0, nullptr};
    std::uint16_t type = np::kStreamNormal;
    const np::Error opened = plugin.newStream(&m_instance, kMimeType, &stream, 0, &type);
    if (opened != np::kNoError) {
        TraceLog(L"Error in flash player: newstream failed with %ld", long(opened));
        return false;
    }
    plugin.writeReady(&m_instance, &stream);
    const std::int32_t written = plugin.write(&m_instance, &stream, 0, std::int32_t(length), contents.get());
    TraceDebug(L"Flash player write result: openFile write result %ld", long(written));
    contents.reset();
    plugin.urlNotify(&m_instance, m_movieUrl.c_str(), np::kReasonDone, nullptr);
    const np::Error ended = plugin.destroyStream(&m_instance, &stream, np::kReasonDone);
    if (ended != np::kNoError)
        TraceDebug(L"Error in flash player: openFile destroystream failed with %ld", long(ended));
    return true;
}

// Leaves a count of at least 1 for DurationOfFrames and FrameAt. A failed call, an answer that is
// not a 32-bit integer, or a number below 1 all make it a one-frame movie.
void OSXFlashMoviePlayer::ReadFrameCount()
{
    m_frameCount = 1;
    np::Variant result{};
    if (Invoke("TotalFrames", nullptr, 0, result) && result.type == np::VariantInt32)
        m_frameCount = result.value.intValue;
    else
        TraceLog(L"Error in flash player: could not get number of frames");
    ReleaseResult(result);
    if (m_frameCount < 1)
        m_frameCount = 1;
}

bool OSXFlashMoviePlayer::Invoke(const char* method, const np::Variant* arguments, std::uint32_t count,
                                 np::Variant& result)
{
    // Made void before any early return, so callers can pass the result to ReleaseResult even when
    // nothing was called.
    result = np::Variant{};
    result.type = np::VariantVoid;
    if (!m_scriptable || !m_scriptable->objectClass || !m_scriptable->objectClass->invoke)
        return false;
    np::Identifier name = m_library->GetBrowserFunctions().getStringIdentifier(method);
    return m_scriptable->objectClass->invoke(m_scriptable, name, arguments, count, &result);
}

void OSXFlashMoviePlayer::ReleaseResult(np::Variant& result)
{
    // GoToPosition can get here before any Instantiate, when m_library is not yet set.
    if (m_library && m_library->GetBrowserFunctions().releaseVariantValue)
        m_library->GetBrowserFunctions().releaseVariantValue(&result);
}

// The plug-in's instance goes first, since it still holds pointers to the window, the parameters
// and the pixels; those are dropped afterwards. Without an instance only the clearing part runs,
// so repeated calls do no harm.
void OSXFlashMoviePlayer::DestroyInstance()
{
    if (m_instanceMade.load()) {
        TraceDebug(L"Closing %ls", GetMediaPath());
        np::PluginFunctions& plugin = m_library->GetPluginFunctions();
        const np::Error result = plugin.destroy ? plugin.destroy(&m_instance, &m_savedData) : np::kNoError;
        TraceDebug(L"destroy instance returned : %ld and saved data %x", long(result),
                   static_cast<const void*>(m_savedData));
        m_instanceMade.store(false);
        m_instance.pluginData = nullptr;
        // The instance's objects went with it; script calls now report false.
        m_scriptable = nullptr;
    }
    m_parameters.clear();
    m_movieUrl.clear();
    std::lock_guard<std::mutex> lock(m_frameMutex);
    // The frame refers to the pixels, so it goes before them.
    m_frame.reset();
    m_pixels.reset();
}

bool OSXFlashMoviePlayer::Restart()
{
    if (!Instantiate()) {
        // Nothing of a failed start stays behind.
        DestroyInstance();
        return false;
    }
    m_frameReady.store(false);
    // Makes the first GoToPosition that finds a kept thumbnail run the movie to its end and back.
    m_restart = true;
    return true;
}

void OSXFlashMoviePlayer::StopInstance()
{
    if (m_scriptable) {
        np::Variant result{};
        Invoke("StopPlay", nullptr, 0, result);
        ReleaseResult(result);
    }
    DestroyInstance();
}

void OSXFlashMoviePlayer::RunPendingTasks()
{
    TimeService* clock = TimeService::GetInstance();
    const double begin = clock->GetTime();
    flash::PluginTask task;
    // The time is tested first, so no task is taken from the queue and then dropped when the
    // second is up. The limit applies between tasks; one that is already running is not cut short.
    while (clock->GetTime() - begin < kTaskPumpSeconds && flash::TakePluginTask(task))
        task();
}

void OSXFlashMoviePlayer::GoToPosition(double position)
{
    m_lastShownPosition.store(position);
    SetClockPosition(position);
    // The variables go out before GotoFrame, so that scripts in the new frame see the values for
    // this position.
    GetVariables().Update(position);
    // The nested calls must stay ahead of the lock below: m_frameMutex is not recursive, and
    // taking it twice on one thread would hang. m_restart is cleared before them, or each nested
    // call would start the round trip again. This call then goes on to its own position.
    if (m_restart && GetKeptThumbnailFrame()) {
        // A restarted movie is taken once through its end and back, and
        // hears its text again (an empty one when the cell never had one).
        m_restart = false;
        const std::wstring text = GetCellText() == L"_TEXT_" ? std::wstring() : GetCellText();
        SetText(text);
        GoToPosition(GetDuration());
        GoToPosition(0);
    }
    {
        // Held until painting is over, so the buffer cannot be replaced while the plug-in draws
        // into it. Tasks run inside this block must therefore not call CreateBitmap or
        // DestroyInstance, which take the same lock.
        std::lock_guard<std::mutex> lock(m_frameMutex);
        try {
            np::Variant frame{};
            frame.type = np::VariantInt32;
            frame.value.intValue = FrameAt(m_header, m_frameCount, position);
            np::Variant result{};
            Invoke("GotoFrame", &frame, 1, result);
            ReleaseResult(result);
            // Work that the plug-in queued during GotoFrame runs before the paint event, so its
            // effect can be in the picture.
            RunPendingTasks();
            np::PluginFunctions* plugin = m_library ? &m_library->GetPluginFunctions() : nullptr;
            if (m_instanceMade.load() && plugin && plugin->handleEvent && m_frame) {
                if (plugin->handleEvent(&m_instance, &m_paintEvent) == 0)
                    TraceDebug(L"event_ WM_PAINT not handled");
            }
        } catch (...) {
            TraceDebug(L"Exception trapped in FlashMovie SetPosition");
        }
    }
    // Raised even when the painting was skipped, not handled or ended in an exception; the buffer
    // then shows whatever it held.
    m_frameReady.store(true);
}

// Returns true only for an answer of string type, so an empty variable is true with empty text,
// while any other type reads as a missing variable. HasVariableOnThread rests on this difference.
bool OSXFlashMoviePlayer::GetVariableText(const std::string& name, std::string& text)
{
    text.clear();
    if (!m_scriptable || !m_scriptable->objectClass || !m_scriptable->objectClass->hasMethod)
        return false;
    np::Identifier method = m_library->GetBrowserFunctions().getStringIdentifier("GetVariable");
    if (!m_scriptable->objectClass->hasMethod(m_scriptable, method))
        return false;
    const np::Variant argument = StringVariant(name);
    np::Variant result{};
    if (!Invoke("GetVariable", &argument, 1, result)) {
        TraceDebugNarrow("Could not GetVariable %s", name.c_str());
        return false;
    }
    const bool isText = result.type == np::VariantString;
    if (isText && result.value.stringValue.characters) {
        // The text ends at its first zero byte, as in a C buffer.
        const std::size_t length =
            std::min<std::size_t>(result.value.stringValue.length, kVariableBufferSize - 1);
        // Copied before ReleaseResult, which gives the characters back to the plug-in.
        text.assign(result.value.stringValue.characters,
                    strnlen(result.value.stringValue.characters, length));
    }
    ReleaseResult(result);
    return isText;
}

bool OSXFlashMoviePlayer::HasVariableOnThread(const std::wstring& name)
{
    std::string text;
    return GetVariableText(ToPluginText(name), text);
}

bool OSXFlashMoviePlayer::GetVariableOnThread(const std::wstring& name, std::wstring& value)
{
    std::string text;
    value.clear();
    if (!GetVariableText(ToPluginText(name), text))
        return false;
    value = Utf8ToWide(text);
    return true;
}

bool OSXFlashMoviePlayer::SetVariableOnThread(const std::wstring& name, const std::wstring& value)
{
    if (!m_scriptable)
        return false;
    // Both texts are kept in named strings because the variants only point into them until Invoke
    // returns.
    const std::string nameText = ToPluginText(name);
    const std::string valueText = ToPluginText(value);
    const np::Variant arguments[2] = {StringVariant(nameText), StringVariant(valueText)};
    np::Variant result{};
    const bool set = Invoke("SetVariable", arguments, 2, result);
    ReleaseResult(result);
    if (!set)
        TraceDebug(L"Could not SetVariable %ls", name);
    return set;
}

} // namespace MozillaHost
