/*
 * Joins a source to the controller service on construction and takes it out once, either early
 * through LeaveService or in the base destructor.
 */
#include "control/ControllerSource.h"

#include "control/ControllerService.h"

ControllerSource::ControllerSource(const std::wstring& kind, const std::wstring& name)
    : m_kind(kind), m_name(name)
{
    if (ControllerService* service = ControllerService::Get()) {
        service->Register(this);
        m_registered = true;
    }
}

ControllerSource::~ControllerSource()
{
    LeaveService();
}

void ControllerSource::LeaveService()
{
    if (!m_registered)
        return;
    // Cleared first, so that after an early leave the destructor's call returns at once.
    m_registered = false;
    // The service may already be gone at exit; never create one here.
    if (ControllerService* service = ControllerService::PeekInstance())
        service->Unregister(this);
}
