/*
 * Builds the elements of the mixing graph with plain new and keeps no pointer to them. Since the
 * methods are virtual, a derived factory can replace a single element and leave the others real.
 */
#include "engine/graph/PVGraphElementFactory.h"

#include "engine/graph/PVBlenderElement.h"
#include "engine/graph/PVFXElement.h"
#include "engine/graph/PVMainOutElement.h"
#include "engine/graph/PVMasterFXElement.h"
#include "engine/graph/PVPreviewElement.h"
#include "engine/graph/PVSourceElement.h"
#include "engine/graph/PVSwitcher.h"

PVMainOutElement* PVGraphElementFactory::CreateMainOut()
{
    return new PVMainOutElement;
}

PVSourceElement* PVGraphElementFactory::CreateSource(std::int32_t index)
{
    return new PVSourceElement(index);
}

// Index 2 belongs to the master effect, whose constructor passes its own index to PVFXElement.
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
