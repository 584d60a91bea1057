// The recent-projects list: the last five project files opened or saved,
// oldest first, newest last. It is kept in the settings store under
// "MRULIST" (the entries joined with '|') beside "APPVERSION" (the program's
// "major.minor"), without which a stored list is not taken.
//
// Contract: no lock. The user-interface thread, and the project-loading
// thread at the end of a load while the user-interface thread leaves it alone.
#pragma once

#include "core/SimpleList.h"
#include "core/Singleton.h"

#include <string>

class MRUList : public T_Stack<std::wstring>, public T_Singleton<MRUList> {
public:
    static constexpr int kMaxEntries = 5;

    // Makes the path the newest entry, once; the oldest goes past five.
    // Paths compare exactly. Both take the path by value: a caller may pass
    // one of the list's own entries, which the removal deletes.
    void Add(std::wstring path);
    // Removes every entry equal to the path.
    void Remove(std::wstring path);
    // Replaces the entries by the stored ones, keeping the newest five.
    void Load();
    // Stores the entries and the version.
    void Save();

private:
    friend class T_Singleton<MRUList>;
    MRUList() : T_Stack<std::wstring>(true, false) {}
};
