// The records that pass between a browser plug-in library and its host: the
// instance, the window, streams, events, script values, classes and objects,
// and the two function tables through which each side calls the other.
// Declared here from what the host needs of them; the fake plug-in of the
// tests is built against the same declarations.
//
// Every function is a plain C function; a table's size field is the size of
// the table as declared here. The window a windowless plug-in draws into is a
// Drawable: the host's frame of top-down 32-bit pixels (blue, green, red,
// unused), which the plug-in paints when it is sent a paint event.
#pragma once

#include <cstdint>

namespace np {

using Error = std::int16_t;
using Reason = std::int16_t;
using Bool = std::uint8_t;
// The address of a name's text in the host's table of names.
using Identifier = void*;

constexpr Error kNoError = 0;
constexpr Error kGenericError = 1;
constexpr Reason kReasonDone = 0;

// Modes of a new instance.
constexpr std::uint16_t kModeEmbedded = 1;
// Stream types.
constexpr std::uint16_t kStreamNormal = 1;
// Window types.
constexpr std::int32_t kWindowDrawable = 2;
// The paint event's code.
constexpr std::uint16_t kEventPaint = 15;

// What the host asks of the plug-in (PluginFunctions::getValue).
constexpr std::int32_t kPluginScriptableObject = 15;
// What the plug-in asks of the host (NPN_GetValue).
constexpr std::int32_t kHostBrowserWindow = 3;
constexpr std::int32_t kHostJavaScriptEnabled = 4;
constexpr std::int32_t kHostAdvancedScripting = 5;
constexpr std::int32_t kHostOffline = 6;
constexpr std::int32_t kHostWindowObject = 15;

struct Instance {
    void* pluginData;  // the plug-in's own, set when the instance is made
    void* hostData;    // the host's: the player
};

struct SavedData {
    std::int32_t length;
    void* buffer;
};

struct Rect {
    std::uint16_t top;
    std::uint16_t left;
    std::uint16_t bottom;
    std::uint16_t right;
};

// The host's frame, handed over as the window of a drawable window record.
struct Drawable {
    std::uint8_t* pixels;
    std::int32_t width;
    std::int32_t height;
    std::int32_t bytesPerRow;
};

struct Window {
    void* window;  // a Drawable for a drawable window
    std::int32_t x;
    std::int32_t y;
    std::uint32_t width;
    std::uint32_t height;
    Rect clipRect;
    std::int32_t type;
};

struct Stream {
    void* pluginData;
    void* hostData;
    const char* url;
    std::uint32_t end;
    std::uint32_t lastModified;
    void* notifyData;
};

struct Event {
    std::uint16_t event;
    std::uint32_t wParam;
    std::uint32_t lParam;
};

enum VariantType : std::int32_t {
    VariantVoid = 0,
    VariantNull = 1,
    VariantBool = 2,
    VariantInt32 = 3,
    VariantDouble = 4,
    VariantString = 5,
    VariantObject = 6,
};

struct String {
    const char* characters;  // not zero-terminated
    std::uint32_t length;
};

struct Object;

struct Variant {
    VariantType type;
    union {
        bool boolValue;
        std::int32_t intValue;
        double doubleValue;
        String stringValue;
        Object* objectValue;
    } value;
};

struct Class;

// Every script object begins with its class and its reference count; a
// class that allocates its objects itself puts its own fields behind them.
struct Object {
    Class* objectClass;
    std::uint32_t referenceCount;
};

struct Class {
    std::uint32_t structVersion;
    Object* (*allocate)(Instance* instance, Class* objectClass);
    void (*deallocate)(Object* object);
    void (*invalidate)(Object* object);
    bool (*hasMethod)(Object* object, Identifier name);
    bool (*invoke)(Object* object, Identifier name, const Variant* arguments, std::uint32_t count, Variant* result);
    bool (*invokeDefault)(Object* object, const Variant* arguments, std::uint32_t count, Variant* result);
    bool (*hasProperty)(Object* object, Identifier name);
    bool (*getProperty)(Object* object, Identifier name, Variant* result);
    bool (*setProperty)(Object* object, Identifier name, const Variant* value);
    bool (*removeProperty)(Object* object, Identifier name);
};

// The plug-in's side, filled by its "NP_GetEntryPoints".
struct PluginFunctions {
    std::uint16_t size;
    std::uint16_t version;
    Error (*newInstance)(const char* mimeType, Instance* instance, std::uint16_t mode, std::int16_t count,
                         char** names, char** values, SavedData* saved);
    Error (*destroy)(Instance* instance, SavedData** saved);
    Error (*setWindow)(Instance* instance, Window* window);
    Error (*newStream)(Instance* instance, const char* mimeType, Stream* stream, Bool seekable,
                       std::uint16_t* streamType);
    Error (*destroyStream)(Instance* instance, Stream* stream, Reason reason);
    void (*streamAsFile)(Instance* instance, Stream* stream, const char* fileName);
    std::int32_t (*writeReady)(Instance* instance, Stream* stream);
    std::int32_t (*write)(Instance* instance, Stream* stream, std::int32_t offset, std::int32_t length,
                          void* buffer);
    void (*print)(Instance* instance, void* platformPrint);
    std::int16_t (*handleEvent)(Instance* instance, void* event);
    void (*urlNotify)(Instance* instance, const char* url, Reason reason, void* notifyData);
    void* (*javaClass)();
    Error (*getValue)(Instance* instance, std::int32_t variable, void* value);
    Error (*setValue)(Instance* instance, std::int32_t variable, void* value);
};

// The host's side, handed to the plug-in's "NP_Initialize".
struct BrowserFunctions {
    std::uint16_t size;
    std::uint16_t version;
    Error (*getUrl)(Instance* instance, const char* url, const char* target);
    Error (*postUrl)(Instance* instance, const char* url, const char* target, std::uint32_t length,
                     const char* buffer, Bool file);
    Error (*requestRead)(Stream* stream, void* ranges);
    Error (*newStream)(Instance* instance, const char* mimeType, const char* target, Stream** stream);
    std::int32_t (*write)(Instance* instance, Stream* stream, std::int32_t length, void* buffer);
    Error (*destroyStream)(Instance* instance, Stream* stream, Reason reason);
    void (*status)(Instance* instance, const char* message);
    const char* (*userAgent)(Instance* instance);
    void* (*memAlloc)(std::uint32_t size);
    void (*memFree)(void* block);
    std::uint32_t (*memFlush)(std::uint32_t size);
    void (*reloadPlugins)(Bool reloadPages);
    void* (*getJavaEnv)();
    void* (*getJavaPeer)(Instance* instance);
    Error (*getUrlNotify)(Instance* instance, const char* url, const char* target, void* notifyData);
    Error (*postUrlNotify)(Instance* instance, const char* url, const char* target, std::uint32_t length,
                           const char* buffer, Bool file, void* notifyData);
    Error (*getValue)(Instance* instance, std::int32_t variable, void* value);
    Error (*setValue)(Instance* instance, std::int32_t variable, void* value);
    void (*invalidateRect)(Instance* instance, Rect* rect);
    void (*invalidateRegion)(Instance* instance, void* region);
    void (*forceRedraw)(Instance* instance);
    Identifier (*getStringIdentifier)(const char* name);
    void (*getStringIdentifiers)(const char** names, std::int32_t count, Identifier* identifiers);
    Identifier (*getIntIdentifier)(std::int32_t value);
    bool (*identifierIsString)(Identifier identifier);
    char* (*utf8FromIdentifier)(Identifier identifier);
    std::int32_t (*intFromIdentifier)(Identifier identifier);
    Object* (*createObject)(Instance* instance, Class* objectClass);
    Object* (*retainObject)(Object* object);
    void (*releaseObject)(Object* object);
    bool (*invoke)(Instance* instance, Object* object, Identifier method, const Variant* arguments,
                   std::uint32_t count, Variant* result);
    bool (*invokeDefault)(Instance* instance, Object* object, const Variant* arguments, std::uint32_t count,
                          Variant* result);
    bool (*evaluate)(Instance* instance, Object* object, String* script, Variant* result);
    bool (*getProperty)(Instance* instance, Object* object, Identifier name, Variant* result);
    bool (*setProperty)(Instance* instance, Object* object, Identifier name, const Variant* value);
    bool (*removeProperty)(Instance* instance, Object* object, Identifier name);
    bool (*hasProperty)(Instance* instance, Object* object, Identifier name);
    bool (*hasMethod)(Instance* instance, Object* object, Identifier name);
    void (*releaseVariantValue)(Variant* variant);
    void (*setException)(Object* object, const char* message);
    void (*pushPopupsEnabledState)(Instance* instance, Bool enabled);
    void (*popPopupsEnabledState)(Instance* instance);
};

// The library's entry points, by their exported names.
using GetEntryPointsFunction = Error (*)(PluginFunctions* functions);
using InitializeFunction = Error (*)(BrowserFunctions* functions);
constexpr const char* kGetEntryPointsName = "NP_GetEntryPoints";
constexpr const char* kInitializeName = "NP_Initialize";

} // namespace np
