#include "platform/registry/Registry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <map>
#include <mutex>
#include <sstream>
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

std::string ToHex(const void* data, std::size_t bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    const auto* p = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve(bytes * 2);
    for (std::size_t i = 0; i < bytes; ++i) {
        out += kDigits[p[i] >> 4];
        out += kDigits[p[i] & 15];
    }
    return out;
}

int Digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "-" stands for an empty field, so that every line has all its fields.
std::string Field(const std::string& text)
{
    return text.empty() ? std::string("-") : ToHex(text.data(), text.size());
}

bool FromHex(const std::string& text, Bytes& out)
{
    out.clear();
    if (text == "-")
        return true;
    if (text.empty() || text.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = Digit(text[i]), low = Digit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return true;
}

std::string AsText(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Lines "K <key>" and "V <key> <name> <data>", every field in lower-case
// hexadecimal ("-" when empty), so that no text can break the format. A line
// that does not read hides only its own value and is kept for the next save.
// A missing file is an empty store; a file that exists but cannot be read is
// a failure, so that nothing is ever saved over it.
bool Load(Store& store)
{
    store = Store();
    const std::string file = StoreFile();
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return errno == ENOENT;
    if (!S_ISREG(info.st_mode))
        return false;
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open())
        return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string tag, key, name, data, extra;
        fields >> tag >> key;
        Bytes keyBytes, nameBytes, dataBytes;
        bool read = FromHex(key, keyBytes) && !keyBytes.empty();
        if (read && tag == "K" && !(fields >> extra)) {
            store.keys[AsText(keyBytes)];
        } else if (read && tag == "V" && fields >> name >> data && !(fields >> extra) &&
                   FromHex(name, nameBytes) && FromHex(data, dataBytes)) {
            store.keys[AsText(keyBytes)][AsText(nameBytes)] = dataBytes;
        } else if (!line.empty()) {
            store.unread.push_back(line);
        }
    }
    return !in.bad();
}

// Replaces the file through a temporary one that takes the file's mode. The
// temporary file is this save's own (two saves at once never share one),
// and it is on the disk before the rename, and the rename after it.
bool Save(const Store& store)
{
    const std::string file = StoreFile();
    std::ostringstream out;
    for (const auto& [key, values] : store.keys) {
        out << "K " << Field(key) << '\n';
        for (const auto& [name, data] : values)
            out << "V " << Field(key) << ' ' << Field(name) << ' ' << Field(AsText(data)) << '\n';
    }
    for (const std::string& line : store.unread)
        out << line << '\n';
    const std::string text = out.str();

    static std::atomic<unsigned> saves{0};
    std::string temporary;
    int descriptor = -1;
    for (int attempt = 0; descriptor < 0 && attempt < 100; ++attempt) {
        temporary = file + ".saving-" + std::to_string(::getpid()) + "-" + std::to_string(saves.fetch_add(1));
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_folder.empty())
        return NotFound;
    Store store;
    if (!Load(store))
        return AccessDenied;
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
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_folder.empty())
        return NotFound;
    const std::string full = FullPath(root, path);
    Store store;
    if (!Load(store))
        return AccessDenied;
    if (!store.keys.count(full))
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
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_folder.empty())
        return NotFound;
    Store store;
    if (!Load(store))
        return AccessDenied;
    const auto* p = static_cast<const unsigned char*>(data);
    store.keys[key->path][name] = Bytes(p, p + bytes);
    return Save(store) ? Success : AccessDenied;
}

long QueryValue(Key key, const std::string& name, void* data, std::size_t* bytes)
{
    if (!key || !bytes)
        return InvalidHandle;
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_folder.empty())
        return NotFound;
    Store store;
    if (!Load(store))
        return AccessDenied;
    const auto found = store.keys.find(key->path);
    if (found == store.keys.end())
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
