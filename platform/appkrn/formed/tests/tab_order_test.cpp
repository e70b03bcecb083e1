// The tab-order dialog: what it asks the form (hook 37) and when, reordering by its
// buttons and by clicking the children, accepting and giving up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/appkrn/formed/tests/form_editor_fixture.h"
#include "platform/win/automation.h"
#include "resources/appkrn/formed_ids.h"

namespace {

using Calls = std::vector<std::string>;
// The hooks are plain functions with no fixture at hand, so they and the tests share this one log.
// It outlives each test, which is why SetUp empties it.
Calls& Log() {
  static Calls log;
  return log;
}
std::vector<HWND> kids;
HWND theForm = nullptr;

// Index 0 gives "a", 1 "b" and so on, so the label at index 3 would show up as "d" if it were ever
// handed over.
std::string Name(HWND w) {
  for (size_t i = 0; i < kids.size(); ++i)
    if (kids[i] == w) return std::string(1, static_cast<char>('a' + i));
  return w == theForm ? "form" : "?";
}

// As the form answers: the three fields a, b, c take part, the label d does not.
LRESULT TabOrder(HWND dialog, WORD kind, HWND window, void* array, WORD, WORD count) {
  auto* entries = static_cast<JFEDTABORDERENTRY*>(array);
  std::string line = "kind " + std::to_string(kind) + " " + Name(window);
  LRESULT answer = 1;
  if (kind == JFED_TABORDER_COUNT) answer = 3;
  if (kind == JFED_TABORDER_FILL) {
    // Bounded by the count passed in, so a shorter array is not overrun. The three taking part
    // start at positions 1, 2 and 3.
    for (WORD i = 0; i < count && i < 3; ++i) entries[i] = {HandleToWord(kids[i]), static_cast<WORD>(i + 1), 0, 0};
    answer = count < 3 ? count : 3;
    line += " " + std::to_string(count);
  }
  // Entries are logged in array order, not sorted by position. The window travels as a 16-bit word
  // and is widened back to a handle to be named.
  if (kind == JFED_TABORDER_APPLY)
    for (WORD i = 0; i < count; ++i)
      line += " " + Name(WordToHandle<HWND>(entries[i].window)) + "=" + std::to_string(entries[i].position);
  Log().push_back(line);
  // Accepting calls back into the editor, which then calls this hook again with the apply kind.
  // The line is pushed before that, so the log shows the acceptance ahead of the order it leads
  // to.
  if (kind == JFED_TABORDER_ACCEPTED) JFEDSAVETABORDERCHANGES(dialog);
  return answer;
}
void DialogList(HWND, BOOL open) { Log().push_back(open ? "modeless on" : "modeless off"); }

class FormEditorTabOrder : public FormEditorTest {
 protected:
  void SetUp() override {
    frame = MakeHost(500, 400);
    theForm = MakeForm(frame, 0, WS_CHILD | WS_VISIBLE, {0, 0, 480, 360});
    kids = {Make(JFED_KIND_FIELD, "", 20, 20), Make(JFED_KIND_CHECKBOX, "Bezahlt", 20, 60),
            Make(JFED_KIND_FIELD, "", 20, 100), Make(JFED_KIND_STATIC, "Name:", 200, 20)};
    Hook(JFEDHOOK_TABORDER, &TabOrder);
    Hook(JFEDHOOK_MODIFYDIALOGLIST, &DialogList);
    Log().clear();
  }
  void TearDown() override {
    // The hooks go before the windows and the kids list, so that late calls do not reach them. The
    // global flag is not tied to a window and would carry over into the next test.
    RemoveHooks();
    JFEDSETGLOBALFLAGS(JFED_GF_TABORDER, FALSE);
    kids.clear();
    FormEditorTest::TearDown();
  }
  static HWND Make(WORD kind, const char* text, int x, int y) {
    return MakeItem(theForm, kind, 0, text, 0, Rect(x, y, 100, 20));
  }
  static Calls Items(HWND dialog) {
    Calls out;
    HWND list = GetDlgItem(dialog, IDC_TABORDER_LIST);
    for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
      char text[80] = {};
      SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  }
  static void Press(HWND dialog, int id) {
    win::automation::ClickWindow(GetDlgItem(dialog, id), 5, 5);
    win::automation::RunUntilIdle();
  }
  HWND frame = nullptr;
};

TEST_F(FormEditorTabOrder, ButtonsReorderAndOkHandsTheOrderToTheForm) {
  HWND dialog = JFEDCREATETABORDERDLG(frame, theForm, 0, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog));
  // The 3 answered to kind 4 comes back as the count of kind 5.
  EXPECT_EQ(Log(), (Calls{"kind 4 form", "kind 5 form 3", "modeless on"}));
  // A row is the position, the kind of field and, where there is one, its text. The label has no
  // row.
  EXPECT_EQ(Items(dialog), (Calls{"1  Datenfeld", "2  Umschaltk\xE4stchen: Bezahlt", "3  Datenfeld"}));

