// The layout loader's handlers for the skinned controls built on VexControl,
// and the one call that makes every control class known to the loader.
//
// The standard picture handler makes a subclass and takes it for a static
// bitmap, which these controls are not; so each of them has a handler of its
// own under its class name: <object class="VexToggleButton"> with name, pos,
// size, style and an optional bitmap. The panel, the bitmap button, the
// information zone, the splitter, the library trees and the cell parameter
// panel keep the standard handlers through "subclass".
#pragma once

#include "ui/VexControl.h"

#include <wx/xrc/xmlres.h>

template <class T> class VexControlXmlHandler : public wxXmlResourceHandler {
public:
    VexControlXmlHandler() { AddWindowStyles(); }

    wxObject* DoCreateResource() override
    {
        XRC_MAKE_INSTANCE(control, T)
        const wxBitmap bitmap = HasParam(wxS("bitmap")) ? GetBitmap(wxS("bitmap")) : wxNullBitmap;
        control->Create(m_parentAsWindow, GetID(), bitmap, GetPosition(), GetSize(), GetStyle(), GetName());
        SetupWindow(control);
        return control;
    }
    bool CanHandle(wxXmlNode* node) override { return IsOfClass(node, wxCLASSINFO(T)->GetClassName()); }
};

template <class T> wxXmlResourceHandler* MakeVexControlHandler()
{
    return new VexControlXmlHandler<T>;
}

// A control class that the layout may name: its class information, and the
// maker of its own handler or null when a standard handler makes it through
// "subclass". Naming every class here keeps its object in the static
// library, which the linker would otherwise drop as unreferenced.
struct VexControlClass {
    const wxClassInfo* info;
    wxXmlResourceHandler* (*makeHandler)();
};

extern const VexControlClass kVexControlClasses[];
extern const int kVexControlClassCount;

// Adds the handlers of kVexControlClasses to the global loader. Call once the
// standard handlers are in; a second call does nothing.
void RegisterVexControls();
