/*
 * Binds controller channels to named mappings read from an XML document, and builds the standard
 * control variables on top of them. Setup finds the MIDI ports, loads the document, maps one class
 * of items and then creates the variables, which look up those mappings. Update runs once per tick
 * and joins addresses whose source has appeared since. The member list connects these parts: an
 * entry without a source is waiting, one with a source is joined, and SourceLeft turns it back
 * into a waiting one. Shutdown takes everything down, dependents before what they depend on.
 */
#include "control/ControlRoom.h"

#include "control/ChannelAddress.h"
#include "control/ControlVariable.h"
#include "control/ControllerService.h"
#include "control/midi/DravonFeedback.h"
#include "control/midi/DravonStager.h"
#include "control/midi/MidiDevice.h"
#include "control/midi/MidiInterfaceFinder.h"
#include "control/MixChannel.h"
#include "control/MultiChannelAdapter.h"
#include "core/files/Path.h"
#include "core/files/RegularFile.h"
#include "core/text/TextDecoding.h"
#include "core/Trace.h"
#include "core/text/WideFormat.h"
#include "core/files/VexResourcesService.h"
#include "core/xml/XmlDocument.h"

#include <cmath>
#include <memory>

namespace {

constexpr const wchar_t* kMappingFile = L"res:mappings.xml";
constexpr const wchar_t* kControllerClass = L"Dravon Stager";
constexpr const wchar_t* kNoInterfaceClass = L"NoInterface";
// Used where an item has no DEFAULT or an unusable one: the middle of a channel's range.
constexpr float kDefaultValue = 0.5f;

} // namespace

// res/mappings.xml as it was at build time (ShippedMapping.cpp is made by the build).
extern const unsigned char kShippedMapping[];
extern const std::size_t kShippedMapping_SIZE;

ControlRoom::~ControlRoom()
{
    Shutdown();
}

// Returns false only when no mapping document could be loaded; no port is opened and no variable
// created then. A missing MIDI interface or mapping class is no failure. Listening starts before
// the mapping is read, so a source that joins in the meantime is noted for the first tick.
bool ControlRoom::Setup()
{
    m_lastTick = 0.0;
    m_stager = nullptr;
    Listen(true);

    MidiDevice* input = nullptr;
    MidiOutDevice* output = nullptr;
    if (MidiInterfaceFinder* finder = MidiInterfaceFinder::Get())
        finder->Find(&input, &output);

    delete m_mappingDocument;
    m_mappingDocument = new XmlDocument;
    if (!ReadMappingDocument()) {
        delete m_mappingDocument;
        m_mappingDocument = nullptr;
        return false;
    }

    if (input) {
        // Must exist before LoadMapping, because MapItem appends every channel it maps to the
        // feedback. Init follows the mapping for the same reason: by then the list is filled. An
        // input without an output is still mapped, but gets neither feedback nor stager.
        if (output)
            m_feedback = new DravonFeedback(output);
        m_controllerInput = input;
        input->Open();
        input->Start();
        TraceLog(L"Opened midi interface:%ls", input->GetName());
        if (LoadMapping(kControllerClass)) {
            if (m_feedback) {
                if (m_feedback->Init()) {
                    // Made only after the feedback initialised, so a stager implies a working
                    // feedback.
                    m_stager = new DravonStager(input, output);
                } else {
                    TraceLog(L"Failed to initialize feedback");
                    delete m_feedback;
                    m_feedback = nullptr;
                }
            }
        } else {
            // A feedback without its class never opened its port.
            delete m_feedback;
            m_feedback = nullptr;
            // The input stays open although its own class is absent; Shutdown still stops and
            // closes it.
            LoadMapping(kNoInterfaceClass);
        }
    } else {
        LoadMapping(kNoInterfaceClass);
    }

    // Comes after either mapping, since the crossfader searches the mappings for its on-screen
    // slider.
    CreateStandardVariables();
    if (m_stager)
        m_stager->Init();
    return true;
}

