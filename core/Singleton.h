// Process-wide services. A singleton is created by its accessor on first use,
// registers itself in the singleton registry while it is constructed, and is
// deleted by the registry at exit, newest first. An installable is the one
// implementation of an interface, stored in the interface's pointer by
// whoever installs it and deleted explicitly by the exit sequence.
//
// Threads. A singleton may be first used on any thread: the render thread
// and a project load's thread make some of them (image adapters, loaders).
// The registry takes its lock, and an accessor that finds no instance makes
// one under its class's lock, so two threads asking at once get one object.
// The registry never deletes a singleton under its lock, so a destructor may
// use or make other singletons. The installed pointers take no lock: they are
// installed by the start-up and exit sequences and by tests while no other
// thread runs.
#pragma once

#include "core/SimpleList.h"

#include <atomic>
#include <mutex>
#include <new>

// Root of everything the registry or the exit sequence deletes.
class I_AutoFree {
public:
    virtual ~I_AutoFree() = default;
};

class SingletonRegistry : public T_SimpleList<I_AutoFree> {
public:
    constexpr explicit SingletonRegistry(std::mutex& lock) : T_SimpleList<I_AutoFree>(false, lock) {}
    // Whatever is left at the process's end goes too.
    ~SingletonRegistry() override { Clear(true); }
    // The registry lives in static storage, constant-initialised with its
    // lock: it exists before any static constructor runs and never allocates
    // to be reached.
    static SingletonRegistry& GetInstance();
    // Deletes every singleton, the most recently created first.
    static void DeleteAll() { GetInstance().Clear(true); }

    // Unlinks the singleton and, when deleteItem is set, deletes it after the
    // lock is let go.
    void Remove(I_AutoFree* item, bool deleteItem)
    {
        T_SimpleList<I_AutoFree>::Remove(item, false);
        if (deleteItem)
            delete item;
    }
    void Remove(I_AutoFree* item) override { Remove(item, true); }
    // Deletes the singletons one at a time, each outside the lock; one that
    // a destructor makes meanwhile goes too.
    void Clear(bool fromTail) override
    {
        while (I_AutoFree* item = fromTail ? TakeLast() : TakeFirst())
            delete item;
    }

private:
    I_AutoFree* TakeFirst()
    {
        I_AutoFree* first = GetFirst();
        if (first)
            T_SimpleList<I_AutoFree>::Remove(first, false);
        return first;
    }
};

// Base of a singleton class T (CRTP). T's constructor may be private if it
// befriends T_Singleton<T>.
template <class T> class T_Singleton : public I_AutoFree {
public:
    static T* GetInstance()
    {
        if (T* instance = s_instance.load(std::memory_order_acquire))
            return instance;
        std::lock_guard<std::mutex> lock(s_creation);
        T* instance = s_instance.load(std::memory_order_relaxed);
        if (!instance) {
            instance = new (std::nothrow) T;
            s_instance.store(instance, std::memory_order_release);
        }
        return instance;
    }
    // The current instance, or null; never creates one.
    static T* PeekInstance() { return s_instance.load(std::memory_order_acquire); }

protected:
    T_Singleton() { SingletonRegistry::GetInstance().Add(this); }
    // Runs after T's destructor, so a later GetInstance makes a fresh object.
    ~T_Singleton() override { s_instance.store(nullptr, std::memory_order_release); }

private:
    static inline std::atomic<T*> s_instance{nullptr};
    // Held while the first instance is made.
    static inline std::mutex s_creation;
};

// Base of an installable interface T: one process-wide pointer to the
// installed implementation, null until installation and after uninstalling.
template <class T> class T_Installable : public I_AutoFree {
public:
    static T* Get() { return s_installed; }
    // Stores impl; a previously installed implementation is deleted.
    static void Install(T* impl)
    {
        if (s_installed != impl)
            delete s_installed;
        s_installed = impl;
    }
    // Deletes the installed implementation and clears the pointer.
    static void Uninstall()
    {
        T* old = s_installed;
        s_installed = nullptr;
        delete old;
    }
    // Clears the pointer and hands the implementation that was installed to
    // the caller, deleting nothing (a scope that installs its own for a while
    // puts this one back after).
    static T* Release()
    {
        T* old = s_installed;
        s_installed = nullptr;
        return old;
    }

private:
    static inline T* s_installed = nullptr;
};
