// Loads a project file on a thread of its own. Before starting it the caller
// stops the engine and destroys the project, so the load fills a fresh one;
// it creates every cell's visual, so loaders and players are made on this
// thread. A file that loads joins the recent-projects list; one that fails
// leaves it.
//
// Contract: the result and the reason are read only once HasFinished is
// true. IsLoading may be asked from any thread; the project guard
// (ProjectGuard.h), which everything that touches the project asks, is up
// while it is true. Cancel may be called from any thread. The command
// touches no window and no cursor.
#pragma once

#include "core/files/Path.h"
#include "engine/project/LongCommand.h"

#include <atomic>
#include <string>

class LoadProjectCommand : public LongCommand {
public:
    explicit LoadProjectCommand(const Path& path) : m_path(path) {}

    // Starts the load's thread. The loading flag is up before this
    // returns, so nothing makes a project between the caller destroying it
    // and the load's thread beginning; it comes down when the load ends, or
    // at once when the thread does not start.
    bool Start();
    // True from Start until the load's run has ended.
    static bool IsLoading() { return s_loading.load(); }
    // Asks the running load to end early: the cells not yet read stay empty,
    // the result is false and the recent list is left as it was.
    void Cancel() override
    {
        s_cancelled.store(true);
        RequestStop();
    }
    // Asked by the project's readers between cells, on the load's thread:
    // a load runs and has been cancelled.
    static bool IsCancelled() { return s_loading.load() && s_cancelled.load(); }

    bool GetResult() const { return m_loaded; }
    // Why the load failed; "" after a load that succeeded.
    const std::wstring& GetLoadError() const { return m_loadError; }

protected:
    // Always true: the outcome is GetResult.
    bool Run() override;

private:
    static inline std::atomic<bool> s_loading{false};
    static inline std::atomic<bool> s_cancelled{false};

    Path m_path;
    bool m_loaded = false;
    std::wstring m_loadError;
};
