// The fake Flash plug-in library (FakeFlashPlugin.h), built as a module.
#include "platform/flash/PluginInterface.h"
#include "tests/support/FakeFlashPlugin.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Serves a plug-in host through the function table that NP_GetEntryPoints fills. NP_Initialize has
// to come before the first instance, because instances call back through g_browser. NewInstance
// copies the scripted settings into an InstanceData held in pluginData; script calls change that
// copy and HandleEvent paints its frame into the host's drawable. Streams collect their bytes in a
// StreamData and leave the outcome in g_state. Record locks the mutex of g_state itself, so it
// must not be called while that mutex is held.
FakeFlashPluginState g_state;
np::BrowserFunctions* g_browser = nullptr;

struct InstanceData;

// The header must stay the first member: the host handles a plain np::Object pointer, which
// ScriptInvoke and GetValue cast back to this type.
struct ScriptObject {
    np::Object header;
    InstanceData* data;
};

struct InstanceData {
    // Belongs to the host. SetWindow stores the pointer and each paint reads through it, so it
    // must stay valid until the next window or the end of the instance.
    np::Drawable* drawable = nullptr;
    std::int32_t frame = 0;
    std::int32_t totalFrames = 0;
    std::map<std::string, std::string> variables;
    np::Object* scriptable = nullptr;
};

// What a stream has delivered so far.
struct StreamData {
    std::string mimeType;
    std::string bytes;
};

const char* const kMethods[] = {"GotoFrame", "GetVariable", "SetVariable", "TotalFrames", "FlashVersion", "StopPlay"};

std::string TextOf(const np::Variant& variant)
{
    if (variant.type != np::VariantString || !variant.value.stringValue.characters)
        return std::string();
    // Built from the stated length, so the characters need no terminating null.
    return std::string(variant.value.stringValue.characters, variant.value.stringValue.length);
}

// Reads an identifier as a pointer to null-terminated text, so the host must make its identifiers
// that way.
const char* NameOf(np::Identifier identifier)
{
    return identifier ? static_cast<const char*>(identifier) : "";
}

np::Object* AllocateScript(np::Instance*, np::Class*)
{
    // Zeroed memory leaves data null until GetValue fills it in.
    return static_cast<np::Object*>(std::calloc(1, sizeof(ScriptObject)));
}

void DeallocateScript(np::Object* object)
{
    std::free(object);
}

bool ScriptHasMethod(np::Object*, np::Identifier name)
{
    for (const char* method : kMethods)
        if (std::strcmp(NameOf(name), method) == 0)
            return true;
    return false;
}

void SetInt(np::Variant* result, std::int32_t value)
{
    result->type = np::VariantInt32;
    result->value.intValue = value;
}

// Answers false for an unknown name or for arguments that don't fit, with the result left void.
// TotalFrames is the one call answered without a record.
bool ScriptInvoke(np::Object* object, np::Identifier identifier, const np::Variant* arguments, std::uint32_t count,
                  np::Variant* result)
{
    InstanceData& data = *reinterpret_cast<ScriptObject*>(object)->data;
    const std::string name = NameOf(identifier);
    result->type = np::VariantVoid;
    if (name == "GotoFrame" && count == 1 && arguments[0].type == np::VariantInt32) {
        data.frame = arguments[0].value.intValue;
        g_state.Record("GotoFrame " + std::to_string(data.frame));
        return true;
    }
    if (name == "TotalFrames") {
        SetInt(result, data.totalFrames);
        return true;
    }
    if (name == "FlashVersion") {
        // Comes before the lock below, since Record takes the same non-recursive mutex.
        g_state.Record("FlashVersion");
        std::lock_guard<std::mutex> lock(g_state.mutex);
        SetInt(result, g_state.version);
        return true;
    }
    if (name == "StopPlay") {
        g_state.Record("StopPlay");
        return true;
    }
    if (name == "GetVariable" && count == 1) {
        const auto found = data.variables.find(TextOf(arguments[0]));
        if (found == data.variables.end()) {
            // A missing variable is a successful call with a null result, not a failed one.
            result->type = np::VariantNull;
            return true;
        }
        const std::string& value = found->second;
        // The host's allocator is used because the host releases the result. One extra byte holds
        // the terminator, which the length leaves out: "text" takes 5 bytes and reports 4.
        char* characters = static_cast<char*>(g_browser->memAlloc(std::uint32_t(value.size() + 1)));
        std::memcpy(characters, value.c_str(), value.size() + 1);
        result->type = np::VariantString;
        result->value.stringValue.characters = characters;
        result->value.stringValue.length = std::uint32_t(value.size());
        return true;
    }
    if (name == "SetVariable" && count == 2) {
        const std::string variable = TextOf(arguments[0]);
        // Creates the variable when it is missing, whereas FakeFlashControl refuses to set one it
        // doesn't have.
        data.variables[variable] = TextOf(arguments[1]);
        g_state.Record("SetVariable " + variable + "=" + TextOf(arguments[1]));
        return true;
    }
    return false;
}

