// Connects the controls that have a help topic with the main window's
// information zone: a control hands its topic on pointer entry and takes it
// back on exit, and the zone shows the topic's text meanwhile.
//
// Contract: user-interface thread only. A key is the calling control's
// address, compared and never followed. The zone is not owned; the main
// window sets it at start-up and forgets it (SetZone(nullptr)) when it
// closes, and without a zone every call does nothing.
#pragma once

#include "core/Singleton.h"
#include "ui/HelpText.h"

#include <string>

// What the manager writes into: the information zone, or a test's recorder.
class InformationDisplay {
public:
    virtual ~InformationDisplay() = default;
    // Replaces the whole content with the text.
    virtual void SetText(const std::wstring& text) = 0;
};

class InformationManager : public T_Singleton<InformationManager> {
public:
    // Takes the zone, or forgets it with null; true.
    bool SetZone(InformationDisplay* zone);
    InformationDisplay* GetZone() const { return m_zone; }
    // Shows the topic's text (empty for an unknown topic) and remembers key.
    void SetInfo(const void* key, HelpTopic topic);
    // Empties the zone when key is the one whose text is shown: a control
    // left after the next one was entered leaves the next one's text. The
    // topic is not compared.
    void ClearInfo(const void* key, HelpTopic topic);

private:
    friend class T_Singleton<InformationManager>;
    InformationManager() = default;

    InformationDisplay* m_zone = nullptr;
    const void* m_currentKey = nullptr;
};
