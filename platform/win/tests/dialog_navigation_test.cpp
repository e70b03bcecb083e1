// Keyboard navigation through IsDialogMessage: tab order, arrows in groups, mnemonics,
// Enter and Escape with the default push button, WM_NEXTDLGCTL, DM_GETDEFID/SETDEFID.
#include "platform/win/tests/dialog_test_support.h"

namespace {

using namespace dlgtest;

// Each test starts from a visible dialog with the focus on IDC_NAME and an empty log. Keys go
// through Chord, which pumps the queue through IsDialogMessage, so focus, button styles and logged
// commands can be checked as soon as it returns. The log keeps growing during a test, so a test
// that judges a single key clears it just before that key.
class NavigationTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    dlg = Open();
    ASSERT_TRUE(dlg);
    ASSERT_EQ(FocusId(), IDC_NAME);
    DlgLog().clear();
  }
  void Chord(const char* chord) {
    ASSERT_TRUE(automation::PressChord(chord)) << chord;
    Pump(dlg);
  }
  HWND dlg = nullptr;
};

TEST_F(NavigationTest, TabVisitsTabStopsInTemplateOrderAndShiftTabGoesBack) {
  // IDC_NAME is missing because it already has the focus, and of the three radio buttons Tab stops
  // only at the first.
  const int order[] = {IDC_NOTES, IDC_LIST, IDC_COMBO, IDC_DROPLIST, IDC_SIMPLE, IDC_CHECK, IDC_THREE, IDC_RADIO1};
  for (int id : order) {
    Chord("Tab");
    EXPECT_EQ(FocusId(), id);
  }
  Chord("Shift+Tab");
  EXPECT_EQ(FocusId(), IDC_THREE);
  // Backwards from the first control wraps to the last.
  SetFocus(GetDlgItem(dlg, IDC_NAME));
  Chord("Shift+Tab");
  EXPECT_EQ(FocusId(), IDC_APPLY);
  Chord("Tab");
  EXPECT_EQ(FocusId(), IDC_NAME);
  // Tab into an edit selects its text.
  SetDlgItemText(dlg, IDC_NOTES, "some notes");
  // The wrap above left the focus on IDC_NAME, so this Tab enters IDC_NOTES; its ten characters
  // give a selection from 0 to 10.
  Chord("Tab");
  EXPECT_EQ(SendDlgItemMessage(dlg, IDC_NOTES, EM_GETSEL, 0, 0), MAKELONG(0, 10));
}

TEST_F(NavigationTest, ArrowsMoveInsideTheGroupAndClickRadioButtons) {
  SetFocus(GetDlgItem(dlg, IDC_RADIO1));
  struct Step {
    const char* key;
    int focus;
    int checked;  // radio id checked afterwards
  } steps[] = {
      {"Down", IDC_RADIO2, IDC_RADIO2}, {"Down", IDC_RADIO3, IDC_RADIO3},
      {"Down", IDC_RADIO1, IDC_RADIO1},  // the group ends before the scroll bar: wraps
      {"Up", IDC_RADIO3, IDC_RADIO3},   {"Left", IDC_RADIO2, IDC_RADIO2},
  };
  // The steps build on each other: the focus runs from radio 1 to 2, 3, 1, 3 and 2.
  for (const Step& s : steps) {
    Chord(s.key);
    EXPECT_EQ(FocusId(), s.focus) << s.key;
    for (int id : {IDC_RADIO1, IDC_RADIO2, IDC_RADIO3})
      EXPECT_EQ(IsDlgButtonChecked(dlg, id), id == s.checked ? 1u : 0u) << s.key << " " << id;
  }
  // Each radio reached sent BN_CLICKED.
  int clicks = 0;
  // BN_CLICKED is 0, a code other commands can carry too, so the id range is tested as well; five
  // steps must give five clicks.
  for (auto [id, code] : Commands()) clicks += code == BN_CLICKED && id >= IDC_RADIO1 && id <= IDC_RADIO3;
  EXPECT_EQ(clicks, 5);
  // Arrows inside an edit are the edit's.
  SetFocus(GetDlgItem(dlg, IDC_NAME));
  Chord("Down");
  EXPECT_EQ(FocusId(), IDC_NAME);
}

