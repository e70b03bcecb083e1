// The engine dispatcher: what is refused during a run, required arguments, the
// modified mark, the data-source slots, the zoom, the run stage while the run is
// not there, and the screen-unit exports.
#include "report/engine/devices/rpx_devices.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/tests/engine_fixture.h"

namespace {

// These three serve only as addresses to register and look up; the tests here do not depend on
// what they return. Two field procedures are needed to see one replace the other.
LONG CALLBACK FieldProc(HWND, WORD, WORD, LPVOID, WORD, DWORD, DWORD) { return 1; }
LONG CALLBACK OtherFieldProc(HWND, WORD, WORD, LPVOID, WORD, DWORD, DWORD) { return 2; }
LONG CALLBACK RecordProc(HWND, WORD, WORD, DWORD) { return 1; }

class DispatchTest : public EngineTest {
 protected:
  ReportInstance* Instance() { return RpxInstanceOf(engine_); }
  // The slot goes in wParam and the procedure's address in lParam; the answer is 1 when the slot
  // is accepted and 0 for an unknown slot such as 7.
  LRESULT SetFetch(WPARAM slot, void* proc) { return Send(RPXM_SETFETCHPROC, slot, reinterpret_cast<LPARAM>(proc)); }
};

TEST_F(DispatchTest, ModelChangesListedAsRefusedAnswerZeroDuringARun) {
  NewReport();
  // Setting the flag by hand is enough to make the dispatcher refuse changes, without starting a
  // real run.
  Instance()->runActive = 1;
  RpxLevelCreate group{1, 0, 0};
  EXPECT_EQ(Send(RPXM_CREATELEVEL, 0, &group), 0);
  EXPECT_EQ(Instance()->breakGroups, 0);
  RpxMarginRecord m{500, 500, 500, 500};
  EXPECT_EQ(Send(RPXM_SETMARGINS, 0, &m), 0);
  EXPECT_EQ(Send(RPXM_NEWREPORT), 0);
  // Allowed during a run.
  EXPECT_EQ(Send(RPXM_SETSORTCOUNT, 3), 1);
  EXPECT_EQ(Instance()->sortedInputs, 3);
  EXPECT_EQ(Send(RPXM_SETMODIFIED, 0), 1);
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 0);
  EXPECT_EQ(Send(RPXM_SETCOLUMNS, 2), 1);  // page columns are no model change
  Instance()->runActive = 0;
  // The same record is accepted once the flag is cleared, so the 0 at the top came from the run
  // and not from the arguments.
  EXPECT_NE(Send(RPXM_CREATELEVEL, 0, &group), 0);
}

TEST_F(DispatchTest, RequiredArgumentsAndTheModifiedMark) {
  NewReport();
  // Clears the mark first, so that the 0 read after the refused messages shows that none of them
  // set it.
  Send(RPXM_SETMODIFIED, 0);
  EXPECT_EQ(Send(RPXM_CREATELEVEL, 0, static_cast<RpxLevelCreate*>(nullptr)), 0);
  EXPECT_EQ(Send(RPXM_CREATEBLOCK, 0, static_cast<RpxBlockCreate*>(nullptr)), 0);
  // The answer to a failed deletion is the id itself.
  EXPECT_EQ(Send(RPXM_DELETEOBJECT, 0x7770), 0x7770);  // a failed deletion marks nothing
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 0);
  WORD level = CreateLevelBlocks(1);
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 1);
  Send(RPXM_SETMODIFIED, 0);
  EXPECT_EQ(Send(RPXM_DELETEOBJECT, level), 0);  // answer 0 is success
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 1);
  // The id list of a move is the engine's even when nothing moves.
  HGLOBAL list = GlobalAlloc(GMEM_MOVEABLE, 8);
  // The engine frees the list even for a count of 0, so the caller must not free it again.
  // GlobalSize answers 0 for a handle that is no longer valid.
  EXPECT_EQ(Send(RPXM_MOVEOBJECTS, reinterpret_cast<WPARAM>(list), 0), 1);
  EXPECT_EQ(GlobalSize(list), 0u);
}

