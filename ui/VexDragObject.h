// Drag and drop between the program's windows: the "VexData" record that a
// drag carries, the data object that writes it, and the one function through
// which every drag of the program starts.
//
// The record (little-endian), of 2 n + 10 bytes for a text of n UTF-16 units:
//     0  4      kind: 0 a visual's path, 1 an effect's name
//     4  4      source token: the dragging cell's serial number, else 0
//     8  2 n    the text, UTF-16LE without byte-order mark
//     8+2n 2    a terminating 0 unit
// Any X client may offer "VexData", so a record read back is outside input:
// ReadVexData refuses what is too short or of another kind, and reads the
// text up to its terminator or the data's end.
//
// Contract: user-interface thread only (the drag loop, the drop targets and
// the registry of drag sources); the record functions are pure.
#pragma once

#include <wx/dataobj.h>
#include <wx/dnd.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class wxWindow;

constexpr std::int32_t kVexDataVisual = 0;
constexpr std::int32_t kVexDataEffect = 1;
// The receiver's kind for a list of files from the shell; never in a record.
constexpr std::int32_t kVexDataFiles = 3;

struct VexDataRecord {
    std::int32_t kind = kVexDataVisual;
    std::uint32_t token = 0;
    std::wstring text;
};

// The record's bytes. Needs the installed string service.
std::vector<std::uint8_t> WriteVexData(const VexDataRecord& record);
// The record in the bytes, or none when they are under 10 bytes or of a kind
// other than 0 and 1. Needs the installed string service.
std::optional<VexDataRecord> ReadVexData(const void* data, std::size_t size);

// The clipboard format registered under the name "VexData".
const wxDataFormat& VexDataFormat();

class VexDragObject : public wxDataObjectSimple {
public:
    VexDragObject(std::uint32_t token, std::int32_t kind, const std::wstring& text);

    std::size_t GetDataSize() const override;
    bool GetDataHere(void* buffer) const override;
    bool SetData(std::size_t length, const void* buffer) override;

    const VexDataRecord& GetRecord() const { return m_record; }

private:
    VexDataRecord m_record;
};

// Windows that may start a drag get a serial number, their token in the
// record; the registry maps it back while the window lives.
std::uint32_t RegisterVexDragSource(wxWindow* window);
void UnregisterVexDragSource(std::uint32_t token);
// The live window of the token, or null.
wxWindow* FindVexDragSource(std::uint32_t token);
// The token of the drag that StartVexDrag is running, 0 when none runs.
std::uint32_t RunningVexDragToken();
// Whether the drag that StartVexDrag is running moves by default (else it
// copies); false when none runs.
bool RunningVexDragMovesByDefault();

// Runs a drag of the text from the source window: a drop source with the
// default cursors, copy and move allowed, moving by default when asked. The record's
// token is the window's registered serial number, else 0. Returns the drag's
// result; an exception is written to the debug trace and gives wxDragNone.
// On GTK only a mouse handler can start a drag.
wxDragResult StartVexDrag(wxWindow* source, std::int32_t kind, const std::wstring& text, bool moveByDefault);

// Tests replace the real drag: the hook gets the window and the record and
// gives the result, while RunningVexDragToken names the drag. Null restores
// the real drag.
using VexDragHook = std::function<wxDragResult(wxWindow* source, const VexDataRecord& record)>;
void SetVexDragHook(VexDragHook hook);
