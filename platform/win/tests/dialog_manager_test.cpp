// The dialog manager: creation from templates (order of messages, dialog units, fonts,
// classes), item services, the modal loop with its message-filter hook and automation,
// and message boxes.
#include <cstring>
#include <map>

#include "platform/win/tests/dialog_test_support.h"

namespace {

using namespace dlgtest;

// IDC_NAME is the first tab stop and IDC_APPLY the last, so finding both during WM_INITDIALOG
// shows that the controls exist before the dialog procedure is asked to fill them. Looking them up
// after CreateDialogParam returns would not prove that order.
TEST_F(DialogTest, CreationSendsSetFontThenInitDialogWithEveryControlMade) {
  // A lambda passed as a plain dialog procedure cannot capture, so what it sees goes out through
  // statics. They outlive the test body, hence the clear before use.
  static std::vector<bool> controlsAtInit;
  static HWND firstTabStop;
  controlsAtInit.clear();
  auto proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> BOOL {
    if (m == WM_INITDIALOG) {
      controlsAtInit = {GetDlgItem(h, IDC_NAME) != nullptr, GetDlgItem(h, IDC_APPLY) != nullptr};
      // wParam of WM_INITDIALOG is the control that will get the focus if the procedure returns
      // TRUE.
      firstTabStop = reinterpret_cast<HWND>(w);
    }
    return LoggingDlgProc(h, m, w, l);
  };
  HWND dlg = CreateDialogParam(Program(), "AllControls", nullptr, proc, 0x1234);
  ASSERT_TRUE(dlg);
  // Stops the test here if the log is too short, since the next lines index its first two entries.
  ASSERT_GE(DlgLog().size(), 2u);
  EXPECT_EQ(DlgLog()[0].msg, static_cast<UINT>(WM_SETFONT));
  EXPECT_EQ(DlgLog()[1].msg, static_cast<UINT>(WM_INITDIALOG));
  // The last argument of CreateDialogParam arrives unchanged as lParam of WM_INITDIALOG.
  EXPECT_EQ(DlgLog()[1].lParam, 0x1234);
  EXPECT_EQ(controlsAtInit, (std::vector<bool>{true, true}));
  EXPECT_EQ(firstTabStop, GetDlgItem(dlg, IDC_NAME));
  // TRUE from WM_INITDIALOG: focus on the first tab stop, its text selected.
  EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDC_NAME));
  // No WS_VISIBLE in the template: the dialog stays hidden.
  EXPECT_FALSE(IsWindowVisible(dlg));
  // Every control has the dialog's font.
  HFONT font = reinterpret_cast<HFONT>(SendMessage(dlg, WM_GETFONT, 0, 0));
  // A null font must stop the test, otherwise controls that also answer null would match it in the
  // loop below.
  ASSERT_TRUE(font);
  for (int id : {IDC_NAME, IDC_LIST, IDC_COMBO, IDC_CHECK, IDOK})
    EXPECT_EQ(reinterpret_cast<HFONT>(SendDlgItemMessage(dlg, id, WM_GETFONT, 0, 0)), font) << id;
  char cls[32];
  GetClassName(dlg, cls, sizeof cls);
  // "#32770" is the class name Windows gives its own dialog class, used when the template names
  // none.
  EXPECT_STREQ(cls, "#32770");
  EXPECT_TRUE(GetWindowLong(dlg, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
}

TEST_F(DialogTest, ControlsArePlacedInDialogUnitsOfTheTemplateFont) {
  // The owner stands away from the screen corner, so a position measured from the screen instead
  // of from the owner would come out different below.
  HWND owner = CreateWindow("STATIC", "owner", WS_POPUP | WS_VISIBLE, 50, 40, 400, 300, nullptr, nullptr, nullptr, nullptr);
  HWND dlg = CreateDialogParam(Program(), "AllControls", owner, LoggingDlgProc, 0);
  ASSERT_TRUE(dlg);
  // MapDialogRect maps corners, not sizes, so the template's x, y, width and height become 40, 6,
  // 40 + 100 = 140 and 6 + 12 = 18.
  RECT want{40, 6, 140, 18};  // EDITTEXT IDC_NAME, 40, 6, 100, 12
  MapDialogRect(dlg, &want);
  RECT got;
  GetWindowRect(GetDlgItem(dlg, IDC_NAME), &got);
  POINT origin{0, 0};
  // GetWindowRect answers in screen coordinates. Subtracting the screen position of the dialog's
  // client corner turns the control's rectangle into client coordinates, comparable with the
  // mapped one.
  ClientToScreen(dlg, &origin);
  EXPECT_EQ(got.left - origin.x, want.left);
  EXPECT_EQ(got.top - origin.y, want.top);
  EXPECT_EQ(got.right - got.left, want.right - want.left);
  EXPECT_EQ(got.bottom - got.top, want.bottom - want.top);
  // The template position is relative to the owner's client area; the client area is
  // the template size.
  RECT pos{10, 10, 270, 182};
  // The corners 10, 10 and 270, 182 stand for a dialog at 10, 10 that is 260 units wide and 172
  // high. One mapping serves both the position and the size checks.
  MapDialogRect(dlg, &pos);
  POINT ownerOrigin{0, 0};
  ClientToScreen(owner, &ownerOrigin);
  EXPECT_EQ(origin.x, ownerOrigin.x + pos.left);
  EXPECT_EQ(origin.y, ownerOrigin.y + pos.top);
  RECT client;
  GetClientRect(dlg, &client);
  EXPECT_EQ(client.right, pos.right - pos.left);
  EXPECT_EQ(client.bottom, pos.bottom - pos.top);
}

TEST_F(DialogTest, TemplateWithoutFontUsesSystemBaseUnitsAndGetsNoSetFont) {
  HWND dlg = CreateDialogParam(Program(), "Plain", nullptr, LoggingDlgProc, 0);
  ASSERT_TRUE(dlg);
  ASSERT_FALSE(DlgLog().empty());
  EXPECT_EQ(DlgLog()[0].msg, static_cast<UINT>(WM_INITDIALOG));
  DWORD base = GetDialogBaseUnits();
  RECT r{4, 30, 34, 44};
  MapDialogRect(dlg, &r);
  // A horizontal unit is a quarter of the base width in the low word, a vertical one an eighth of
  // the base height in the high word. With a base of 8 by 16, left 4 becomes 8 and bottom 44
  // becomes 88.
  EXPECT_EQ(r.left, MulDiv(4, LOWORD(base), 4));
  EXPECT_EQ(r.bottom, MulDiv(44, HIWORD(base), 8));
  // A zero answer to WM_GETFONT means the system font, which fits a dialog that was never sent
  // WM_SETFONT.
  EXPECT_EQ(SendMessage(dlg, WM_GETFONT, 0, 0), 0);
}

// Window procedure of a private dialog class. It sees each message before the dialog manager does,
// and must hand on what it does not answer to DefDlgProc, which in turn calls the dialog
// procedure.
static LRESULT CALLBACK PrivateDialogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 77) return 4321;
  return DefDlgProc(h, m, w, l);
}
// Window procedure of an ordinary control class. It falls back on DefWindowProc, because
// DefDlgProc is for dialogs only.
static LRESULT CALLBACK CustomControlProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_GETDLGCODE) return DLGC_WANTCHARS;
  return DefWindowProc(h, m, w, l);
}

