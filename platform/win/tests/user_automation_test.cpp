// The automation API: window trees, finding windows, scripted answers for modal UI,
// the record of message boxes and beeps, the virtual clock.
#include <string>

#include "platform/win/tests/user_message_log.h"

namespace {

using namespace usertest;
namespace automation = win::automation;

TEST_F(UserTest, TreeDumpAndFind) {
  HWND top = Overlapped(WS_OVERLAPPEDWINDOW | WS_VISIBLE, "Query1");
  HWND edit = Child(top, 10);
  // Without WS_VISIBLE the child stays hidden, which the dump and the query for visible windows
  // below depend on.
  HWND hidden = Child(top, 11, WS_CHILD);
  SetWindowText(edit, "SELECT *");
  EnableWindow(edit, FALSE);
  automation::WindowInfo info = automation::Describe(top);
  EXPECT_EQ(info.className, kLogClass);
  EXPECT_EQ(info.text, "Query1");
  ASSERT_EQ(info.children.size(), 2u);
  EXPECT_EQ(info.children[0].id, 10);
  EXPECT_FALSE(info.children[0].enabled);
  EXPECT_FALSE(info.children[1].visible);
  EXPECT_EQ(info.rect.left, 100);
  std::string dump = automation::DumpTree(top);
  EXPECT_NE(dump.find("LogWindow \"Query1\""), std::string::npos);
  // The two leading spaces are the indent of a child one level below the top window.
  EXPECT_NE(dump.find("  LogWindow \"SELECT *\" id=10"), std::string::npos);
  EXPECT_NE(dump.find("[disabled]"), std::string::npos);
  EXPECT_NE(dump.find("[hidden]"), std::string::npos);

  automation::WindowQuery q;
  q.id = 11;
  EXPECT_EQ(automation::FindFirst(q), hidden);
  // The same id now finds nothing, because its only match is hidden.
  q.visibleOnly = true;
  EXPECT_EQ(automation::FindFirst(q), nullptr);
  automation::WindowQuery byClass;
  // Class names match without regard to case. The search covers what lies inside the given window,
  // so top is not in the result although it has the same class.
  byClass.className = "LOGWINDOW";
  byClass.within = top;
  EXPECT_EQ(automation::FindAll(byClass), (std::vector<HWND>{edit, hidden}));
  automation::WindowQuery byText;
  byText.text = "Query1";
  EXPECT_EQ(automation::FindFirst(byText), top);
}

TEST_F(UserTest, ScriptedAnswersAreTakenNewestFirstAndUsedUp) {
  automation::ClearAnswers();
  std::vector<std::string> ran;
  // A script is found by dialog name or by caption, in any case. Without a count it serves once;
  // with -1 it stays until ClearAnswers.
  automation::AnswerDialog("RPXDLGSA", [&](HWND) { ran.push_back("by name"); });
  automation::AnswerDialog("Save Pages As", [&](HWND) { ran.push_back("by caption"); }, -1);
  // Taking a script only hands it over and uses it up; the caller has to run it.
  auto s1 = automation::TakeDialogScript("rpxdlgsa", "Something");
  ASSERT_TRUE(s1);
  (*s1)(nullptr);
  EXPECT_FALSE(automation::TakeDialogScript("RPXDLGSA", ""));  // used up
  for (int i = 0; i < 3; ++i) {
    auto s = automation::TakeDialogScript("", "save pages as");  // kept: -1 uses
    ASSERT_TRUE(s);
    (*s)(nullptr);
  }
  EXPECT_EQ(ran, (std::vector<std::string>{"by name", "by caption", "by caption", "by caption"}));

  automation::AnswerMessageBox("Out Of Memory", IDNO);
  automation::AnswerMessageBox("Report Design Window", IDYES);
  int answer = 0;
  // Both answers fit this box, one by its caption and one by its text, and the newer one wins. The
  // older is left for the next box, and after that nothing remains for the third.
  EXPECT_TRUE(automation::TakeMessageBoxAnswer("Report Design Window", "Out Of Memory: Continue?",
                                               MB_YESNO, &answer));
  EXPECT_EQ(answer, IDYES);  // the newer answer matches the caption
  EXPECT_TRUE(automation::TakeMessageBoxAnswer("Other", "Out Of Memory: Continue?", MB_YESNO,
                                               &answer));
  EXPECT_EQ(answer, IDNO);  // a piece of the text
  EXPECT_FALSE(automation::TakeMessageBoxAnswer("Other", "Nothing", MB_OK, &answer));

  // A later piece's own kind of answer.
  automation::AddAnswer({"menu", "File", std::string("Open"), 1});
  // The caller's function decides whether the stored match text fits. The value comes back as
  // std::any, so the cast must name exactly the type that was put in, here std::string.
  auto menu = automation::TakeAnswer("menu", [](const std::string& m) { return m == "File"; });
  ASSERT_TRUE(menu);
  EXPECT_EQ(std::any_cast<std::string>(*menu), "Open");
  automation::ClearAnswers();
  // Shows that clearing also removes the script that was kept with -1.
  EXPECT_FALSE(automation::TakeDialogScript("", "Save Pages As"));

  automation::ClearMessageBoxes();
  automation::RecordMessageBox("RPX-Array", "Low Memory", MB_SYSTEMMODAL | MB_OK, IDOK);
  ASSERT_EQ(automation::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(automation::MessageBoxesShown()[0].caption, "RPX-Array");
  EXPECT_EQ(automation::MessageBoxesShown()[0].answer, IDOK);
  automation::ClearMessageBoxes();

  automation::ClearBeeps();
  MessageBeep(0);
  MessageBeep(MB_ICONHAND);
  EXPECT_EQ(automation::Beeps(), (std::vector<UINT>{0, MB_ICONHAND}));
}

TEST_F(UserTest, QuitStopsThePumpAndIsReported) {
  HWND h = Overlapped();
  PostMessage(h, WM_USER, 1, 0);
  // The quit keeps its place among the posted messages: the one posted before it is delivered, the
  // one after it is not reached in this run.
  PostQuitMessage(3);
  PostMessage(h, WM_USER, 2, 0);
  Clear();
  EXPECT_TRUE(automation::RunUntilIdle());
  ASSERT_TRUE(automation::QuitCode());
  EXPECT_EQ(*automation::QuitCode(), 3);
  EXPECT_TRUE(Sequence({{WM_USER, h, 1}}));  // the message after WM_QUIT waits
  automation::ClearQuit();
  EXPECT_FALSE(automation::QuitCode());
}

TEST_F(UserTest, SwitchingClocksKeepsTimersRemaining) {
  HWND h = Overlapped();
  SetTimer(h, 1, 1000, nullptr);
  automation::AdvanceClock(400);
  // The timer has 600 of its 1000 ms left at the jump, and the new clock value must neither fire
  // it nor start it afresh. So 599 ms more bring nothing and the next one brings WM_TIMER: 400 +
  // 599 + 1 = 1000.
  automation::UseVirtualClock(0x500000);  // a jump of the clock itself
  Clear();
  automation::AdvanceClock(599);
  EXPECT_TRUE(Log().empty());
  automation::AdvanceClock(1);
  EXPECT_TRUE(Sequence({{WM_TIMER, h, 1}}));
}

}  // namespace
