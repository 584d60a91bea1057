// The artist's machine-specific choices: one record, read from
// "prefs:Pavo_preferences.xml" at start-up, replaced as a whole by the
// preferences dialog, written by it and when the main window closes. The
// output size and the preview quality go to the GPU layer whenever the record
// is made, loaded or replaced.
//
// File: root "PAVO_Preferences" with one element "DATA" whose twenty
// attributes are the settings, in the order of the key table in
// Preferences.cpp. Numbers are decimal in the C locale; booleans 0 and 1.
//
// Contract: the record is changed and its strings read on the user-interface
// thread only. The five values other threads read every frame (brightness
// switch, masking on deck A, the two jog sensitivities and the slideshow time)
// come from atomic copies that the record's changes update, so they may be
// read from any thread.
#pragma once

#include "core/Singleton.h"

#include <atomic>
#include <cstdint>
#include <string>

struct PreferencesData {
    std::wstring background;
    std::int32_t beatCount = 4;
    std::int32_t slideshowTime = 3;
    std::wstring transition2 = L"Circular Mask";
    std::wstring transition3 = L"Rectangular Mask";
    std::wstring selectedMonitor;
    bool exclusiveMode = false;
    std::int32_t width = 640;
    std::int32_t height = 480;
    float previewQuality = 1.0f;
    // The default follows the card: true when it lacks full blend support.
    bool disableBrightness = false;
    bool maskOnA = false;
    bool qtSound = false;
    std::wstring midiInterface; // kept in the file; nothing acts on it
    std::wstring finalFx = L"Contrast";
    std::wstring lastPath;
    std::int32_t autoPurgeTimer = 15;  // minutes; 0 or less: no timed purge
    std::int32_t autoPurgeMemory = 30; // megabytes free; 0 or less: no memory purge
    std::int32_t scratchSensitivity = 0; // percent
    std::int32_t slideSensitivity = 0;   // percent

    bool operator==(const PreferencesData&) const = default;
};

class Preferences : public T_Singleton<Preferences> {
public:
    static constexpr wchar_t kFileName[] = L"prefs:Pavo_preferences.xml";

    // Strings stay valid until the record next changes.
    const wchar_t* GetBackground() const { return m_data.background.c_str(); }
    std::int32_t GetBeatCount() const { return m_data.beatCount; }
    const wchar_t* GetTransition2() const { return m_data.transition2.c_str(); }
    const wchar_t* GetTransition3() const { return m_data.transition3.c_str(); }
    const wchar_t* GetSelectedMonitor() const { return m_data.selectedMonitor.c_str(); }
    bool GetExclusiveMode() const { return m_data.exclusiveMode; }
    std::int32_t GetWidth() const { return m_data.width; }
    std::int32_t GetHeight() const { return m_data.height; }
    float GetPreviewQuality() const { return m_data.previewQuality; }
    bool GetQtSound() const { return m_data.qtSound; }
    const wchar_t* GetFinalFx() const { return m_data.finalFx.c_str(); }
    const wchar_t* GetLastPath() const { return m_data.lastPath.c_str(); }
    std::int32_t GetAutoPurgeTimer() const { return m_data.autoPurgeTimer; }
    std::int32_t GetAutoPurgeMemory() const { return m_data.autoPurgeMemory; }

    // Any thread.
    std::int32_t GetSlideshowTime() const { return m_slideshowTime.load(std::memory_order_relaxed); }
    bool GetDisableBrightness() const { return m_disableBrightness.load(std::memory_order_relaxed); }
    bool GetMaskOnA() const { return m_maskOnA.load(std::memory_order_relaxed); }
    std::int32_t GetScratchSensitivity() const { return m_scratchSensitivity.load(std::memory_order_relaxed); }
    std::int32_t GetSlideSensitivity() const { return m_slideSensitivity.load(std::memory_order_relaxed); }

    PreferencesData GetData() const { return m_data; }
    // Replaces the record and pushes it to the GPU layer; the file is not
    // written.
    void SetData(const PreferencesData& data);

    // Reads the file into the record. A missing file changes nothing; one
    // that does not parse is logged and moved aside to its name + ".bak", so
    // the next save writes the record without losing it. Values are kept in
    // range: WIDTH or HEIGHT below 1 take their defaults and SLIDESHOWTIME
    // below 1 reads 1. The parser's word on a file that does not parse;
    // empty otherwise.
    std::wstring Load();
    // Writes the record; false when the file was not replaced (the log then
    // names the file and the reason; the previous file is as it was).
    bool Save() const;

private:
    friend class T_Singleton<Preferences>;
    Preferences();

    // The atomic copies and the GPU layer follow the record.
    void Publish();

    PreferencesData m_data;
    std::atomic<std::int32_t> m_slideshowTime{0};
    std::atomic<bool> m_disableBrightness{false};
    std::atomic<bool> m_maskOnA{false};
    std::atomic<std::int32_t> m_scratchSensitivity{0};
    std::atomic<std::int32_t> m_slideSensitivity{0};
};
