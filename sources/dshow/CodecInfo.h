// What a movie player can tell of the codec that decodes its movie, in the
// order it reports it.
#pragma once

#include <string>

struct CodecInfo {
    std::wstring framework;
    std::wstring fourCC;
    std::wstring codecFile;
    std::wstring company;
    std::wstring name;
    std::wstring description;
    std::wstring version;
};