TEST_F(DialogTest, PrivateDialogClassAndCustomControlClassByName) {
  // Both classes must be registered before the dialog is created, since the template refers to
  // them by name. DefDlgProc keeps its own state in the first DLGWINDOWEXTRA bytes, so a private
  // dialog class has to reserve at least those; the 2 more make room for one word of its own.
  ASSERT_TRUE(RegisterTestClass({.lpfnWndProc = PrivateDialogProc,
                                 .cbWndExtra = DLGWINDOWEXTRA + 2,
                                 .hInstance = Program(),
                                 .lpszClassName = "OrvekTestDialog"}));
  ASSERT_TRUE(
      RegisterTestClass({.lpfnWndProc = CustomControlProc, .hInstance = Program(), .lpszClassName = "OrvekTestControl"}));
  HWND dlg = CreateDialogParam(Program(), "PrivateClass", nullptr, LoggingDlgProc, 0);
  ASSERT_TRUE(dlg);
  char cls[32];
  GetClassName(dlg, cls, sizeof cls);
  EXPECT_STREQ(cls, "OrvekTestDialog");
  GetClassName(GetDlgItem(dlg, IDC_NAME), cls, sizeof cls);
  EXPECT_STREQ(cls, "OrvekTestControl");
  // Only PrivateDialogProc knows this answer, so 4321 shows that the dialog really runs on the
  // registered class's procedure.
  EXPECT_EQ(SendMessage(dlg, WM_USER + 77, 0, 0), 4321);
  // The class's own word after the dialog manager's bytes, and DWL_USER, are free.
  SetWindowWord(dlg, DLGWINDOWEXTRA, 0xBEEF);
  // Both values are written before either is read back, so a layout in which the two places
  // overlap would spoil one of them.
  SetWindowLong(dlg, DWL_USER, 0x12345678);
  EXPECT_EQ(GetWindowWord(dlg, DLGWINDOWEXTRA), 0xBEEF);
  EXPECT_EQ(GetWindowLong(dlg, DWL_USER), 0x12345678);
  // DS_ABSALIGN: the position is on the screen.
  RECT wr;
  GetWindowRect(dlg, &wr);
  POINT o{0, 0};
  ClientToScreen(dlg, &o);
  // ClientToScreen turned the client corner 0, 0 into screen coordinates, so zero here puts the
  // client area, not the frame, at the screen's corner.
  EXPECT_EQ(o.x, 0);
  EXPECT_EQ(o.y, 0);
}

