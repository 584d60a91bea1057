// The settings store: small named values (texts, integers, byte blocks) kept
// between runs in "prefs:" + product name + "_settings.xml", outside the
// preferences file. Nothing is kept in memory: every read loads the file,
// every write loads, changes and saves it (through a temporary file, so a
// failed save leaves the previous file whole).
//
// File: root element Settings, one ENTRY element per key in the order keys
// were first written, attributes KEY (compared exactly) and DATA (the text;
// integers "%d"; byte blocks two upper-case hexadecimal digits a byte).
//
// Contract: user-interface thread; no lock. A save that fails is not
// reported (the value is then lost).
#pragma once

#include "core/Singleton.h"

#include <cstddef>
#include <string>

class SetupData : public T_Singleton<SetupData> {
public:
    // True and the value when the key is there; the value is emptied first.
    bool GetString(const std::wstring& key, std::wstring& value);
    // Stores the value and saves the file; true when the file was saved (a
    // failed save is an alert naming the file and the reason). A file that
    // exists but cannot be read is moved aside to its name + ".bak" and the
    // store starts from an empty one, so the value can be read back.
    bool SetString(const std::wstring& key, const std::wstring& value);
    // True only when the value begins with a decimal integer (after blanks);
    // values beyond the int range are clamped.
    bool GetInt(const std::wstring& key, int& value);
    bool SetInt(const std::wstring& key, int value);
    // length becomes the number of stored bytes (characters / 2; an odd last
    // one is not read). With a null buffer that is all; with a buffer the
    // bytes are decoded into it, and the result is false (buffer untouched)
    // when they are more than capacity. False when the key is not there.
    // Only the digits 0-9 and A-F read as hexadecimal.
    bool GetBinary(const std::wstring& key, unsigned char* buffer, std::size_t capacity, std::size_t& length);
    bool SetBinary(const std::wstring& key, const unsigned char* bytes, std::size_t length);

    // The file's name (no folder), e.g. "Pavo_settings.xml".
    const std::wstring& GetFileName() const { return m_fileName; }

private:
    friend class T_Singleton<SetupData>;
    // Named after the installed application's title without version.
    SetupData();

    std::wstring FilePath() const { return L"prefs:" + m_fileName; }

    std::wstring m_fileName;
};
