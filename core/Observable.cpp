#include "core/Observable.h"

#include "core/Trace.h"

Observable::~Observable()
{
    if (m_observers.GetCount() > 0)
        TraceDebug(L"ERROR: destroying an observable that is still observed");
}

void Observable::NotifyObservers(ObservableData* data)
{
    if (!m_changed)
        return;
    // Channels notify every tick: the walk allocates nothing.
    for (T_SimpleListIterator<Observer> it(&m_observers, false); !it.IsDone(); it.Next())
        it.Current()->Update(this, data);
    // Cleared only after everybody was called: an Update that notifies the
    // same subject again reaches everybody again.
    m_changed = false;
}
