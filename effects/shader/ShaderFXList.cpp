/*
 * Fills a process-wide table of shader effects from XML files and passes them on to the effect
 * library. Load clears the table, lists the folder and sends each path through ReadEffectFile,
 * which gives an effect or logs why there is none; Add then stores the effect with its category.
 * They share the one ListState behind State(), which has no lock. AddShaderFXEffectsToLibrary runs
 * the whole sequence and takes the effects out again, while the categories and the file count stay
 * for later queries.
 */
#include "effects/shader/ShaderFXList.h"

#include "core/files/Dir.h"
#include "core/files/Path.h"
#include "core/Trace.h"
#include "core/files/VexResourcesService.h"
#include "core/xml/XmlDocument.h"
#include "core/xml/XmlFailure.h"
#include "effects/EffectLibrary.h"
#include "effects/shader/ShaderFXEffect.h"
#include "effects/shader/ShaderFXReader.h"

#include <memory>
#include <vector>

namespace {

// Written during start-up on the user-interface thread, read afterwards.
struct ListState {
    // Plain pointers: dropping one here frees nothing.
    std::vector<ShaderFXEffect*> effects;
    std::vector<std::wstring> categories;
    // Keeps the last path after a scan; Clear does not reset it.
    std::wstring currentFile;
    int fileCount = 0;
};

// A local static is built at the first call, so the list works whatever the order in which other
// statics are set up.
ListState& State()
{
    static ListState state;
    return state;
}

ShaderFXEffect* FindById(FourCC id)
{
    for (ShaderFXEffect* effect : State().effects)
        if (effect->GetId() == id)
            return effect;
    return nullptr;
}

// One file of the scan, reported in the log; the effect when it is valid
// and its id is new.
std::unique_ptr<ShaderFXEffect> ReadEffectFile(Path& file)
{
    const std::wstring fullPath = file.GetFullPath();
    TraceLog(L"Parsing file: %ls", fullPath);
    ShaderFXList::SetCurrentFile(fullPath);

    // Archive entries and disk files read alike through the resources
    // service; a file it cannot read is reported with the reason, not as
    // the empty document its missing text would parse to.
    VexResourcesService* resources = VexResourcesService::Get();
    std::size_t length = 0;
    // Logged as it stands when there is no service; otherwise ReadText gets the string to fill
    // with its own reason.
    std::wstring why = L"no resources service";
    std::unique_ptr<wchar_t[]> text(resources ? resources->ReadText(file, &length, &why, XmlDocument::kMaxSmallFileBytes) : nullptr);
    if (!text) {
        TraceLog(L" -> FAILED to load the XML file: %ls", why);
        return nullptr;
    }
    XmlDocument document;
    document.Parse(text.get());
    if (document.Error()) {
        TraceLog(L" -> FAILED to load the XML file: %ls", document.ErrorText());
        if (const std::wstring detail = XmlFailureDetail(document, length > 0); !detail.empty())
            TraceLog(L" -> %ls", detail);
        return nullptr;
    }
    const XmlElement* element = document.FirstChildElement(L"shader_fx");
    if (!element) {
        TraceLog(L" -> ERROR: no <shader_fx> node in file !");
        TraceLog(L" -> FAILED to load the file !");
        return nullptr;
    }
    std::unique_ptr<ShaderFXEffect> effect = ReadShaderFXEffect(element);
    if (!effect || effect->HasFailed()) {
        TraceLog(L" -> FAILED to load the effect.");
        return nullptr;
    }
    // The first file with an id wins, so the listing's order decides between duplicates. The later
    // effect is destroyed when this function returns.
    if (const ShaderFXEffect* listed = FindById(effect->GetId())) {
        TraceLog(L" -> ERROR: Effect %ls has the same ID than effect %ls. It will not be loaded.", effect->GetName(),
                 listed->GetName());
        return nullptr;
    }
    TraceLog(L" -> Effect %ls loaded successfully", effect->GetName());
    return effect;
}

} // namespace