  // b up: b, a, c; then c up twice: c, b, a; once more changes nothing.
  HWND list = GetDlgItem(dialog, IDC_TABORDER_LIST);
  SendMessage(list, LB_SETCURSEL, 1, 0);
  Press(dialog, IDC_TABORDER_UP);
  EXPECT_EQ(Items(dialog), (Calls{"1  Umschaltk\xE4stchen: Bezahlt", "2  Datenfeld", "3  Datenfeld"}));
  SendMessage(list, LB_SETCURSEL, 2, 0);
  for (int i = 0; i < 3; ++i) Press(dialog, IDC_TABORDER_UP);
  // The selection moves with the entry: c goes from index 2 to 1 to 0, and the third press has
  // nowhere to go.
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
  // Down then Up leaves c on top again.
  Press(dialog, IDC_TABORDER_DOWN);
  Press(dialog, IDC_TABORDER_UP);
  Log().clear();
  Press(dialog, IDOK);
  // The list reads c, b, a, which makes c=1, b=2, a=3, still handed over in the order the form
  // filled in.
  EXPECT_EQ(Log(), (Calls{"kind 2 form", "kind 3 form a=3 b=2 c=1", "kind 1 form", "modeless off"}));
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(JFEDSAVETABORDERCHANGES(dialog));
}

TEST_F(FormEditorTabOrder, ClickingTheChildrenGivesThemTheNextPlaces) {
  HWND dialog = JFEDCREATETABORDERDLG(frame, theForm, 0, 0);
  SetWindowPos(dialog, nullptr, 520, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);  // off the children
  // While this flag is set, a click on a child gives it a place in the order instead of marking
  // it.
  JFEDSETGLOBALFLAGS(JFED_GF_TABORDER, TRUE);
  Log().clear();
  for (HWND w : {kids[2], kids[0], kids[3]}) {  // the label takes no part
    win::automation::ClickWindow(w, 5, 5);
    win::automation::RunUntilIdle();
  }
  EXPECT_FALSE(JFEDISWINDOWMARKED(kids[2]));  // ordering marks nothing
  ASSERT_TRUE(JFEDSAVETABORDERCHANGES(dialog));
  // c was clicked first and a second; b was not clicked and follows them as 3. Saving leaves the
  // dialog open, so there is no closing call yet.
  EXPECT_EQ(Log(), (Calls{"kind 3 form a=2 b=3 c=1"}));

  // Cancel gives up without applying.
  Log().clear();
  Press(dialog, IDCANCEL);
  EXPECT_EQ(Log(), (Calls{"kind 1 form", "modeless off"}));
}

TEST_F(FormEditorTabOrder, OneDialogAtATimeAndClosingByMessage) {
  HWND first = JFEDCREATETABORDERDLG(frame, theForm, 0, 0);
  Log().clear();
  HWND second = JFEDCREATETABORDERDLG(frame, theForm, 0, 0);
  EXPECT_FALSE(IsWindow(first));
  // The first dialog is closed completely, its modeless entry included, before the second asks the
  // form anything.
  EXPECT_EQ(Log(), (Calls{"kind 1 form", "modeless off", "kind 4 form", "kind 5 form 3", "modeless on"}));
  EXPECT_FALSE(JFEDSAVETABORDERCHANGES(first));
  Log().clear();
  SendMessage(second, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(second));
  // The same calls as Cancel: neither acceptance nor apply.
  EXPECT_EQ(Log(), (Calls{"kind 1 form", "modeless off"}));

  // Without the form's hook nothing takes part.
  JFEDSETHOOK(JFEDHOOK_TABORDER, nullptr);
  HWND empty = JFEDCREATETABORDERDLG(frame, theForm, 0, 0);
  EXPECT_TRUE(Items(empty).empty());
  DestroyWindow(empty);
}

}  // namespace
