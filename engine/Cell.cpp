/*
 * Keeps a cell's visual, effect and parameters consistent and converts them to and from XML.
 * Loading resolves stored names through the visual and effect libraries; a source that cannot be
 * resolved is remembered as text, and saving writes that text back in place of a visual. The
 * visual and the remembered source exclude each other, which the setters ensure by forgetting the
 * latter first. Each change of the effect also draws a new stamp from a process-wide counter.
 */
#include "engine/Cell.h"

#include "core/files/Dir.h"
#include "core/text/NumberReader.h"
#include "core/files/Path.h"
#include "core/Trace.h"
#include "core/xml/XmlDocument.h"
#include "effects/Effect.h"
#include "effects/EffectLibrary.h"
#include "sources/VisualLibrary.h"
#include "sources/VisualSource.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <type_traits>
#include <variant>

namespace Pavo {
namespace {

constexpr wchar_t kCell[] = L"CELL";
constexpr wchar_t kSource[] = L"Source";
constexpr wchar_t kPath[] = L"PATH";
constexpr wchar_t kInterlaced[] = L"INTERLACED";
constexpr wchar_t kEffect[] = L"Effect";
constexpr wchar_t kName[] = L"NAME";
constexpr wchar_t kParams[] = L"Params";

using ParamField = std::variant<std::int32_t CellParams::*, float CellParams::*, std::wstring CellParams::*>;

// Ties an XML attribute to a member of CellParams. Save and LoadParams both walk the same table,
// so one new row covers writing and reading; the type held by the variant selects the conversion.
struct ParamKey {
    const wchar_t* key;
    ParamField field;
};

// In the order the "Params" element carries them.
const ParamKey kParamKeys[] = {
    {L"PLAYMODE", &CellParams::playMode},     {L"BLENDINGMODE", &CellParams::blendingMode},
    {L"MASKINGMODE", &CellParams::maskingMode}, {L"MASKCENTER", &CellParams::maskCenter},
    {L"MASKWIDTH", &CellParams::maskWidth},   {L"MASKSMOOTH", &CellParams::maskSmooth},
    {L"FXPARAM1", &CellParams::fxParam1},     {L"FXPARAM2", &CellParams::fxParam2},
    {L"TEXT", &CellParams::text},             {L"STARTFRAME", &CellParams::startFrame},
    {L"ENDFRAME", &CellParams::endFrame},
};

// "bin:" and the path relative to the executable's folder when the visual
// lies below that folder; otherwise (another folder, another volume, a
// pseudo-path such as "#camera:") the full path with '/' separators.
std::wstring StoredPath(VisualSource* visual)
{
    Path& path = visual->GetPath();
    if (Path::FindAlias(L"bin")) {
        Path inBin(L"bin:pavo"); // any name: its folder is what counts
        const wchar_t* relative = path.GetRelativePath(inBin, L'/');
        // A path below the folder, such as "clips/a.avi", is stored as "bin:clips/a.avi". A result
        // that starts with a dot, such as "../a.avi", leads out of the folder and is stored in
        // full instead.
        if (relative && *relative && *relative != L'.')
            return std::wstring(L"bin:") + relative;
    }
    return path.GetPortablePath();
}

// The visual of a stored path, else the file of the same path relative to
// the recorded project path, beside the file being read; null when neither
// loads.
VisualSource* FindVisual(const Path& base, const XmlElement* source, const std::wstring& stored)
{
    VisualLibrary* library = VisualLibrary::GetInstance();
    if (!library || stored.empty())
        return nullptr;
    Path path(stored);
    if (VisualSource* visual = library->LoadVisual(path))
        return visual;
    // The second attempt needs the location of the file being read, which the document carries as
    // its value; without it there is no folder to search.
    const XmlDocument* document = source->GetDocument();
    if (!document || document->ValueText().empty())
        return nullptr;
    // Example: with D:/show/a.pavo recorded and D:/show/clips/x.avi stored, the relative part is
    // clips/x.avi. If the project now lies in E:/copy, the candidate is E:/copy/clips/x.avi.
    std::wstring text = path.GetFullPath();
    if (!base.GetGivenPath().empty()) {
        Path recorded(base);
        if (const wchar_t* relative = path.GetRelativePath(recorded, L'/'))
            text = relative;
    }
    Path file(document->Value());
    std::unique_ptr<Dir> folder(file.GetParentDir());
    Path candidate(folder->GetPath().GetGivenPath() + L"/" + text);
    // The stored file itself, spelt another way, failed already.
    if (Path::LexicallyNormal(candidate.GetFullPath()) == Path::LexicallyNormal(path.GetFullPath()))
        return nullptr;
    return library->LoadVisual(candidate);
}

// Cells are set on the user-interface thread and the project-loading
// thread, never both at once; the count is atomic all the same.
std::atomic<std::uint64_t> g_effectStamps{0};

} // namespace

void Cell::SetVisual(VisualSource* visual)
{
    TraceDebug(L"Setting cell %x to source %x", static_cast<const void*>(this), static_cast<const void*>(visual));
    ForgetMissingSource();
    m_visual = visual;
}

void Cell::ClearVisual()
{
    ForgetMissingSource();
    m_visual = nullptr;
}

// Gives the cell an effect and a new stamp, even when the effect is the one it already has. A null
// effect leaves both parameters as they were.
void Cell::SetEffect(Effect* effect)
{
    m_effect = effect;
    m_missingEffect.clear();
    StampEffect();
    if (effect) {
        m_params.fxParam1 = effect->GetParameterDefault(0);
        m_params.fxParam2 = effect->GetParameterDefault(1);
    }
}

void Cell::ClearEffect()
{
    m_effect = nullptr;
    m_missingEffect.clear();
    StampEffect();
}

void Cell::StampEffect()
{
    // The increment comes first, so the first stamp is 1 and 0 stays reserved for a cell whose
    // effect was never touched.
    m_effectStamp = ++g_effectStamps;
}

void Cell::Reset()
{
    ClearVisual();
    ClearEffect();
    // ClearEffect keeps the effect parameters, so the whole set is replaced by defaults here.
    m_params = CellParams();
}

void Cell::ForgetMissingSource()
{
    m_missingPath.clear();
    m_missingInterlaced = false;
}

void Cell::Save(XmlNode* parent) const
{
    auto* cell = new XmlElement(kCell);
    // A cell with neither a visual nor a remembered source gets no "Source" element. Load leaves
    // unmentioned values alone, so reading such an element into a used cell keeps the old visual
    // unless the cell is reset first.
    if (m_visual || !m_missingPath.empty()) {
        auto* source = new XmlElement(kSource);
        if (m_visual) {
            source->SetAttribute(kPath, StoredPath(m_visual));
            if (m_visual->CanDeinterlace() && m_visual->IsInterlaced())
                source->SetAttribute(kInterlaced, L"YES");
        } else {
            // The remembered path goes out exactly as it was read, without passing through
            // StoredPath, so a later load can try it again.
            source->SetAttribute(kPath, m_missingPath);
            if (m_missingInterlaced)
                source->SetAttribute(kInterlaced, L"YES");
        }
        cell->LinkEndChild(source);
    }
    if (m_effect) {
        auto* effect = new XmlElement(kEffect);
        effect->SetAttribute(kName, m_effect->GetName());
        cell->LinkEndChild(effect);
    }
    auto* params = new XmlElement(kParams);
    // Every parameter is written, defaults included, so loading the element overwrites all of
    // them. Visiting the variant yields a typed member pointer, and the branch on its type is
    // resolved at compile time.
    for (const ParamKey& key : kParamKeys) {
        std::visit(
            [&](auto member) {
                const auto& value = m_params.*member;
                using Value = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, float>)
                    params->SetDoubleAttribute(key.key, value);
                else
                    params->SetAttribute(key.key, value);
            },
            key.field);
    }
    cell->LinkEndChild(params);
    parent->LinkEndChild(cell);
}