// Leaves a parsed document in m_mappingDocument and returns true, or returns false. A missing file
// ends in false with an alert, while an unreadable or damaged one falls back to the shipped
// mapping. m_mappingProblem stays empty when the file parsed, so a text there together with a true
// result means the built-in mapping is in use.
bool ControlRoom::ReadMappingDocument()
{
    m_mappingProblem.clear();
    // Through the resources service, as every resource is read: the archive's
    // entry when the archive holds one, else the file the alias names.
    VexResourcesService* resources = VexResourcesService::Get();
    if (!resources)
        return false;
    Path file(kMappingFile, true);
    if (resources->GetEntryKind(file) == EntryMissing) {
        // Every key, fader and knob is dead without it: the artist is told
        // as of a damaged file, and why it cannot be read.
        const std::wstring path = file.GetAbsolutePath();
        const std::wstring why = WhyNotARegularFile(path);
        m_mappingProblem = FormatWideString(L"The mapping file %ls cannot be read (%ls): nothing is mapped, and no "
                                            L"key, fader or controller plays.",
                                            path, why.empty() ? std::wstring(L"the file does not exist") : why);
        TraceAlert(L"Error: %ls", m_mappingProblem);
        return false;
    }
    std::wstring reason;
    std::unique_ptr<wchar_t[]> text(resources->ReadText(file, nullptr, &reason, XmlDocument::kMaxSmallFileBytes));
    // A stand-by text for a read that failed without giving a reason. If the text was read but
    // does not parse, the parser's own error replaces it below.
    if (reason.empty())
        reason = L"it cannot be read";
    if (text) {
        m_mappingDocument->Parse(text.get());
        if (!m_mappingDocument->Error())
            return true;
        reason = m_mappingDocument->ErrorText();
    }
    // A damaged file would leave every cell, fader and knob dead: the
    // program plays on the mapping it ships.
    const std::wstring name = file.IsInArchive()
                                  ? FormatWideString(L"%ls (entry %ls)", Path(L"res:resources.dat").GetAbsolutePath(),
                                                     file.Resolve())
                                  : file.GetAbsolutePath();
    m_mappingProblem =
        FormatWideString(L"The mapping file %ls is damaged (%ls). The program plays on its built-in mapping.", name,
                         reason);
    TraceAlert(L"Error: %ls", m_mappingProblem);
    // Starts from an empty document, so that nothing of the failed parse mixes with the shipped
    // mapping.
    delete m_mappingDocument;
    m_mappingDocument = new XmlDocument;
    std::wstring shipped;
    if (DecodeTextBytes(kShippedMapping, kShippedMapping_SIZE, shipped))
        m_mappingDocument->Parse(shipped.c_str());
    return !m_mappingDocument->Error();
}

// Maps the items of the first element under the root whose CLASS equals className exactly; the
// element's tag is not checked. False means that the root or the class is missing, which makes
// Setup try the class without an interface. A class that is found but has no items still returns
// true.
bool ControlRoom::LoadMapping(const std::wstring& className)
{
    const XmlElement* root = m_mappingDocument ? m_mappingDocument->FirstChildElement(L"Pavo_MAPPING") : nullptr;
    if (!root) {
        TraceDebug(L"could not find master node");
        return false;
    }
    const XmlElement* mappingClass = root->FirstChildElement();
    for (; mappingClass; mappingClass = mappingClass->NextSiblingElement()) {
        const wchar_t* name = mappingClass->Attribute(L"CLASS");
        if (name && className == name)
            break;
    }
    if (!mappingClass)
        return false;
    TraceLog(L"Found mapping for %ls", className);

    for (const XmlElement* item = mappingClass->FirstChildElement(); item; item = item->NextSiblingElement()) {
        // A stray element is logged and skipped, so it does not cost the items after it.
        if (item->ValueText() != L"ITEM") {
            TraceDebug(L"Bad node %ls", item->Value());
            continue;
        }
        MapItem(item);
    }
    return true;
}

