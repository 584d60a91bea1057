// The browser side of the plug-in host: just enough of a browser for a
// windowless, locally streamed Flash movie. Memory and script objects work;
// most requests succeed and do nothing; the page's window object answers
// every property with itself; a JavaScript URL is answered with the movie's
// own URL.
//
// The plug-in calls these on the plug-in thread, inside the host's calls.
// The table of names is process-wide and never emptied; a lock keeps it
// whole should another thread ask for a name.
#include "sources/flash/FlashPluginLibrary.h"
#include "sources/flash/OSXFlashMoviePlayer.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

const char kUserAgent[] = "Morivel/1.0 (Windows; U; Windows NT 5.1; en-US; rv:1.0.0) Gecko/2.0.0.14";
const char kJavaScriptPrefix[] = "javascript:";
// A block value that the plug-in uses for "no block".
void* const kNoBlock = reinterpret_cast<void*>(std::intptr_t(-1));

// An interned name lives in names, and byText maps its text to the characters of that stored
// string. Asking for "href" twice therefore gives the same pointer, which serves as the
// identifier. Entries must not be removed or changed, because the plug-in may still hold their
// addresses.
struct NameTable {
    std::mutex mutex;
    std::deque<std::string> names;  // a deque never moves what it holds
    std::unordered_map<std::string, const char*> byText;
};

NameTable& Names()
{
    static NameTable table;
    return table;
}

// The page's window object: a placeholder for the instance it was made for.
struct WindowObject {
    // The header has to stay the first member: the plug-in sees only its address, and
    // DeallocateWindow passes that same address to free as the start of the whole block.
    np::Object header;
    np::Instance* instance;
};

// Returns a zeroed block with only the instance filled in. NPN_CreateObject sets the class and the
// reference count afterwards, so they are not set here.
np::Object* AllocateWindow(np::Instance* instance, np::Class*)
{
    auto* window = static_cast<WindowObject*>(std::calloc(1, sizeof(WindowObject)));
    if (window)
        window->instance = instance;
    return window ? &window->header : nullptr;
}

// Called by NPN_ReleaseObject when the last reference goes. The free matches the calloc in
// AllocateWindow, so both have to change together.
void DeallocateWindow(np::Object* object)
{
    std::free(object);
}

void InvalidateWindow(np::Object*) {}

bool WindowHasMethod(np::Object*, np::Identifier)
{
    return false;
}

bool WindowInvoke(np::Object*, np::Identifier name, const np::Variant*, std::uint32_t, np::Variant* result)
{
    // An identifier is a pointer to zero-terminated text, as NPN_GetStringIdentifier hands it out,
    // so it can be compared as a string.
    if (name && result && std::strcmp(static_cast<const char*>(name), "toString") == 0) {
        result->type = np::VariantString;
        // No characters at all, so that releasing the value frees nothing.
        result->value.stringValue.characters = nullptr;
        result->value.stringValue.length = 0;
    }
    return false;
}

bool WindowInvokeDefault(np::Object*, const np::Variant*, std::uint32_t, np::Variant*)
{
    return false;
}

bool WindowHasProperty(np::Object*, np::Identifier)
{
    return false;
}

// Every property of the window is the window itself, so chains such as
// "window.location.href" end on it whatever they name.
bool WindowGetProperty(np::Object* object, np::Identifier, np::Variant* result)
{
    if (!result)
        return false;
    // The result carries a reference of its own, which NPN_ReleaseVariantValue gives back later.
    // With one holder the count goes from 1 to 2 here and returns to 1 on release; without this
    // step that release would free a window still in use.
    ++object->referenceCount;
    result->type = np::VariantObject;
    result->value.objectValue = object;
    return true;
}

bool WindowSetProperty(np::Object*, np::Identifier, const np::Variant*)
{
    return false;
}

bool WindowRemoveProperty(np::Object*, np::Identifier)
{
    return false;
}

// The entries are matched to the members of np::Class by position, so their order must follow that
// type. NPN_GetValue creates the window object from this table.
np::Class g_windowClass = {
    1,
    AllocateWindow,
    DeallocateWindow,
    InvalidateWindow,
    WindowHasMethod,
    WindowInvoke,
    WindowInvokeDefault,
    WindowHasProperty,
    WindowGetProperty,
    WindowSetProperty,
    WindowRemoveProperty,
};

// Reports success without fetching anything: no stream is opened and no notification is sent. Only
// NPN_GetURLNotify ever answers a request.
np::Error NPN_GetURL(np::Instance*, const char*, const char*)
{
    return np::kNoError;
}

