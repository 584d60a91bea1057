/*
 * Turns a drag's kind, source token and text into bytes and back, and runs the drags themselves.
 * StartVexDrag looks up the source window's token, wraps the record in a VexDragObject and gives
 * it to the toolkit, or to the test hook when one is set. The registry of windows, the token of
 * the running drag and the hook sit together in one function-local object. A window has to be
 * registered before its drag starts, or the record carries token 0.
 */
#include "ui/VexDragObject.h"

#include "core/text/StringService.h"
#include "core/Trace.h"

#include <cstring>
#include <map>

namespace {

// Kind and token, four bytes each; the text starts right after them.
constexpr std::size_t kHeaderBytes = 8;

void PutInt32(std::uint8_t* out, std::uint32_t value)
{
    // Shifting the value gives the same byte order on every processor: 0x01020304 is stored as 04
    // 03 02 01.
    for (int i = 0; i < 4; ++i)
        out[i] = std::uint8_t(value >> (8 * i));
}

std::uint32_t GetInt32(const std::uint8_t* in)
{
    // Each byte is widened before its shift, since a plain byte would become a signed int and a
    // top byte of 0x80 or more would reach the sign bit. Reading bytewise also lets the data start
    // at an unaligned address.
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24;
}

std::vector<std::uint8_t> Utf16(const std::wstring& text)
{
    // Every wide character gives at most one pair of units.
    std::vector<std::uint8_t> units(text.size() * 4);
    // Goes in as the room in the buffer and is read afterwards as the length written; a failed
    // conversion sets it to 0, so the record then carries an empty text.
    std::size_t bytes = units.size();
    if (!text.empty() &&
        !StringService::Get()->WideToUtf16(text.data(), text.size() * sizeof(wchar_t), units.data(), bytes))
        bytes = 0;
    units.resize(text.empty() ? 0 : bytes);
    return units;
}

struct DragSources {
    std::map<std::uint32_t, wxWindow*> windows;
    // Starts at 1 because 0 stands for a drag without a registered source.
    std::uint32_t next = 1;
    std::uint32_t running = 0;
    bool runningMoves = false;
    VexDragHook hook;
};

DragSources& Sources()
{
    // Made at the first call, so registration does not depend on the order in which static objects
    // are constructed.
    static DragSources sources;
    return sources;
}

} // namespace

std::vector<std::uint8_t> WriteVexData(const VexDataRecord& record)
{
    const std::vector<std::uint8_t> text = Utf16(record.text);
    // The zero fill also supplies the terminator. Kind 1, token 5 and the text "ab" give 8 + 4 + 2
    // = 14 bytes: 01 00 00 00, 05 00 00 00, 61 00 62 00, 00 00.
    std::vector<std::uint8_t> out(kHeaderBytes + text.size() + 2, 0);
    PutInt32(out.data(), std::uint32_t(record.kind));
    PutInt32(out.data() + 4, record.token);
    if (!text.empty())
        std::memcpy(out.data() + kHeaderBytes, text.data(), text.size());
    return out;
}

std::optional<VexDataRecord> ReadVexData(const void* data, std::size_t size)
{
    if (!data || size < kHeaderBytes + 2)
        return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    VexDataRecord record;
    // The signed conversion turns FF FF FF FF into -1, which the next test refuses like any other
    // unknown kind.
    record.kind = std::int32_t(GetInt32(bytes));
    if (record.kind != kVexDataVisual && record.kind != kVexDataEffect)
        return std::nullopt;
    record.token = GetInt32(bytes + 4);
    // The text ends at its first 0 unit, or with the last whole unit.
    std::size_t units = 0;
    // Division drops an odd last byte: 13 bytes leave 5 after the header, hence 2 whole units.
    const std::size_t available = (size - kHeaderBytes) / 2;
    while (units < available && (bytes[kHeaderBytes + 2 * units] | bytes[kHeaderBytes + 2 * units + 1]) != 0)
        ++units;
    if (units > 0) {
        // One wide character per unit is enough, as a surrogate pair gives one or two of them; the
        // extra element leaves a 0 at the end.
        std::vector<wchar_t> wide(units + 1, 0);
        std::size_t wideBytes = wide.size() * sizeof(wchar_t);
        StringService::Get()->Utf16ToWide(bytes + kHeaderBytes, units * 2, wide.data(), wideBytes);
        record.text.assign(wide.data(), wideBytes / sizeof(wchar_t));
    }
    return record;
}