namespace {

// A channel holds 0 to 1: a default outside is clamped, one that is no
// finite number keeps 0.5; either is logged.
float ReadDefault(const XmlAttribute& attribute, const wchar_t* id)
{
    const double value = attribute.DoubleValue();
    // Tested before the range, because a NaN fails both comparisons below and would otherwise be
    // returned as the default.
    if (!std::isfinite(value)) {
        TraceLog(L"Mapping item %ls: DEFAULT \"%ls\" is not a number, %f is used", id ? id : L"", attribute.Value(),
                 kDefaultValue);
        return kDefaultValue;
    }
    if (value < 0.0 || value > 1.0) {
        TraceLog(L"Mapping item %ls: DEFAULT \"%ls\" is outside 0 to 1 and is clamped", id ? id : L"",
                 attribute.Value());
        return value < 0.0 ? 0.0f : 1.0f;
    }
    return static_cast<float>(value);
}

} // namespace

// Resolves an item's channel addresses and maps the result under its ID. A MULTI item collects
// every channel it finds in a group, while any other item takes the first one. Example: a plain
// item with two addresses, the first of an absent source, gets a group waiting for that first
// address, and the second is logged and ignored.
void ControlRoom::MapItem(const XmlElement* item)
{
    const wchar_t* id = item->Attribute(L"ID");
    const wchar_t* type = item->Attribute(L"TYPE");
    const bool multi = type && std::wstring(type) == L"MULTI";
    float defaultValue = kDefaultValue;
    for (const XmlAttribute* a = item->FirstAttribute(); a; a = a->Next())
        if (a->NameText() == L"DEFAULT")
            defaultValue = ReadDefault(*a, id);

    if (multi && !id) {
        TraceLog(L"Skipping a MULTI mapping item without ID");
        return;
    }
    MultiChannelAdapter* group = nullptr;
    if (multi) {
        group = new MultiChannelAdapter(id, false);
        // Listed before any address is resolved, so ClearMappings covers the group even if it
        // never gets a member.
        AddExtraChannel(group);
    }

    ControllerService* service = ControllerService::Get();
    // For a MULTI item this is already the group, so the item is mapped and gets its default even
    // with no member yet.
    Channel* channel = group;
    for (const XmlElement* c = item->FirstChildElement(L"CHANNEL"); c; c = c->NextSiblingElement(L"CHANNEL")) {
        for (const XmlAttribute* a = c->FirstAttribute(); a; a = a->Next()) {
            if (a->NameText() != L"ID")
                continue;
            if (!multi && channel) {
                TraceDebug(L"Error: several channel on non multi node");
                continue;
            }
            ChannelAddress address;
            if (!ChannelAddress::Parse(a->Value(), address))
                continue;
            ControllerSource* source = service->FindSource(address);
            if (!source) {
                // Its source may come later: a single item waits in a group of its own.
                if (!multi && !id)
                    continue;
                if (!group) {
                    group = new MultiChannelAdapter(id, false);
                    AddExtraChannel(group);
                    channel = group;
                }
                // The null source is what marks the address as waiting for JoinWaitingAddresses.
                m_members.push_back({a->Value(), group, nullptr, nullptr});
                continue;
            }
            Channel* found = source->GetChannel(address.spec);
            // The source exists but has no such channel: the address is dropped rather than left
            // waiting. A plain item may still take its next address.
            if (!found)
                continue;
            if (multi) {
                group->AddChannel(found);
                // Source and channel are kept together so that SourceLeft can find the member and
                // take it out of its group.
                m_members.push_back({a->Value(), group, source, found});
            } else {
                channel = found;
            }
        }
    }
    if (!id || !channel)
        return;
    // Marks the channel as well as setting it, so the default is reported at the channel's next
    // flush like any other change.
    channel->SetValue(defaultValue, true);
    AddMapping(id, channel);
    if (m_feedback)
        m_feedback->Append(channel);
}

// Tries every waiting address again and adds the channels found to their groups. The item's
// DEFAULT is not applied again here; it was set on the group when the item was mapped.
void ControlRoom::JoinWaitingAddresses()
{
    ControllerService* service = ControllerService::Get();
    // The loop header has no increment because erase already returns the next entry; each other
    // path advances by itself.
    for (auto member = m_members.begin(); member != m_members.end();) {
        if (member->source) {
            ++member;
            continue;
        }
        ChannelAddress address;
        // The result needs no test: MapItem stores only addresses that have parsed once.
        ChannelAddress::Parse(member->address, address);
        ControllerSource* source = service->FindSource(address);
        if (!source) {
            ++member;
            continue;
        }
        // A source that is there but does not know the address's channel never will.
        Channel* channel = source->GetChannel(address.spec);
        if (!channel) {
            member = m_members.erase(member);
            continue;
        }
        TraceDebug(L"Mapping %ls joined %ls", member->group->GetName(), member->address);
        member->group->AddChannel(channel);
        member->source = source;
        member->channel = channel;
        ++member;
    }
}

