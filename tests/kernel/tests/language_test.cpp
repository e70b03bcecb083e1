// The kernel's dialogs, the common dialogs and the message boxes speak the system's
// language: each is opened as the program opens it, and its caption and buttons are read
// off the screen while it is up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <strings.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_frame.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "platform/win/win.h"
#include "platform/win/win_commdlg.h"
#include "tests/kernel/tests/kernel_fixture.h"

namespace {

namespace au = win::automation;
using ::testing::IsSupersetOf;

// Opens dialogs, boxes and menus and compares their texts with tables of expected German ones.
// SeeWhileUp queues a reader, then makes the blocking call; the reader fills a Seen from the
// active window and presses a button, which lets the call return. The tables name the buttons that
// must be there, so further buttons on a dialog do not fail a row. The menu test has nothing modal
// to wait for and reads the frame's menus directly.
struct Seen {
  std::string caption;
  std::vector<std::string> buttons;  // visible button texts, '&' marks kept
};

// Runs `open` (which shows one modal dialog or box) and reads what it shows once it is up;
// then ends it with `end`.
Seen SeeWhileUp(const std::function<void()>& open, int end = IDCANCEL) {
  Seen seen;
  // Must be queued before open(), which does not return while the dialog is up. The reference to
  // seen stays good because the reader runs inside open(), while this function is still on the
  // stack.
  au::WhenIdle([&seen, end] {
    HWND dialog = GetActiveWindow();
    char caption[256] = {};
    GetWindowText(dialog, caption, sizeof caption);
    seen.caption = caption;
    for (const au::ControlState& c : au::DescribeControls(dialog))
      if (c.visible && strcasecmp(c.className.c_str(), "button") == 0) seen.buttons.push_back(c.text);
    // Without this press the modal call would keep waiting and the test would hang.
    au::PressButton(dialog, end);
  });
  open();
  return seen;
}

// Stands in for the dialogs' own procedures, so the captions and buttons read are those of the
// templates. It only ends the dialog on OK or Cancel; returning FALSE leaves other messages to the
// dialog manager.
BOOL CALLBACK PlainDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

class Language : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ktest::UseTestEnvironment(); }
  void SetUp() override { au::ClearAnswers(); }
};

TEST_F(Language, TheKernelsDialogsAreGerman) {
  // The literals are split after a hex escape because the escape takes every hex digit that
  // follows: "\xD6ffnen" would read the two f's as part of the number, while "\xD6" "ffnen" ends
  // it after one byte.
  struct Case {
    const char* name;
    const char* caption;
    std::vector<std::string> buttons;
  } cases[] = {
      {"NEWDOCUMENT", "Neu", {"OK", "Abbrechen"}},
      {"LOGIN", "Anmelden", {"OK", "Abbrechen", "Anmeldung &speichern"}},
      {"FILEDIALOG", "\xD6" "ffnen", {"OK", "Abbrechen"}},
      {"FILEDESCRIPTION", "Beschreibung", {"OK", "Abbrechen"}},
      {"ABOUT", "\xDC" "ber Orvek", {"OK"}},
      {"LINKDIALOG", "Verkn\xFC" "pfung",
       {"&Verkn\xFC" "pfen", "Abbrechen", "&Spalten zuordnen...", "&Quelle schlie\xDF" "en", "S&tatus",
        "D&urchsuchen..."}},
      {"MATCHCOLUMNS", "Spalten zuordnen", {"OK", "Abbrechen", "Nach &Namen"}},
  };
  for (const Case& c : cases) {
    // A row with a single button is a dialog with OK alone (ABOUT), which has no Cancel to press.
    Seen seen = SeeWhileUp(
        [&] { DialogBox(appkrn::KernelInstance(), c.name, nullptr, PlainDialogProc); },
        c.buttons.size() == 1 ? IDOK : IDCANCEL);
    EXPECT_EQ(seen.caption, c.caption) << c.name;
    EXPECT_THAT(seen.buttons, IsSupersetOf(c.buttons)) << c.name;
  }
}

