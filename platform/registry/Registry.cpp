#include "platform/registry/Registry.h"

#include "platform/files/RegularOpen.h"
#include "platform/files/SaveTemporaries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <map>
#include <mutex>
#include <vector>

namespace registry {

struct KeyHandle {
    std::string path; // the root's name, '\' and the key's parts
    bool writable;
};

namespace {

using Bytes = std::vector<unsigned char>;

// Key path -> (value name -> bytes). A key without values is still a key.
using Keys = std::map<std::string, std::map<std::string, Bytes>>;

// The store's content: the keys read, and the lines that did not read,
// which every save writes back as they were.
struct Store {
    Keys keys;
    std::vector<std::string> unread;
};

std::mutex g_lock;
std::string g_folder;

const char* RootName(Root root)
{
    return root == LocalMachine ? "HKEY_LOCAL_MACHINE" : nullptr;
}

// The parts of a key path, empty parts dropped ("a\\b\" is a\b).
std::vector<std::string> Parts(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

std::string StoreFile()
{
    return g_folder.empty() ? std::string() : g_folder + "/registry.txt";
}

// Appends the bytes in lower-case hexadecimal, "-" when there are none, so
// that every line has all its fields.
void AppendField(std::string& out, std::string_view bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    if (bytes.empty()) {
        out += '-';
        return;
    }
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
}

int Digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// A field's bytes; false when it is neither "-" nor lower-case hexadecimal.
bool FromHex(std::string_view text, std::string& out)
{
    out.clear();
    if (text == "-")
        return true;
    if (text.empty() || text.size() % 2 != 0)
        return false;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = Digit(text[i]), low = Digit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out += static_cast<char>(high * 16 + low);
    }
    return true;
}

// White space as the C locale has it, which separates a line's fields.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Up to `most` fields of a line, and whether more follow.
std::size_t SplitFields(std::string_view line, std::string_view* fields, std::size_t most, bool& more)
{
    std::size_t count = 0;
    std::size_t at = 0;
    more = false;
    for (;;) {
        while (at < line.size() && IsBlank(line[at]))
            ++at;
        if (at == line.size())
            return count;
        if (count == most) {
            more = true;
            return count;
        }
        const std::size_t start = at;
        while (at < line.size() && !IsBlank(line[at]))
            ++at;
        fields[count++] = line.substr(start, at - start);
    }
}

// The whole file; false when it cannot be read.
bool ReadWhole(const std::string& file, std::string& content)
{
    const int descriptor = files::OpenRegular(file, O_RDONLY);
    if (descriptor < 0)
        return false;
    struct stat info {};
    bool read = ::fstat(descriptor, &info) == 0;
    if (read && info.st_size > 0)
        content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    while (read) {
        const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        read = n >= 0;
        if (n <= 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(descriptor);
    return read;
}

// Lines "K <key>" and "V <key> <name> <data>", every field in lower-case
// hexadecimal ("-" when empty), so that no text can break the format. A line
// that does not read hides only its own value and is kept for the next save.
// A missing file is an empty store; a file that exists but cannot be read is
// a failure, so that nothing is ever saved over it. Every call reads the
// file again (another process may have saved it), so the reading is one
// pass over the bytes in memory.
bool Load(Store& store)
{
    store = Store();
    const std::string file = StoreFile();
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISREG(info.st_mode))
        return false;
    std::string content;
    if (!ReadWhole(file, content))
        return false;
    std::string key, name, data;
    auto values = store.keys.end();
    for (std::size_t at = 0; at < content.size();) {
        std::size_t end = content.find('\n', at);
        if (end == std::string::npos)
            end = content.size();
        const std::string_view line(content.data() + at, end - at);
        at = end + 1;
        std::string_view fields[4];
        bool more = false;
        const std::size_t count = SplitFields(line, fields, 4, more);
        const bool read = count >= 2 && FromHex(fields[1], key) && !key.empty();
        if (read && fields[0] == "K" && count == 2) {
            values = store.keys.try_emplace(key).first;
        } else if (read && fields[0] == "V" && count == 4 && !more && FromHex(fields[2], name) &&
                   FromHex(fields[3], data)) {
            // Runs of values of one key are the usual layout.
            if (values == store.keys.end() || values->first != key)
                values = store.keys.try_emplace(key).first;
            values->second[name].assign(data.begin(), data.end());
        } else if (!line.empty()) {
            store.unread.emplace_back(line);
        }
    }
    return true;
}

// Replaces the file through a temporary one that takes the file's mode. The
// temporary file is this save's own (two saves at once never share one),
// and it is on the disk before the rename, and the rename after it. What
// killed saves left beside the store goes first.
bool Save(const Store& store)
{
    const std::string file = StoreFile();
    std::string text;
    for (const auto& [key, values] : store.keys) {
        std::string keyField;
        AppendField(keyField, key);
        text.append("K ").append(keyField) += '\n';
        for (const auto& [name, data] : values) {
            text.append("V ").append(keyField) += ' ';
            AppendField(text, name);
            text += ' ';
            AppendField(text, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
            text += '\n';
        }
    }
    for (const std::string& line : store.unread)
        text.append(line) += '\n';

    files::RemoveDeadSaveTemporaries(file);
    static std::atomic<unsigned> saves{0};
    std::string temporary;
    int descriptor = -1;
    for (int attempt = 0; descriptor < 0 && attempt < 100; ++attempt) {
        temporary = files::SaveTemporaryName(file, saves.fetch_add(1));
        descriptor = files::OpenRegular(temporary, O_WRONLY | O_CREAT | O_EXCL);
        if (descriptor < 0 && errno != EEXIST)
            return false;
    }
    if (descriptor < 0)
        return false;
    bool written = true;
    for (std::size_t at = 0; written && at < text.size();) {
        const ssize_t n = ::write(descriptor, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        at += written ? static_cast<std::size_t>(n) : 0;
    }
    struct stat info {};
    const bool kept = ::stat(file.c_str(), &info) != 0 || ::fchmod(descriptor, info.st_mode & 07777) == 0;
    written = written && kept && ::fsync(descriptor) == 0;
    written = ::close(descriptor) == 0 && written;
    if (!written || std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    const std::size_t slash = file.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    if (const int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folderDescriptor >= 0) {
        ::fsync(folderDescriptor);
        ::close(folderDescriptor);
    }
    return true;
}

std::string FullPath(Root root, const std::string& path)
{
    std::string full = RootName(root);
    for (const std::string& part : Parts(path))
        full += "\\" + part;
    return full;
}

// What every call on keys and values begins with: the lock, held while this
// lives, and the store read under it. status is Success, NotFound when no
// folder is set, or AccessDenied when the file does not read.
struct LockedStore {
    LockedStore() : lock(g_lock), status(g_folder.empty() ? NotFound : Load(store) ? Success : AccessDenied) {}

    std::lock_guard<std::mutex> lock;
    Store store;
    long status;
};

} // namespace

void SetStoreFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_folder = folder;
    while (g_folder.size() > 1 && g_folder.back() == '/')
        g_folder.pop_back();
}

std::string GetStoreFile()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return StoreFile();
}

long CreateKey(Root root, const std::string& path, Key* key)
{
    if (!key || !RootName(root))
        return InvalidHandle;
    *key = nullptr;
    LockedStore locked;
    if (locked.status != Success)
        return locked.status;
    Store& store = locked.store;
    const std::string full = FullPath(root, path);
    if (!store.keys.count(full)) {
        // The parents are keys too.
        std::string parent = RootName(root);
        for (const std::string& part : Parts(path)) {
            parent += "\\" + part;
            store.keys[parent];
        }
        if (!Save(store))
            return AccessDenied;
    }
    *key = new KeyHandle{full, true};
    return Success;
}

long OpenKey(Root root, const std::string& path, Key* key)
{
    if (!key || !RootName(root))
        return InvalidHandle;
    *key = nullptr;
    LockedStore locked;
    if (locked.status != Success)
        return locked.status;
    const std::string full = FullPath(root, path);
    if (!locked.store.keys.count(full))
        return NotFound;
    *key = new KeyHandle{full, false};
    return Success;
}

long SetValue(Key key, const std::string& name, const void* data, std::size_t bytes)
{
    if (!key || (!data && bytes > 0))
        return InvalidHandle;
    if (!key->writable)
        return AccessDenied;
    LockedStore locked;
    if (locked.status != Success)
        return locked.status;
    const auto* p = static_cast<const unsigned char*>(data);
    locked.store.keys[key->path][name] = Bytes(p, p + bytes);
    return Save(locked.store) ? Success : AccessDenied;
}

long QueryValue(Key key, const std::string& name, void* data, std::size_t* bytes)
{
    if (!key || !bytes)
        return InvalidHandle;
    LockedStore locked;
    if (locked.status != Success)
        return locked.status;
    const auto found = locked.store.keys.find(key->path);
    if (found == locked.store.keys.end())
        return NotFound;
    const auto value = found->second.find(name);
    if (value == found->second.end())
        return NotFound;
    const std::size_t capacity = *bytes;
    *bytes = value->second.size();
    if (!data)
        return Success;
    if (value->second.size() > capacity)
        return MoreData;
    if (!value->second.empty())
        std::memcpy(data, value->second.data(), value->second.size());
    return Success;
}

long CloseKey(Key key)
{
    if (!key)
        return InvalidHandle;
    delete key;
    return Success;
}

} // namespace registry