// Counts addresses whose source has left as well as those never joined. Addresses dropped for an
// unknown channel are no longer in the list.
int ControlRoom::CountWaitingAddresses() const
{
    int waiting = 0;
    for (const GroupMember& member : m_members)
        if (!member.source)
            ++waiting;
    return waiting;
}

// One flag is enough for several joins between two ticks, because the pass it triggers looks at
// all waiting addresses.
void ControlRoom::SourceJoined(ControllerSource*)
{
    // Not built yet: its channels are asked for at the next tick.
    m_sourceJoined.store(true);
}

// Acts at once instead of at the next tick, since the channels belong to the source and must not
// stay in a group after it. The entries remain in the list as waiting, so a source that comes back
// under the same address is joined again.
void ControlRoom::SourceLeft(ControllerSource* source)
{
    for (GroupMember& member : m_members)
        if (member.source == source) {
            member.group->RemoveChannel(member.channel);
            member.source = nullptr;
            member.channel = nullptr;
        }
}

// Repeated calls with the same state do nothing, so the room is never registered twice. When
// switching off, a service that no longer exists is skipped and the state still changes.
void ControlRoom::Listen(bool on)
{
    if (on == m_listening)
        return;
    // The service outlives every other singleton; never create one here.
    if (ControllerService* service = on ? ControllerService::Get() : ControllerService::PeekInstance()) {
        if (on)
            service->AddListener(this);
        else
            service->RemoveListener(this);
    }
    m_listening = on;
}

void ControlRoom::Update(double time)
{
    // Values set by the render thread reach their channels before anything
    // of this tick reads them.
    ControlVariable::WriteBackQueued();
    // Reads and clears the flag in one step before the pass, so a join signalled during the pass
    // is kept for the next tick.
    if (m_sourceJoined.exchange(false))
        JoinWaitingAddresses();
    // The jogs and the crossfader are null before Setup and after Shutdown, when a tick must pass
    // them by.
    if (m_jogA)
        m_jogA->Smooth();
    if (m_jogB)
        m_jogB->Smooth();
    if (m_feedback)
        m_feedback->Update(time);
    // The room made this channel itself and is therefore the one to flush it each tick, after the
    // jogs and the feedback.
    if (m_crossfader)
        m_crossfader->Notify();
    m_lastTick = time;
}

void ControlRoom::RequestFeedback()
{
    // The cast also gives null when there is no feedback at all, so the request is then simply
    // dropped.
    if (auto* feedback = dynamic_cast<DravonFeedback*>(m_feedback))
        feedback->SetDirty();
}

// The order matters: the stager goes before the feedback and the input it works with, and the
// feedback is switched off while its channels still exist. Pointers are nulled on the way, so the
// destructor's call after an explicit Shutdown finds nothing left to delete.
void ControlRoom::Shutdown()
{
    delete m_stager;
    m_stager = nullptr;
    if (m_feedback)
        m_feedback->Off();
    m_mappings.Clear(false);
    // The variables and the crossfader observe mapped channels, some of them
    // "MULTI" adapters: they go before the adapters do.
    DeleteStandardVariables();
    ClearMappings();
    // Deleted only after the mappings are cleared, though it was switched off before them.
    delete m_feedback;
    m_feedback = nullptr;
    if (m_controllerInput) {
        // Stopped, closed and forgotten but not deleted: the device came from the finder.
        m_controllerInput->Stop();
        m_controllerInput->Close();
        m_controllerInput = nullptr;
    }
    delete m_mappingDocument;
    m_mappingDocument = nullptr;
    Listen(false);
}

