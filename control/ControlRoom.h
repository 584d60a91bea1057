// The control room binds the physical controls to the mix. It maps mapping
// names ("FULL_A", "BLEND_CC", "ID_DECKA_CELL1", ...) to channels, in the
// order the mapping file gave them, and holds the standard variables that the
// engine reads every frame (crossfader MXAB, speeds SPDA/SPDB, jogs
// JOGA/JOGB, scratches SCHA/SCHB, effect parameters, the master mix FXMM).
//
// Lifecycle: created empty on first use. The set-up fills the mappings from
// the mapping file (AddMapping, AddExtraChannel), then calls
// CreateStandardVariables, which also builds the crossfader; every tick it
// smooths the jogs and steps the crossfader (GetJogA/B, GetCrossfader); the
// shutdown calls DeleteStandardVariables before it empties the mappings and
// extra channels (the variables and the crossfader observe mapped channels).
//
// An address whose source is not there yet when the file is read (the audio
// analysis starts after the set-up; any source may come later) is kept, and
// its item is joined to the channel at the first tick after the source
// registers: the item's group takes the channel as a member, and a single
// item that waits gets a group of its own as its channel, so that its name
// is mapped from the start. A source that leaves gives its channels back to
// waiting. An address whose source is there but does not know its channel
// spec is dropped from its item: that source never will know it.
//
// Lookups and lists: user-interface thread only. Variable values may be read
// on the render thread (see Variable.h).
#pragma once

#include "control/Channel.h"
#include "control/ControllerService.h"
#include "core/Singleton.h"
#include "core/Variable.h"

#include <atomic>
#include <string>
#include <vector>

class Feedback;
class DravonStager;
class JogVariable;
class MidiDevice;
class XmlDocument;
class XmlElement;
class MixChannel;
class MultiChannelAdapter;

// A mapping name and the channel that feeds it (not owned).
struct ChannelMapping {
    std::wstring name;
    Channel* channel;
};

class ControlRoom : public VariableContainer, public T_Singleton<ControlRoom>, public ControllerServiceListener {
public:
    ~ControlRoom() override;

    // The channel of the first mapping of exactly that name, or null.
    Channel* FindChannel(const std::wstring& name);

    // Appends a mapping; the channel must outlive it (or the mapping list).
    void AddMapping(const std::wstring& name, Channel* channel);
    // Hands a channel the control room owns (the adapter of a "MULTI" item).
    void AddExtraChannel(Channel* channel);
    // Empties the mapping list, forgets the waiting addresses, then deletes
    // the extra channels.
    void ClearMappings();

    // Creates the standard variables in their order, binding each to the
    // mapping of its name, and the crossfader: the mix channel and the
    // adapter "MultiAdapterAB" (members: the mix channel and "BLEND_UI" when
    // mapped), to which "MIX_AB" is bound and which is set to 0.5; "MIX_ABG"
    // is set to 1.0. Call once, after the mappings are in place.
    void CreateStandardVariables();
    // Deletes the variables, then the crossfader adapter and the mix channel.
    void DeleteStandardVariables();

    // Start-up: finds the controller (the installed MidiInterfaceFinder),
    // reads "res:mappings.xml" through the resources service and maps the controller's class ("Dravon
    // Stager") or, without a controller, "NoInterface"; creates the standard
    // variables, the feedback and the controller's own service. False when
    // there is no mapping file, or something that is no regular file stands
    // in its place (then nothing is mapped). A file that is there but cannot
    // be read or parsed is replaced by the mapping built into the program.
    // Either is an alert with the file's name and the reason, kept as the
    // problem for the user interface to show. Call once, after the on-screen
    // sources exist.
    bool Setup();
    // What was wrong with the mapping file at the last set-up (its name, the
    // reason and what the program does), empty when it was read as it is.
    const std::wstring& GetMappingProblem() const { return m_mappingProblem; }
    // Maps every item of one class of the mapping document; false when the
    // document has no root or no class of that name.
    bool LoadMapping(const std::wstring& className);
    // The control room's share of a timer tick, before the controller service's.
    // It first hands the values that other threads set since the last tick
    // to their channels.
    void Update(double time);
    // The next tick sends every feedback message (after a cell was triggered).
    void RequestFeedback();
    // End of use. Observers from outside (such as the tempo switcher on
    // "BPM_TAP") must detach from mapped channels before this.
    void Shutdown();

    Feedback* GetFeedback() const { return m_feedback; }
    DravonStager* GetStager() const { return m_stager; }
    MidiDevice* GetControllerInput() const { return m_controllerInput; }
    double GetLastTickTime() const { return m_lastTick; }

    JogVariable* GetJogA() const { return m_jogA; }
    JogVariable* GetJogB() const { return m_jogB; }
    MixChannel* GetCrossfader() const { return m_crossfader; }
    MultiChannelAdapter* GetCrossfaderAdapter() const { return m_crossfaderAdapter; }

    // How many mapped addresses still wait for their source.
    int CountWaitingAddresses() const;

    void SourceJoined(ControllerSource* source) override;
    void SourceLeft(ControllerSource* source) override;

private:
    friend class T_Singleton<ControlRoom>;
    ControlRoom() = default;

    // Parses "res:mappings.xml" into the mapping document, or the built-in
    // mapping when the file is damaged; false when there is no file.
    bool ReadMappingDocument();
    void MapItem(const XmlElement* item);
    // Joins the waiting addresses whose source is there now.
    void JoinWaitingAddresses();
    void Listen(bool on);

    // An address of an item's group: waiting while source is null.
    struct GroupMember {
        std::wstring address;
        MultiChannelAdapter* group;
        ControllerSource* source;
        Channel* channel;
    };

    XmlDocument* m_mappingDocument = nullptr;
    std::wstring m_mappingProblem;
    Feedback* m_feedback = nullptr;
    DravonStager* m_stager = nullptr;
    MidiDevice* m_controllerInput = nullptr;
    double m_lastTick = 0.0;
    T_SimpleList<ChannelMapping> m_mappings{true, false};
    T_SimpleList<Channel> m_extraChannels{true, false};
    MixChannel* m_crossfader = nullptr;
    MultiChannelAdapter* m_crossfaderAdapter = nullptr;
    JogVariable* m_jogA = nullptr;
    JogVariable* m_jogB = nullptr;
    std::vector<GroupMember> m_members;
    // Set by a source's registration, which may come from another thread.
    std::atomic<bool> m_sourceJoined{false};
    bool m_listening = false;
};