const wxDataFormat& VexDataFormat()
{
    static const wxDataFormat format(wxS("VexData"));
    return format;
}

VexDragObject::VexDragObject(std::uint32_t token, std::int32_t kind, const std::wstring& text)
    : wxDataObjectSimple(VexDataFormat()), m_record{kind, token, text}
{
}

std::size_t VexDragObject::GetDataSize() const
{
    return WriteVexData(m_record).size();
}

bool VexDragObject::GetDataHere(void* buffer) const
{
    const std::vector<std::uint8_t> bytes = WriteVexData(m_record);
    // The caller's buffer must hold at least GetDataSize bytes; both methods serialise the same
    // record, so the lengths agree.
    std::memcpy(buffer, bytes.data(), bytes.size());
    return true;
}

bool VexDragObject::SetData(std::size_t length, const void* buffer)
{
    std::optional<VexDataRecord> record = ReadVexData(buffer, length);
    if (!record)
        return false;
    // Replaced only after a successful read, so refused data leaves the old record in place.
    m_record = std::move(*record);
    return true;
}

std::uint32_t RegisterVexDragSource(wxWindow* window)
{
    DragSources& sources = Sources();
    const std::uint32_t token = sources.next++;
    sources.windows[token] = window;
    return token;
}

void UnregisterVexDragSource(std::uint32_t token)
{
    Sources().windows.erase(token);
}

wxWindow* FindVexDragSource(std::uint32_t token)
{
    const auto& windows = Sources().windows;
    const auto found = windows.find(token);
    return found == windows.end() ? nullptr : found->second;
}

std::uint32_t RunningVexDragToken()
{
    return Sources().running;
}

bool RunningVexDragMovesByDefault()
{
    return Sources().runningMoves;
}

void SetVexDragHook(VexDragHook hook)
{
    Sources().hook = std::move(hook);
}

wxDragResult StartVexDrag(wxWindow* source, std::int32_t kind, const std::wstring& text, bool moveByDefault)
{
    DragSources& sources = Sources();
    std::uint32_t token = 0;
    // The map runs in ascending order and the loop does not stop at a match, so a window
    // registered twice drags under its latest token.
    for (const auto& [serial, window] : sources.windows)
        if (window == source)
            token = serial;
    // A token of 0 names no drag: trees and rows drag without one.
    struct Running {
        // Saves what was running and puts it back on leaving, so a drag started within another
        // does not wipe out the outer one's token. It stands outside the try block, so the token
        // is still set while an exception is being handled.
        Running(std::uint32_t token, bool moves) : previous(Sources().running), previousMoves(Sources().runningMoves)
        {
            Sources().running = token;
            Sources().runningMoves = moves;
        }
        ~Running()
        {
            Sources().running = previous;
            Sources().runningMoves = previousMoves;
        }
        std::uint32_t previous;
        bool previousMoves;
    } running(token, moveByDefault);
    try {
        VexDragObject data(token, kind, text);
        // The hook runs inside the same try block, so an exception from it ends in wxDragNone just
        // as one from a real drag does.
        if (sources.hook)
            return sources.hook(source, data.GetRecord());
        wxDropSource drop(data, source);
        return drop.DoDragDrop(moveByDefault ? wxDrag_DefaultMove : wxDrag_AllowMove);
    } catch (...) {
        TraceDebug(L"Got exception starting drag");
    }
    return wxDragNone;
}
