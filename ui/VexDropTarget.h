// Receiving drops: the interface of a window that takes them, the record
// every drop fills (a shell's list of files or a "VexData" record), and the
// drop target that hands it over.
//
// Contract: user-interface thread only. A drop target serves one window,
// not owned, which must outlive it (the window owns its drop target).
#pragma once

#include "ui/VexDragObject.h"

#include <wx/dataobj.h>
#include <wx/dnd.h>

#include <string>
#include <vector>

class VexRecieverDataObject;

class VexDropWindow {
public:
    virtual ~VexDropWindow() = default;
    // Takes a drop that holds data.
    virtual void OnDrop(VexRecieverDataObject& record) = 0;
};

// Takes the shell's file list (GTK's URI list) before "VexData"; it only
// receives, and asked for data it has none.
class VexRecieverDataObject : public wxDataObject {
public:
    // No kind: what a record holds before a drop or after a refused one.
    static constexpr std::int32_t kNothing = -1;

    wxDataFormat GetPreferredFormat(Direction dir = Get) const override;
    std::size_t GetFormatCount(Direction dir = Get) const override;
    void GetAllFormats(wxDataFormat* formats, Direction dir = Get) const override;
    std::size_t GetDataSize(const wxDataFormat& format) const override;
    bool GetDataHere(const wxDataFormat& format, void* buffer) const override;
    bool SetData(const wxDataFormat& format, std::size_t length, const void* buffer) override;

    // Forgets the last drop.
    void Clear();
    // Kind 0 or 1 from a record, or 3 with at least one file.
    bool HasData() const { return m_kind != kNothing; }

    std::int32_t GetKind() const { return m_kind; }
    std::uint32_t GetSourceToken() const { return m_token; }
    const std::wstring& GetText() const { return m_text; }
    // The shell's files in its order; never empty for kind 3.
    const std::vector<std::wstring>& GetFiles() const { return m_files; }

private:
    std::int32_t m_kind = kNothing;
    std::uint32_t m_token = 0;
    std::wstring m_text;
    std::vector<std::wstring> m_files;
};

class VexCompositeDropTarget : public wxDropTarget {
public:
    explicit VexCompositeDropTarget(VexDropWindow* window);

    // Fills the record from the dragged data and hands it over; the
    // suggested result goes back unchanged.
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override;

    VexRecieverDataObject& GetRecord() { return *m_record; }
    // Gives the window the record when it holds data; an exception is
    // written to the debug trace.
    void Deliver();

private:
    VexRecieverDataObject* m_record; // owned by wxDropTarget
    VexDropWindow* m_window;
};
