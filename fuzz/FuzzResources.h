// A resources service for the fuzz targets of text readers: every path reads
// as the current input, and nothing else exists.
#pragma once

#include "core/files/VexResourcesService.h"

#include <cwchar>
#include <string>
#include <vector>

class FuzzResources : public VexResourcesService {
public:
    void AddArchive(const Path&) override {}
    VexInputStream* Open(const Path&) override { return nullptr; }
    EntryKind GetEntryKind(const Path&) override { return EntryMissing; }
    using VexResourcesService::ReadText;
    wchar_t* ReadText(const Path&, std::size_t* length, std::wstring*, std::int64_t) override
    {
        auto* copy = new wchar_t[text.size() + 1];
        std::wmemcpy(copy, text.c_str(), text.size() + 1);
        if (length)
            *length = text.size();
        return copy;
    }
    std::vector<Path> List(const Path&, const std::wstring&) override { return {}; }

    std::wstring text;
};
