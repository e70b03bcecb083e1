// The file dialogs driven as a user would: filters, folders, the checks of the flags,
// hooks, and the record filled in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/win/automation_dialog.h"
#include "platform/win/win.h"

namespace {

namespace a = win::automation;
namespace fs = std::filesystem;

// Gives the tests a small folder tree reached as drive Q: and one OPENFILENAME whose buffers
// belong to the fixture. A test may call the dialogs several times on this record, so what one
// call writes is still there for the next unless the test resets it.
class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::path(std::getenv("ORVEK_TEST_TMP")) / "commdlg";
    fs::remove_all(root);
    fs::create_directories(root / "Data" / "Sub");
    std::ofstream(root / "Data" / "Report.RTF") << "x";
    std::ofstream(root / "Data" / "notes.txt") << "x";
    std::ofstream(root / "Data" / "old.rtf") << "x";
    // Makes Q: stand for root, so Q:\DATA in the record is the folder Data made above, whatever
    // the case of the letters.
    setenv("ORVEK_DRIVE_Q", root.c_str(), 1);
    a::ClearAnswers();
    a::ClearDialogs();
    a::ClearMessageBoxes();
    std::memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    // Pairs of description and pattern, each string ended by a NUL; the literal's own terminator
    // supplies the second NUL that closes the list. nFilterIndex counts the pairs from 1.
    ofn.lpstrFilter = "Rich Text Format (*.RTF)\0*.RTF\0Text files (*.TXT)\0*.TXT\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.lpstrInitialDir = "Q:\\DATA";
    file[0] = 0;
  }
  std::vector<std::string> Rows(HWND dlg, int id) {
    for (auto& c : a::DescribeControls(dlg))
      if (c.id == id) return c.rows;
    return {};
  }
  fs::path root;
  OPENFILENAME ofn;
  char file[260];
  char title[64];
};

TEST_F(FileDialogTest, OpenListsByFilterAndReturnsTheChosenFile) {
  std::vector<std::string> files, types, folders;
  // The title is split after \xD6 because a hex escape takes in all hex digits that follow, and
  // the two f's would join it. The callback works on the open dialog, so it is registered before
  // the call that opens it.
  a::AnswerDialog("\xD6" "ffnen", [&](HWND dlg) {
    files = Rows(dlg, lst1);
    folders = Rows(dlg, lst2);
    a::PickRowIndex(dlg, cmb1, 1);  // Text files
    types = Rows(dlg, lst1);
    a::PickRow(dlg, lst1, "notes.txt");
    a::PressButton(dlg, IDOK);
  });
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(files, (std::vector<std::string>{"old.rtf", "report.rtf"}));
  EXPECT_EQ(folders, (std::vector<std::string>{"[..]", "[sub]"}));
  EXPECT_EQ(types, (std::vector<std::string>{"notes.txt"}));
  EXPECT_STREQ(file, "Q:\\DATA\\notes.txt");
  EXPECT_EQ(std::string(file + ofn.nFileOffset), "notes.txt");
  EXPECT_EQ(std::string(file + ofn.nFileExtension), "txt");
  EXPECT_STREQ(title, "notes.txt");
  EXPECT_EQ(ofn.nFilterIndex, 2u);
}

TEST_F(FileDialogTest, ChecksOfTheFlags) {
  struct Case {
    bool save;
    DWORD flags;
    const char* typed;
    int boxAnswer;       // 0: no message box expected
    bool ok;
    const char* result;
  } cases[] = {
      {false, OFN_FILEMUSTEXIST, "missing.rtf", IDOK, false, ""},
      {false, OFN_CREATEPROMPT, "new.rtf", IDYES, true, "Q:\\DATA\\new.rtf"},
      {true, OFN_OVERWRITEPROMPT, "old.rtf", IDNO, false, ""},
      {true, OFN_OVERWRITEPROMPT, "old.rtf", IDYES, true, "Q:\\DATA\\old.rtf"},
      {true, 0, "fresh", 0, true, "Q:\\DATA\\fresh.rtf"},        // default extension
      {true, 0, "Sub\\..\\deep.rtf", 0, true, "Q:\\DATA\\deep.rtf"},
      {true, 0, "bad|name.rtf", IDOK, false, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.typed);
    a::ClearMessageBoxes();
    ofn.Flags = c.flags;
    ofn.lpstrDefExt = "rtf";
    file[0] = 0;
    // A refusal or a prompt needs its answer queued before the dialog runs; the message box
    // carries the same title as the dialog.
    if (c.boxAnswer) a::AnswerMessageBox(c.save ? "Speichern unter" : "\xD6" "ffnen", c.boxAnswer);
    a::AnswerDialog(c.save ? "Speichern unter" : "\xD6" "ffnen", [&](HWND dlg) {
      a::SetFieldText(dlg, edt1, c.typed);
      a::PressButton(dlg, IDOK);
      if (!c.ok) a::PressButton(dlg, IDCANCEL);  // the name was refused: still open
    });
    BOOL ok = c.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
    EXPECT_EQ(ok, c.ok ? TRUE : FALSE);
    EXPECT_EQ(a::MessageBoxesShown().size(), c.boxAnswer ? 1u : 0u);
    if (c.ok) {
      EXPECT_STREQ(file, c.result);
    }
    EXPECT_EQ(CommDlgExtendedError(), 0u);
  }
}

