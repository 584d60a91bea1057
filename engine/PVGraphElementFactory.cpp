/*
 * Makes the elements of the engine's graph, so that callers need only the factory and not the
 * headers of the concrete types. Each call returns a fresh object that the factory neither keeps
 * nor deletes. The index of a source, effect or blender goes to its constructor unchecked.
 */
#include "engine/PVGraphElementFactory.h"

#include "engine/PVBlenderElement.h"
#include "engine/PVFXElement.h"
#include "engine/PVMainOutElement.h"
#include "engine/PVMasterFXElement.h"
#include "engine/PVPreviewElement.h"
#include "engine/PVSourceElement.h"
#include "engine/PVSwitcher.h"

PVMainOutElement* PVGraphElementFactory::CreateMainOut()
{
    return new PVMainOutElement;
}

PVSourceElement* PVGraphElementFactory::CreateSource(std::int32_t index)
{
    return new PVSourceElement(index);
}

PVFXElement* PVGraphElementFactory::CreateEffect(std::int32_t index)
{
    return new PVFXElement(index);
}

PVMasterFXElement* PVGraphElementFactory::CreateMasterEffect()
{
    return new PVMasterFXElement;
}

PVBlenderElement* PVGraphElementFactory::CreateBlender(std::int32_t index)
{
    return new PVBlenderElement(index);
}

PVPreviewElement* PVGraphElementFactory::CreatePreview()
{
    return new PVPreviewElement;
}

PVSwitcher* PVGraphElementFactory::CreateSwitcher()
{
    return new PVSwitcher;
}
