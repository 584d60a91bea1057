/*
 * Gives each new shape list its built-in first entry; the base shape makes no graphical object.
 */
#include "effects/FXShape.h"

#include "gpu/GraphicalObject.h"

std::unique_ptr<GPU::GraphicalObject> FXShape::CreateGraphicalObject(GPU::Renderer*, GPU::Mapping*)
{
    return nullptr;
}

FXShapeList::FXShapeList()
{
    auto none = std::make_unique<FXPresetShape>();
    none->name = L"none";
    Add(std::move(none));
}
