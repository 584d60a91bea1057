// What the visual library asks of the project and the engine before it
// deletes a visual. The boot installs an implementation that the engine
// answers; with none installed, nothing is in use.
#pragma once

#include "core/Singleton.h"

class VisualSource;

class VisualUsers : public T_Installable<VisualUsers> {
public:
    // True when a cell of any bank holds the visual, when it is the engine's
    // background, or when the engine still holds it (a source element or an
    // event not handled yet).
    virtual bool IsInUse(const VisualSource* visual) = 0;
};
