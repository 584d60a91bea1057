/*
 * Exercises the process-wide choice of dialog provider and the scripted provider that can take its
 * place. Callers ask Dialogs::Current() for a box; while an InstalledScriptedDialogs is in scope
 * the request meets its queue of prepared answers, otherwise the toolkit's boxes serve. Answers
 * must be queued before the box is asked for, and the end of the scope both uninstalls the script
 * and reports answers nobody took.
 */
#include "ui/Dialogs.h"

#include "tests/support/ScriptedDialogs.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

TEST(DialogsTest, TheToolkitsBoxesServeWhileNothingIsInstalled)
{
    ASSERT_EQ(Dialogs::Get(), nullptr);
    EXPECT_NE(dynamic_cast<WxDialogs*>(&Dialogs::Current()), nullptr);
    {
        InstalledScriptedDialogs dialogs;
        EXPECT_EQ(&Dialogs::Current(), &*dialogs);
    }
    EXPECT_EQ(Dialogs::Get(), nullptr);
}

TEST(DialogsTest, ScriptedAnswersComeInOrderAndEveryBoxIsRecorded)
{
    InstalledScriptedDialogs dialogs;
    dialogs->AnswerMessage(wxYES);
    dialogs->AnswerFile(L"/tmp/a.pavob");
    // An empty path is an answer too: it is consumed in its turn and its box is recorded, hence
    // three shown below.
    dialogs->AnswerFile(L"");

    EXPECT_EQ(Dialogs::Current().MessageBox(L"Save?", L"Pavo", wxYES_NO, nullptr), wxYES);
    EXPECT_EQ(Dialogs::Current().ChooseFile(nullptr, L"Choose a file", L"", L"", L"*.pavob", wxFD_SAVE),
              L"/tmp/a.pavob");
    EXPECT_EQ(Dialogs::Current().ChooseFile(nullptr, L"Again", L"", L"", L"*.x", wxFD_OPEN), L"");

    ASSERT_EQ(dialogs->GetShown().size(), 3u);
    const ScriptedDialogs::Shown& box = dialogs->GetShown()[0];
    EXPECT_EQ(box.kind, ScriptedDialogs::Kind::Message);
    EXPECT_EQ(box.caption, L"Pavo");
    EXPECT_EQ(box.style, wxYES_NO);
    EXPECT_EQ(dialogs->GetShown()[1].wildcard, L"*.pavob");
    EXPECT_EQ(dialogs->Messages(), (std::vector<std::string>{"Save?", "Choose a file", "Again"}));
}

TEST(DialogsTest, AnUnscriptedOrMismatchedBoxFailsTheTest)
{
    InstalledScriptedDialogs dialogs;
    int answer = 0;
    EXPECT_NONFATAL_FAILURE(answer = Dialogs::Current().MessageBox(L"Oops", L"Sorvex Pavo", wxOK, nullptr),
                            "unscripted message box: \"Oops\"");
    EXPECT_EQ(answer, wxCANCEL);

    dialogs->AnswerMessage(wxOK);
    wxString path = L"unchanged";
    // The mismatched answer has to be used up as well, or the destructor would report it as left
    // over.
    EXPECT_NONFATAL_FAILURE(path = Dialogs::Current().ChooseFile(nullptr, L"Choose a file", L"", L"", L"", 0),
                            "another kind of box");
    EXPECT_EQ(path, L"");
}

TEST(DialogsTest, AnswersLeftOverFailTheTest)
{
    // The inner braces run the destructor inside the macro, which catches its failure.
    EXPECT_NONFATAL_FAILURE(
        {
            InstalledScriptedDialogs dialogs;
            dialogs->AnswerMessage(wxOK);
        },
        "1 scripted dialog answer(s) were never asked for");
}