// Searches linearly and returns the first match, or null for a name that is not mapped. AddMapping
// does not check for duplicates, so of several items with one ID only the first met is found here.
Channel* ControlRoom::FindChannel(const std::wstring& name)
{
    IteratorPtr<ChannelMapping> it(m_mappings.CreateIterator());
    for (it->First(); !it->IsDone(); it->Next())
        if (it->Current()->name == name)
            return it->Current()->channel;
    return nullptr;
}

void ControlRoom::AddMapping(const std::wstring& name, Channel* channel)
{
    m_mappings.Append(new ChannelMapping{name, channel});
}

void ControlRoom::AddExtraChannel(Channel* channel)
{
    m_extraChannels.Append(channel);
}

void ControlRoom::ClearMappings()
{
    m_mappings.Clear(false);
    // The entries point at groups held in m_extraChannels, so both lists are emptied together; a
    // later SourceLeft then finds no stale group.
    m_members.clear();
    m_extraChannels.Clear(false);
}

// Puts every variable into the room's own list, which DeleteStandardVariables clears. The jogs and
// the crossfader parts are also kept as members, because Update calls them directly.
void ControlRoom::CreateStandardVariables()
{
    Append(new ControlVariable(L"FXA_CC_1", MakeFourCC("FXA1")));
    Append(new ControlVariable(L"FXA_CC_2", MakeFourCC("FXA2")));
    Append(new ControlVariable(L"FXB_CC_1", MakeFourCC("FXB1")));
    Append(new ControlVariable(L"FXB_CC_2", MakeFourCC("FXB2")));
    Append(new ControlVariable(L"FXM_CC_1", MakeFourCC("FXM1")));
    Append(new ControlVariable(L"FXM_CC_2", MakeFourCC("FXM2")));
    Append(new ControlVariable(L"FXM_MIX", MakeFourCC("FXMM")));
    Append(new ControlVariable(L"FXF_CC_1", MakeFourCC("FXF1")));
    Append(new ControlVariable(L"FXF_CC_2", MakeFourCC("FXF2")));
    Append(new SpeedControlVariable(L"SPEED_A", MakeFourCC("SPDA")));
    Append(new SpeedControlVariable(L"SPEED_B", MakeFourCC("SPDB")));
    Append(new ControlVariable(L"SCRATCH_A", MakeFourCC("SCHA")));
    Append(new ControlVariable(L"SCRATCH_B", MakeFourCC("SCHB")));
    m_jogA = new JogVariable(L"JOG_A", MakeFourCC("JOGA"));
    Append(m_jogA);
    m_jogB = new JogVariable(L"JOG_B", MakeFourCC("JOGB"));
    Append(m_jogB);

    // The crossfader: the variable first binds to a mapping "MIX_AB" if the
    // file has one, then to the adapter that joins the mix channel and the
    // on-screen slider.
    auto* mix = new ControlVariable(L"MIX_AB", MakeFourCC("MXAB"));
    m_crossfaderAdapter = new MultiChannelAdapter(L"MultiAdapterAB", false);
    m_crossfader = new MixChannel;
    m_crossfaderAdapter->AddChannel(m_crossfader);
    // Found only if the loaded class has an item with this ID; otherwise the adapter joins the mix
    // channel alone.
    if (Channel* slider = FindChannel(L"BLEND_UI"))
        m_crossfaderAdapter->AddChannel(slider);
    mix->Bind(m_crossfaderAdapter);
    Append(mix);
    // Set once the adapter is bound: the crossfader starts in the middle, the background variable
    // below at 1.
    mix->SetValue(0.5f);

    auto* background = new ControlVariable(L"MIX_ABG", MakeFourCC("MXAG"));
    Append(background);
    background->SetValue(1.0f);
}

// The variables go first because they observe the adapter, then the adapter, then the mix channel
// it joins. The jogs were in the cleared list, so their pointers are only nulled, which makes
// Update skip them.
void ControlRoom::DeleteStandardVariables()
{
    Clear(false);
    m_jogA = nullptr;
    m_jogB = nullptr;
    delete m_crossfaderAdapter;
    m_crossfaderAdapter = nullptr;
    delete m_crossfader;
    m_crossfader = nullptr;
}