TEST_F(NavigationTest, MnemonicsOfLabelsAndButtons) {
  // Starting away from IDC_NAME makes sure that Alt+N really has to move the focus.
  SetFocus(GetDlgItem(dlg, IDC_CHECK));
  Chord("Alt+N");  // the label "&Name:" names the edit after it
  EXPECT_EQ(FocusId(), IDC_NAME);
  Chord("Alt+O");  // "N&otes:"
  EXPECT_EQ(FocusId(), IDC_NOTES);
  Chord("Alt+C");  // an auto check box: focus and click
  EXPECT_EQ(FocusId(), IDC_CHECK);
  EXPECT_EQ(IsDlgButtonChecked(dlg, IDC_CHECK), 1u);
  DlgLog().clear();
  Chord("A");  // a plain letter on a button: the push button "&Apply" is pressed
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{IDC_APPLY, BN_CLICKED}}));
  EXPECT_EQ(FocusId(), IDC_CHECK);  // pressing a push button by mnemonic leaves the focus
  // In an edit a plain letter is typed.
  SetFocus(GetDlgItem(dlg, IDC_NAME));
  DlgLog().clear();
  Chord("A");
  // The chord names a key, not a character: without Shift it types a small letter.
  EXPECT_EQ(Text(GetDlgItem(dlg, IDC_NAME)), "a");
  for (auto [id, code] : Commands()) EXPECT_NE(id, IDC_APPLY);
}

TEST_F(NavigationTest, EnterAndEscapeWithTheDefaultButton) {
  struct Case {
    int focus;
    const char* key;
    int command;
  } cases[] = {
      {IDC_NAME, "Enter", IDOK},        {IDC_NOTES, "Enter", IDOK},  // no ES_WANTRETURN
      {IDC_APPLY, "Enter", IDC_APPLY},  // a focused push button is the default
      {IDC_CHECK, "Enter", IDOK},       {IDC_NAME, "Esc", IDCANCEL},
  };
  for (const Case& c : cases) {
    // IDOK and IDCANCEL make the dialog procedure call EndDialog, so each case gets a fresh
    // dialog; this also destroys the one from SetUp.
    Cleanup();
    dlg = Open();
    ASSERT_TRUE(dlg);
    // With a nonzero lParam, wParam is the control's handle. Unlike plain SetFocus, this message
    // also updates the default button, which the IDC_APPLY case depends on.
    SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, c.focus)), 1);
    DlgLog().clear();
    Chord(c.key);
    auto cmds = Commands();
    // back() below needs at least one command, so an empty log ends the test here.
    ASSERT_FALSE(cmds.empty()) << c.focus << " " << c.key;
    EXPECT_EQ(cmds.back().first, c.command) << c.focus << " " << c.key;
  }
}

TEST_F(NavigationTest, EscapeClosesADroppedListBeforeTheDialog) {
  for (const char* s : {"One", "Two"})
    SendDlgItemMessage(dlg, IDC_DROPLIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  for (int id : {IDC_DROPLIST, IDC_COMBO}) {
    SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, id)), 1);
    Chord("F4");
    EXPECT_TRUE(SendDlgItemMessage(dlg, id, CB_GETDROPPEDSTATE, 0, 0)) << id;
    // Cleared so that the IDCANCEL check covers only the first Escape; other notifications from
    // the combo box are allowed.
    DlgLog().clear();
    Chord("Esc");
    EXPECT_FALSE(SendDlgItemMessage(dlg, id, CB_GETDROPPEDSTATE, 0, 0)) << id;
    for (auto [cmd, code] : Commands()) EXPECT_NE(cmd, IDCANCEL) << id;
    Chord("Esc");  // now the dialog's
    EXPECT_EQ(Commands().back().first, IDCANCEL) << id;
  }
}

