// The hook registry: installing in the form's order, replacing and refusing, the
// editor's answers without hooks, and hooks called with their arguments.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/formed/fed_hooks.h"
#include "platform/appkrn/formed/tests/form_editor_fixture.h"

namespace {

// The hooks are plain functions without a fixture, so they share this log. It outlives a test,
// which is why TearDown empties it.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}
// Gives the address in decimal digits: the fixture's handle 0x123 becomes "291". Expected lines
// must be built with the same function.
std::string Hex(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

// Sets the result for every message but claims only WM_COMMAND, so a test can see both a message
// taken and one passed on.
BOOL Filter(LRESULT* result, HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  Calls().push_back("filter " + Hex(window) + " " + std::to_string(msg) + " " + std::to_string(wParam) + " " +
                    std::to_string(lParam));
  *result = 77;
  return msg == WM_COMMAND;
}
// Answers FALSE where the editor without a hook answers TRUE, so the answer shows that the hook
// was asked.
BOOL Validate(HWND window, WORD reserved, LONG row) {
  Calls().push_back("validate " + Hex(window) + " " + std::to_string(reserved) + " " + std::to_string(row));
  return FALSE;
}
// The 5 is the hook's own result; CallMark hands it out through its result pointer and returns
// TRUE to say that a hook answered.
LRESULT Mark(HWND window) {
  Calls().push_back("mark " + Hex(window));
  return 5;
}
// Three different digits, so that values stored in the wrong place would be noticed. It writes
// nothing to the log.
void Layout(HWND, int* pages, int* width, int* height) {
  *pages = 2;
  *width = 3;
  *height = 4;
}
// The 9 differs from the 0 that CallUserEvent gives without a hook. The window is left out of the
// logged line.
LRESULT UserEvent(HWND window, WORD event, WPARAM wParam, LPARAM lParam) {
  Calls().push_back("event " + std::to_string(event) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
  return 9;
}
// Logs the text and leaves it uncut, unlike the editor's own shortening.
void Truncate(LPSTR text, int length) { Calls().push_back(std::string("truncate ") + text + " " + std::to_string(length)); }

class FormEditorHooks : public FormEditorTest {
 protected:
  void TearDown() override {
    Calls().clear();
    FormEditorTest::TearDown();
  }
  // No window stands behind this value; the tests only pass it through and compare it, so it is
  // never destroyed. Tests whose calls read or change a window create a real one.
  HWND window = reinterpret_cast<HWND>(uintptr_t(0x123));
};

// Checks storing only: the same function goes into every slot, whatever its real signature, and
// none of them is called.
TEST_F(FormEditorHooks, InstalledInTheFormsOrderAndReplaced) {
  // Every number the form installs (some with 0) is taken.
  const WORD order[] = {0, 1, 4, 10, 11, 28, 16, 40, 19, 20, 17, 18, 21, 22, 14, 25, 27, 30,
                        31, 32, 33, 34, 36, 46, 23, 3, 26, 15, 12, 5, 6, 7, 9, 13, 24, 37};
  FARPROC filter = win::AsFarProc(&Filter);
  // Null is expected as the previous hook, which holds only if earlier tests have left the
  // registry empty.
  for (WORD h : order) EXPECT_EQ(JFEDSETHOOK(h, filter), nullptr) << h;
  // A second loop, after all are installed, also shows that no number has overwritten another's
  // slot.
  for (WORD h : order) EXPECT_EQ(JFEDGETHOOK(h), filter) << h;
  EXPECT_EQ(JFEDSETHOOK(4, win::AsFarProc(&Validate)), filter);  // answers the one replaced
  // Installing null empties the slot and still answers the hook that was in it.
  EXPECT_EQ(JFEDSETHOOK(4, nullptr), win::AsFarProc(&Validate));
  EXPECT_EQ(JFEDGETHOOK(4), nullptr);
  // Numbers past the table are refused and change nothing.
  EXPECT_EQ(JFEDSETHOOK(JFEDHOOK_COUNT, filter), nullptr);
  // JFEDHOOK_COUNT is the first number past the table, and 0xFFFF below the largest a WORD can
  // hold.
  EXPECT_EQ(JFEDGETHOOK(JFEDHOOK_COUNT), nullptr);
  EXPECT_EQ(JFEDSETHOOK(0xFFFF, filter), nullptr);
}

TEST_F(FormEditorHooks, EditorAnswersWhenAHookIsZero) {
  // Starts at a value of its own, so the check after the call shows that an absent filter leaves
  // the result alone.
  LRESULT result = 3;
  EXPECT_FALSE(fed::CallMsgFilter(0, &result, window, WM_COMMAND, 1, 2));
  EXPECT_EQ(result, 3);
  RECT r{0, 0, 10, 10};
  EXPECT_EQ(fed::CallCreateFormChild(window, 4, &r), nullptr);
  EXPECT_TRUE(fed::CallValidateUserEdit(window, 0, 0));
  EXPECT_TRUE(fed::CallCloseExtDesignEdit());
  // FALSE here means that no hook answered, so the caller has no result to use.
  EXPECT_FALSE(fed::CallMark(window, &result));
  EXPECT_FALSE(fed::CallUnmarkAll(window, &result));
  EXPECT_TRUE(fed::CallCanShiftMarkChild(window));
  EXPECT_TRUE(fed::CallWindowAttribute(window, JFED_ATTR_EDITABLE));
  EXPECT_FALSE(fed::CallWindowAttribute(window, JFED_ATTR_4));
  EXPECT_TRUE(fed::CallWindowAttribute(window, 7));
  EXPECT_EQ(fed::CallWindowIcon(window), LoadIcon(nullptr, IDI_APPLICATION));
  EXPECT_TRUE(fed::CallShowMarkedStatus(window));
  EXPECT_TRUE(fed::CallCanEditWindow(window, 3));
  EXPECT_EQ(fed::CallSetUserCursor(window, HTCLIENT), nullptr);
  EXPECT_FALSE(fed::CallDuplicateMarkedChildren(window, 5, 5));
  EXPECT_TRUE(fed::CallValidateTableRow(window, 1));
  EXPECT_EQ(fed::CallUserEvent(window, JFED_EVENT_RUNINIT, 0, 0), 0);
  EXPECT_EQ(fed::CallQueryObxmClient(window), 0);
  EXPECT_EQ(fed::CallTabOrder(window, 1, window, nullptr, 0, 0), 0);
  // Starts at 5 to show that the call clears the word to 0 even though it reports no mask.
  WORD word = 5;
  char mask[8] = "x";
  EXPECT_FALSE(fed::CallGetInputMask(window, mask, &word));
  EXPECT_EQ(word, 0);
  // Without a hook the answer depends on the first argument: 1 is allowed and 2 is not, with all
  // others the same.
  EXPECT_TRUE(fed::CallMoveTo(1, 0, 0, 0, window, 0, window));
  EXPECT_FALSE(fed::CallMoveTo(2, 0, 0, 0, window, 0, window));
  char text[] = "abcdef";
  // The length counts the closing null: 4 leaves the three characters "abc" and the terminator.
  fed::CallTruncateString(text, 4);
  EXPECT_STREQ(text, "abc");
  fed::CallNotify(window, 7, 1, 5, 0, 0);  // nothing to call, nothing happens
  fed::CallSaveFormChildPosition(window);
  fed::CallPrintWindow(window);
  fed::CallModifyDialogList(window, TRUE);
}

// Needs a real window, since the answers without hooks are taken from its client area and the new
// text is set on it.
TEST_F(FormEditorHooks, LayoutAndTextWithoutHooksUseTheWindow) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "FedHookProbe";
  RegisterClass(&wc);
  HWND form = CreateWindow("FedHookProbe", "old", WS_POPUP | WS_VISIBLE, 0, 0, 192, 160, nullptr, nullptr, nullptr,
                           nullptr);
  RECT client;
  GetClientRect(form, &client);
  int pages = 0, width = 0, height = 0;
  fed::CallGetFormPageLayout(form, &pages, &width, &height);
  EXPECT_EQ(pages, 1);
  // A client rectangle starts at 0,0, so its right and bottom are the width and height. The page
  // layout comes in form coordinates, the client size further down in pixels.
  EXPECT_EQ(width, JFEDCOORDOFPIXEL(client.right, JFED_AXIS_X, nullptr));
  EXPECT_EQ(height, JFEDCOORDOFPIXEL(client.bottom, JFED_AXIS_Y, nullptr));
  fed::CallGetFormClientSize(form, &width, &height);
  EXPECT_EQ(width, client.right);
  EXPECT_EQ(height, client.bottom);
  EXPECT_TRUE(fed::CallChangeDesignText(form, "new", 0));
  char text[16];
  GetWindowText(form, text, sizeof text);
  EXPECT_STREQ(text, "new");
  // This window is not the fixture's host, so TearDown would not destroy it.
  DestroyWindow(form);
}

TEST_F(FormEditorHooks, HooksGetTheirArgumentsAndTheirAnswersCount) {
  JFEDSETHOOK(JFEDHOOK_MSGFILTERTOP, win::AsFarProc(&Filter));
  JFEDSETHOOK(JFEDHOOK_VALIDATEUSEREDIT, win::AsFarProc(&Validate));
  JFEDSETHOOK(JFEDHOOK_MARK, win::AsFarProc(&Mark));
  JFEDSETHOOK(JFEDHOOK_GETFORMPAGELAYOUT, win::AsFarProc(&Layout));
  JFEDSETHOOK(JFEDHOOK_USEREVENT, win::AsFarProc(&UserEvent));
  JFEDSETHOOK(JFEDHOOK_TRUNCATESTRING, win::AsFarProc(&Truncate));

  LRESULT result = 0;
  EXPECT_TRUE(fed::CallMsgFilter(JFEDHOOK_MSGFILTERTOP, &result, window, WM_COMMAND, 11, 22));
  EXPECT_EQ(result, 77);
  // The filter is called and logs the key but returns FALSE, so this message has a line in the
  // expected list too.
  EXPECT_FALSE(fed::CallMsgFilter(JFEDHOOK_MSGFILTERTOP, &result, window, WM_KEYDOWN, 9, 0));
  // The bottom filter has its own slot: the one installed at the top is not called for it, and no
  // line is logged.
  EXPECT_FALSE(fed::CallMsgFilter(JFEDHOOK_MSGFILTERBOTTOM, &result, window, WM_COMMAND, 0, 0));  // not installed
  EXPECT_FALSE(fed::CallValidateUserEdit(window, 0, 42));
  EXPECT_TRUE(fed::CallMark(window, &result));
  EXPECT_EQ(result, 5);
  int pages = 0, width = 0, height = 0;
  fed::CallGetFormPageLayout(window, &pages, &width, &height);
  // Puts the three values into one number: 2 * 100 + 3 * 10 + 4 = 234, which any swap would
  // change.
  EXPECT_EQ(pages * 100 + width * 10 + height, 234);
  EXPECT_EQ(fed::CallUserEvent(window, JFED_EVENT_FOCUSLOST, 3, 4), 9);
  char text[] = "abc";
  // The editor's own shortening to 2 would leave "a"; the installed hook replaces it completely.
  fed::CallTruncateString(text, 2);
  EXPECT_STREQ(text, "abc");  // the hook decides

  std::string w = Hex(window);
  // Compares the whole log, so a missing, extra or reordered call fails. The layout hook does not
  // appear because it logs nothing.
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "filter " + w + " " + std::to_string(WM_COMMAND) + " 11 22",
                         "filter " + w + " " + std::to_string(WM_KEYDOWN) + " 9 0",
                         "validate " + w + " 0 42",
                         "mark " + w,
                         "event 5 3 4",
                         "truncate abc 2",
                     }));
}

LRESULT TableNotify(HWND, WORD, LPARAM) { return 0; }

TEST_F(FormEditorHooks, TableSlotsGoToTheTableControl) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "FedHookTableParent";
  RegisterClass(&wc);
  HWND parent = CreateWindow("FedHookTableParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
  // Table hooks are kept per table window, not in the registry of numbered hooks, so a real table
  // is needed.
  HWND table = MakeTable(parent, {"A"}, 60, 10, WS_CHILD, Rect(0, 0, 200, 100));
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(JFEDSETTABLEHOOK(table, TBLPROC_NOTIFY, win::AsFarProc(&TableNotify)));
  // An unknown slot number is refused even for a real table, and a null window even with a valid
  // slot.
  EXPECT_FALSE(JFEDSETTABLEHOOK(table, 99, win::AsFarProc(&TableNotify)));
  EXPECT_FALSE(JFEDSETTABLEHOOK(nullptr, TBLPROC_NOTIFY, win::AsFarProc(&TableNotify)));
  // Destroys the table with it, as its child.
  DestroyWindow(parent);
}

}  // namespace
