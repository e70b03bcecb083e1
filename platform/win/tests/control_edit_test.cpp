// EDIT: selection (Windows 3.x EM_SETSEL packing), replacing and limits, notifications
// and their order, undo, lines of multi-line edits, word wrap with EM_FMTLINES, the
// clipboard, read-only, password and case styles, mouse selection.
#include <cstring>

#include "platform/win/tests/dialog_test_support.h"

namespace {

using namespace dlgtest;

TEST_F(ControlTest, EditSetSelEdgeValues) {
  HWND e = Make("EDIT", ES_AUTOHSCROLL, 50, "Hello world");
  struct Case {
    LPARAM lParam;
    LRESULT sel;
  } cases[] = {
      {static_cast<LPARAM>(0xFFFF0000), MAKELONG(0, 11)},  // 1025 with 0 and 0xFFFF0000: all
      {MAKELPARAM(2, 5), MAKELONG(2, 5)},
      {MAKELPARAM(5, 2), MAKELONG(2, 5)},       // reversed: answered in order
      {MAKELPARAM(0, 32767), MAKELONG(0, 11)},  // "0 to 32767"
      {MAKELPARAM(40, 50), MAKELONG(11, 11)},   // past the end: the end
      {MAKELPARAM(3, 3), MAKELONG(3, 3)},
  };
  for (const Case& c : cases) {
    SendMessage(e, 1025, 0, c.lParam);
    EXPECT_EQ(SendMessage(e, 1024, 0, 0), c.sel) << std::hex << c.lParam;
  }
  // Start -1 removes the selection and leaves the caret where it was.
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(2, 6));
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0xFFFF, 0));
  EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(6, 6));
  EXPECT_TRUE(Codes().empty());  // selecting is no change
}

TEST_F(ControlTest, EditReplaceSelLimitAndNotificationOrder) {
  HWND e = Make("EDIT", ES_AUTOHSCROLL);
  SendMessage(e, EM_LIMITTEXT, 5, 0);
  SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("abc"));
  EXPECT_EQ(Get(e), "abc");
  EXPECT_EQ(Codes(), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
  DlgLog().clear();
  SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("defgh"));
  EXPECT_EQ(Get(e), "abcde");  // cut at the limit
  EXPECT_EQ(Codes(), (std::vector<int>{EN_UPDATE, EN_CHANGE, EN_MAXTEXT}));
  DlgLog().clear();
  SetFocus(e);
  DlgLog().clear();
  automation::TypeChar('x');
  automation::RunUntilIdle();
  EXPECT_EQ(Get(e), "abcde");
  EXPECT_EQ(Codes(), (std::vector<int>{EN_MAXTEXT}));
  // WM_SETTEXT is not held to the limit, clears the modified flag and notifies.
  DlgLog().clear();
  SetWindowText(e, "longer than five");
  EXPECT_EQ(Get(e), "longer than five");
  EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
  EXPECT_EQ(Codes(), (std::vector<int>{EN_UPDATE, EN_CHANGE}));
  EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(0, 0));
}

TEST_F(ControlTest, EditTypingKeysAndUndo) {
  HWND e = Make("EDIT", ES_AUTOHSCROLL);
  SetFocus(e);
  automation::TypeText("hello");
  automation::RunUntilIdle();
  EXPECT_EQ(Get(e), "hello");
  struct Step {
    const char* chord;
    const char* text;
    LRESULT sel;
  } steps[] = {
      {"Left", "hello", MAKELONG(4, 4)},          {"Shift+Home", "hello", MAKELONG(0, 4)},
      {"Del", "o", MAKELONG(0, 0)},               {"End", "o", MAKELONG(1, 1)},
      {"Backspace", "", MAKELONG(0, 0)},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(automation::PressChord(s.chord)) << s.chord;
    automation::RunUntilIdle();
    EXPECT_EQ(Get(e), s.text) << s.chord;
    EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), s.sel) << s.chord;
  }
  EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
  SendMessage(e, EM_UNDO, 0, 0);
  EXPECT_EQ(Get(e), "o");
  SendMessage(e, EM_UNDO, 0, 0);  // undo of the undo
  EXPECT_EQ(Get(e), "");
  SendMessage(e, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
  EXPECT_FALSE(SendMessage(e, EM_UNDO, 0, 0));
  // Ctrl+Left/Right go by words.
  SetWindowText(e, "one two three");
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(13, 13));
  automation::PressChord("Ctrl+Left");
  automation::RunUntilIdle();
  EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(8, 8));
}

