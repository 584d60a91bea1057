// Bank files: what an export writes, the ".pavob" rule, and imports of files
// that are whole, partial, of another kind or damaged.
#include "PVApplicationFixture.h"

#include <wx/filedlg.h>

namespace {

// The file's text after its UTF-16LE byte-order mark; empty without one.
std::wstring Utf16File(const std::string& path)
{
    const Bytes bytes = ReadBytes(path);
    // The size is tested first, so a file shorter than the mark is not read past its end.
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE)
        return {};
    std::wstring text;
    // The low byte comes first: 3C 00 gives "<". An odd byte at the end is dropped, and each
    // 16-bit unit becomes one character, so surrogate pairs are not joined.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8));
    return text;
}

std::size_t Occurrences(const std::wstring& text, const std::wstring& part)
{
    std::size_t count = 0;
    // The search goes on one character after each match, so overlapping matches count too.
    for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Each test starts with a visual and an effect in cell 4 of the bank on deck 0, an unmodified
// project and an empty list of window calls.
struct BankFileTest : PVApplicationFixture {
    void SetUp() override
    {
        // The base creates the application, the project and the effect library, so it has to run
        // before anything here uses them.
        PVApplicationFixture::SetUp();
        bank = Project::GetInstance()->GetDeckBank(0).Get();
        ASSERT_TRUE(app->SetCellVisual(bank->GetCell(4), Picture("clip.jpg").c_str()));
        app->SetCellEffect(bank->GetCell(4), L"Wobble");
        // Filling the cell marked the project and called the window. Both records are wiped so
        // that a test sees only what it causes itself.
        app->ClearModified();
        view.calls.clear();
    }
    // A file of the test's folder with the given text, UTF-16LE with its mark.
    std::wstring WriteText(const std::string& name, const std::wstring& text)
    {
        Bytes bytes{0xFF, 0xFE};
        // Only the low 16 bits of a character are written, low byte first, which is the order
        // Utf16File reads.
        for (wchar_t c : text) {
            bytes.push_back(static_cast<unsigned char>(c & 0xFF));
            bytes.push_back(static_cast<unsigned char>((c >> 8) & 0xFF));
        }
        WriteBytes(dir.File(name), bytes);
        return Wide(dir.File(name));
    }
    std::wstring Exported(const std::string& name)
    {
        // The answer is queued before the export, because the chooser asks for it during the call.
        // The returned path is the one chosen; the file written has another name if the ending was
        // not exactly ".pavob".
        dialogs->AnswerFile(Wide(dir.File(name)));
        app->ExportBank(0);
        return Wide(dir.File(name));
    }

    Bank* bank = nullptr;
};

} // namespace

TEST_F(BankFileTest, AnExportWritesTheShownBankUnderItsOwnPath)
{
    Exported("set.pavob");
    // A single dialog means that an export that succeeds shows nothing after its chooser.
    ASSERT_EQ(dialogs->GetShown().size(), 1u);
    const ScriptedDialogs::Shown& chooser = dialogs->GetShown()[0];
    EXPECT_EQ(chooser.message, L"Choose a file");
    EXPECT_EQ(chooser.wildcard, L"Pavo Bank files (*.pavob)|*.pavob");
    EXPECT_EQ(chooser.style, wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR);

    const std::wstring text = Utf16File(dir.File("set.pavob"));
    ASSERT_FALSE(text.empty()) << "no UTF-16LE file with its byte-order mark";
    EXPECT_NE(text.find(L"<PAVO_Bank PATH=\"" + Wide(dir.File("set.pavob")) + L"\">"), std::wstring::npos) << text;
    // The bank's nine cells are all written, the empty ones too. "<CELL" is searched without its
    // closing bracket so that a tag with attributes would count as well.
    EXPECT_EQ(Occurrences(text, L"<BANK>"), 1u);
    EXPECT_EQ(Occurrences(text, L"<CELL"), 9u);
    EXPECT_NE(text.find(L"clip.jpg"), std::wstring::npos);
    EXPECT_FALSE(app->IsModified()) << "an export changes nothing in the project";
}

TEST_F(BankFileTest, OnlyAnExactPavobEndingIsKept)
{
    // The comparison is case-sensitive, and ".pvob", which the import chooser offers, is not
    // accepted as an ending here: the right one is added after it.
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"a.pavob", "a.pavob"},
        {"b.PAVOB", "b.PAVOB.pavob"},
        {"c", "c.pavob"},
        {"d.pvob", "d.pvob.pavob"},
    };
    for (const auto& c : cases) {
        Exported(c.chosen);
        EXPECT_TRUE(std::filesystem::exists(dir.File(c.written))) << c.chosen;
        // Compared as strings, since two char pointers would compare addresses. Where an ending
        // was added, no file may be left under the name as chosen.
        if (std::string(c.chosen) != c.written) {
            EXPECT_FALSE(std::filesystem::exists(dir.File(c.chosen))) << c.chosen;
        }
    }
}

