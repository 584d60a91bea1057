/*
 * Keeps the control registered with at most one controller source at a time, and with none once it
 * is destroyed.
 */
#include "ui/controls/VexChannelControl.h"

wxIMPLEMENT_ABSTRACT_CLASS(VexChannelControl, VexControl);

VexChannelControl::~VexChannelControl()
{
    if (m_source)
        m_source->Remove(this);
}

void VexChannelControl::AppendTo(UIControllerSource* source)
{
    if (m_source)
        m_source->Remove(this);
    m_source = source;
    // A null source just takes the control out.
    if (m_source)
        m_source->Append(this);
}

bool VexChannelControl::Enable(bool enable)
{
    Refresh(false);
    return VexControl::Enable(enable);
}
