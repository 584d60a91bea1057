// The project file: the persistence service writes a root "PAVO" (the file's
// own path and the program's version) with one child element per registered
// part, and reads each child element back into the part of its name. The
// project is the one part.
//
// Contract: saving on the user-interface thread, loading on the
// project-loading thread while the engine is stopped; no lock. A part
// registers while it is constructed and leaves the list when it is deleted.
#pragma once

#include "core/files/Path.h"
#include "core/SimpleList.h"
#include "core/Singleton.h"

#include <string>

class XmlElement;
class XmlNode;

class Persistent {
public:
    // The name is not copied: it must outlive the part.
    explicit Persistent(const wchar_t* name);
    Persistent(const Persistent&) = delete;
    Persistent& operator=(const Persistent&) = delete;
    virtual ~Persistent();

    // Fills the part's element.
    virtual void Save(XmlElement* element) = 0;
    // Reads the part's element; base is the path the file's root recorded.
    virtual void Load(const Path& base, const XmlElement* element) = 0;

    // Appends an element named after the part to the parent and fills it.
    void SaveElement(XmlNode* parent);
    // Loads the element when its name is exactly the part's; true then.
    bool LoadIfNamed(const Path& base, const XmlElement* element);

    const wchar_t* GetName() const { return m_name; }

private:
    const wchar_t* m_name;
};

class PersistencyService : public T_Singleton<PersistencyService>, public T_SimpleList<Persistent> {
public:
    // Writes every part into the file; false when the file was not replaced
    // (the previous file is then as it was).
    bool Save(Path& path);
    // Reads the file into the parts. False, with the reason logged and kept,
    // when the file cannot be parsed or has no "PAVO" root; missing or
    // surplus parts of a readable file still give true.
    bool Load(Path& path);
    // Why the last Load failed; "" after one that succeeded.
    const std::wstring& GetLoadError() const { return m_loadError; }

    // The program's version as files record it: "major.minor" of the
    // installed application ("0.0" without one).
    static std::wstring GetVersionText();

private:
    friend class T_Singleton<PersistencyService>;
    PersistencyService() : T_SimpleList<Persistent>(false, false) {}

    bool Fail(const std::wstring& file, const std::wstring& reason);

    std::wstring m_loadError;
};