np::Error NPN_PostURL(np::Instance*, const char*, const char*, std::uint32_t, const char*, np::Bool)
{
    return np::kNoError;
}

np::Error NPN_RequestRead(np::Stream*, void*)
{
    return np::kNoError;
}

np::Error NPN_NewStream(np::Instance*, const char*, const char*, np::Stream**)
{
    return np::kNoError;
}

// The result counts the bytes taken, so zero says that nothing was consumed.
std::int32_t NPN_Write(np::Instance*, np::Stream*, std::int32_t, void*)
{
    return 0;
}

np::Error NPN_DestroyStream(np::Instance*, np::Stream*, np::Reason)
{
    return np::kNoError;
}

void NPN_Status(np::Instance*, const char*) {}

const char* NPN_UserAgent(np::Instance*)
{
    // The text is a static array, so the pointer stays valid for as long as the plug-in keeps it.
    return kUserAgent;
}

// Memory from here is released with NPN_MemFree, so the two must use the same allocator.
// NPN_UTF8FromIdentifier relies on that pairing too. Null comes back when the allocation fails.
void* NPN_MemAlloc(std::uint32_t size)
{
    return std::malloc(size);
}

void NPN_MemFree(void* block)
{
    // The marker for "no block" is not null and never came from malloc, so passing it to free
    // would be undefined behaviour.
    if (block && block != kNoBlock)
        std::free(block);
}

std::uint32_t NPN_MemFlush(std::uint32_t)
{
    return 0;
}

void NPN_ReloadPlugins(np::Bool) {}

void* NPN_GetJavaEnv()
{
    return nullptr;
}

void* NPN_GetJavaPeer(np::Instance*)
{
    return nullptr;
}

// A script that asks the page for its location through a JavaScript URL
// gets the movie's own URL, with its terminating zero, as a page would.
np::Error NPN_GetURLNotify(np::Instance* instance, const char* url, const char*, void* notifyData)
{
    // The size of the array counts its terminating zero, so one is taken off: "javascript:"
    // occupies 12 bytes and 11 are compared, which lets any script text follow. Other URLs get a
    // plain success and no notification.
    if (!instance || !url || std::strncmp(url, kJavaScriptPrefix, sizeof kJavaScriptPrefix - 1) != 0)
        return np::kNoError;
    // The cast from an untyped pointer is unchecked, so hostData must hold exactly a pointer to an
    // OSXFlashMoviePlayer or null.
    auto* player = static_cast<MozillaHost::OSXFlashMoviePlayer*>(instance->hostData);
    if (!player)
        return np::kNoError;
    std::string answer = player->GetMovieUrl();
    // The length includes the terminating zero, so a URL of 20 bytes is sent as 21. Reading that
    // extra byte is valid because the data of a std::string ends with a zero.
    const std::int32_t length = std::int32_t(answer.size() + 1);
    // The stream record points into this copy, so the copy has to live until destroyStream has
    // returned. The record itself is on the stack as well, and the plug-in must not use it after
    // that call.
    std::string requested(url);
    np::Stream stream{nullptr, nullptr, requested.c_str(), 0, 0, notifyData};
    np::PluginFunctions& plugin = FlashPluginLibrary::GetInstance().GetPluginFunctions();
    std::uint16_t type = np::kStreamNormal;
    if (plugin.newStream)
        plugin.newStream(instance, "text/html", &stream, 1, &type);
    // The answer goes out in one write at offset 0. If the plug-in accepts fewer bytes than the
    // whole length, the write is left out, while the notification and the end of the stream still
    // follow.
    if (plugin.writeReady && plugin.write && plugin.writeReady(instance, &stream) >= length)
        plugin.write(instance, &stream, 0, length, answer.data());
    // The caller's notifyData was already placed in the stream record and is repeated here, so the
    // plug-in can match both to its request.
    if (plugin.urlNotify)
        plugin.urlNotify(instance, requested.c_str(), np::kReasonDone, notifyData);
    if (plugin.destroyStream)
        plugin.destroyStream(instance, &stream, np::kReasonDone);
    return np::kNoError;
}

np::Error NPN_PostURLNotify(np::Instance*, const char*, const char*, std::uint32_t, const char*, np::Bool, void*)
{
    return np::kNoError;
}

// Declared ahead of its definition because NPN_GetValue already needs it to make the window
// object.
np::Object* NPN_CreateObject(np::Instance* instance, np::Class* objectClass);

