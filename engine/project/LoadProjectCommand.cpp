#include "engine/project/LoadProjectCommand.h"

#include "core/Trace.h"
#include "engine/project/MRUList.h"
#include "engine/project/PersistencyService.h"
#include "engine/project/Project.h"

namespace {

// Holds the loading flag up for a scope, also when the scope ends by an
// exception.
class LoadingFlag {
public:
    explicit LoadingFlag(std::atomic<bool>& flag) : m_flag(flag) { m_flag.store(true); }
    ~LoadingFlag() { m_flag.store(false); }
    LoadingFlag(const LoadingFlag&) = delete;
    LoadingFlag& operator=(const LoadingFlag&) = delete;

private:
    std::atomic<bool>& m_flag;
};

} // namespace

bool LoadProjectCommand::Start()
{
    s_cancelled.store(false);
    s_loading.store(true);
    if (SysThread::Start())
        return true;
    s_loading.store(false);
    return false;
}

bool LoadProjectCommand::Run()
{
    LoadingFlag loading(s_loading);
    TraceDebug(L"Starting to load");
    // The project registers its part with the persistence service; without
    // it a load would read nothing and still succeed.
    Project::GetInstance();
    PersistencyService* persistency = PersistencyService::GetInstance();
    m_loaded = persistency && persistency->Load(m_path);
    m_loadError = persistency ? persistency->GetLoadError() : std::wstring(L"no persistence service");
    const std::wstring file = m_path.GetFullPath();
    // The readers see the request through IsCancelled; a load cut short is
    // neither a project that loads nor one that fails.
    if (IsStopRequested()) {
        m_loaded = false;
        m_loadError = L"the load was cancelled";
    }
    // A cell whose file is gone or damaged stays empty on screen: the log
    // says which and why.
    if (m_loaded)
        for (const std::wstring& line : Project::GetInstance()->DescribeMissingMedia())
            TraceLog(L"Project %ls: %ls", file, line);
    MRUList* recent = IsStopRequested() ? nullptr : MRUList::GetInstance();
    if (recent) {
        if (m_loaded)
            recent->Add(file);
        else
            recent->Remove(file);
    }
    TraceDebug(L"Loading done");
    return true;
}
