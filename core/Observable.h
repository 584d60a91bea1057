// Change notification: a subject keeps its observers and a changed flag, and
// announces a change in two steps (SetChanged, then NotifyObservers) so that
// several changes are announced once. Notification is synchronous, on the
// calling thread, in attach order. An observer may detach itself from inside
// its Update, but not the observer after it.
#pragma once

#include "core/SimpleList.h"

class Observable;

// Base of notification records; a record belongs to the notifier and is valid
// only during the notification.
class ObservableData {
public:
    virtual ~ObservableData() = default;
};

class Observer {
public:
    virtual ~Observer() = default;
    virtual void Update(Observable* source, ObservableData* data) = 0;
};

class Observable {
public:
    Observable() = default;
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;
    virtual ~Observable();

    void AddObserver(Observer* observer) { m_observers.Append(observer); }
    void RemoveObserver(Observer* observer) { m_observers.Remove(observer); }
    void SetChanged() { m_changed = true; }
    bool HasChanged() const { return m_changed; }
    int CountObservers() const { return m_observers.GetCount(); }

    void NotifyObservers(ObservableData* data);
    void NotifyObservers() { NotifyObservers(nullptr); }

private:
    T_SimpleList<Observer> m_observers{false, false};
    bool m_changed = false;
};
