// Named text values under the application's own registry key. Only the
// application's service installation uses it.
//
// Contract: any thread. Failures show only in the results; nothing is logged.
#pragma once

#include "core/Singleton.h"

#include <string>

class RegistryService : public T_Installable<RegistryService> {
public:
    // Stores the text as the named value, creating the key when needed.
    // False only when the key cannot be opened for writing.
    virtual bool WriteString(const std::wstring& name, const std::wstring& text) = 0;
    // True and the text when the value is there and fits 999 characters;
    // otherwise false and text unchanged.
    virtual bool ReadString(const std::wstring& name, std::wstring& text) = 0;
};
