// The main window's project file: the save prompt, saving, the recent-project
// menu items and the master effect panel.
#include "ui/window/MyFrame.h"

#include "control/ControlRoom.h"
#include "core/files/Path.h"
#include "core/Trace.h"
#include "core/text/WideFormat.h"
#include "effects/Effect.h"
#include "engine/EngineAdapter.h"
#include "engine/project/MRUList.h"
#include "engine/project/PersistencyService.h"
#include "engine/project/Project.h"
#include "ui/Dialogs.h"
#include "ui/PVApplication.h"

#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

namespace {

constexpr const wchar_t* kExtension = L".pavo";

// The match is case-sensitive. The size test comes first because the subtraction is unsigned and
// would wrap for a text shorter than the ending. For "a.pavo" and ".pavo" the comparison starts at
// 6 - 5 = 1.
bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Menu labels take '&' as the mnemonic mark: a path shows it doubled.
wxString MenuText(const std::wstring& text)
{
    wxString label(text);
    label.Replace("&", "&&");
    return label;
}

} // namespace

// Returns true when the caller may go on: nothing was modified, the user declined to save, or the
// save succeeded. Cancel, a cancelled file chooser and a failed save all return false.
bool MyFrame::ConfirmSave()
{
    if (!PVApplication::GetInstance()->IsModified())
        return true;
    Raise();
    const int answer = Dialogs::Current().MessageBox(
        L"Your current set has not been saved. Do you want to save it before continuing ?", L"Pavo",
        wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    if (answer == wxCANCEL)
        return false;
    if (answer == wxNO)
        return true;
    return SaveProject(false);
}

// The stored path, the title and the recent list change only after the write has succeeded, so a
// cancelled or failed save leaves the frame on its former path.
bool MyFrame::SaveProject(bool choose)
{
    std::wstring path = m_projectPath;
    // An old ".pvo" file is not written again under its old name.
    if (choose || path.empty() || EndsWith(path, L"pvo")) {
        // The chooser starts at the set itself: its folder, its name.
        wxString folder, name;
        if (!path.empty()) {
            // With /sets/live.pvo the chooser opens in /sets and proposes live.pavo.
            const wxFileName current(path);
            folder = current.GetPath();
            name = current.GetName() + kExtension;
        }
        path = Dialogs::Current()
                   .ChooseFile(this, L"Choose a file", folder, name, L"Pavo files (*.pavo)|*.pavo",
                               wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR)
                   .ToStdWstring();
        if (path.empty())
            return false;
        // A name typed without the extension gets it here: live becomes live.pavo.
        if (!EndsWith(path, kExtension))
            path += kExtension;
    }
    Project::GetInstance();
    Path file(path);
    if (!PersistencyService::GetInstance()->Save(file)) {
        wchar_t message[4096];
        FormatWide(message, 4096, L"The project could not be saved to %ls.", path);
        Dialogs::Current().MessageBox(message, L"Sorvex Pavo", wxOK | wxICON_ERROR, this);
        return false;
    }
    m_projectPath = path;
    SetProjectTitle(wxFileName(path).GetFullName().ToStdWstring());
    MRUList::GetInstance()->Add(path);
    BuildRecentFilesMenu();
    return true;
}

// Works in two passes over the first menu: one removes the old entries and finds the quit item,
// the other inserts the current list in front of it.
void MyFrame::BuildRecentFilesMenu()
{
    wxMenuBar* bar = GetMenuBar();
    wxMenu* menu = bar && bar->GetMenuCount() > 0 ? bar->GetMenu(0) : nullptr;
    if (!menu)
        return;
    const int preferences = XRCID("ID_PREFERENCE_MENU");
    const int quit = XRCID("ID_QUIT");
    int preferencesAt = -1;
    int quitAt = -1;
    // Everything between the layout's item after the preferences and the
    // quit item is ours from the last build.
    for (std::size_t position = 0; position < menu->GetMenuItemCount();) {
        wxMenuItem* item = menu->FindItemByPosition(position);
        const int id = item->GetId();
        if (id == quit) {
            quitAt = static_cast<int>(position);
            break;
        }
        if (id == preferences)
            preferencesAt = static_cast<int>(position);
        // With the preferences at position 5, item 6 belongs to the layout and stays, while the
        // items from 7 up to quit go. Destroying an item moves the later ones down, so the
        // position is not advanced, and quitAt becomes the index of quit after the removals.
        if (preferencesAt >= 0 && static_cast<int>(position) > preferencesAt + 1) {
            menu->Destroy(item);
            continue;
        }
        ++position;
    }
    // Cleared before the early return, so that the ids of removed items no longer find a path.
    m_recentPaths.clear();
    if (preferencesAt < 0 || quitAt < 0)
        return;
    std::size_t at = static_cast<std::size_t>(quitAt);
    IteratorPtr<std::wstring> it(MRUList::GetInstance()->CreateIterator(true));
    for (int k = 0; !it->IsDone() && k < MRUList::kMaxEntries; it->Next(), ++k) {
        const std::wstring& path = *it->Current();
        TraceDebug(L"adding %ls to menu", path);
        // The insert position is not advanced past the separator, so each file goes in before it
        // and it ends up between the last file and quit. An empty list gets no separator.
        if (k == 0)
            menu->InsertSeparator(at);
        wchar_t label[2100];
        FormatWide(label, 2100, L"%d. %ls", k + 1, path);
        menu->Insert(at++, kFirstRecentId + k, MenuText(label), wxEmptyString);
        m_recentPaths.push_back(path);
    }
}

// Turns a menu id back into the path stored when the menu was built: kFirstRecentId + 2 gives the
// entry labelled 3. An id outside the built range gives an empty string.
std::wstring MyFrame::GetRecentPath(int id) const
{
    const int k = id - kFirstRecentId;
    return k >= 0 && k < static_cast<int>(m_recentPaths.size()) ? m_recentPaths[k] : std::wstring();
}

void MyFrame::UpdateMasterEffectPanel()
{
    Channel* enabler = ControlRoom::GetInstance()->FindChannel(L"MASTER_FX");
    // Without a MASTER_FX channel the section counts as switched on.
    const bool enabled = !enabler || enabler->GetValue() > 0.5f;
    Effect* effect = EngineAdapter::GetInstance()->GetMasterFX();
    auto* selector = dynamic_cast<wxChoice*>(FindWindow(XRCID("ID_CHOICE")));
    if (effect && selector)
        selector->SetStringSelection(effect->GetName());
    const char* const labels[] = {"ID_MASTER_FX1_NAME", "ID_MASTER_FX2_NAME"};
    const char* const knobs[] = {"ID_MASTER_FX1", "ID_MASTER_FX2"};
    // A parameter without a name has its label and knob disabled whatever the switch says. If the
    // effect names only its first parameter, only that pair follows the switch.
    for (int parameter = 0; parameter < 2; ++parameter) {
        const wchar_t* name = effect ? effect->GetParameterName(parameter) : nullptr;
        const bool shown = name && *name;
        if (auto* label = dynamic_cast<wxStaticText*>(FindWindow(XRCID(labels[parameter])))) {
            ShowParameterName(label, shown ? name : nullptr, FindWindow(XRCID(knobs[parameter])));
            EnableControl(label, shown && enabled);
        }
        EnableControl(FindWindow(XRCID(knobs[parameter])), shown && enabled);
    }
    // Must come before the loop below: the choice still has its old state here, which is how a
    // real change is told from a repeated call.
    if (wxWindow* choice = FindWindow(XRCID("ID_CHOICE")); choice && choice->IsThisEnabled() != enabled)
        TraceLog(L"The master effect section is switched %ls", enabled ? L"on" : L"off");
    for (const char* name : {"ID_MASTER_MIX_TEXT", "ID_MASTER_MIX", "ID_CHOICE"})
        EnableControl(FindWindow(XRCID(name)), enabled);
}
