// Bank files: one bank under the root "PAVO_Bank", whose "PATH" is the file's
// own path as written (the base of relative visual paths when it is read).
#include "ui/PVApplication.h"

#include "core/files/Path.h"
#include "core/Trace.h"
#include "core/text/WideFormat.h"
#include "core/xml/XmlDocument.h"
#include "core/xml/XmlNode.h"
#include "engine/project/Bank.h"
#include "engine/project/ProjectGuard.h"
#include "ui/Dialogs.h"
#include "ui/MainView.h"

#include <wx/frame.h>
#include <wx/filedlg.h>

#include <string_view>

namespace {

constexpr std::wstring_view kExtension = L".pavob";

// The length test comes first because size() is unsigned: a shorter text would wrap the
// subtraction and make substr throw. For "a.pavob" the sizes are 7 and 6, so the part from
// position 1 is compared.
bool EndsWith(const std::wstring& text, std::wstring_view end)
{
    return text.size() >= end.size() && std::wstring_view(text).substr(text.size() - end.size()) == end;
}

} // namespace

// Adds the dialog and the error message around WriteBankFile. A deck without a bank and a failed
// save both come back as false and show the same message.
void PVApplication::ExportBank(std::int32_t deck)
{
    if (ProjectGuard::IsBusy())
        return;
    const wxString chosen =
        Dialogs::Current().ChooseFile(GetFrame(), L"Choose a file", L"", L"", L"Pavo Bank files (*.pavob)|*.pavob",
                                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR);
    // A cancelled dialog gives an empty name, which ends the export without a message.
    if (chosen.empty())
        return;
    if (!WriteBankFile(deck, chosen.ToStdWstring())) {
        Dialogs::Current().MessageBox(FormatWideString(L"Could not save the bank file %ls", chosen), L"Sorvex Pavo",
                                      wxOK | wxICON_EXCLAMATION, GetFrame());
    }
}

// Returns false before touching the disk when the deck shows no bank. The caller's file name is
// taken by value because the extension may be added to it.
bool PVApplication::WriteBankFile(std::int32_t deck, std::wstring file)
{
    Bank* bank = ShownBank(deck);
    if (!bank)
        return false;
    // The extension is compared exactly: "bank.PAVOB" becomes "bank.PAVOB.pavob".
    if (!EndsWith(file, kExtension))
        file += kExtension;
    Path path(file);
    XmlDocument document(path.GetFullPath());
    auto* root = new XmlElement(L"PAVO_Bank");
    root->SetAttribute(L"PATH", path.GetPortablePath());
    document.LinkEndChild(root);
    bank->Save(root);
    if (!document.SaveFile()) {
        TraceLog(L"Failed to save file: %ls", path.GetFullPath());
        return false;
    }
    return true;
}

void PVApplication::ImportBank(std::int32_t deck)
{
    if (ProjectGuard::IsBusy())
        return;
    const wxString chosen = Dialogs::Current().ChooseFile(
        GetFrame(), L"Choose a file", L"", L"", L"Pavo Bank files (*.pavob *.pvob)|*.pavob;*.pvob",
        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR);
    if (chosen.empty())
        return;
    ReadBankFile(deck, chosen.ToStdWstring());
}

// Loads the file into the bank that the deck already shows; the bank object stays the same and no
// slot changes.
bool PVApplication::ReadBankFile(std::int32_t deck, const std::wstring& file)
{
    XmlDocument document(file);
    if (!document.LoadFile()) {
        TraceLog(L"Failed to load file: %ls", file);
        return false;
    }
    m_modified = true;
    const XmlElement* root = document.FirstChildElement(L"PAVO_Bank");
    if (!root) {
        TraceLog(L"Error: could not find master node in file %ls", file);
        return false;
    }
    // Relative visual paths are resolved against this recorded path and not against the file
    // argument, so a bank file that was moved still refers to the place where it was written.
    // Without the attribute the base is an empty path.
    const wchar_t* recorded = root->Attribute(L"PATH");
    const Path base(recorded ? recorded : L"");
    const XmlElement* first = root->FirstChildElement();
    Bank* bank = ShownBank(deck);
    // Only the first child element is looked at, so a BANK element behind another one is not
    // found. The order of the tests keeps a null bank or an empty root from being followed.
    const bool loaded = bank && first && first->ValueText() == L"BANK";
    if (loaded)
        bank->Load(base, first);
    if (m_view)
        m_view->RefreshAll();
    return loaded;
}