// Answers the few questions the host knows and reports an error for the rest. Each query for the
// window object creates a new one whose single reference belongs to the plug-in. A null value
// pointer is tolerated and still counts as success.
np::Error NPN_GetValue(np::Instance* instance, std::int32_t variable, void* value)
{
    switch (variable) {
    case np::kHostBrowserWindow:
        if (value)
            *static_cast<void**>(value) = nullptr;
        return np::kNoError;
    case np::kHostJavaScriptEnabled:
    case np::kHostAdvancedScripting:
    case np::kHostOffline:
        if (value)
            *static_cast<np::Bool*>(value) = 0;
        return np::kNoError;
    case np::kHostWindowObject:
        if (value)
            *static_cast<np::Object**>(value) = NPN_CreateObject(instance, &g_windowClass);
        return np::kNoError;
    default:
        return np::kGenericError;
    }
}

np::Error NPN_SetValue(np::Instance*, std::int32_t, void*)
{
    return np::kNoError;
}

// The host paints at every shown position, so nothing needs invalidating.
void NPN_InvalidateRect(np::Instance*, np::Rect*) {}
void NPN_InvalidateRegion(np::Instance*, void*) {}
void NPN_ForceRedraw(np::Instance*) {}

// Returns the stored pointer for a known name, or stores the name and returns its new address. A
// null name gives a null identifier.
np::Identifier NPN_GetStringIdentifier(const char* name)
{
    if (!name)
        return nullptr;
    NameTable& table = Names();
    // The lock spans both the search and the insertion; otherwise two threads could each miss the
    // same name and give it two different identifiers.
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto found = table.byText.find(name);
    if (found != table.byText.end())
        return const_cast<char*>(found->second);
    try {
        // The text is stored first because the map's value is the address of the stored
        // characters. A failed allocation ends in a null identifier, so no exception passes into
        // the plug-in.
        const char* text = table.names.emplace_back(name).c_str();
        table.byText.emplace(name, text);
        return const_cast<char*>(text);
    } catch (...) {
        return nullptr;
    }
}

void NPN_GetStringIdentifiers(const char**, std::int32_t, np::Identifier*) {}

np::Identifier NPN_GetIntIdentifier(std::int32_t)
{
    return nullptr;
}

bool NPN_IdentifierIsString(np::Identifier)
{
    return false;
}

// Gives the caller a copy of its own, to be released with NPN_MemFree; the interned text must
// never be freed. For "href" five bytes are copied, the zero included.
char* NPN_UTF8FromIdentifier(np::Identifier identifier)
{
    if (!identifier)
        return nullptr;
    const char* text = static_cast<const char*>(identifier);
    const std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

std::int32_t NPN_IntFromIdentifier(np::Identifier)
{
    return 0;
}

np::Object* NPN_CreateObject(np::Instance* instance, np::Class* objectClass)
{
    if (!objectClass)
        return nullptr;
    // Without an allocate function the object is the bare record: its class
    // and its count.
    np::Object* object = objectClass->allocate
                             ? objectClass->allocate(instance, objectClass)
                             : static_cast<np::Object*>(std::calloc(1, sizeof(np::Object)));
    if (!object)
        return nullptr;
    // Class and count are set after allocation whichever way the object was made, so an allocate
    // function need not do it. The caller starts with one reference and owes one
    // NPN_ReleaseObject.
    object->objectClass = objectClass;
    object->referenceCount = 1;
    return object;
}

np::Object* NPN_RetainObject(np::Object* object)
{
    if (object)
        ++object->referenceCount;
    return object;
}

// The last release hands the object to its class's deallocate function;
// without one it is invalidated (when the class can) and its memory freed,
// so no object outlives its last reference.
void NPN_ReleaseObject(np::Object* object)
{
    // The test for zero comes before the decrement, so a count already at zero cannot drop below
    // it. From 2 the count falls to 1 and the object stays; from 1 it falls to 0 and the object is
    // destroyed.
    if (!object || object->referenceCount == 0 || --object->referenceCount != 0)
        return;
    np::Class* objectClass = object->objectClass;
    if (objectClass && objectClass->deallocate) {
        // The deallocate function takes over the memory, so returning at once is essential: going
        // on would touch and free the object a second time.
        objectClass->deallocate(object);
        return;
    }
    if (objectClass && objectClass->invalidate)
        objectClass->invalidate(object);
    std::free(object);
}

// Passes the call to the object's own class. A missing object, class or function is answered with
// false, and the result is then left untouched.
bool NPN_Invoke(np::Instance*, np::Object* object, np::Identifier method, const np::Variant* arguments,
                std::uint32_t count, np::Variant* result)
{
    if (!object || !object->objectClass || !object->objectClass->invoke)
        return false;
    return object->objectClass->invoke(object, method, arguments, count, result);
}

// Refused for every object without asking its class, even if that class supplies a function for
// it.
bool NPN_InvokeDefault(np::Instance*, np::Object*, const np::Variant*, std::uint32_t, np::Variant*)
{
    return false;
}

bool NPN_Evaluate(np::Instance*, np::Object*, np::String*, np::Variant*)
{
    return false;
}

bool NPN_GetProperty(np::Instance*, np::Object* object, np::Identifier name, np::Variant* result)
{
    if (!object || !object->objectClass || !object->objectClass->getProperty)
        return false;
    return object->objectClass->getProperty(object, name, result);
}

bool NPN_SetProperty(np::Instance*, np::Object*, np::Identifier, const np::Variant*)
{
    return false;
}

bool NPN_RemoveProperty(np::Instance*, np::Object*, np::Identifier)
{
    return false;
}

bool NPN_HasProperty(np::Instance*, np::Object* object, np::Identifier name)
{
    if (!object || !object->objectClass || !object->objectClass->hasProperty)
        return false;
    return object->objectClass->hasProperty(object, name);
}

bool NPN_HasMethod(np::Instance*, np::Object* object, np::Identifier name)
{
    if (!object || !object->objectClass || !object->objectClass->hasMethod)
        return false;
    return object->objectClass->hasMethod(object, name);
}

// Gives back what the variant holds: the memory of a string or one reference to an object. Other
// types own nothing here.
void NPN_ReleaseVariantValue(np::Variant* variant)
{
    if (!variant)
        return;
    if (variant->type == np::VariantString)
        NPN_MemFree(const_cast<char*>(variant->value.stringValue.characters));
    else if (variant->type == np::VariantObject)
        NPN_ReleaseObject(variant->value.objectValue);
    // Marking the variant as null makes a second release of it do nothing.
    variant->type = np::VariantNull;
}

void NPN_SetException(np::Object*, const char*) {}

} // namespace

