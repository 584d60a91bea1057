// The one test of "leave the project alone": true while the project is being
// replaced. That is for the whole run of a project load, and from the moment
// the main window posts a long command (which resets the project, perhaps
// only once a stuck engine has stopped) until the command has ended.
// Automation, the controller's cell and bank changes, the cell widgets and
// panels, drops, the trash and the library rebuilds ask it before they touch
// a cell, a bank or the visual library.
//
// Contract: any thread. A Hold keeps the guard up for its life; holds nest.
#pragma once

#include "engine/project/LoadProjectCommand.h"

#include <atomic>

class ProjectGuard {
public:
    static bool IsBusy() { return s_holds.load() > 0 || LoadProjectCommand::IsLoading(); }

    class Hold {
    public:
        Hold() { ++s_holds; }
        ~Hold() { --s_holds; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

private:
    static inline std::atomic<int> s_holds{0};
};