TEST_F(DispatchTest, FetchSlotsKeepOneFieldProcedureAndTheReportLongBit) {
  struct Case {
    std::vector<std::pair<WPARAM, void*>> registrations;
    bool reportLong;
    WORD mode;
  } cases[] = {
      {{{6, (void*)FieldProc}, {2, (void*)OtherFieldProc}}, false, 2},
      {{{6, (void*)FieldProc}, {4, (void*)OtherFieldProc}}, true, 4},
      {{{0, (void*)FieldProc}}, false, 0},
      {{{3, (void*)FieldProc}, {6, (void*)OtherFieldProc}}, true, 4},
  };
  for (const Case& c : cases) {
    for (auto& [slot, proc] : c.registrations) ASSERT_EQ(SetFetch(slot, proc), 1);
    EXPECT_EQ((Instance()->options & RPXO_REPORTLONG) != 0, c.reportLong);
    EXPECT_EQ(Instance()->fetch.fieldMode, c.mode);
    // Only the last field procedure stays.
    int set = 0;
    // The field procedure can sit in slot 0, 2, 3 or 4, and exactly one of them may answer.
    for (WPARAM s : {0, 2, 3, 4})
      if (Send(RPXM_GETFETCHPROC, s)) ++set;
    EXPECT_EQ(set, 1);
  }
  EXPECT_EQ(SetFetch(7, (void*)FieldProc), 0);
  EXPECT_EQ(Send(RPXM_GETFETCHPROC, 6), Send(RPXM_GETFETCHPROC, 4));
  EXPECT_EQ(Send(RPXM_GETFETCHPROC, 7), 0);
  ASSERT_EQ(SetFetch(1, (void*)RecordProc), 1);
  ASSERT_EQ(SetFetch(5, (void*)RecordProc), 1);
  // Slots 1 and 5 also displace each other: registering in 5 has emptied 1.
  EXPECT_EQ(Send(RPXM_GETFETCHPROC, 1), 0);
  EXPECT_EQ(Send(RPXM_GETFETCHPROC, 5), reinterpret_cast<LRESULT>(&RecordProc));
}

TEST_F(DispatchTest, ZoomPairs) {
  struct Case {
    SHORT num, den;
    LRESULT answer;
    // The pair is numerator and denominator. Equal numbers such as 3:3 are accepted but leave the
    // zoom off, while a zero or negative part is refused.
    WORD on;
  } cases[] = {{2, 1, 1, 1}, {3, 3, 1, 0}, {0, 3, 0, 0}, {3, -1, 0, 0}, {1, 2, 1, 1}};
  for (const Case& c : cases) {
    // Reset for each pair, so that a refused one cannot show the zoom of the pair before it.
    Instance()->zoomOn = 0;
    SHORT pair[2] = {c.num, c.den};
    EXPECT_EQ(Send(RPXM_SETZOOM, 0, pair), c.answer) << c.num << ":" << c.den;
    EXPECT_EQ(Instance()->zoomOn, c.on);
  }
  EXPECT_EQ(Send(RPXM_SETZOOM, 0, static_cast<SHORT*>(nullptr)), 0);
}

TEST_F(DispatchTest, PageMessagesWithoutARunAnswerNothingAndPrintingIsBracketed) {
  NewReport();
  EXPECT_EQ(Send(RPXM_FIRSTPAGE), 0);
  EXPECT_EQ(Send(RPXM_GETPAGENUMBER), 0);
  EXPECT_EQ(Send(RPXM_SAVEPAGES), 0);
  EXPECT_EQ(Send(RPXM_RENDERFORMAT, CF_TEXT), 0);  // no pages offered
  // Forgets earlier notifications, so the two that remain belong to RPXM_PRINT. Begin and end are
  // both sent even though nothing can be printed and the answer is 0.
  Recorded().clear();
  EXPECT_EQ(Send(RPXM_PRINT), 0);
  ASSERT_EQ(Recorded().size(), 2u);
  EXPECT_EQ(Recorded()[0].event, RPXN_PRINTBEGIN);
  EXPECT_EQ(Recorded()[1].event, RPXN_PRINTEND);
  EXPECT_EQ(Recorded()[0].d, Recorded()[1].d);
}

