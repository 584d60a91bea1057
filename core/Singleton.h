// Process-wide services. A singleton is created by its accessor on first use,
// registers itself in the singleton registry while it is constructed, and is
// deleted by the registry at exit, newest first. An installable is the one
// implementation of an interface, stored in the interface's pointer by
// whoever installs it and deleted explicitly by the exit sequence.
//
// Accessors, the registry and the installed pointers take no lock: singletons
// are first created on the user-interface thread.
#pragma once

#include "core/SimpleList.h"

#include <new>

// Root of everything the registry or the exit sequence deletes.
class I_AutoFree {
public:
    virtual ~I_AutoFree() = default;
};

class SingletonRegistry : public T_SimpleList<I_AutoFree> {
public:
    constexpr SingletonRegistry() : T_SimpleList<I_AutoFree>(true, false) {}
    // The registry lives in static storage, constant-initialised: it exists
    // before any static constructor runs and never allocates to be reached.
    static SingletonRegistry& GetInstance();
    // Deletes every singleton, the most recently created first.
    static void DeleteAll() { GetInstance().Clear(true); }
};

// Base of a singleton class T (CRTP). T's constructor may be private if it
// befriends T_Singleton<T>.
template <class T> class T_Singleton : public I_AutoFree {
public:
    static T* GetInstance()
    {
        if (!s_instance)
            s_instance = new (std::nothrow) T;
        return s_instance;
    }
    // The current instance, or null; never creates one.
    static T* PeekInstance() { return s_instance; }

protected:
    T_Singleton() { SingletonRegistry::GetInstance().Add(this); }
    // Runs after T's destructor, so a later GetInstance makes a fresh object.
    ~T_Singleton() override { s_instance = nullptr; }

private:
    static inline T* s_instance = nullptr;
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

private:
    static inline T* s_installed = nullptr;
};