void ShaderFXList::Clear()
{
    ListState& state = State();
    state.effects.clear();
    state.categories.clear();
    state.fileCount = 0;
}

int ShaderFXList::Load()
{
    // Without this, a second Load would find the ids of the first still listed and refuse the same
    // files as duplicates.
    Clear();
    ListState& state = State();
    TraceLog(L"------------------------------------");
    TraceLog(L"             ShaderFX log           ");
    TraceLog(L"------------------------------------");

    Dir folder(Path(L"fx:", true));
    TraceLog(L"Broswing folder: %ls", folder.GetPath().GetFullPath());
    folder.Read(L"*.xml");
    // Counts the files found, including those that are refused below.
    state.fileCount = folder.GetCount();
    TraceLog(L"Found: %d XML files", state.fileCount);
    // A folder that cannot be listed would look like an empty one, and the
    // cells that name its effects would play without them.
    if (state.fileCount == 0)
        if (const std::wstring why = folder.GetReadFailure(); !why.empty())
            TraceLog(L" -> ERROR: the folder %ls cannot be read: %ls", folder.GetPath().GetFullPath(), why);

    IteratorPtr<Path> it(folder.CreateIterator());
    for (; !it->IsDone(); it->Next())
        if (std::unique_ptr<ShaderFXEffect> effect = ReadEffectFile(*it->Current()))
            Add(effect.release());
    return 0;
}

int ShaderFXList::Add(ShaderFXEffect* effect)
{
    if (!effect)
        return -1;
    ListState& state = State();
    // The effect is deleted on refusal because the caller has already given it up: Load passes a
    // released pointer and does not look at the result.
    if (int(state.effects.size()) >= kMaxEffects) {
        TraceLog(L" -> FAILED to load the effect: the list holds %d effects.", kMaxEffects);
        delete effect;
        return -1;
    }
    bool known = false;
    for (const std::wstring& category : state.categories)
        known = known || category == effect->GetCategoryName();
    // Appending only new names keeps the order of first appearance: effects of categories A, B, A
    // give A, B.
    if (!known)
        state.categories.push_back(effect->GetCategoryName());
    state.effects.push_back(effect);
    return 0;
}

int ShaderFXList::GetCount()
{
    return int(State().effects.size());
}

ShaderFXEffect* ShaderFXList::Get(int index)
{
    const ListState& state = State();
    // The sign is tested before the cast, as -1 would turn into a huge unsigned index.
    return index >= 0 && index < int(state.effects.size()) ? state.effects[std::size_t(index)] : nullptr;
}

int ShaderFXList::GetCategoryCount()
{
    return int(State().categories.size());
}

// The pointer looks into the stored string, so it must not be kept across an Add, which may move
// the strings, or a Clear.
const wchar_t* ShaderFXList::GetCategory(int index)
{
    const ListState& state = State();
    return index >= 0 && index < int(state.categories.size()) ? state.categories[std::size_t(index)].c_str() : nullptr;
}

int ShaderFXList::GetFileCount()
{
    return State().fileCount;
}

void ShaderFXList::SetCurrentFile(const std::wstring& path)
{
    State().currentFile = path;
}

const std::wstring& ShaderFXList::GetCurrentFile()
{
    return State().currentFile;
}

int AddShaderFXEffectsToLibrary(EffectLibrary* library)
{
    if (!library)
        return -1;
    if (ShaderFXList::Load() < 0) {
        TraceLog(L"Could not initialize ShaderFX list");
        return -1;
    }
    // AddEffect may delete an effect it refuses: the list keeps no pointer
    // that could dangle.
    std::vector<ShaderFXEffect*> effects;
    // Afterwards GetCount gives 0 and Get gives null, while GetCategory and GetFileCount still
    // answer for this load.
    effects.swap(State().effects);
    for (ShaderFXEffect* effect : effects)
        library->AddEffect(effect, effect->GetCategoryName().c_str());
    return 0;
}
