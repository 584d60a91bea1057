// A trace that keeps every message it is given, in arrival order, with the
// channel it came on. Messages arrive from any thread (MIDI drivers, player
// and loading threads), so every read hands out a copy taken under the lock.
#pragma once

#include "core/Trace.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

class RecordingTrace : public Trace {
public:
    void Debug(const wchar_t* message) override { Add(kDebug, message); }
    void Log(const wchar_t* message) override { Add(kLog, message); }

    // Every message, both channels.
    std::vector<std::wstring> Lines() const { return Select([](const Entry&) { return true; }, false); }
    std::vector<std::wstring> DebugLines() const { return Select([](const Entry& e) { return e.channel == kDebug; }, false); }
    std::vector<std::wstring> LogLines() const { return Select([](const Entry& e) { return e.channel == kLog; }, false); }
    // Every message behind its channel: "debug: …" or "log: …".
    std::vector<std::wstring> Tagged() const { return Select([](const Entry&) { return true; }, true); }

    bool Has(const std::wstring& line) const { return Count(line) > 0; }
    bool HasPrefix(const std::wstring& prefix) const
    {
        const auto lines = Lines();
        return std::any_of(lines.begin(), lines.end(), [&](const std::wstring& l) { return l.rfind(prefix, 0) == 0; });
    }
    int Count(const std::wstring& line) const
    {
        const auto lines = Lines();
        return int(std::count(lines.begin(), lines.end(), line));
    }
    // Counts "debug: …" or "log: …" lines, as Tagged() shows them.
    int CountTagged(const std::wstring& line) const
    {
        const auto lines = Tagged();
        return int(std::count(lines.begin(), lines.end(), line));
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }
    // Blocks until a message equal to text has arrived on either channel; for
    // lines that another thread writes as it ends.
    void WaitFor(const std::wstring& text) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] {
            return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.text == text; });
        });
    }

private:
    enum Channel { kDebug, kLog };
    struct Entry {
        Channel channel;
        std::wstring text;
    };

    void Add(Channel channel, const wchar_t* message)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back({channel, message});
        m_changed.notify_all();
    }
    template <class Keep> std::vector<std::wstring> Select(Keep keep, bool tagged) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::wstring> out;
        for (const Entry& e : m_entries)
            if (keep(e))
                out.push_back(tagged ? (e.channel == kDebug ? L"debug: " : L"log: ") + e.text : e.text);
        return out;
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Entry> m_entries;
};
