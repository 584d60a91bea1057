#include "control/ControllerSource.h"

#include "control/ControllerService.h"

ControllerSource::ControllerSource(const std::wstring& kind, const std::wstring& name)
    : m_kind(kind), m_name(name)
{
    if (ControllerService* service = ControllerService::Get())
        service->Append(this);
}

ControllerSource::~ControllerSource()
{
    // The service may already be gone at exit; never create one here.
    if (ControllerService* service = ControllerService::PeekInstance())
        service->Remove(this);
}