TEST_F(DialogTest, DialogProcedureAnswersThroughDwlMsgResult) {
  static HBRUSH brush = reinterpret_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  auto proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> BOOL {
    if (m == WM_USER + 5) {
      // A dialog procedure's return value only says whether it handled the message. The real
      // answer goes into DWL_MSGRESULT, and returning TRUE afterwards makes it the result of
      // SendMessage.
      SetWindowLong(h, DWL_MSGRESULT, 99);
      return TRUE;
    }
    if (m == WM_USER + 6) return TRUE;  // handled, no result set
    // WM_CTLCOLOR answers the brush itself, not through DWL_MSGRESULT.
    if (m == WM_CTLCOLOR && HIWORD(l) == CTLCOLOR_EDIT) return static_cast<BOOL>(reinterpret_cast<uintptr_t>(brush));
    return LoggingDlgProc(h, m, w, l);
  };
  HWND dlg = CreateDialogParam(Program(), "Plain", nullptr, proc, 0);
  ASSERT_TRUE(dlg);
  EXPECT_EQ(SendMessage(dlg, WM_USER + 5, 0, 0), 99);
  // This runs straight after the message that answered 99. Zero shows that a result left by one
  // message does not leak into the next one that sets none.
  EXPECT_EQ(SendMessage(dlg, WM_USER + 6, 0, 0), 0);
  // The kind of control sits in the high word of lParam, which is what the procedure tests before
  // it answers with its brush.
  EXPECT_EQ(SendMessage(dlg, WM_CTLCOLOR, 0, MAKELPARAM(0, CTLCOLOR_EDIT)), static_cast<LRESULT>(reinterpret_cast<uintptr_t>(brush)));
  // Not handled: the default, which gives dialogs the window colour.
  EXPECT_EQ(SendMessage(dlg, WM_CTLCOLOR, 0, MAKELPARAM(0, CTLCOLOR_DLG)),
            reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW)));
}

TEST_F(DialogTest, UnknownControlClassFailsTheDialog) {
  // The same failure shows in two ways: creating a modeless dialog gives a null handle, while the
  // modal call gives -1, since 0 could be a value passed to EndDialog.
  EXPECT_EQ(CreateDialogParam(Program(), "Broken", nullptr, LoggingDlgProc, 0), nullptr);
  EXPECT_EQ(DialogBoxParam(Program(), "Broken", nullptr, LoggingDlgProc, 0), -1);
  EXPECT_EQ(DialogBoxParam(Program(), "NoSuchTemplate", nullptr, LoggingDlgProc, 0), -1);
  // A failed dialog must leave nothing behind: with no top-level window remaining, the half-built
  // one has been destroyed.
  EXPECT_EQ(GetTopWindow(nullptr), nullptr);
}

