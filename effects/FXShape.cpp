#include "effects/FXShape.h"

FXShapeList::FXShapeList()
{
    auto none = std::make_unique<FXPresetShape>();
    none->name = L"none";
    Add(std::move(none));
}
