// A pluggable part of the system: a four-character id, a display name and
// four life-cycle operations. What Init's argument, IsReady and Refresh mean
// is up to each kind of service; a container of devices forwards them to the
// devices it holds.
#pragma once

#include "core/FourCC.h"

class Service {
public:
    // name is not copied: it must outlive the service (callers pass literals).
    Service(FourCC id, const wchar_t* name) : m_id(id), m_name(name) {}
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
    virtual ~Service() = default;

    virtual bool Init(int argument) = 0;
    virtual void Exit() = 0;
    virtual bool IsReady() = 0;
    virtual void Refresh() = 0;

    FourCC GetId() const { return m_id; }
    const wchar_t* GetName() const { return m_name; }

private:
    FourCC m_id;
    const wchar_t* m_name;
};
