/*
 * Saves and loads the project file through a list of registered parts. A part joins the list in
 * its constructor and leaves it in its destructor, so a part must exist before Load runs to
 * receive anything. Save lets the parts append their elements under one root in list order. Load
 * goes the other way, offering each child of the root to the parts until one accepts it by name.
 */
#include "engine/project/PersistencyService.h"

#include "core/ApplicationBase.h"
#include "core/Trace.h"
#include "core/text/WideFormat.h"
#include "core/xml/XmlDocument.h"
#include "core/xml/XmlFailure.h"

#include <wx/string.h>

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace {

constexpr wchar_t kRoot[] = L"PAVO";

} // namespace

Persistent::Persistent(const wchar_t* name) : m_name(name)
{
    if (PersistencyService* service = PersistencyService::GetInstance())
        service->Append(this);
}

Persistent::~Persistent()
{
    // Peeks rather than asking for the instance, so that a part destroyed late does not bring the
    // service back.
    if (PersistencyService* service = PersistencyService::PeekInstance())
        service->Remove(this);
}

void Persistent::SaveElement(XmlNode* parent)
{
    auto* element = new XmlElement(m_name);
    parent->LinkEndChild(element);
    Save(element);
}

bool Persistent::LoadIfNamed(const Path& base, const XmlElement* element)
{
    if (element->ValueText() != m_name)
        return false;
    Load(base, element);
    return true;
}

bool PersistencyService::Save(Path& path)
{
    XmlDocument document(path.GetFullPath());
    auto* root = new XmlElement(kRoot);
    root->SetAttribute(L"PATH", path.GetPortablePath());
    root->SetAttribute(L"VERSION", GetVersionText());
    document.LinkEndChild(root);
    IteratorPtr<Persistent> it(CreateIterator());
    for (; !it->IsDone(); it->Next())
        it->Current()->SaveElement(root);
    return document.SaveFile();
}

bool PersistencyService::Load(Path& path)
{
    // Cleared up front, because only Fail sets it and a success must not show an earlier reason.
    m_loadError.clear();
    const std::wstring file = path.GetFullPath();
    XmlDocument document(file);
    if (!document.LoadFile()) {
        TraceDebug(L"Could not load sav file");
        // The name as the file system spells it: the standard library's own
        // conversion of a wide path throws beyond ASCII.
        const wxCharBuffer name = wxString(file).fn_str();
        std::error_code error;
        const std::uintmax_t bytes = name.data() ? std::filesystem::file_size(name.data(), error) : 0;
        // On failure file_size returns the largest value of its type, so bytes means something
        // only when error is clear.
        const bool hasContent = name.data() && !error && bytes > 0;
        return Fail(file, DescribeXmlFailure(document, hasContent));
    }
    const XmlElement* root = document.FirstChildElement(kRoot);
    if (!root) {
        TraceDebug(L"could not find master node");
        return Fail(file, L"no PAVO root element");
    }
    const wchar_t* recorded = root->Attribute(L"PATH");
    // Without a recorded path the parts still load, with an empty base.
    const Path base(recorded ? recorded : L"");
    for (const XmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement()) {
        IteratorPtr<Persistent> it(CreateIterator());
        // The first part that accepts ends the search, and an element no part accepts is passed
        // over. Two elements of one name both go to the same part, in file order.
        for (; !it->IsDone(); it->Next())
            if (it->Current()->LoadIfNamed(base, child))
                break;
    }
    return true;
}

std::wstring PersistencyService::GetVersionText()
{
    ApplicationBase* application = ApplicationBase::Get();
    // Major 2 and minor 5 give "2.5".
    return FormatWideString(L"%d.%d", application ? application->GetMajorVersion() : 0,
                            application ? application->GetMinorVersion() : 0);
}

bool PersistencyService::Fail(const std::wstring& file, const std::wstring& reason)
{
    m_loadError = reason;
    TraceLog(L"Could not load the project %ls: %ls", file, reason);
    return false;
}
