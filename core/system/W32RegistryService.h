// The registry service over the stand-in of platform/registry, whose store
// lives in the preferences folder ("prefs:"): until that alias is defined
// every call fails.
#pragma once

#include "core/system/RegistryService.h"

class W32RegistryService : public RegistryService {
public:
    // Bytes the value is read into: 999 characters and a terminating zero.
    static constexpr std::size_t kReadBufferBytes = 2000;

    // The key every later call works under, relative to the machine's root.
    void SetRootKey(const std::wstring& keyPath) { m_rootKey = keyPath; }
    const std::wstring& GetRootKey() const { return m_rootKey; }

    bool WriteString(const std::wstring& name, const std::wstring& text) override;
    bool ReadString(const std::wstring& name, std::wstring& text) override;

private:
    std::wstring m_rootKey;
};