// A hook that refuses the first name offered through FILEOKSTRING.
int g_refusals = 0;
LPARAM g_initParam = 0;
UINT CALLBACK Hook(HWND dlg, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) g_initParam = lParam;
  // The message number is registered at run time, so it cannot be a constant. The order of the two
  // conditions matters: g_refusals grows for this message alone, so the first OK sees 0 and is
  // refused, the second sees 1 and passes, leaving 2.
  if (msg == RegisterWindowMessage(FILEOKSTRING) && g_refusals++ == 0) return 1;
  return 0;
}

TEST_F(FileDialogTest, HookSeesInitAndMayRefuseAndErrorsAreReported) {
  ofn.Flags = OFN_ENABLEHOOK;
  ofn.lpfnHook = Hook;
  ofn.lCustData = 77;
  g_refusals = 0;
  a::AnswerDialog("Speichern unter", [&](HWND dlg) {
    a::SetFieldText(dlg, edt1, "a.rtf");
    a::PressButton(dlg, IDOK);  // refused by the hook
    a::PressButton(dlg, IDOK);
  });
  ASSERT_TRUE(GetSaveFileName(&ofn));
  EXPECT_EQ(g_refusals, 2);
  EXPECT_EQ(reinterpret_cast<OPENFILENAME*>(g_initParam)->lCustData, 77);
  // A buffer too small: FALSE and the size needed.
  a::AnswerDialog("Speichern unter", [&](HWND dlg) {
    a::SetFieldText(dlg, edt1, "a-rather-long-name.rtf");
    a::PressButton(dlg, IDOK);
  });
  ofn.Flags = 0;
  // Lowers the stated size alone; file itself still has 260 bytes. The path needs 8 + 22
  // characters and a NUL, so 31 is expected as a WORD in the first two bytes of file.
  ofn.nMaxFile = 8;
  EXPECT_FALSE(GetSaveFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  WORD need;
  std::memcpy(&need, file, 2);
  EXPECT_EQ(need, std::strlen("Q:\\DATA\\a-rather-long-name.rtf") + 1);
  ofn.lStructSize = 3;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  // The size has to be right again, or the template check would end in CDERR_STRUCTSIZE as well.
  // No dialog answer is queued for these failing calls, since no dialog should open.
  ofn.lStructSize = sizeof ofn;
  ofn.Flags = OFN_ENABLETEMPLATE;
  ofn.lpTemplateName = "NOSUCHTEMPLATE";
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_FINDRESFAILURE));
  char t[16];
  EXPECT_EQ(GetFileTitle("Q:\\DATA\\x.rtf", t, sizeof t), 0);
  EXPECT_STREQ(t, "x.rtf");
  // Too small a buffer returns the size needed, here 5 characters and the NUL, where success
  // returns 0.
  EXPECT_EQ(GetFileTitle("Q:\\DATA\\x.rtf", t, 3), 6);
}