void FillBrowserFunctions(np::BrowserFunctions& functions)
{
    // Clearing the whole table first leaves any entry not assigned below empty instead of holding
    // an old value. The size has to be written after this, or it would be cleared again.
    functions = np::BrowserFunctions{};
    functions.size = sizeof(np::BrowserFunctions);
    functions.version = 16;
    functions.getUrl = NPN_GetURL;
    functions.postUrl = NPN_PostURL;
    functions.requestRead = NPN_RequestRead;
    functions.newStream = NPN_NewStream;
    functions.write = NPN_Write;
    functions.destroyStream = NPN_DestroyStream;
    functions.status = NPN_Status;
    functions.userAgent = NPN_UserAgent;
    functions.memAlloc = NPN_MemAlloc;
    functions.memFree = NPN_MemFree;
    functions.memFlush = NPN_MemFlush;
    functions.reloadPlugins = NPN_ReloadPlugins;
    functions.getJavaEnv = NPN_GetJavaEnv;
    functions.getJavaPeer = NPN_GetJavaPeer;
    functions.getUrlNotify = NPN_GetURLNotify;
    functions.postUrlNotify = NPN_PostURLNotify;
    functions.getValue = NPN_GetValue;
    functions.setValue = NPN_SetValue;
    functions.invalidateRect = NPN_InvalidateRect;
    functions.invalidateRegion = NPN_InvalidateRegion;
    functions.forceRedraw = NPN_ForceRedraw;
    functions.getStringIdentifier = NPN_GetStringIdentifier;
    functions.getStringIdentifiers = NPN_GetStringIdentifiers;
    functions.getIntIdentifier = NPN_GetIntIdentifier;
    functions.identifierIsString = NPN_IdentifierIsString;
    functions.utf8FromIdentifier = NPN_UTF8FromIdentifier;
    functions.intFromIdentifier = NPN_IntFromIdentifier;
    functions.createObject = NPN_CreateObject;
    functions.retainObject = NPN_RetainObject;
    functions.releaseObject = NPN_ReleaseObject;
    functions.invoke = NPN_Invoke;
    functions.invokeDefault = NPN_InvokeDefault;
    functions.evaluate = NPN_Evaluate;
    functions.getProperty = NPN_GetProperty;
    functions.setProperty = NPN_SetProperty;
    functions.removeProperty = NPN_RemoveProperty;
    functions.hasProperty = NPN_HasProperty;
    functions.hasMethod = NPN_HasMethod;
    functions.releaseVariantValue = NPN_ReleaseVariantValue;
    functions.setException = NPN_SetException;
}
