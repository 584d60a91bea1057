// The controller service is the list of every controller source, in order of
// creation (not owning). Once per timer tick it updates every usable source,
// and it resolves channel addresses (see ChannelAddress.h) to channels.
//
// The start-up creates it before any other singleton, so it is deleted last.
// The list is locking: sources are added and removed on the user-interface
// thread, but addresses may also be resolved from the render thread.
#pragma once

#include "control/ControllerSource.h"
#include "core/Singleton.h"

#include <string>

class Channel;

class ControllerService : public T_Singleton<ControllerService>, public T_SimpleList<ControllerSource> {
public:
    // The single service, created on first call.
    static ControllerService* Get() { return GetInstance(); }

    // Calls Update(time) of every source whose IsAvailable is true, in list order.
    void Update(double time);

    // The channel named by a channel address, or null: an address without two
    // colons, a kind no source has, an index beyond the usable sources of the
    // kind, a name no usable source has, or a spec the source rejects.
    // Nothing is logged; callers treat null as "not mapped".
    Channel* FindChannel(const std::wstring& address);

private:
    friend class T_Singleton<ControllerService>;
    ControllerService() : T_SimpleList<ControllerSource>(false, true) {}
};
