/*
 * Receives drops and passes them to a window as one record, whether they bring files or a
 * "VexData" record. OnData empties the record, lets the toolkit fill it through SetData, and calls
 * Deliver, which forwards it to the window if it holds anything. The kind field alone says whether
 * there is data, so SetData sets it only after a successful read.
 */
#include "ui/VexDropTarget.h"

#include "core/Trace.h"


wxDataFormat VexRecieverDataObject::GetPreferredFormat(Direction) const
{
    return wxDataFormat(wxDF_FILENAME);
}

std::size_t VexRecieverDataObject::GetFormatCount(Direction) const
{
    // Must equal the number of entries GetAllFormats writes, since the caller sizes its array by
    // it.
    return 2;
}

void VexRecieverDataObject::GetAllFormats(wxDataFormat* formats, Direction) const
{
    formats[0] = wxDataFormat(wxDF_FILENAME);
    formats[1] = VexDataFormat();
}

std::size_t VexRecieverDataObject::GetDataSize(const wxDataFormat&) const
{
    return 0;
}

bool VexRecieverDataObject::GetDataHere(const wxDataFormat&, void*) const
{
    return false;
}

void VexRecieverDataObject::Clear()
{
    m_kind = kNothing;
    m_token = 0;
    m_text.clear();
    m_files.clear();
}

bool VexRecieverDataObject::SetData(const wxDataFormat& format, std::size_t length, const void* buffer)
{
    // Clearing first means that refused data leaves no files or text of an earlier drop behind.
    Clear();
    if (format == wxDataFormat(wxDF_FILENAME)) {
        // The toolkit's own file object decodes the shell's list, so its encoding need not be
        // known here.
        wxFileDataObject files;
        if (buffer && length > 0)
            files.SetData(length, buffer);
        for (const wxString& name : files.GetFilenames())
            m_files.push_back(name.ToStdWstring());
        if (m_files.empty())
            return false;
        m_kind = kVexDataFiles;
        return true;
    }
    if (format == VexDataFormat()) {
        std::optional<VexDataRecord> record = ReadVexData(buffer, length);
        if (!record)
            return false;
        m_kind = record->kind;
        m_token = record->token;
        m_text = std::move(record->text);
        return true;
    }
    return false;
}

VexCompositeDropTarget::VexCompositeDropTarget(VexDropWindow* window)
    : wxDropTarget(new VexRecieverDataObject), m_window(window)
{
    m_record = static_cast<VexRecieverDataObject*>(GetDataObject());
}

wxDragResult VexCompositeDropTarget::OnData(wxCoord, wxCoord, wxDragResult def)
{
    // If GetData brings nothing, the record stays empty and Deliver does nothing, so the previous
    // drop is not handed over again.
    m_record->Clear();
    GetData();
    Deliver();
    return def;
}

void VexCompositeDropTarget::Deliver()
{
    if (!m_record->HasData() || !m_window)
        return;
    try {
        m_window->OnDrop(*m_record);
    } catch (...) {
        TraceDebug(L"Got exception handling drop");
    }
}