TEST_F(BankFileTest, CancelledChoosersDoNothing)
{
    // An empty answer stands for a cancelled chooser.
    dialogs->AnswerFile(L"");
    app->ExportBank(0);
    dialogs->AnswerFile(L"");
    app->ImportBank(0);
    EXPECT_FALSE(app->IsModified());
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(dialogs->GetShown().size(), 2u);
    EXPECT_EQ(dialogs->GetShown()[1].style, wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR);
    EXPECT_EQ(dialogs->GetShown()[1].wildcard, L"Pavo Bank files (*.pavob *.pvob)|*.pavob;*.pvob");
}

TEST_F(BankFileTest, AnExportThatCannotBeWrittenIsLoggedAndShown)
{
    // The folder does not exist, so the file cannot be created. Two answers are queued because the
    // export asks twice: first the chooser, then the message about the failure.
    dialogs->AnswerFile(Wide(dir.File("no/such/folder/set.pavob")));
    dialogs->AnswerMessage(wxOK);
    app->ExportBank(0);
    EXPECT_TRUE(trace->Has(L"Failed to save file: " + Wide(dir.File("no/such/folder/set.pavob"))));
    ASSERT_EQ(dialogs->GetShown().size(), 2u);
    EXPECT_EQ(dialogs->GetShown()[1].message, L"Could not save the bank file " + Wide(dir.File("no/such/folder/set.pavob")));
    EXPECT_EQ(dialogs->GetShown()[1].caption, L"Sorvex Pavo");
}

TEST_F(BankFileTest, AnImportFillsTheShownBankAndRepaints)
{
    const std::wstring file = Exported("set.pavob");
    // The cell is emptied and checked, so that a visual found there later can only come from the
    // file. The flag and the calls are then wiped because clearing the bank touches them.
    app->ClearBank(0);
    ASSERT_EQ(bank->GetCell(4)->GetVisual(), nullptr);
    app->ClearModified();
    view.calls.clear();

    dialogs->AnswerFile(file);
    app->ImportBank(0);
    EXPECT_NE(bank->GetCell(4)->GetVisual(), nullptr);
    EXPECT_EQ(bank->GetCell(4)->GetEffect(), effect);
    EXPECT_TRUE(app->IsModified());
    // The whole window is repainted once, not cell by cell.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"RefreshAll"}));
}

TEST_F(BankFileTest, ImportsOfPartialForeignAndDamagedFiles)
{
    const std::wstring clip = Picture("clip.jpg");
    // The clip exists on disk, so a row that loads nothing does so because of its XML. As the
    // first cell of its bank it lands in cell 0.
    const std::wstring cell = L"<CELL><Source PATH=\"" + clip + L"\" /></CELL>";
    // A missing PATH does no harm. A foreign root is logged and loads nothing, but the project
    // still counts as modified. A first child that is no BANK, or none at all, passes without a
    // log and even repaints. Only text that does not parse leaves the flag alone.
    const struct {
        const char* name;
        std::wstring text;
        bool raw; // written as bytes, not as UTF-16LE
        bool loads;
        bool modified;
        bool repaints;
        std::wstring logged;
    } cases[] = {
        {"no PATH", L"<PAVO_Bank><BANK>" + cell + L"</BANK></PAVO_Bank>", false, true, true, true, L""},
        {"another root", L"<PAVO><BANK>" + cell + L"</BANK></PAVO>", false, false, true, false,
         L"Error: could not find master node in file "},
        {"another first child", L"<PAVO_Bank PATH=\"x\"><PROJECT /><BANK>" + cell + L"</BANK></PAVO_Bank>", false,
         false, true, true, L""},
        {"no child", L"<PAVO_Bank PATH=\"x\" />", false, false, true, true, L""},
        {"damaged", L"<PAVO_Bank><BANK><CELL", false, false, false, false, L"Failed to load file: "},
        {"not XML", L"\x01\x02garbage", true, false, false, false, L"Failed to load file: "},
    };
    int index = 0;
    for (const auto& c : cases) {
        // The rows share one bank, and the first one fills it, so each row begins with it empty.
        app->ClearBank(0);
        app->ClearModified();
        view.calls.clear();
        trace->Clear();
        const std::string name = "case" + std::to_string(index++) + ".pavob";
        std::wstring file;
        if (c.raw) {
            // Each character becomes one byte without a mark, which works because this row's text
            // stays below 256.
            WriteBytes(dir.File(name), Bytes(c.text.begin(), c.text.end()));
            file = Wide(dir.File(name));
        } else {
            file = WriteText(name, c.text);
        }
        dialogs->AnswerFile(file);
        app->ImportBank(0);
        EXPECT_EQ(bank->GetCell(0)->GetVisual() != nullptr, c.loads) << c.name;
        EXPECT_EQ(app->IsModified(), c.modified) << c.name;
        EXPECT_EQ(view.calls, c.repaints ? std::vector<std::string>{"RefreshAll"} : std::vector<std::string>{})
            << c.name;
        // The logged text is the start of the line, and the file's path follows it. A row with an
        // empty text makes no claim about the log.
        if (!c.logged.empty()) {
            EXPECT_TRUE(trace->Has(c.logged + file)) << c.name;
        }
    }
}
