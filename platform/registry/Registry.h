// The Windows registry as far as the system uses it: keys that hold string
// values, opened, written, read and closed like the platform's own calls.
// Backed by one small file, "registry.txt", in a folder the caller names
// (the preferences folder). Only keys and values written through this store
// exist: every other key answers NotFound.
//
// Contract: any thread; every call runs under one lock and reads the file
// afresh, and every write replaces the file through a temporary one. Key
// paths separate their parts with '\'; names compare exactly. Nothing is
// logged: the results say what happened. A store file that exists but cannot
// be read fails every call and is never written over; lines of it that do not
// read are kept through every save, and a save keeps the file's mode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace registry {

enum Root : std::uint32_t {
    LocalMachine = 0,
};

enum Status : long {
    Success = 0,
    NotFound = 2,     // no such key or value, or no store folder yet
    AccessDenied = 5, // the store cannot be read or written
    InvalidHandle = 6,
    MoreData = 234, // the value is larger than the buffer
};

struct KeyHandle;
using Key = KeyHandle*;

// Where the store's file lives; an empty folder makes every call NotFound.
void SetStoreFolder(const std::string& folder);
std::string GetStoreFile();

// Opens the key for writing, creating it and its missing parents.
long CreateKey(Root root, const std::string& path, Key* key);
// Opens an existing key for reading.
long OpenKey(Root root, const std::string& path, Key* key);
// Stores the bytes as the named string value of the key (opened for writing).
long SetValue(Key key, const std::string& name, const void* data, std::size_t bytes);
// Copies the named value into data. On entry *bytes is the capacity; on
// return the value's size. MoreData (nothing copied) when it does not fit;
// a null data asks for the size only.
long QueryValue(Key key, const std::string& name, void* data, std::size_t* bytes);
long CloseKey(Key key);

} // namespace registry
