// The tool library's dialogs driven by scripts: the printer set-up dialog choosing the
// default printer (and cancelled), and the wizard runner going forward, back, to its
// end and cancelled.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/toolslib/tests/test_settings.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/automation.h"
#include "platform/win/win_devmode_dialog.h"
#include "platform/win/win_dialog.h"
#include "platform/win/win_gdi.h"
#include "platform/win/win_kernel.h"

namespace automation = win::automation;

namespace {

// Returns the [windows] device entry of WIN.INI as "name,driver,port". It is read again on each
// call, so a test sees what a dialog has just written; a missing entry gives an empty string.
std::string DefaultDevice() {
  char buf[128];
  GetProfileString("windows", "device", "", buf, sizeof buf);
  return buf;
}

// Selects the list entry with the text and presses a button.
void Choose(HWND dlg, const char* label, int button) {
  HWND list = GetDlgItem(dlg, 101);
  // A failed ASSERT returns from this helper only, so the calling script still goes on with its
  // next step.
  ASSERT_NE(nullptr, list);
  int i = ToolsFindListString(list, label);
  ASSERT_GE(i, 0) << label;
  // The entry must be selected before the button is pressed, since the command acts on the current
  // selection.
  SendMessage(list, WM_USER + 7, static_cast<WPARAM>(i), 0);  // LB_SETCURSEL
  SendMessage(dlg, WM_COMMAND, static_cast<WPARAM>(button), 0);
}

TEST(ToolDialogs, PrinterSetupChoosesTheDefaultPrinter) {
  automation::ClearAnswers();
  WriteProfileString("windows", "device", "Orvek PDF,PDF,FILE:");
  // The value is the driver followed by its ports. Each port gets a list row of its own, so this
  // one printer is expected as "Laser an LPT1:" and "Laser an LPT2:".
  WriteProfileString("devices", "Laser", "LASER,LPT1:,LPT2:");
  std::vector<std::string> listed;
  // Only registers the script. It runs inside ToolsPrinterSetupDlg below, which is why the rows
  // collected in "listed" can be checked after that call.
  automation::AnswerDialog("TOOLSPRINTERSETUP", [&](HWND dlg) {
    HWND list = GetDlgItem(dlg, 101);
    int n = static_cast<int>(SendMessage(list, WM_USER + 12, 0, 0));  // LB_GETCOUNT
    for (int i = 0; i < n; ++i) {
      // LB_GETTEXT is given no buffer size, so this array must hold the longest row with its
      // terminator.
      char t[80];
      SendMessage(list, WM_USER + 10, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
      listed.push_back(t);
    }
    Choose(dlg, "Orvek Text an FILE:", IDOK);
  });
  char device[40] = "", driver[40] = "", port[40] = "";
  // The three buffers go in with the current default printer and come back with the chosen one.
  ToolsGetDefaultPrinter(device, driver, port);
  WORD result = 0;
  ASSERT_TRUE(ToolsPrinterSetupDlg(nullptr, &result, device, driver, port, ""));
  EXPECT_EQ((std::vector<std::string>{"Laser an LPT1:", "Laser an LPT2:", "Orvek PDF an FILE:",
                                      "Orvek Text an FILE:"}),
            listed);
  EXPECT_STREQ("Orvek Text", device);
  EXPECT_STREQ("TEXT", driver);
  EXPECT_STREQ("FILE:", port);
  EXPECT_EQ("Orvek Text,TEXT,FILE:", DefaultDevice());
  ASSERT_NE(0, result);
  // The result is a global memory handle narrowed to a WORD. It is widened again to lock the
  // block, and the caller has to free it.
  HGLOBAL mode = WordToHandle<HGLOBAL>(result);
  auto* dm = static_cast<DEVMODE*>(GlobalLock(mode));
  EXPECT_STREQ("Orvek Text", dm->dmDeviceName);
  GlobalUnlock(mode);
  GlobalFree(mode);

  // Cancelled: nothing changes.
  automation::AnswerDialog("TOOLSPRINTERSETUP",
                           [&](HWND dlg) { Choose(dlg, "Orvek PDF an FILE:", IDCANCEL); });
  // Starting from a nonzero value shows that cancelling sets the result to 0 and does not merely
  // leave it alone.
  result = 7;
  EXPECT_FALSE(ToolsPrinterSetupDlg(nullptr, &result, device, driver, port, ""));
  EXPECT_EQ(0, result);
  EXPECT_STREQ("Orvek Text", device);
  EXPECT_EQ("Orvek Text,TEXT,FILE:", DefaultDevice());
  // A null value deletes the entry, so later tests do not find this printer in the list.
  WriteProfileString("devices", "Laser", nullptr);
}

// The driver's set-up dialog on the DEVMODE of a slot: confirmed, the slot holds a new
// block and a changed paper or orientation brings the module's hint; cancelled, the
// slot is left as it was.
TEST(ToolDialogs, DevModeDialogRunsTheDriversDialog) {
  automation::ClearAnswers();
  automation::ClearMessageBoxes();
  HINSTANCE self = GetModuleHandle(nullptr);
  // One run of the dialog: the script that answers it, the expected return value, the orientation
  // and paper the slot's block must hold afterwards, and whether the hint box must appear.
  struct Case {
    const char* what;
    std::function<void(HWND)> script;
    BOOL confirmed;
    SHORT orientation, paper;
    bool hint;
  } cases[] = {
      {"landscape",
       [](HWND dlg) {
         CheckRadioButton(dlg, DMDLG_PORTRAIT, DMDLG_LANDSCAPE, DMDLG_LANDSCAPE);
         SendMessage(dlg, WM_COMMAND, IDOK, 0);
       },
       TRUE, DMORIENT_LANDSCAPE, DMPAPER_A4, true},
      {"copies only", [](HWND dlg) {
         SetDlgItemText(dlg, DMDLG_COPIES, "4");
         SendMessage(dlg, WM_COMMAND, IDOK, 0);
       },
       TRUE, DMORIENT_PORTRAIT, DMPAPER_A4, false},
      {"cancelled", [](HWND dlg) {
         CheckRadioButton(dlg, DMDLG_PORTRAIT, DMDLG_LANDSCAPE, DMDLG_LANDSCAPE);
         SendMessage(dlg, WM_COMMAND, IDCANCEL, 0);
       },
       FALSE, DMORIENT_PORTRAIT, DMPAPER_A4, false},
  };
  for (const Case& c : cases) {
    automation::ClearMessageBoxes();
    // Every case fetches the settings anew. "copies only" expects portrait right after "landscape"
    // was confirmed, so a confirmed change must stay in the slot's block and not become the
    // printer's stored setting.
    HGLOBAL slot = ToolsGetDevMode("Orvek PDF", "PDF", "FILE:");
    ASSERT_NE(nullptr, slot);
    HGLOBAL old = slot;
    automation::AnswerDialog("Orvek PDF an FILE:", c.script);
    // Registered for all cases, even those that expect no hint; the count of boxes below tells
    // whether one was shown.
    automation::AnswerMessageBox("Seitenorientierung", IDOK);
    EXPECT_EQ(c.confirmed, ToolsDevModeDlg(nullptr, &slot, "Orvek PDF", "PDF", "FILE:", "", 1, self, 2354))
        << c.what;
    // TRUE equals true in this comparison, so the same field checks both the return value and
    // whether the slot received a new handle.
    EXPECT_EQ(c.confirmed, slot != old) << c.what;
    auto* dm = static_cast<DEVMODE*>(GlobalLock(slot));
    EXPECT_EQ(c.orientation, dm->dmOrientation) << c.what;
    EXPECT_EQ(c.paper, dm->dmPaperSize) << c.what;
    GlobalUnlock(slot);
    GlobalFree(slot);
    // This must be an ASSERT, because the check below reads element 0 of the list.
    ASSERT_EQ(c.hint ? 1u : 0u, automation::MessageBoxesShown().size()) << c.what;
    if (c.hint) {
      // The search text stops at \xDF because a hex escape takes in every hex digit that follows,
      // so a letter e written next would become part of the code.
      EXPECT_NE(std::string::npos, automation::MessageBoxesShown()[0].text.find("Papiergr\xF6\xDF"));
    }
    automation::ClearAnswers();
  }
}

// "Options..." of the printer set-up dialog runs the chosen printer's own dialog; what
// it confirms comes back with the printer and becomes the printer's settings.
TEST(ToolDialogs, PrinterSetupOptionsRunTheDriversDialog) {
  automation::ClearAnswers();
  WriteProfileString("windows", "device", "Orvek PDF,PDF,FILE:");
  // Both scripts must be registered before the set-up dialog starts, because this one runs nested
  // inside the other when the options button is pressed.
  automation::AnswerDialog("Orvek Text an FILE:", [](HWND dlg) {
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, DMDLG_LANDSCAPE)));
    CheckRadioButton(dlg, DMDLG_PORTRAIT, DMDLG_LANDSCAPE, DMDLG_LANDSCAPE);
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  automation::AnswerDialog("TOOLSPRINTERSETUP", [&](HWND dlg) {
    // SendMessage returns only when the command has been handled, so the driver's dialog is
    // already confirmed when IDOK follows.
    Choose(dlg, "Orvek Text an FILE:", 102);  // Options...
    SendMessage(dlg, WM_COMMAND, IDOK, 0);
  });
  char device[40] = "", driver[40] = "", port[40] = "";
  ToolsGetDefaultPrinter(device, driver, port);
  WORD result = 0;
  ASSERT_TRUE(ToolsPrinterSetupDlg(nullptr, &result, device, driver, port, ""));
  EXPECT_STREQ("Orvek Text", device);
  ASSERT_NE(0, result);
  HGLOBAL mode = WordToHandle<HGLOBAL>(result);
  auto* dm = static_cast<DEVMODE*>(GlobalLock(mode));
  EXPECT_EQ(DMORIENT_LANDSCAPE, dm->dmOrientation);
  GlobalUnlock(mode);
  GlobalFree(mode);
  // Asking by printer name instead of using the returned block shows that the confirmed
  // orientation was stored for the printer.
  HGLOBAL kept = ToolsGetDevMode("Orvek Text", "TEXT", "FILE:");
  dm = static_cast<DEVMODE*>(GlobalLock(kept));
  EXPECT_EQ(DMORIENT_LANDSCAPE, dm->dmOrientation);
  // Only members flagged in dmFields are taken from the input block, so the orientation alone is
  // put back. DM_UPDATE makes the change lasting.
  dm->dmFields = DM_ORIENTATION;
  dm->dmOrientation = DMORIENT_PORTRAIT;  // back as it was for the other cases
  ExtDeviceMode(nullptr, nullptr, nullptr, "Orvek Text", "FILE:", dm, nullptr, DM_IN_BUFFER | DM_UPDATE);
  GlobalUnlock(kept);
  GlobalFree(kept);
}

// The page numbers in the order the pages were opened. It is a global because dialog procedures
// are plain functions and cannot capture a test's locals.
struct Trail {
  std::vector<int> pages;
};
Trail g_trail;

// The first page's procedure. The wizard record arrives only with WM_INITDIALOG, so a static
// pointer keeps it for later messages. A page leaves by setting nNext and then calling EndDialog.
BOOL CALLBACK Page1(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  static ToolsWizardRecord* w;
  if (msg == WM_INITDIALOG) {
    w = reinterpret_cast<ToolsWizardRecord*>(lp);
    g_trail.pages.push_back(w->nCurrent);
    return TRUE;
  }
  if (msg == WM_COMMAND && wp == 326) {
    // From page 0 this asks for page 1.
    w->nNext = static_cast<SHORT>(w->nCurrent + 1);
    EndDialog(dlg, 1);
    return TRUE;
  }
  if (msg == WM_COMMAND && wp == IDCANCEL) {
    // A next page of -1 ends the run; the completion value of 0 goes with ToolsRunWizard answering
    // FALSE.
    w->nNext = -1;
    w->wCompletion = 0;
    EndDialog(dlg, 0);
    return TRUE;
  }
  return FALSE;
}

// The second page works like the first but goes back on 325 and finishes on IDOK. Its static
// pointer is its own and is set again each time the page opens.
BOOL CALLBACK Page2(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  static ToolsWizardRecord* w;
  if (msg == WM_INITDIALOG) {
    w = reinterpret_cast<ToolsWizardRecord*>(lp);
    g_trail.pages.push_back(w->nCurrent);
    return TRUE;
  }
  if (msg == WM_COMMAND && wp == 325) {
    w->nNext = static_cast<SHORT>(w->nCurrent - 1);
    EndDialog(dlg, 1);
    return TRUE;
  }
  if (msg == WM_COMMAND && wp == IDOK) {
    w->nNext = -1;
    w->wCompletion = 1;
    EndDialog(dlg, 1);
    return TRUE;
  }
  return FALSE;
}

// Builds a fresh record for two pages. Zeroing it makes the run start at page 0. The record keeps
// only a pointer to procs, so the array must outlive it.
ToolsWizardRecord Wizard(DLGPROC* procs) {
  ToolsWizardRecord w;
  std::memset(&w, 0, sizeof w);
  w.hModule = GetModuleHandle(nullptr);
  // The 13 bytes are two names of six bytes each with their terminators, plus the literal's own
  // final null, which closes the list.
  std::memcpy(w.szTemplates, "PAGE1\0PAGE2\0", 13);
  w.lpProcs = procs;
  w.wPageCount = 2;
  return w;
}

// Presses nothing yet: it registers an answer that sends the button's command when PAGE1 next
// opens.
void Press(int id) {
  automation::AnswerDialog("PAGE1", [id](HWND d) { SendMessage(d, WM_COMMAND, static_cast<WPARAM>(id), 0); });
}

TEST(ToolDialogs, WizardPages) {
  automation::ClearAnswers();
  DLGPROC procs[2] = {Page1, Page2};
  // Forward, back, forward, finish. Newer answers are taken first: register in reverse.
  automation::AnswerDialog("PAGE2", [](HWND d) { SendMessage(d, WM_COMMAND, IDOK, 0); });
  automation::AnswerDialog("PAGE1", [](HWND d) { SendMessage(d, WM_COMMAND, 326, 0); });
  automation::AnswerDialog("PAGE2", [](HWND d) { SendMessage(d, WM_COMMAND, 325, 0); });
  automation::AnswerDialog("PAGE1", [](HWND d) { SendMessage(d, WM_COMMAND, 326, 0); });
  g_trail = {};
  ToolsWizardRecord w = Wizard(procs);
  EXPECT_TRUE(ToolsRunWizard(&w));
  // Button 326 leads from 0 to 1, 325 back to 0, 326 to 1 again, and IDOK ends the run there.
  EXPECT_EQ((std::vector<int>{0, 1, 0, 1}), g_trail.pages);
  EXPECT_EQ(1, w.wCompletion);

  // Cancelled on the first page.
  Press(IDCANCEL);
  g_trail = {};
  w = Wizard(procs);
  EXPECT_FALSE(ToolsRunWizard(&w));
  EXPECT_EQ((std::vector<int>{0}), g_trail.pages);
  EXPECT_EQ(0, w.wCompletion);

  // A template the module lacks ends the wizard at once.
  ToolsWizardRecord bad = Wizard(procs);
  // Eight bytes cover the name and two nulls, so the list ends before the remains of PAGE2.
  std::memcpy(bad.szTemplates, "NOPAGE\0", 8);
  bad.wPageCount = 1;
  EXPECT_FALSE(ToolsRunWizard(&bad));
}

}  // namespace