TEST_F(NavigationTest, CtrlEnterInAMultiLineEditIsANewLine) {
  SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDC_NOTES)), 1);
  automation::TypeText("a");
  Pump(dlg);
  Chord("Ctrl+Enter");
  automation::TypeText("b");
  Pump(dlg);
  EXPECT_EQ(Text(GetDlgItem(dlg, IDC_NOTES)), "a\r\nb");
  // IDOK is what a plain Enter sends from this same edit.
  for (auto [id, code] : Commands()) EXPECT_NE(id, IDOK);
}

TEST_F(NavigationTest, DefaultButtonFollowsTheFocusAndDmSetDefId) {
  // The low four bits of a button's style hold its kind, so a moved default shows up as a changed
  // style.
  auto style = [&](int id) { return GetWindowLong(GetDlgItem(dlg, id), GWL_STYLE) & 0x0F; };
  EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDC_APPLY)), 1);
  EXPECT_EQ(style(IDC_APPLY), BS_DEFPUSHBUTTON);
  EXPECT_EQ(style(IDOK), BS_PUSHBUTTON);
  SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDC_NAME)), 1);
  EXPECT_EQ(style(IDC_APPLY), BS_PUSHBUTTON);
  EXPECT_EQ(style(IDOK), BS_DEFPUSHBUTTON);
  // The focus is on an edit here, so Enter follows the stored default id, now IDC_APPLY instead of
  // IDOK.
  SendMessage(dlg, DM_SETDEFID, IDC_APPLY, 0);
  EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDC_APPLY, DC_HASDEFID));
  EXPECT_EQ(style(IDC_APPLY), BS_DEFPUSHBUTTON);
  EXPECT_EQ(style(IDOK), BS_PUSHBUTTON);
  DlgLog().clear();
  Chord("Enter");
  // IDC_APPLY does not end the dialog, so it can be used again for the disabled case.
  EXPECT_EQ(Commands().back().first, IDC_APPLY);
  // A disabled default button: Enter beeps and sends nothing.
  EnableWindow(GetDlgItem(dlg, IDC_APPLY), FALSE);
  DlgLog().clear();
  automation::ClearBeeps();
  Chord("Enter");
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(automation::Beeps().size(), 1u);
}

TEST_F(NavigationTest, NextDlgCtlPostedAndSent) {
  // With lParam 0, wParam gives the direction: 0 moves to the next tab stop, nonzero to the
  // previous one.
  PostMessage(dlg, WM_NEXTDLGCTL, 0, 0);
  Pump(dlg);
  EXPECT_EQ(FocusId(), IDC_NOTES);
  SendMessage(dlg, WM_NEXTDLGCTL, 1, 0);
  EXPECT_EQ(FocusId(), IDC_NAME);
  SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDC_SCROLL)), 1);
  EXPECT_EQ(FocusId(), IDC_SCROLL);
}

TEST_F(NavigationTest, FocusComesBackWhenTheDialogIsActivatedAgain) {
  // A control other than the first tab stop, so that restored focus differs from the initial
  // focus.
  SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, IDC_LIST)), 1);
  HWND other = CreateWindow("STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  SetActiveWindow(other);
  EXPECT_EQ(GetFocus(), other);
  SetActiveWindow(dlg);
  EXPECT_EQ(FocusId(), IDC_LIST);
}

TEST_F(NavigationTest, MessagesForOtherWindowsAreNotTheDialogs) {
  HWND other = CreateWindow("STATIC", "other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  // Tab would be a navigation key for the dialog, but the target is neither the dialog nor one of
  // its children, so the host loop must dispatch it itself.
  MSG m{other, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  EXPECT_FALSE(IsDialogMessage(dlg, &m));
  EXPECT_FALSE(IsDialogMessage(nullptr, &m));
}

}  // namespace
