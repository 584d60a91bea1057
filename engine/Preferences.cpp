/*
 * Moves one record between memory, an XML file and the code that reads it. A single key table
 * drives both directions: Load looks up each attribute of the file in it, and Save walks it from
 * top to bottom, with the member's type choosing the conversion. Loaded values pass the range
 * checks before Publish copies them to the atomics and the GPU layer; SetData publishes without
 * those checks. A new path that changes the record has to end in Publish, or other threads go on
 * reading old values.
 */
#include "engine/Preferences.h"

#include "core/text/NumberReader.h"
#include "core/files/Path.h"
#include "core/files/SysFileSystem.h"
#include "core/Trace.h"
#include "core/xml/XmlDocument.h"
#include "gpu/GPUEnginePreferencesService.h"
#include "gpu/GPULevelService.h"

#include <wx/string.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <variant>

namespace {

using Field = std::variant<std::wstring PreferencesData::*, std::int32_t PreferencesData::*, bool PreferencesData::*,
                           float PreferencesData::*>;

// Ties an attribute name to the member it fills. The variant remembers the member's type, so a new
// setting of one of the four types needs a row in the table and no new reading or writing code.
struct Key {
    const wchar_t* name;
    Field field;
};

// The attributes of "DATA", in the order they are written.
const Key kKeys[] = {
    {L"SELECTEDMONITOR", &PreferencesData::selectedMonitor},
    {L"BACKGROUND", &PreferencesData::background},
    {L"FINALFX", &PreferencesData::finalFx},
    {L"DISABLEBRIGHTNESS", &PreferencesData::disableBrightness},
    {L"MIDIINTERFACE", &PreferencesData::midiInterface},
    {L"BEATCOUNT", &PreferencesData::beatCount},
    {L"SLIDESHOWTIME", &PreferencesData::slideshowTime},
    {L"WIDTH", &PreferencesData::width},
    {L"HEIGHT", &PreferencesData::height},
    {L"EXCLUSIVEMODE", &PreferencesData::exclusiveMode},
    {L"PREVIEWQ", &PreferencesData::previewQuality},
    {L"MASKONA", &PreferencesData::maskOnA},
    {L"QTSOUND", &PreferencesData::qtSound},
    {L"TRANSITION2", &PreferencesData::transition2},
    {L"TRANSITION3", &PreferencesData::transition3},
    {L"LASTPATH", &PreferencesData::lastPath},
    {L"AUTOPURGETIMER", &PreferencesData::autoPurgeTimer},
    {L"AUTOPURGEMEMORY", &PreferencesData::autoPurgeMemory},
    {L"SCRATCHSENSITIVITY", &PreferencesData::scratchSensitivity},
    {L"SLIDESENSITIVITY", &PreferencesData::slideSensitivity},
};

constexpr wchar_t kRoot[] = L"PAVO_Preferences";
constexpr wchar_t kData[] = L"DATA";

// The member's type picks the parser: text is taken as it stands, a float goes through a finite
// double, and a bool is true for a number other than 0, so "2" switches it on.
void ReadValue(PreferencesData& data, const Field& field, const XmlAttribute& attribute)
{
    std::visit(
        [&](auto member) {
            auto& value = data.*member;
            using Value = std::decay_t<decltype(value)>;
            // The branches for other types are discarded at compile time; a plain if would not
            // compile, since text cannot be assigned to an integer.
            if constexpr (std::is_same_v<Value, std::wstring>)
                value = attribute.ValueText();
            else if constexpr (std::is_same_v<Value, float>)
                value = static_cast<float>(ReadFiniteDouble(attribute.Value()));
            else if constexpr (std::is_same_v<Value, bool>)
                value = ReadDecimalInt(attribute.Value()) != 0;
            else
                value = ReadDecimalInt(attribute.Value());
        },
        field);
}

void WriteValue(const PreferencesData& data, const Key& key, XmlElement& element)
{
    std::visit(
        [&](auto member) {
            const auto& value = data.*member;
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, float>)
                element.SetDoubleAttribute(key.name, value);
            else if constexpr (std::is_same_v<Value, bool>)
                element.SetAttribute(key.name, value ? 1 : 0);
            else
                element.SetAttribute(key.name, value);
        },
        key.field);
}

// The whole numbers the preferences dialog offers (its controls' ranges in
// the layout): a value outside would count beats down for ever, show a
// slide for no time, or come back from the dialog changed.
struct IntRange {
    const wchar_t* name;
    std::int32_t PreferencesData::*field;
    std::int32_t least, most;
    bool offAtOrBelowZero; // 0 or less switches the purge off, as the dialog writes it
};

// Both ends are allowed. BEATCOUNT 0 becomes 1 and 100 becomes 64; AUTOPURGETIMER 300 becomes 240,
// while -5 stays as it is.
const IntRange kIntRanges[] = {
    {L"BEATCOUNT", &PreferencesData::beatCount, 1, 64, false},
    {L"SLIDESHOWTIME", &PreferencesData::slideshowTime, 1, 3600, false},
    {L"AUTOPURGETIMER", &PreferencesData::autoPurgeTimer, 1, 240, true},
    {L"AUTOPURGEMEMORY", &PreferencesData::autoPurgeMemory, 1, 4096, true},
    {L"SCRATCHSENSITIVITY", &PreferencesData::scratchSensitivity, 0, 100, false},
    {L"SLIDESENSITIVITY", &PreferencesData::slideSensitivity, 0, 100, false},
};