TEST_F(ControlTest, MultiLineEditLines) {
  HWND e = Make("EDIT", ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, 50, "", 200, 80);
  SetWindowText(e, "one\r\ntwo\r\n\r\nfour");
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 4);
  struct Case {
    UINT msg;
    WPARAM wParam;
    LRESULT result;
  } cases[] = {
      {EM_LINEINDEX, 0, 0},     {EM_LINEINDEX, 1, 5},     {EM_LINEINDEX, 2, 10},
      {EM_LINEINDEX, 3, 12},    {EM_LINEINDEX, 4, -1},    {EM_LINEFROMCHAR, 0, 0},
      {EM_LINEFROMCHAR, 3, 0},  {EM_LINEFROMCHAR, 5, 1},  {EM_LINEFROMCHAR, 10, 2},
      {EM_LINEFROMCHAR, 12, 3}, {EM_LINEFROMCHAR, 99, 3}, {EM_LINELENGTH, 5, 3},
      {EM_LINELENGTH, 8, 3},    {EM_LINELENGTH, 10, 0},   {EM_LINELENGTH, 12, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessage(e, c.msg, c.wParam, 0), c.result) << c.msg - WM_USER << " " << c.wParam;
  // -1: the caret's line.
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(6, 6));
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, static_cast<WPARAM>(-1), 0), 5);
  EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 1);
  // EM_GETLINE: the size in the first word, no NUL written.
  char buf[16];
  std::memset(buf, '#', sizeof buf);
  buf[0] = 10;
  buf[1] = 0;
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 3, reinterpret_cast<LPARAM>(buf)), 4);
  EXPECT_EQ(std::string(buf, 5), "four#");
  buf[0] = 2;
  buf[1] = 0;
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buf)), 2);
  EXPECT_EQ(std::string(buf, 2), "tw");
  EXPECT_EQ(SendMessage(e, EM_GETLINE, 9, reinterpret_cast<LPARAM>(buf)), 0);
  // Typing Enter breaks the line; Backspace over CR LF joins it again.
  SetFocus(e);
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(3, 3));
  automation::PressKey(VK_RETURN);
  automation::RunUntilIdle();
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 5);
  automation::PressKey(VK_BACK);
  automation::RunUntilIdle();
  EXPECT_EQ(Get(e), "one\r\ntwo\r\n\r\nfour");
}