// Takes the children in document order and ignores unknown elements. If an element occurs twice,
// the later one acts on top of the earlier.
void Cell::Load(const Path& base, const XmlElement* element)
{
    for (const XmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::wstring_view name = child->ValueText();
        if (name == kSource) {
            LoadSource(base, child);
        } else if (name == kEffect) {
            // The parameters are not reset here: "Params" carries them.
            const wchar_t* effectName = child->Attribute(kName);
            EffectLibrary* library = EffectLibrary::GetInstance();
            // An unknown name leaves the cell without an effect but keeps the name for
            // GetMissingEffectName; an element without a name clears both. The stamp changes in
            // every case.
            m_effect = effectName && library ? library->FindEffect(effectName) : nullptr;
            m_missingEffect = m_effect || !effectName ? L"" : effectName;
            StampEffect();
            if (!m_effect)
                TraceDebug(L"Failed to load effect %ls", effectName ? effectName : L"");
        } else if (name == kParams) {
            LoadParams(child);
        }
    }
}

// Attributes are handled in document order, and the interlacing mark applies to whatever source
// the cell holds at that moment. PATH must therefore come before INTERLACED, which is the order
// Save writes.
void Cell::LoadSource(const Path& base, const XmlElement* source)
{
    for (const XmlAttribute* a = source->FirstAttribute(); a; a = a->Next()) {
        if (a->NameText() == kPath) {
            if (VisualSource* visual = FindVisual(base, source, a->Value())) {
                SetVisual(visual);
            } else {
                // ClearVisual also empties the remembered path, so it has to run before the new
                // path is stored.
                ClearVisual();
                m_missingPath = a->ValueText();
                TraceDebug(L"Failed to load visual %ls", a->Value());
            }
        } else if (a->NameText() == kInterlaced) {
            // Only the presence of the attribute counts, not its value; Save omits it for a visual
            // that is not interlaced.
            if (m_visual) {
                if (m_visual->CanDeinterlace())
                    m_visual->SetInterlaced(true);
            } else if (!m_missingPath.empty()) {
                m_missingInterlaced = true;
            }
        }
    }
}

void Cell::LoadParams(const XmlElement* params)
{
    for (const XmlAttribute* a = params->FirstAttribute(); a; a = a->Next()) {
        const auto key = std::find_if(std::begin(kParamKeys), std::end(kParamKeys),
                                      [&](const ParamKey& k) { return a->NameText() == k.key; });
        // Unknown attributes are skipped, and parameters without an attribute keep their current
        // value.
        if (key == std::end(kParamKeys))
            continue;
        std::visit(
            [&](auto member) {
                // A fraction of "1.7" is stored as 1.0 and "-0.2" as 0.0. Integers get no range
                // check here, so a mode outside its table is kept.
                auto& value = m_params.*member;
                using Value = std::decay_t<decltype(value)>;
                // Effects index tables by the fractions, so they stay in 0..1.
                if constexpr (std::is_same_v<Value, float>)
                    value = static_cast<float>(std::clamp(ReadFiniteDouble(a->Value()), 0.0, 1.0));
                else if constexpr (std::is_same_v<Value, std::int32_t>)
                    value = ReadDecimalInt(a->Value());
                else
                    value = a->ValueText();
            },
            key->field);
    }
}

} // namespace Pavo