TEST_F(DialogTest, IndirectTemplateFromMemory) {
  HRSRC res = FindResource(Program(), "Plain", RT_DIALOG);
  ASSERT_TRUE(res);
  HGLOBAL block = LoadResource(Program(), res);
  const void* bytes = LockResource(block);
  // The modeless call takes the pointer to the template's bytes, whereas the modal one below takes
  // the block's handle. The block stays locked as long as the pointer is in use.
  HWND dlg = CreateDialogIndirectParam(Program(), bytes, nullptr, LoggingDlgProc, 7);
  ASSERT_TRUE(dlg);
  EXPECT_EQ(Text(dlg), "Plain");
  EXPECT_TRUE(GetDlgItem(dlg, IDOK));
  // DialogBoxIndirect takes a global block; the script ends it.
  automation::AnswerDialog("Plain", [](HWND d) { automation::PressButton(d, IDOK); });
  // The modal call returns only when the dialog has ended, so the script that presses OK has to be
  // queued before it.
  EXPECT_EQ(DialogBoxIndirectParam(Program(), block, nullptr, LoggingDlgProc, 0), IDOK);
  UnlockResource(block);
  FreeResource(block);
}

TEST_F(DialogTest, ItemServices) {
  HWND dlg = Open();
  ASSERT_TRUE(dlg);
  SetDlgItemText(dlg, IDC_NAME, "Hello");
  char buf[16];
  EXPECT_EQ(GetDlgItemText(dlg, IDC_NAME, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "Hello");
  // The size counts the terminating zero but the result does not: a buffer of 3 holds "He" and its
  // terminator, and the answer is 2.
  EXPECT_EQ(GetDlgItemText(dlg, IDC_NAME, buf, 3), 2);
  EXPECT_STREQ(buf, "He");

  // Integers are 16 bits wide here, as the limits show: 65535 is accepted unsigned and 65536 is
  // not, and signed 32768 is one past the largest value. Blanks around the number are allowed, but
  // trailing letters, empty text or a minus sign in an unsigned field give 0 with the flag FALSE.
  struct IntCase {
    const char* text;
    BOOL isSigned;
    UINT value;
    BOOL translated;
  } cases[] = {
      {"42", FALSE, 42, TRUE},      {" 42 ", FALSE, 42, TRUE},   {"-5", TRUE, static_cast<UINT>(-5), TRUE},
      {"-5", FALSE, 0, FALSE},      {"65535", FALSE, 65535, TRUE}, {"65536", FALSE, 0, FALSE},
      {"32768", TRUE, 0, FALSE},    {"12a", FALSE, 0, FALSE},    {"", FALSE, 0, FALSE},
  };
  for (const IntCase& c : cases) {
    SetDlgItemText(dlg, IDC_NAME, c.text);
    // 2 is neither TRUE nor FALSE, so a call that never writes the flag fails the check.
    BOOL ok = 2;
    EXPECT_EQ(GetDlgItemInt(dlg, IDC_NAME, &ok, c.isSigned), c.value) << c.text;
    EXPECT_EQ(ok, c.translated) << c.text;
  }
  SetDlgItemInt(dlg, IDC_NAME, static_cast<UINT>(-12), TRUE);
  EXPECT_EQ(Text(GetDlgItem(dlg, IDC_NAME)), "-12");
  SetDlgItemInt(dlg, IDC_NAME, 65535, FALSE);
  EXPECT_EQ(Text(GetDlgItem(dlg, IDC_NAME)), "65535");

  // 2 is the third, grey state of a three-state button; 0 and 1 are unchecked and checked.
  CheckDlgButton(dlg, IDC_THREE, 2);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_THREE), 2u);
  CheckRadioButton(dlg, IDC_RADIO1, IDC_RADIO3, IDC_RADIO2);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_RADIO1), 0u);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_RADIO2), 1u);
  // The second call must clear what the first one set, because CheckRadioButton unchecks the rest
  // of the id range as it checks one button.
  CheckRadioButton(dlg, IDC_RADIO1, IDC_RADIO3, IDC_RADIO3);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_RADIO2), 0u);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_RADIO3), 1u);
  EXPECT_EQ(SendDlgItemMessage(dlg, 9999, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_EQ(GetDlgItem(dlg, 9999), nullptr);

  // Tab and group order.
  HWND name = GetDlgItem(dlg, IDC_NAME);
  EXPECT_EQ(GetNextDlgTabItem(dlg, name, FALSE), GetDlgItem(dlg, IDC_NOTES));
  // Going backwards from the first tab stop wraps round to the last one.
  EXPECT_EQ(GetNextDlgTabItem(dlg, name, TRUE), GetDlgItem(dlg, IDC_APPLY));
  // Arrow-key order stays inside the group and wraps at both ends, from the third radio button to
  // the first and back.
  EXPECT_EQ(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, IDC_RADIO3), FALSE), GetDlgItem(dlg, IDC_RADIO1));
  EXPECT_EQ(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, IDC_RADIO1), TRUE), GetDlgItem(dlg, IDC_RADIO3));
  // A disabled control is passed over, so the next stop after the name is now the list.
  EnableWindow(GetDlgItem(dlg, IDC_NOTES), FALSE);
  EXPECT_EQ(GetNextDlgTabItem(dlg, name, FALSE), GetDlgItem(dlg, IDC_LIST));
}