// Filled by position, so the entries must follow the field order of np::Class. A null slot is an
// operation this object doesn't offer.
np::Class g_scriptClass = {
    3, AllocateScript, DeallocateScript, nullptr, ScriptHasMethod, ScriptInvoke, nullptr, nullptr, nullptr, nullptr,
    nullptr,
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The file a "file://" URL names.
std::string FileOfUrl(const std::string& url)
{
    const std::string prefix = "file://";
    if (url.rfind(prefix, 0) != 0)
        return std::string();
    std::string path;
    for (std::size_t i = prefix.size(); i < url.size(); ++i) {
        // "%20" becomes 2 * 16 + 0 = 32, a space, and the index skips both digits. A percent sign
        // without two digits that HexDigit accepts is copied as it stands.
        if (url[i] == '%' && i + 2 < url.size() && HexDigit(url[i + 1]) >= 0 && HexDigit(url[i + 2]) >= 0) {
            path += char(HexDigit(url[i + 1]) * 16 + HexDigit(url[i + 2]));
            i += 2;
        } else {
            path += url[i];
        }
    }
    return path;
}

np::Error NewInstance(const char* mimeType, np::Instance* instance, std::uint16_t, std::int16_t count, char** names,
                      char** values, np::SavedData*)
{
    g_state.Record(std::string("NPP_New ") + mimeType);
    auto* data = new InstanceData;
    {
        std::lock_guard<std::mutex> lock(g_state.mutex);
        data->totalFrames = g_state.totalFrames;
        data->variables = g_state.variables;
        g_state.parameters.clear();
        for (int i = 0; i < count; ++i)
            g_state.parameters.push_back(std::string(names[i]) + "=" + values[i]);
        ++g_state.liveInstances;
    }
    instance->pluginData = data;
    // Made without the lock, because the host may deliver the page before this returns and
    // DestroyStream takes the same mutex. The location read below is this page's only if that
    // delivery has already happened.
    g_browser->getUrlNotify(instance, "javascript:window.location.href", nullptr, nullptr);
    bool deleteMovie = false;
    std::string location;
    {
        std::lock_guard<std::mutex> lock(g_state.mutex);
        deleteMovie = g_state.deleteMovieWhenInstantiated;
        // Going through c_str ends the text at the first null byte the stream may have delivered.
        location = g_state.pageLocation.c_str();
    }
    if (deleteMovie)
        unlink(FileOfUrl(location).c_str());
    return np::kNoError;
}

np::Error Destroy(np::Instance* instance, np::SavedData** saved)
{
    g_state.Record("NPP_Destroy");
    auto* data = static_cast<InstanceData*>(instance->pluginData);
    // Gives back the object GetValue created; an instance never asked for one has none.
    if (data && data->scriptable)
        g_browser->releaseObject(data->scriptable);
    delete data;
    instance->pluginData = nullptr;
    if (saved)
        *saved = nullptr;
    std::lock_guard<std::mutex> lock(g_state.mutex);
    --g_state.liveInstances;
    return np::kNoError;
}

np::Error SetWindow(np::Instance* instance, np::Window* window)
{
    g_state.Record("NPP_SetWindow");
    auto* data = static_cast<InstanceData*>(instance->pluginData);
    // A refused window leaves the earlier drawable and the recorded size in place.
    if (!window || window->type != np::kWindowDrawable)
        return np::kGenericError;
    data->drawable = static_cast<np::Drawable*>(window->window);
    std::lock_guard<std::mutex> lock(g_state.mutex);
    g_state.windowWidth = std::int32_t(window->width);
    g_state.windowHeight = std::int32_t(window->height);
    return np::kNoError;
}

np::Error NewStream(np::Instance*, const char* mimeType, np::Stream* stream, np::Bool, std::uint16_t*)
{
    g_state.Record(std::string("NPP_NewStream ") + mimeType + " " + stream->url);
    // Owned by the stream from here until DestroyStream deletes it.
    stream->pluginData = new StreamData{mimeType, std::string()};
    return np::kNoError;
}

std::int32_t WriteReady(np::Instance*, np::Stream*)
{
    // Offers room for 1,073,741,824 bytes, as Write accepts whatever length it is given.
    return 1 << 30;
}

std::int32_t Write(np::Instance*, np::Stream* stream, std::int32_t, std::int32_t length, void* buffer)
{
    // The offset is ignored, so the pieces must arrive in order.
    static_cast<StreamData*>(stream->pluginData)->bytes.append(static_cast<const char*>(buffer), std::size_t(length));
    return length;
}

void UrlNotify(np::Instance*, const char* url, np::Reason, void*)
{
    g_state.Record(std::string("NPP_URLNotify ") + url);
}

np::Error DestroyStream(np::Instance*, np::Stream* stream, np::Reason)
{
    auto* data = static_cast<StreamData*>(stream->pluginData);
    {
        std::lock_guard<std::mutex> lock(g_state.mutex);
        // The type tells the page's answer from the movie. For a movie only the URL and byte count
        // are kept, whatever the reason the stream ended.
        if (data->mimeType == "text/html") {
            g_state.pageLocation = data->bytes;
        } else {
            g_state.movieUrl = stream->url;
            g_state.movieBytes = data->bytes.size();
        }
    }
    delete data;
    stream->pluginData = nullptr;
    return np::kNoError;
}

std::int16_t HandleEvent(np::Instance* instance, void* event)
{
    auto* data = static_cast<InstanceData*>(instance->pluginData);
    const auto* paint = static_cast<const np::Event*>(event);
    // Zero means not handled, which includes a paint before any window is set.
    if (!data || !data->drawable || paint->event != np::kEventPaint)
        return 0;
    const np::Drawable& target = *data->drawable;
    for (std::int32_t y = 0; y < target.height; ++y) {
        // Steps by the host's row size, which may exceed four bytes times the width.
        std::uint8_t* row = target.pixels + std::size_t(y) * std::size_t(target.bytesPerRow);
        for (std::int32_t x = 0; x < target.width; ++x) {
            // Frame 300 gives 44 here and 1 in the next byte, and 44 + 1 * 256 is 300 again.
            row[4 * x] = std::uint8_t(data->frame & 0xFF);
            row[4 * x + 1] = std::uint8_t(data->frame >> 8);
            row[4 * x + 2] = 0x5A;
            row[4 * x + 3] = 0xFF;
        }
    }
    return 1;
}

np::Error GetValue(np::Instance* instance, std::int32_t variable, void* value)
{
    if (variable != np::kPluginScriptableObject)
        return np::kGenericError;
    auto* data = static_cast<InstanceData*>(instance->pluginData);
    if (!data->scriptable) {
        data->scriptable = g_browser->createObject(instance, &g_scriptClass);
        // Must be set before the object is handed out, as ScriptInvoke follows it unchecked.
        reinterpret_cast<ScriptObject*>(data->scriptable)->data = data;
    }
    *static_cast<np::Object**>(value) = data->scriptable;
    return np::kNoError;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) np::Error NP_GetEntryPoints(np::PluginFunctions* functions)
{
    g_state.Record("NP_GetEntryPoints");
    {
        std::lock_guard<std::mutex> lock(g_state.mutex);
        // Keeps the size the host put in the table, for the test to inspect.
        g_state.pluginTableSize = functions->size;
    }
    functions->newInstance = NewInstance;
    functions->destroy = Destroy;
    functions->setWindow = SetWindow;
    functions->newStream = NewStream;
    functions->destroyStream = DestroyStream;
    functions->writeReady = WriteReady;
    functions->write = Write;
    functions->handleEvent = HandleEvent;
    functions->urlNotify = UrlNotify;
    functions->getValue = GetValue;
    return np::kNoError;
}

__attribute__((visibility("default"))) np::Error NP_Initialize(np::BrowserFunctions* browser)
{
    g_state.Record("NP_Initialize");
    // Keeps the pointer, not a copy, so the host's table must outlive every later callback.
    g_browser = browser;
    std::lock_guard<std::mutex> lock(g_state.mutex);
    g_state.browserTableSize = browser->size;
    return np::kNoError;
}

__attribute__((visibility("default"))) int Flash_DisableLocalSecurity()
{
    g_state.Record("Flash_DisableLocalSecurity");
    std::lock_guard<std::mutex> lock(g_state.mutex);
    ++g_state.securityCalls;
    return 0;
}

// Points into the module itself, so it is valid only while the module stays loaded.
__attribute__((visibility("default"))) FakeFlashPluginState* FakeFlashPlugin_State()
{
    return &g_state;
}

} // extern "C"
