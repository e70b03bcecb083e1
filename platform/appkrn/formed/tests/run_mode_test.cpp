// Run mode: the order of the validation and user-event hooks as the focus moves and
// the user types, refused validation, the modified flag and the edit commands.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "platform/appkrn/formed/tests/form_editor_fixture.h"
#include "platform/win/automation.h"

namespace {

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}
std::vector<HWND> fields;
BOOL acceptAnswer = TRUE;

std::string Name(HWND w) {
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i] == w) return "f" + std::to_string(i);
  return "?";
}
BOOL Validate(HWND window, WORD, LONG) {
  Log().push_back("validate " + Name(window));
  return acceptAnswer;
}
LRESULT Event(HWND window, WORD event, WPARAM, LPARAM) {
  Log().push_back("event " + std::to_string(event) + " " + Name(window));
  return 0;
}

class FormEditorRunMode : public FormEditorTest {
 protected:
  void SetUp() override {
    Hook(JFEDHOOK_VALIDATEUSEREDIT, &Validate);
    Hook(JFEDHOOK_USEREVENT, &Event);
    frame = MakeHost(400, 300);
    form = MakeForm(frame, JFED_CP_RUNMODE, 0x40300000 | WS_VISIBLE, {0, 0, 380, 280});
    SetFocus(form);
    label = Make(JFED_KIND_STATIC, 0, 5);
    fields = {Make(JFED_KIND_FIELD, 0, 10), Make(JFED_KIND_FIELD, 0, 40), Make(JFED_KIND_CHECKBOX, 0, 70)};
    Log().clear();
    acceptAnswer = TRUE;
  }
  void TearDown() override {
    fields.clear();
    FormEditorTest::TearDown();
  }
  HWND Make(WORD kind, DWORD style, int y) { return MakeItem(form, kind, JFED_CP_RUNMODE, "", style, Rect(10, y, 150, 22)); }
  void Type(HWND w, const char* text) {
    for (const char* p = text; *p; ++p) SendMessage(w, WM_CHAR, static_cast<BYTE>(*p), 1);
  }
  HWND frame = nullptr, form = nullptr, label = nullptr;
};

TEST_F(FormEditorRunMode, FocusTypingAndTabGiveTheHooksInOrder) {
  EXPECT_EQ(JFEDGETFIRSTTAB(form), fields[0]);  // the label is no tab stop
  SetFocus(JFEDGETFIRSTTAB(form));
  Type(fields[0], "ab");
  EXPECT_TRUE(JFEDISWINDOWMODIFIED(fields[0]));
  SetFocus(fields[1]);
  SetWindowText(fields[1], "set by the form");  // no user edit
  EXPECT_FALSE(JFEDISWINDOWMODIFIED(fields[1]));
  SetFocus(fields[2]);
  SendMessage(fields[2], WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));  // a click on the check box
  SendMessage(fields[2], WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "event 6 f0",
                       "event 3 f0",  // the first change only
                       "validate f0",
                       "event 5 f0",
                       "event 6 f1",
                       "validate f1",
                       "event 5 f1",
                       "event 6 f2",
                       "event 3 f2",
                   }));
  EXPECT_TRUE(JFEDISWINDOWMODIFIED(fields[2]));
  EXPECT_TRUE(JFEDSETWINDOWMODIFIEDFLAG(fields[0], FALSE, 0));
  EXPECT_FALSE(JFEDISWINDOWMODIFIED(fields[0]));
  EXPECT_FALSE(JFEDSETWINDOWMODIFIEDFLAG(frame, TRUE, 0));
}

// Tab goes through the tab stops in the children's order and round the end, Shift+Tab
// back; the label is passed over and each step validates the field left.
TEST_F(FormEditorRunMode, TabMovesThroughTheTabStops) {
  SetFocus(fields[0]);
  struct Step {
    bool shift;
    HWND focus;
  } steps[] = {{false, fields[1]}, {false, fields[2]}, {false, fields[0]}, {true, fields[2]}, {true, fields[1]}};
  for (const Step& s : steps) {
    if (s.shift) win::automation::KeyDown(VK_SHIFT);
    win::automation::PressKey(VK_TAB);
    if (s.shift) win::automation::KeyUp(VK_SHIFT);
    win::automation::RunUntilIdle();
    EXPECT_EQ(GetFocus(), s.focus);
  }
  char text[8] = "x";
  GetWindowText(fields[0], text, sizeof text);
  EXPECT_STREQ(text, "");  // no tab character typed
  EXPECT_EQ(std::count(Log().begin(), Log().end(), "validate f0"), 2);  // left twice
}

TEST_F(FormEditorRunMode, RefusedValidationGivesNoFocusLostEvent) {
  SetFocus(fields[0]);
  Type(fields[0], "bad");
  acceptAnswer = FALSE;
  SetFocus(fields[1]);
  EXPECT_EQ(Log(), (std::vector<std::string>{"event 6 f0", "event 3 f0", "validate f0", "event 6 f1"}));
  EXPECT_TRUE(JFEDISWINDOWMODIFIED(fields[0]));  // the refused text is kept
  char text[16];
  GetWindowText(fields[0], text, sizeof text);
  EXPECT_STREQ(text, "bad");
  // Asked directly, as before a ribbon button.
  Log().clear();
  EXPECT_FALSE(JFEDVALIDATEUSEREDIT(fields[1]));
  EXPECT_TRUE(JFEDVALIDATEUSEREDIT(label));  // no field: nothing to validate
  EXPECT_EQ(Log(), (std::vector<std::string>{"validate f1"}));
}

TEST_F(FormEditorRunMode, EditCommandsActOnTheFocusedField) {
  SetFocus(fields[0]);
  Type(fields[0], "hello");
  EXPECT_FALSE(JFEDEDITCANDOCOMMAND(JFED_EDIT_COPY));  // no selection
  SendMessage(fields[0], EM_SETSEL, 0, MAKELPARAM(0, 5));
  EXPECT_TRUE(JFEDEDITCANDOCOMMAND(JFED_EDIT_COPY));
  EXPECT_TRUE(JFEDEDITDOCOMMAND(JFED_EDIT_CUT));
  char text[16] = "x";
  GetWindowText(fields[0], text, sizeof text);
  EXPECT_STREQ(text, "");
  EXPECT_TRUE(JFEDEDITCANDOCOMMAND(JFED_EDIT_PASTE));
  EXPECT_TRUE(JFEDEDITDOCOMMAND(JFED_EDIT_PASTE));
  EXPECT_TRUE(JFEDEDITDOCOMMAND(JFED_EDIT_PASTE));
  GetWindowText(fields[0], text, sizeof text);
  EXPECT_STREQ(text, "hellohello");
  EXPECT_TRUE(JFEDEDITCANDOCOMMAND(JFED_EDIT_UNDO));
  EXPECT_TRUE(JFEDEDITDOCOMMAND(JFED_EDIT_UNDO));
  GetWindowText(fields[0], text, sizeof text);
  EXPECT_STREQ(text, "hello");
  EXPECT_FALSE(JFEDEDITDOCOMMAND(999));

  SetFocus(fields[2]);  // a check box has no text to edit
  EXPECT_FALSE(JFEDEDITCANDOCOMMAND(JFED_EDIT_PASTE));
  EXPECT_FALSE(JFEDEDITDOCOMMAND(JFED_EDIT_PASTE));
}

}  // namespace