// ---- Modal dialogs ----

static std::vector<std::pair<int, UINT>> g_filtered;
// Tells FilterHook to eat the Apply command. It is shared by the whole file, so a test that sets
// it must clear it again.
static bool g_swallowApply = false;
// A WH_MSGFILTER hook, called by modal loops for each message they fetch. A nonzero return means
// the message is dealt with and must not be dispatched; 0 lets it through.
static LRESULT CALLBACK FilterHook(int code, WPARAM w, LPARAM l) {
  auto* m = reinterpret_cast<MSG*>(l);
  // Logged before the decision below, so messages that get swallowed are in the list too.
  g_filtered.push_back({code, m->message});
  if (g_swallowApply && m->message == WM_COMMAND && LOWORD(m->wParam) == IDC_APPLY) return TRUE;
  return 0;
}

TEST_F(DialogTest, ModalLoopRunsTheFilterHookAndLetsPostedMessagesThrough) {
  static int inits = 0;
  inits = 0;
  auto proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> BOOL {
    if (m == WM_INITDIALOG) ++inits;
    return LoggingDlgProc(h, m, w, l);
  };
  HWND owner = CreateWindow("STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  static HWND sOwner;
  sOwner = owner;
  static bool ownerEnabledInside = true;
  g_filtered.clear();
  g_swallowApply = true;
  HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, FilterHook, nullptr, nullptr);
  automation::AnswerDialog("AllControls", [](HWND d) {
    ownerEnabledInside = IsWindowEnabled(sOwner) != 0;
    PostMessage(d, WM_INITDIALOG, 0, 0);  // run the initialisation again
    // Posted messages keep their order, so Apply is fetched before OK ends the dialog. Had the
    // hook let it pass, it would be in the command log checked below.
    PostMessage(d, WM_COMMAND, IDC_APPLY, 0);  // the hook eats this one
    PostMessage(d, WM_COMMAND, IDOK, 0);
  });
  int r = DialogBoxParam(Program(), "AllControls", owner, proc, 0);
  // Removed before the checks, so the hook and its flag do not reach later tests.
  UnhookWindowsHookEx(hook);
  g_swallowApply = false;
  EXPECT_EQ(r, IDOK);
  // One WM_INITDIALOG came from the creation and one from the script's post.
  EXPECT_EQ(inits, 2);
  // A modal dialog disables its owner while it runs, then enables and activates it again, as the
  // next two lines check.
  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  bool sawCommand = false;
  for (auto& [code, msg] : g_filtered) {
    EXPECT_EQ(code, MSGF_DIALOGBOX);
    sawCommand |= msg == WM_COMMAND;
  }
  EXPECT_TRUE(sawCommand);
  for (auto [id, code] : Commands()) EXPECT_NE(id, IDC_APPLY);
  EXPECT_EQ(GetTopWindow(nullptr), owner);  // the dialog is gone
}

