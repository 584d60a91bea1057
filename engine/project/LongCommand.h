// A job that runs on a thread of its own while the main window waits for it
// on its timer tick: the window starts it, polls HasFinished and deletes it.
#pragma once

#include "core/system/SysThread.h"

#include <string>

class LongCommand : public SysThread {
public:
    LongCommand() = default;

    // Empty unless the command sets one.
    const std::string& GetName() const { return m_name; }
    // Asks the run to end early (the window closes); returns at once. A
    // command that cannot be cut short runs on to its end.
    virtual void Cancel() { RequestStop(); }

protected:
    void SetName(const std::string& name) { m_name = name; }

private:
    std::string m_name;
};