TEST_F(DispatchTest, TheCreationParameterNamesTheOwnerOfTheEnginesBoxes) {
  WORD owner = HandleToWord(engine_);
  // The creation parameter points to a 16-bit window handle, so owner has to stay alive until
  // CreateWindow returns.
  HWND second = CreateWindow(RPX_CLASSNAME, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, &owner);
  ASSERT_NE(second, nullptr);
  ReportInstance* inst = RpxInstanceOf(second);
  EXPECT_EQ(inst->ownerWindow, engine_);
  EXPECT_EQ(inst->engineWindow, second);
  EXPECT_GT(inst->xWidth, 0);  // "X" measured on the display, in thousandths of an inch
  EXPECT_GT(inst->xHeight, inst->xWidth);
  DestroyWindow(second);
  EXPECT_FALSE(IsWindow(second));
  EXPECT_EQ(Instance()->ownerWindow, nullptr);  // windows made without a parameter have none
}

TEST_F(DispatchTest, MessagesLeftToTheDefaultProcedure) {
  for (UINT m : {1076u, 1117u, 1245u, 1247u, 1024u, 1335u})
    EXPECT_EQ(Send(m, 1, 2), DefWindowProc(engine_, m, 1, 2)) << m;
}

TEST_F(DispatchTest, TheExportsAreFoundByNameInAnyCase) {
  using Convert = SHORT (*)(SHORT, BOOL);
  // Going through void* avoids compiler warnings about casting between unrelated function types;
  // Convert must match the export's real signature for the call below.
  auto pixels = reinterpret_cast<Convert>(reinterpret_cast<void*>(GetProcAddress(module_, "RpxGetScreenPixels")));
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels(1500, 0), RPXGETSCREENPIXELS(1500, 0));
  EXPECT_NE(GetProcAddress(module_, "RPXGETSCREENINCHES"), nullptr);
  EXPECT_NE(GetProcAddress(module_, "RPXWNDPROC"), nullptr);
}

TEST(ScreenUnits, ConvertAtTheDisplayResolution) {
  // A fixed resolution makes the numbers independent of the machine's display.
  RpxSetScreenResolution(96, 96);
  struct Case {
    SHORT value;
    BOOL vertical;
    // At 96 dots per inch 1500 thousandths are 1500 * 96 / 1000 = 144 pixels. Pixels are rounded:
    // 5 gives 0.48 and so 0, 6 gives 0.576 and so 1. The other way, 3 pixels are 31.25 thousandths
    // and give 31, and 6 are 62.5 and give 62.
    SHORT pixels, inches;
  } cases[] = {{1500, 0, 144, 15625}, {-1, 0, 0, -10}, {1, 1, 0, 10}, {0, 1, 0, 0}, {-1500, 1, -144, -15625},
               {5, 0, 0, 52}, {6, 0, 1, 62}, {3, 1, 0, 31}};
  for (const Case& c : cases) {
    EXPECT_EQ(RPXGETSCREENPIXELS(c.value, c.vertical), c.pixels) << c.value;
    if (c.value > -32 && c.value < 32) {
      EXPECT_EQ(RPXGETSCREENINCHES(c.value, c.vertical), c.inches) << c.value;
    }
  }
  // The vertical results are remembered, and forgotten with the resolution.
  EXPECT_EQ(RPXGETSCREENINCHES(1, 1), 10);
  RpxSetScreenResolution(120, 120);
  EXPECT_EQ(RPXGETSCREENINCHES(1, 1), 8);
  // The resolution is shared by the whole process, so it is put back for whatever test runs next.
  RpxSetScreenResolution(96, 96);
}

}  // namespace