TEST_F(DialogTest, ScriptAnswersFieldByFieldAndTheRecordShowsBothStates) {
  automation::AnswerDialog("AllControls", [](HWND d) {
    SendDlgItemMessage(d, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Beta"));
    // Added after "Beta" but sorted before it, because the list ignores case when sorting. "Beta"
    // therefore ends up at index 1, the selection expected below.
    SendDlgItemMessage(d, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("alpha"));
    SendDlgItemMessage(d, IDC_DROPLIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("One"));
    SendDlgItemMessage(d, IDC_DROPLIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Two"));
    EXPECT_TRUE(automation::SetFieldText(d, IDC_NAME, "Orders"));
    EXPECT_TRUE(automation::SetCheck(d, IDC_CHECK, 1));
    EXPECT_TRUE(automation::SetCheck(d, IDC_THREE, 2));
    EXPECT_TRUE(automation::SetCheck(d, IDC_RADIO2, 1));
    // Rows are matched without regard to case, as is the button text "ok" below. A row or button
    // that is not there gives FALSE and leaves the dialog running.
    EXPECT_TRUE(automation::PickRow(d, IDC_LIST, "BETA"));
    EXPECT_TRUE(automation::PickRowIndex(d, IDC_DROPLIST, 1));
    EXPECT_FALSE(automation::PickRow(d, IDC_LIST, "Gamma"));
    EXPECT_FALSE(automation::PressButtonText(d, "Nothing"));
    // Must come last, since pressing OK ends the dialog and its controls with it.
    EXPECT_TRUE(automation::PressButtonText(d, "ok"));
  });
  EXPECT_EQ(DialogBox(Program(), "AllControls", nullptr, LoggingDlgProc), IDOK);
  const auto& shown = automation::DialogsShown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].name, "AllControls");
  EXPECT_EQ(shown[0].caption, "All Controls");
  EXPECT_EQ(shown[0].result, IDOK);
  // Returns a copy of the state recorded for one control, or a default one if the id is not in the
  // list. The controls themselves are gone by now, so the record is the only source.
  auto find = [](const std::vector<automation::ControlState>& v, int id) {
    for (const auto& c : v)
      if (c.id == id) return c;
    return automation::ControlState{};
  };
  EXPECT_EQ(find(shown[0].opened, IDC_NAME).text, "");
  EXPECT_EQ(find(shown[0].closed, IDC_NAME).text, "Orders");
  EXPECT_EQ(find(shown[0].closed, IDC_CHECK).check, 1);
  EXPECT_EQ(find(shown[0].closed, IDC_THREE).check, 2);
  EXPECT_EQ(find(shown[0].closed, IDC_RADIO2).check, 1);
  auto list = find(shown[0].closed, IDC_LIST);
  EXPECT_EQ(list.rows, (std::vector<std::string>{"alpha", "Beta"}));
  EXPECT_EQ(list.selected, 1);
  EXPECT_EQ(find(shown[0].closed, IDC_DROPLIST).selected, 1);
  // The list's selection reached the dialog as a click gives it.
  bool selchange = false;
  for (auto [id, code] : Commands()) selchange |= id == IDC_LIST && code == LBN_SELCHANGE;
  EXPECT_TRUE(selchange);
}

TEST_F(DialogTest, EndDialogDuringInitAndClosingWithWmClose) {
  auto endAtInit = [](HWND h, UINT m, WPARAM, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) {
      // Ending the dialog inside WM_INITDIALOG is allowed: DialogBox then returns 77 without
      // waiting for any input.
      EndDialog(h, 77);
      return TRUE;
    }
    return FALSE;
  };
  EXPECT_EQ(DialogBox(Program(), "Plain", nullptr, endAtInit), 77);
  EXPECT_EQ(GetTopWindow(nullptr), nullptr);
  // WM_CLOSE answers IDCANCEL, posted as a command.
  automation::AnswerDialog("Plain", [](HWND d) { PostMessage(d, WM_CLOSE, 0, 0); });
  EXPECT_EQ(DialogBox(Program(), "Plain", nullptr, LoggingDlgProc), IDCANCEL);
}