TEST_F(FileDialogTest, MultipleSelectionComesBackAsFolderAndNames) {
  struct Case {
    const char* picked;  // rows picked in the file list, separated by '|'; null: type `typed`
    const char* typed;
    const char* shown;   // what the edit shows after the picks
    bool ok;
    const char* result;
    // Q:\DATA and one separator make 8, be it the space before several names or the backslash
    // before one. The extension is 0 for several names; for report.rtf alone it is 8 + 7 = 15,
    // just past the dot.
    UINT offset;
    UINT extension;
  } cases[] = {
      {"old.rtf|report.rtf", nullptr, "old.rtf report.rtf", true, "Q:\\DATA old.rtf report.rtf", 8, 0},
      {nullptr, "notes.txt  old.rtf", nullptr, true, "Q:\\DATA notes.txt old.rtf", 8, 0},
      {nullptr, "old report", nullptr, true, "Q:\\DATA old.rtf report.rtf", 8, 0},  // default extensions
      {"report.rtf", nullptr, "report.rtf", true, "Q:\\DATA\\report.rtf", 8, 15},  // one: the usual path
      {nullptr, "old.rtf missing.rtf", nullptr, false, "", 0, 0},
      {nullptr, "old.rtf Sub\\x.rtf", nullptr, false, "", 0, 0},  // names only, in the folder shown
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.picked ? c.picked : c.typed);
    a::ClearMessageBoxes();
    if (!c.ok) a::AnswerMessageBox("\xD6" "ffnen", IDOK);
    std::string shown;
    a::AnswerDialog("\xD6" "ffnen", [&](HWND dlg) {
      if (c.picked) {
        std::string rows = c.picked;
        // Splits at the bars. For "old.rtf|report.rtf" (18 characters) the first bar is at 7, then
        // i is 8; no further bar is found, so min turns npos into 18, the last name is picked and
        // i becomes 19, which ends the loop.
        for (size_t i = 0; i <= rows.size();) {
          size_t bar = std::min(rows.find('|', i), rows.size());
          EXPECT_TRUE(a::PickRow(dlg, lst1, rows.substr(i, bar - i)));
          i = bar + 1;
        }
        shown = a::FieldText(dlg, edt1);
      } else {
        a::SetFieldText(dlg, edt1, c.typed);
      }
      a::PressButton(dlg, IDOK);
      if (!c.ok) a::PressButton(dlg, IDCANCEL);
    });
    ofn.Flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    ofn.lpstrDefExt = "rtf";
    // Planted so that the check below tells a title emptied for several files from one left
    // untouched.
    std::strcpy(title, "stale");
    file[0] = 0;
    EXPECT_EQ(GetOpenFileName(&ofn), c.ok ? TRUE : FALSE);
    EXPECT_EQ(a::MessageBoxesShown().size(), c.ok ? 0u : 1u);
    if (c.shown) {
      EXPECT_EQ(shown, c.shown);
    }
    if (!c.ok) continue;
    EXPECT_STREQ(file, c.result);
    EXPECT_EQ(ofn.nFileOffset, c.offset);
    EXPECT_EQ(ofn.nFileExtension, c.extension);
    EXPECT_STREQ(title, c.extension ? "report.rtf" : "");
  }
  // Names that do not fit the caller's buffer: FALSE and the size needed.
  a::AnswerDialog("\xD6" "ffnen", [&](HWND dlg) {
    a::PickRow(dlg, lst1, "old.rtf");
    a::PickRow(dlg, lst1, "report.rtf");
    a::PressButton(dlg, IDOK);
  });
  // Folder and both names take 26 characters and a NUL, so 27 is reported. Flags still allow
  // several files from the last case.
  ofn.nMaxFile = 20;
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  WORD need;
  std::memcpy(&need, file, 2);
  EXPECT_EQ(need, std::strlen("Q:\\DATA old.rtf report.rtf") + 1);
}

// Without an initial folder the dialog starts in the user's documents folder, and then,
// for each filter's pattern, in the folder last chosen with it.
TEST_F(FileDialogTest, StartsInTheDocumentsFolderThenWhereThePatternWasLastChosen) {
  // Keeps the environment as it was; set tells an empty variable from an absent one, so the end of
  // the test can put back either.
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  } saved[] = {{"HOME", "", false}, {"XDG_CONFIG_HOME", "", false}, {"ORVEK_CONFIG_HOME", "", false}};
  for (Saved& v : saved)
    if (const char* now = std::getenv(v.name)) v.value = now, v.set = true;
  fs::create_directories(root / "home" / "Dokumente");
  fs::create_directories(root / "xdg");
  std::ofstream(root / "xdg" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "xdg").c_str(), 1);
  setenv("ORVEK_CONFIG_HOME", (root / "config").c_str(), 1);
  ofn.lpstrInitialDir = nullptr;
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  // Opens the dialog with a filter (counted from 1) and returns the folder it first showed. With a
  // pick it chooses that file, which the dialog should remember; with null it cancels, so the call
  // leaves no new choice behind.
  auto startsIn = [&](DWORD filterIndex, const char* pick) {
    std::string shown;
    a::AnswerDialog("\xD6" "ffnen", [&](HWND dlg) {
      shown = a::FieldText(dlg, stc1);
      if (pick) {
        a::SetFieldText(dlg, edt1, pick);
        a::PressButton(dlg, IDOK);
      } else {
        a::PressButton(dlg, IDCANCEL);
      }
    });
    ofn.nFilterIndex = filterIndex;
    file[0] = 0;
    GetOpenFileName(&ofn);
    return shown;
  };
  // The order of these calls counts: this one makes the choice that the second looks for, and the
  // third shows that it did not spread to the other filter.
  EXPECT_EQ(startsIn(2, "Q:\\DATA\\notes.txt"), "q:\\home\\dokumente");
  EXPECT_EQ(startsIn(2, nullptr), "q:\\data") << "the folder of the text file chosen";
  EXPECT_EQ(startsIn(1, nullptr), "q:\\home\\dokumente") << "nothing chosen with the other filter yet";
  fs::remove_all(root / "home" / "Dokumente");
  EXPECT_EQ(startsIn(1, nullptr), "q:\\home") << "without a documents folder: the home folder";
  // The checks above are EXPECTs, so a failed one still gets here; an ASSERT would return early
  // and leave the changed environment to later tests.
  for (const Saved& v : saved) v.set ? setenv(v.name, v.value.c_str(), 1) : unsetenv(v.name);
}

}  // namespace