TEST_F(ControlTest, MultiLineEditScrolling) {
  HWND e = Make("EDIT", ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 50, "", 150, 40);
  SetWindowText(e, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9");
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  // Windows 3.x packing: lines to scroll in the low word of lParam.
  EXPECT_TRUE(SendMessage(e, EM_LINESCROLL, 0, MAKELPARAM(3, 0)));
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
  EXPECT_EQ(GetScrollPos(e, SB_VERT), MulDiv(3, 100, 8));
  SendMessage(e, EM_LINESCROLL, 0, MAKELPARAM(static_cast<WORD>(-10), 0));
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  EXPECT_EQ(SendMessage(e, EM_SCROLL, SB_LINEDOWN, 0), MAKELONG(1, 1));
  SendMessage(e, WM_VSCROLL, SB_THUMBPOSITION, MAKELPARAM(100, 0));
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 8);
  // Moving the caret to the end scrolls it into view.
  SendMessage(e, WM_VSCROLL, SB_TOP, 0);
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0xFFFF, 0xFFFF));
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(25, 25));
  EXPECT_GT(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  // A single-line edit does not scroll by lines.
  HWND s = Make("EDIT", ES_AUTOHSCROLL, 51, "x");
  EXPECT_FALSE(SendMessage(s, EM_LINESCROLL, 0, MAKELPARAM(1, 0)));
  EXPECT_EQ(SendMessage(s, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(ControlTest, WordWrapAndFormatLines) {
  HWND e = Make("EDIT", ES_MULTILINE, 50, "", 60, 120);
  const char* text = "alpha beta gamma delta epsilon";
  SetWindowText(e, text);
  LRESULT lines = SendMessage(e, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(lines, 1);
  EXPECT_EQ(Get(e), text);  // soft breaks are not text
  EXPECT_TRUE(SendMessage(e, EM_FMTLINES, TRUE, 0));
  std::string formatted = Get(e);
  EXPECT_NE(formatted.find("\r\r\n"), std::string::npos);
  EXPECT_EQ(SendMessage(e, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(formatted.size()));
  // Setting the formatted text back drops the soft breaks.
  SendMessage(e, EM_FMTLINES, FALSE, 0);
  SetWindowText(e, formatted.c_str());
  EXPECT_EQ(Get(e), text);
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), lines);
  // Every line starts where the previous one ended (the blank at a break ends its line).
  for (LRESULT k = 1; k < lines; ++k) {
    LRESULT prev = SendMessage(e, EM_LINEINDEX, static_cast<WPARAM>(k - 1), 0);
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, static_cast<WPARAM>(k), 0),
              prev + SendMessage(e, EM_LINELENGTH, static_cast<WPARAM>(prev), 0));
  }
}

TEST_F(ControlTest, EditClipboardAndStyles) {
  HWND e = Make("EDIT", ES_AUTOHSCROLL, 50, "copy me");
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 4));
  SendMessage(e, WM_CUT, 0, 0);
  EXPECT_EQ(Get(e), " me");
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(3, 3));
  SendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(Get(e), " mecopy");
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 3));
  SendMessage(e, WM_CLEAR, 0, 0);
  EXPECT_EQ(Get(e), "copy");

  // A password edit shows stars and never gives its text to the clipboard.
  HWND p = Make("EDIT", ES_PASSWORD | ES_AUTOHSCROLL, 51, "secret");
  EXPECT_EQ(SendMessage(p, EM_GETPASSWORDCHAR, 0, 0), '*');
  SendMessage(p, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  SendMessage(p, WM_COPY, 0, 0);
  SendMessage(e, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  SendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(Get(e), "copy");  // the clipboard still holds the earlier text
  EXPECT_EQ(Get(p), "secret");

  // Read-only: typing beeps and changes nothing; EM_SETREADONLY switches it.
  HWND r = Make("EDIT", ES_READONLY | ES_AUTOHSCROLL, 52, "fixed");
  SetFocus(r);
  automation::ClearBeeps();
  automation::TypeChar('x');
  automation::RunUntilIdle();
  EXPECT_EQ(Get(r), "fixed");
  EXPECT_EQ(automation::Beeps().size(), 1u);
  SendMessage(r, EM_SETREADONLY, FALSE, 0);
  automation::TypeChar('x');
  automation::RunUntilIdle();
  EXPECT_EQ(Get(r), "xfixed");

  HWND u = Make("EDIT", ES_UPPERCASE | ES_AUTOHSCROLL, 53);
  SetFocus(u);
  automation::TypeText("abc\xe4");
  automation::RunUntilIdle();
  EXPECT_EQ(Get(u), "ABC\xc4");
}

TEST_F(ControlTest, NarrowEditWithoutAutoScrollRefusesWhatDoesNotFit) {
  HWND e = Make("EDIT", 0, 50, "", 30, 20);
  SetFocus(e);
  automation::TypeText("wwwwwwwwwwwwwwwwwwww");
  automation::RunUntilIdle();
  std::string t = Get(e);
  EXPECT_GT(t.size(), 0u);
  EXPECT_LT(t.size(), 20u);
}

TEST_F(ControlTest, MultiLineEditWithoutAutoVScrollKeepsToItsLines) {
  HWND e = Make("EDIT", ES_MULTILINE | ES_AUTOHSCROLL, 50, "", 150, 40);
  int lineHeight = 0;
  {
    HDC dc = GetDC(e);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    lineHeight = tm.tmHeight;
    ReleaseDC(e, dc);
  }
  int visible = 40 / lineHeight;
  SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("1\r\n2\r\n3\r\n4\r\n5\r\n6"));
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), visible);
  std::vector<int> codes = Codes();
  EXPECT_EQ(codes.back(), EN_MAXTEXT);
}

TEST_F(ControlTest, MouseSelectsInAnEdit) {
  HWND e = Make("EDIT", ES_AUTOHSCROLL, 50, "drag across this");
  automation::ClickWindow(e, 1, 5);
  automation::RunUntilIdle();
  EXPECT_EQ(GetFocus(), e);
  EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(0, 0));
  automation::AdvanceClock(1000);  // no double click
  automation::DragWindow(e, 1, 5, 190, 5);
  automation::RunUntilIdle();
  EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(0, 16));
  automation::AdvanceClock(1000);
  automation::DoubleClickWindow(e, 3, 5);
  automation::RunUntilIdle();
  EXPECT_EQ(SendMessage(e, EM_GETSEL, 0, 0), MAKELONG(0, 4));  // the word "drag"
  // The caret follows.
  POINT p;
  GetCaretPos(&p);
  EXPECT_GT(p.x, 0);
}

}  // namespace
