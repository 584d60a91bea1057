/*
 * Turns a cue element into its timing attributes and a list of recorded property values. The
 * element's text is split into tokens that are taken in pairs, a key "item.property" and a quoted
 * value; each pair is checked against the declared items and then parsed by the property's
 * declared type. One bad attribute or assignment discards the whole cue. FindRecord later looks
 * the values up by name, since records hold names and not pointers to items.
 */
#include "effects/animation/AnimationCue.h"

#include "core/text/CLocale.h"
#include "core/text/StringTokenizer.h"
#include "core/Trace.h"
#include "core/xml/XmlNode.h"
#include "effects/animation/AnimationItem.h"

#include <cmath>
#include <cwchar>

namespace {

// The cue's attributes; false (logged) at the first that does not read.
bool ReadCueAttributes(const XmlElement* element, AnimationCue& cue)
{
    // swscanf takes its decimal separator from the C locale; under one that uses a comma, "0.5"
    // would stop at the point and read as 0.
    CLocaleScope cLocale;
    if (const wchar_t* text = element->Attribute(L"length")) {
        // A negative or endless length would leave the time line without an
        // end to wrap at.
        float length = 0.0f;
        // Read into a float of its own because %f writes a float while the cue keeps a double. The
        // isfinite test is needed since %f also accepts "inf" and "nan".
        if (std::swscanf(text, L"%f", &length) != 1 || !std::isfinite(length) || length < 0.0f) {
            TraceLog(L"Error parsing AnimationCue, syntaxt error in \"length\" (\"%ls\")", text);
            return false;
        }
        cue.length = length;
    }
    if (const wchar_t* text = element->Attribute(L"beatLength")) {
        if (std::swscanf(text, L"%d", &cue.beatLength) != 1) {
            TraceLog(L"Error parsing AnimationCue, syntaxt error in \"beatLength\" (\"%ls\")", text);
            return false;
        }
    }
    if (const wchar_t* text = element->Attribute(L"interpolate")) {
        if (!ReadBoolText(text, cue.interpolate)) {
            TraceLog(L"Error parsing AnimationCue, syntaxt error in \"interpolate\" (\"%ls\")", text);
            return false;
        }
    }
    if (const wchar_t* text = element->Attribute(L"clear")) {
        if (!ReadBoolText(text, cue.clear)) {
            TraceLog(L"Error parsing AnimationCue, syntaxt error in \"clear\" (\"%ls\")", text);
            return false;
        }
    }
    return true;
}

// Reads the recording "item.property=\"value\" ..." into the cue's records;
// false (logged) at the first assignment that does not read.
bool ReadRecording(const wchar_t* recording, AnimationCue& cue, T_SimpleList<AnimationItem>& items)
{
    // The equals sign separates tokens just as blanks do, so logo.Visible="true" gives the key
    // logo.Visible and then the value with its quotation marks.
    const wchar_t separators[] = L"= \t\r\n";
    const StringTokenizer tokens(recording, static_cast<int>(std::wcslen(separators)), separators);
    for (const StringTokenizer::Token* key = tokens.First(); key;) {
        // The first dot divides the key, so an item name holding a dot cannot be addressed, while
        // a property name may hold one: a.b.c means property b.c of item a.
        const std::size_t dot = key->text.find(L'.');
        if (dot == std::wstring::npos) {
            TraceLog(L"Error parsing AnimationItem, syntaxt error in recording (\"%ls\")", key->text);
            return false;
        }
        const std::wstring itemName = key->text.substr(0, dot);
        const std::wstring propertyName = key->text.substr(dot + 1);
        AnimationItem* item = FindFirstIn(items, [&](const AnimationItem& i) { return i.name == itemName; });
        if (!item) {
            TraceLog(L"Error parsing AnimationCue: item \"%ls\" not declared", itemName);
            return false;
        }
        if (!item->FindProperty(propertyName)) {
            TraceLog(L"Error parsing AnimationItem, property \"%ls\" not found in item \"%ls\"", propertyName,
                     itemName);
            return false;
        }
        // Keys and values are plain pointers into the token chain, valid as long as tokens lives.
        const StringTokenizer::Token* value = key->next.get();
        if (!value) {
            TraceLog(L"Error parsing AnimationCue: no value after item property \"%ls.%ls\"", itemName,
                     propertyName);
            return false;
        }
        // The value stands between quotation marks, which are dropped
        // unchecked; a token too short to hold both has no value.
        if (value->text.size() < 2) {
            TraceLog(L"Error parsing property record: %ls.%ls=\"%ls\"", itemName, propertyName, value->text);
            return false;
        }
        // A value token "0.5" has five characters with its marks, so three are taken from index 1.
        // A token of just two marks passes an empty text on to the parser.
        std::unique_ptr<PropertyValueRecord> record =
            ReadPropertyValueRecord(item, propertyName, value->text.substr(1, value->text.size() - 2));
        if (!record)
            return false;
        cue.records.Append(record.release());
        // Steps over the value to the next key; null after the last pair ends the loop.
        key = value->next.get();
    }
    return true;
}

} // namespace

// When a cue assigns the same property twice, both records are kept but only the earlier one is
// found. Null means that this cue does not record the property. The pointer leads into the cue's
// own record, so it must not outlive the cue.
const PropertyValue* AnimationCue::FindRecord(const std::wstring& itemName, const std::wstring& propertyName)
{
    const PropertyValueRecord* record = FindFirstIn(records, [&](const PropertyValueRecord& r) {
        return r.propertyName == propertyName && r.itemName == itemName;
    });
    return record ? &record->value : nullptr;
}

// An element without text is a valid cue that records nothing. A recording that fails midway takes
// the records already appended with it, as they belong to the cue.
std::unique_ptr<AnimationCue> ReadAnimationCue(const XmlElement* element, T_SimpleList<AnimationItem>& items)
{
    auto cue = std::make_unique<AnimationCue>();
    if (!ReadCueAttributes(element, *cue))
        return nullptr;
    if (const wchar_t* recording = element->GetText())
        if (!ReadRecording(recording, *cue, items))
            return nullptr;
    return cue;
}

std::unique_ptr<PropertyValueRecord> ReadPropertyValueRecord(AnimationItem* item, const std::wstring& propertyName,
                                                             const std::wstring& valueText)
{
    // Looked up again although ReadRecording has checked it, because this function can be called
    // on its own and needs the declaration for its type.
    const AnimationItemProperty* declaration = item->FindProperty(propertyName);
    if (!declaration) {
        TraceLog(L"Error parsing property record, property \"%ls\" not declared in item \"%ls\"", propertyName,
                 item->name);
        return nullptr;
    }
    std::optional<PropertyValue> value = ParsePropertyValue(declaration->value.type, valueText.c_str());
    if (!value) {
        TraceLog(L"Error parsing property record: %ls.%ls=\"%ls\"", item->name, propertyName, valueText);
        return nullptr;
    }
    return std::make_unique<PropertyValueRecord>(item->name, propertyName, std::move(*value));
}