TEST_F(DialogTest, SystemModalDialogHoldsEveryOtherWindow) {
  static HWND other;
  // This window neither owns the dialog nor is related to it, so finding it disabled inside is due
  // to the dialog being system modal and not to ownership.
  other = CreateWindow("STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  static bool enabledInside = true;
  automation::AnswerDialog("System", [](HWND d) {
    enabledInside = IsWindowEnabled(other) != 0;
    automation::PressButton(d, IDOK);
  });
  EXPECT_EQ(DialogBox(Program(), "SysModal", nullptr, LoggingDlgProc), IDOK);
  EXPECT_FALSE(enabledInside);
  EXPECT_TRUE(IsWindowEnabled(other));
}

TEST_F(DialogTest, KeyboardDrivesAModalDialog) {
  // Typing goes to the focused edit; Enter presses the default button.
  automation::AnswerDialog("Plain", [](HWND) {
    automation::TypeText("abc");
    automation::PressKey(VK_RETURN);
  });
  static std::string typed;
  auto proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> BOOL {
    // The text has to be read while the command is handled, because the edit no longer exists once
    // DialogBox returns.
    if (m == WM_COMMAND && LOWORD(w) == IDOK) typed = Text(GetDlgItem(h, IDC_NAME));
    return LoggingDlgProc(h, m, w, l);
  };
  EXPECT_EQ(DialogBox(Program(), "Plain", nullptr, proc), IDOK);
  EXPECT_EQ(typed, "abc");
  automation::AnswerDialog("Plain", [](HWND) { automation::PressKey(VK_ESCAPE); });
  EXPECT_EQ(DialogBox(Program(), "Plain", nullptr, LoggingDlgProc), IDCANCEL);
}

// ---- Message boxes ----

TEST_F(DialogTest, AnsweredMessageBoxIsRecordedAndNeverShown) {
  // The script gives only the start of the text; the box itself asks "Delete the report?" with a
  // question mark.
  automation::AnswerMessageBox("Delete the report", IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Delete the report?", "Designer", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(GetTopWindow(nullptr), nullptr);
  ASSERT_EQ(automation::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(automation::MessageBoxesShown()[0].caption, "Designer");
  EXPECT_EQ(automation::MessageBoxesShown()[0].style, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(automation::MessageBoxesShown()[0].answer, IDNO);
}

TEST_F(DialogTest, MessageBoxKeysByStyle) {
  // Each row gives a style, the keys pressed in turn and the expected button. With MB_RETRYCANCEL,
  // for example, Tab moves the focus from Retry to Cancel and Enter presses it. A box with only OK
  // answers IDOK even to Escape.
  struct Case {
    UINT style;
    std::vector<UINT> keys;
    int answer;
  } cases[] = {
      {MB_OK, {VK_RETURN}, IDOK},
      {MB_OK, {VK_ESCAPE}, IDOK},
      {MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL},
      {MB_YESNO, {VK_ESCAPE, 'N'}, IDNO},  // no Cancel: Escape does nothing
      {MB_YESNO | MB_DEFBUTTON2, {VK_RETURN}, IDNO},
      {MB_YESNOCANCEL | MB_ICONQUESTION, {'J'}, IDYES},  // &Ja
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {VK_RETURN}, IDIGNORE},
      {MB_RETRYCANCEL | MB_ICONHAND, {VK_TAB, VK_RETURN}, IDCANCEL},
      {MB_OK | MB_ICONEXCLAMATION, {VK_SPACE}, IDOK},
  };
  for (const Case& c : cases) {
    Cleanup();
    // Each key waits for its own idle moment of the box's loop. It is captured by value because
    // the lambda runs later, inside MessageBox, when the loop variable is gone.
    for (UINT k : c.keys) automation::WhenIdle([k] { automation::PressKey(k); });
    EXPECT_EQ(MessageBox(nullptr, "Text", "Box", c.style), c.answer) << std::hex << c.style;
    ASSERT_FALSE(automation::MessageBoxesShown().empty());
    EXPECT_EQ(automation::MessageBoxesShown().back().answer, c.answer);
  }
}

TEST_F(DialogTest, MessageBoxRunsTheHookWithItsCodeAndDisablesTheTask) {
  HWND other = CreateWindow("STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  static HWND sOther;
  sOther = other;
  static bool otherEnabled = true;
  static std::string caption;
  g_filtered.clear();
  HHOOK hook = SetWindowsHookEx(WH_MSGFILTER, FilterHook, nullptr, nullptr);
  // Uses an idle step rather than a prepared answer, because the box must really open and run its
  // loop for the hook to be called.
  automation::WhenIdle([] {
    otherEnabled = IsWindowEnabled(sOther) != 0;
    // MessageBox never hands out its window, so the script finds it as the active one.
    HWND box = GetActiveWindow();
    caption = Text(box);
    automation::PressKey(VK_RETURN);
  });
  // No owner is given, so there is none to disable. MB_TASKMODAL disables the task's other
  // top-level windows instead.
  EXPECT_EQ(MessageBox(nullptr, "Low memory", nullptr, MB_OK | MB_TASKMODAL), IDOK);
  UnhookWindowsHookEx(hook);
  EXPECT_EQ(caption, "Fehler");  // no caption given
  EXPECT_FALSE(otherEnabled);
  EXPECT_TRUE(IsWindowEnabled(other));
  ASSERT_FALSE(g_filtered.empty());
  // The hook tells the two modal loops apart by this code: MSGF_MESSAGEBOX here, MSGF_DIALOGBOX
  // for dialogs.
  for (auto& [code, msg] : g_filtered) EXPECT_EQ(code, MSGF_MESSAGEBOX);
}

}  // namespace

namespace {

using namespace dlgtest;

// The whole dialog driven as a user would, headless: the script fills the lists, then
// each idle moment of the modal loop takes the next mouse or keyboard step.
TEST_F(DialogTest, ModalDialogDrivenByMouseAndKeyboard) {
  // Set when the dialog opens and read by the later steps, which are queued before the window
  // exists.
  static HWND dlg;
  automation::AnswerDialog("AllControls", [](HWND d) {
    dlg = d;
    for (const char* s : {"Orders", "Articles", "Customers"})
      SendDlgItemMessage(d, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    for (const char* s : {"Arial", "Courier", "Times"})
      SendDlgItemMessage(d, IDC_DROPLIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  });
  // Only queues a click. The id and the coordinates are copied into the step, since it runs long
  // after this call has returned.
  auto click = [](int id, int x, int y) {
    automation::WhenIdle([id, x, y] {
      // Moves the clock on so that clicks in a row are not taken for a double click.
      automation::AdvanceClock(1000);
      automation::ClickWindow(GetDlgItem(dlg, id), x, y);
    });
  };
  // Needs no click first, because the dialog opens with the focus in the name field.
  automation::WhenIdle([] { automation::TypeText("Orders"); });
  click(IDC_CHECK, 4, 4);
  click(IDC_RADIO3, 4, 4);
  automation::WhenIdle([] {
    int row = static_cast<int>(SendDlgItemMessage(dlg, IDC_LIST, LB_GETITEMHEIGHT, 0, 0));
    automation::AdvanceClock(1000);
    // The sorted rows are Articles, Customers, Orders, so "Orders" has index 2. With rows 16
    // pixels high, y is 16 * 2 + 2 = 34, just inside the third row.
    automation::ClickWindow(GetDlgItem(dlg, IDC_LIST), 5, row * 2 + 2);  // "Orders"
  });
  automation::WhenIdle([] { SetFocus(GetDlgItem(dlg, IDC_DROPLIST)); });
  // Nothing is selected yet, so the first Down picks "Arial" and the second "Courier", index 1.
  automation::WhenIdle([] { automation::PressKey(VK_DOWN); });
  automation::WhenIdle([] { automation::PressKey(VK_DOWN); });
  automation::WhenIdle([] { automation::PressChord("Alt+O"); });  // to the notes
  automation::WhenIdle([] { automation::TypeText("two words"); });
  // Queued last, because it closes the dialog that the earlier steps work on.
  click(IDOK, 5, 5);
  EXPECT_EQ(DialogBox(Program(), "AllControls", nullptr, LoggingDlgProc), IDOK);
  const auto& shown = automation::DialogsShown();
  ASSERT_EQ(shown.size(), 1u);
  // Indexed by control id for the checks below; where several controls share an id, the last one
  // recorded stays.
  std::map<int, automation::ControlState> closed;
  for (const auto& c : shown[0].closed) closed[c.id] = c;
  EXPECT_EQ(closed[IDC_NAME].text, "Orders");
  EXPECT_EQ(closed[IDC_NOTES].text, "two words");
  EXPECT_EQ(closed[IDC_CHECK].check, 1);
  EXPECT_EQ(closed[IDC_RADIO3].check, 1);
  EXPECT_EQ(closed[IDC_LIST].selected, 2);
  EXPECT_EQ(closed[IDC_LIST].rows[2], "Orders");
  EXPECT_EQ(closed[IDC_DROPLIST].selected, 1);
  EXPECT_EQ(closed[IDC_DROPLIST].text, "Courier");
}

}  // namespace
