// A project load held open by the test: the project file holds a part whose
// loading waits until the test releases it, so IsLoading stays true for as
// long as the test needs.
//
//     GatedProjectLoad load(folder + "/show.pavo");
//     ASSERT_TRUE(load.Start());   // LoadProjectCommand::IsLoading() now
//     ...
//     load.Finish();
#pragma once

#include "core/files/Path.h"
#include "core/xml/XmlDocument.h"
#include "engine/project/LoadProjectCommand.h"
#include "engine/project/PersistencyService.h"

#include <wx/string.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class GatedProjectLoad {
public:
    // The file's text must hold the <GATE /> element where the load is to wait.
    explicit GatedProjectLoad(const std::string& file, const wchar_t* text = L"<PAVO><GATE /></PAVO>")
        : m_file(wxString::FromUTF8(file).ToStdWstring()), m_text(text)
    {
    }
    ~GatedProjectLoad() { Finish(); }
    GatedProjectLoad(const GatedProjectLoad&) = delete;
    GatedProjectLoad& operator=(const GatedProjectLoad&) = delete;

    // Writes the file, starts its load and waits until the load holds.
    bool Start()
    {
        XmlDocument document;
        document.Parse(m_text.c_str());
        if (!document.SaveFile(m_file.c_str()))
            return false;
        m_command = std::make_unique<LoadProjectCommand>(Path(m_file));
        if (!m_command->Start())
            return false;
        m_gate.WaitUntilEntered();
        return true;
    }
    // Lets the load run to its end.
    void Finish()
    {
        m_gate.Release();
        if (m_command)
            while (!m_command->HasFinished())
                std::this_thread::yield();
    }

private:
    class Gate : public Persistent {
    public:
        Gate() : Persistent(L"GATE") {}
        void Save(XmlElement*) override {}
        void Load(const Path&, const XmlElement*) override
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_entered = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
        }
        void WaitUntilEntered()
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_entered; });
        }
        void Release()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
            m_changed.notify_all();
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_changed;
        bool m_entered = false;
        bool m_released = false;
    };

    std::wstring m_file;
    std::wstring m_text;
    Gate m_gate;
    std::unique_ptr<LoadProjectCommand> m_command;
};
