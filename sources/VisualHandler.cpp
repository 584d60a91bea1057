/*
 * Registers each loader, as it is constructed, with the "VISS" containers.
 */
#include "sources/VisualHandler.h"

VisualHandler::VisualHandler(FourCC id, const wchar_t* name) : Device(id, name)
{
    DeviceRegistry::GetInstance()->AddToContainers(MakeFourCC("VISS"), this);
}