// Values the engine, the automation or the folder player cannot use are
// clamped, each with a line, so that the file is written back in range.
void KeepInRange(PreferencesData& data, const std::wstring& file)
{
    const PreferencesData defaults;
    for (std::int32_t PreferencesData::*size : {&PreferencesData::width, &PreferencesData::height})
        if (data.*size < 1) {
            TraceLog(L"Preferences %ls: %ls %d is not a size: %d is used", file,
                     size == &PreferencesData::width ? L"WIDTH" : L"HEIGHT", data.*size, defaults.*size);
            data.*size = defaults.*size;
        }
    for (const IntRange& range : kIntRanges) {
        std::int32_t& value = data.*range.field;
        // The off case has to be let through before the clamp: a purge timer of 0 would otherwise
        // become 1 and turn a disabled purge into a one-minute one.
        if ((range.offAtOrBelowZero && value <= 0) || (value >= range.least && value <= range.most))
            continue;
        const std::int32_t clamped = std::clamp(value, range.least, range.most);
        TraceLog(L"Preferences %ls: %ls %d is outside %d to %d and is clamped to %d", file, range.name, value,
                 range.least, range.most, clamped);
        value = clamped;
    }
}

std::wstring FilePath()
{
    return Path(Preferences::kFileName).GetFullPath();
}

} // namespace

// A missing level service counts as a card without full support, so brightness is disabled.
// Publishing here replaces the atomics' zeros, so a reader gets a slideshow time of 3 and not 0
// even if no file is loaded.
Preferences::Preferences()
{
    GPULevelService* level = GPULevelService::GetInstance();
    m_data.disableBrightness = !(level && level->IsFullySupported());
    Publish();
}

void Preferences::SetData(const PreferencesData& data)
{
    m_data = data;
    Publish();
}

// Relaxed order is enough because each value is used by itself; a reader on another thread may see
// new values beside old ones while this runs.
void Preferences::Publish()
{
    m_slideshowTime.store(m_data.slideshowTime, std::memory_order_relaxed);
    m_disableBrightness.store(m_data.disableBrightness, std::memory_order_relaxed);
    m_maskOnA.store(m_data.maskOnA, std::memory_order_relaxed);
    m_scratchSensitivity.store(m_data.scratchSensitivity, std::memory_order_relaxed);
    m_slideSensitivity.store(m_data.slideSensitivity, std::memory_order_relaxed);
    if (GPUEnginePreferencesService* gpu = GPUEnginePreferencesService::GetInstance()) {
        gpu->SetEngineSize(IntSize(m_data.width, m_data.height));
        gpu->SetPreviewScale(m_data.previewQuality);
    }
}

// Overwrites the record attribute by attribute, so a setting the file lacks keeps the value it
// had. On the early returns the record is untouched and there is nothing to publish.
std::wstring Preferences::Load()
{
    const std::wstring file = FilePath();
    XmlDocument document(file);
    document.SetMaxFileBytes(XmlDocument::kMaxSmallFileBytes);
    if (!document.LoadFile()) {
        SysFileSystem* files = SysFileSystem::Get();
        // A named pipe or a device in the file's place counts as missing to
        // the file system, but is put aside as a damaged file is.
        const bool there = document.ErrorId() == XmlErrorNotAFile ||
                           (files && files->GetEntryKind(file.c_str()) != EntryMissing);
        // An opening error leaves the file in place and returns empty text, since nothing shows
        // that its content is damaged.
        if (document.ErrorId() != XmlErrorOpeningFile && files && there) {
            TraceAlert(L"The preferences file %ls could not be read (%ls); it is kept as %ls.bak", file,
                       document.ErrorText(), file);
            files->Rename(file.c_str(), (file + L".bak").c_str());
            return document.ErrorText();
        }
        return std::wstring();
    }
    const XmlElement* root = document.FirstChildElement(kRoot);
    if (!root) {
        TraceDebug(L"could not find preferences master node");
        return std::wstring();
    }
    const XmlElement* data = root->FirstChildElement();
    if (data && data->ValueText() != kData) {
        TraceDebug(L"Could not find data node");
    } else if (data) {
        // Goes by the file's attributes, so their order is free and unknown names are passed over.
        for (const XmlAttribute* a = data->FirstAttribute(); a; a = a->Next()) {
            const auto key = std::find_if(std::begin(kKeys), std::end(kKeys),
                                          [&](const Key& k) { return a->NameText() == k.name; });
            if (key != std::end(kKeys))
                ReadValue(m_data, key->field, *a);
        }
        // Has to run before Publish, so that the atomics and the GPU layer do not receive a value
        // about to be corrected.
        KeepInRange(m_data, file);
    }
    Publish();
    return std::wstring();
}

bool Preferences::Save() const
{
    XmlDocument document(FilePath());
    auto* root = new XmlElement(kRoot);
    auto* data = new XmlElement(kData);
    for (const Key& key : kKeys)
        WriteValue(m_data, key, *data);
    root->LinkEndChild(data);
    document.LinkEndChild(root);
    // Successful calls do not reset errno, so an old value could otherwise be reported as the
    // reason for this failure.
    errno = 0;
    if (document.SaveFile())
        return true;
    // What the system said of the last step that failed: a read-only or full
    // folder, a file in the way.
    const int reason = errno;
    // The copy was taken before FilePath and the trace could change errno; 0 means the system gave
    // no reason, and a fixed text is used.
    TraceAlert(L"Error: the preferences could not be saved to %ls: %ls", FilePath(),
             reason != 0 ? wxString(std::strerror(reason)).ToStdWstring() : std::wstring(L"the file was not replaced"));
    return false;
}