TEST_F(Language, TheCommonDialogsAndMessageBoxesAreGerman) {
  char file[260] = {};
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  // Pairs of description and pattern, each ended by a NUL; the literal's own terminator supplies
  // the second NUL that ends the list.
  ofn.lpstrFilter = "*.*\0*.*\0";
  PRINTDLG pd{};
  pd.lStructSize = sizeof pd;
  PRINTDLG setup = pd;
  setup.Flags = PD_PRINTSETUP;
  COLORREF custom[16] = {};
  CHOOSECOLOR cc{};
  cc.lStructSize = sizeof cc;
  cc.lpCustColors = custom;
  LOGFONT lf{};
  CHOOSEFONT cf{};
  cf.lStructSize = sizeof cf;
  cf.lpLogFont = &lf;
  // CF_EFFECTS brings the strikeout and underline boxes that the font row expects.
  cf.Flags = CF_SCREENFONTS | CF_EFFECTS;
  struct Case {
    const char* what;
    std::function<void()> open;
    // The retry/cancel row passes a null caption and so checks the default title, "Fehler".
    const char* caption;
    std::vector<std::string> buttons;
  } cases[] = {
      {"open", [&] { GetOpenFileName(&ofn); }, "\xD6" "ffnen", {"OK", "Abbrechen", "Sch&reibgesch\xFC" "tzt"}},
      {"save as", [&] { GetSaveFileName(&ofn); }, "Speichern unter", {"OK", "Abbrechen"}},
      {"print", [&] { PrintDlg(&pd); }, "Drucken",
       {"OK", "Abbrechen", "Ein&richten...", "&Alles", "&Seiten", "In &Datei drucken"}},
      {"print setup", [&] { PrintDlg(&setup); }, "Druckereinrichtung",
       {"OK", "Abbrechen", "&Standarddrucker", "&Hochformat", "&Querformat"}},
      {"colour", [&] { ChooseColor(&cc); }, "Farbe", {"OK", "Abbrechen", "Farbe hin&zuf\xFC" "gen"}},
      {"font", [&] { ChooseFont(&cf); }, "Schriftart", {"OK", "Abbrechen", "&Durchgestrichen", "&Unterstrichen"}},
      {"yes/no/cancel", [] { MessageBox(nullptr, "?", "Frage", MB_YESNOCANCEL); }, "Frage",
       {"&Ja", "&Nein", "Abbrechen"}},
      {"abort/retry/ignore", [] { MessageBox(nullptr, "?", "Frage", MB_ABORTRETRYIGNORE); }, "Frage",
       {"&Abbrechen", "&Wiederholen", "&Ignorieren"}},
      {"retry/cancel", [] { MessageBox(nullptr, "?", nullptr, MB_RETRYCANCEL); }, "Fehler",
       {"&Wiederholen", "Abbrechen"}},
  };
  // Abort and Cancel share a German word and differ in the mark: "&Abbrechen" is Abort,
  // "Abbrechen" is Cancel. Only the abort/retry/ignore row starts with the marked text, so only it
  // is ended with IDABORT.
  for (const Case& c : cases) {
    // A box without Cancel is ended by its first button.
    Seen seen = SeeWhileUp(c.open, c.buttons[0] == "&Abbrechen" ? IDABORT : IDCANCEL);
    EXPECT_EQ(seen.caption, c.caption) << c.what;
    EXPECT_THAT(seen.buttons, IsSupersetOf(c.buttons)) << c.what;
  }
}

// The frame's menu bar and the system menu: the user meets no English item.
TEST_F(Language, TheFramesMenusAreGerman) {
  HWND frame = appkrn::FrameWindow() ? appkrn::FrameWindow() : appkrn::CreateFrame(SW_SHOWNORMAL);
  ASSERT_NE(frame, nullptr);
  HMENU bar = GetMenu(frame);
  std::vector<std::string> tops;
  char text[128];
  for (int i = 0; i < GetMenuItemCount(bar); ++i) {
    GetMenuString(bar, i, text, sizeof text, MF_BYPOSITION);
    tops.push_back(text);
  }
  EXPECT_THAT(tops, ::testing::ElementsAre("&Datei", "&Bearbeiten", "&Fenster", "&Hilfe"));
  HMENU file = GetSubMenu(bar, 0);
  // Looked up by command id, so an item may move within the menu; the text compared includes the
  // tab and the shortcut after it.
  GetMenuString(file, 4321, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Neu...\tStrg+N");
  GetMenuString(file, 4433, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Drucker&einrichtung...");
  // Shift is "Umsch" in every menu of the program, as the documents' menus write it.
  GetMenuString(file, 4353, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Speichern\tUmsch+F12");
  // FALSE asks for the window's own copy of the system menu; TRUE would reset it to the default.
  HMENU sys = GetSystemMenu(frame, FALSE);
  GetMenuString(sys, SC_CLOSE, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Schlie\xDF" "en\tAlt+F4");
}

}  // namespace
