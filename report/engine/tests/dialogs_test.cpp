// The engine's dialogs for pages, borders, colours and the page set-up, driven field
// by field: what each shows for a given model, what it refuses on OK, and what the
// caller's record or the model holds afterwards.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/tests/engine_fixture.h"

namespace au = win::automation;

namespace {

// SetUp runs for each test, so every test begins with a new report and with empty logs of dialogs
// and beeps. That is what makes DialogsShown()[0] in PrintAndCopyPages the first dialog of that
// test and not one from an earlier test.
class DialogsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    NewReport();
    au::ClearDialogs();
    au::ClearBeeps();
  }
  void TearDown() override {
    // Drops scripts and box answers that a test left over, for example after a failed ASSERT,
    // before the engine's fixture is taken down; otherwise they could answer a dialog of the next
    // test.
    au::ClearAnswers();
    EngineTest::TearDown();
  }
  ReportInstance* Inst() { return RpxInstanceOf(engine_); }
};

// GetFocus sees only windows of the calling thread, so the checks on where a refusal puts the
// focus work because the scripts run on the thread that owns the dialog.
HWND Focus() { return GetFocus(); }

TEST_F(DialogsTest, PrintAndCopyPages) {
  // One run of the print dialog: the script plays the user, result is what the message answers,
  // and expect lists the record's pageMode, first, last, draft, copies and toFile, in the order in
  // which they are compared below.
  struct Case {
    const char* what;
    std::function<void(HWND)> script;
    LRESULT result;
    RpxPrintRecord expect;
  };
  // In the expected records pageMode 1 stands for all pages and 0 for a range. The first case
  // therefore reads {1, 0, 0, 0, 2, 1}: all pages, no range, no draft, two copies, to a file.
  const Case cases[] = {
      {"all pages, two copies, to a file",
       [](HWND d) {
         // The record comes in with 9 in each field, yet the dialog shows "all pages" and one
         // copy: it opens with its own defaults and not with the caller's values.
         EXPECT_EQ(IsDlgButtonChecked(d, 105), 1u);
         EXPECT_EQ(au::FieldText(d, 102), "1");
         au::SetFieldText(d, 102, "2");
         au::SetCheck(d, 108, 1);
         au::PressButton(d, IDOK);
       },
       1, {1, 0, 0, 0, 2, 1}},
      {"no copies, then a range the wrong way round, then pages 2 to 3",
       [](HWND d) {
         au::SetFieldText(d, 102, "0");
         au::PressButton(d, IDOK);
         // A refused OK leaves the dialog open and puts the focus on the field at fault, here the
         // copy count. The script can then correct the entry and press OK again in the same
         // dialog.
         EXPECT_FALSE(au::DialogEnded(d));
         EXPECT_EQ(Focus(), GetDlgItem(d, 102));
         au::SetFieldText(d, 102, "1");
         au::SetCheck(d, 106, 1);
         au::SetFieldText(d, 103, "5");
         au::SetFieldText(d, 104, "3");
         au::PressButton(d, IDOK);
         EXPECT_FALSE(au::DialogEnded(d));
         // For the range 5 to 3 the focus goes to the last page, field 104. The script corrects
         // the other end instead: with 2 in field 103 the range is 2 to 3 and the next OK is
         // accepted.
         EXPECT_EQ(Focus(), GetDlgItem(d, 104));
         au::SetFieldText(d, 103, "2");
         au::PressButton(d, IDOK);
       },
       1, {0, 2, 3, 0, 1, 0}},
      {"cancel", [](HWND d) { au::PressButton(d, IDCANCEL); }, 0, {9, 9, 9, 9, 9, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The nines make untouched fields visible. After OK all of them must have been overwritten,
    // even those without a choice, such as draft, which becomes 0; after cancel all six must still
    // be 9.
    RpxPrintRecord r{9, 9, 9, 9, 9, 9};
    // The script has to be registered before the message is sent, because Send returns only when
    // the dialog has ended; the script runs in between.
    au::AnswerDialog("RPXDLGPR", c.script);
    EXPECT_EQ(Send(RPXM_PRINTDLG, 0, &r), c.result);
    // Comparing whole vectors prints all six fields on a mismatch, not just the first that
    // differs.
    EXPECT_EQ(std::vector<int>({r.pageMode, r.first, r.last, r.draft, r.copies, r.toFile}),
              std::vector<int>({c.expect.pageMode, c.expect.first, c.expect.last, c.expect.draft, c.expect.copies,
                                c.expect.toFile}));
  }
  // An ASSERT, since the next line indexes the list and must not run on an empty one.
  ASSERT_FALSE(au::DialogsShown().empty());
  EXPECT_EQ(au::DialogsShown()[0].caption, "Bericht drucken");
  // Copying pages outside a run: the current page cannot be chosen.
  RpxCopyPagesRecord pages{9, 9, 9};
  au::AnswerDialog("RPXDLGCP", [](HWND d) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 105)));
    EXPECT_EQ(IsDlgButtonChecked(d, 104), 1u);
    au::SetCheck(d, 106, 1);
    // First and last page may be equal: 4 to 4 is accepted as a range of one page and comes back
    // as {0, 4, 4}.
    au::SetFieldText(d, 102, "4");
    au::SetFieldText(d, 103, "4");
    au::PressButton(d, IDOK);
  });
  EXPECT_EQ(Send(RPXM_COPYPAGESDLG, 0, &pages), 1);
  EXPECT_EQ(std::vector<int>({pages.pageMode, pages.first, pages.last}), std::vector<int>({0, 4, 4}));
  // Without a record the answer is 0, the same as for a cancelled dialog; no script is registered
  // for this call.
  EXPECT_EQ(Send(RPXM_COPYPAGESDLG, 0, 0), 0);
}

// The page choice the print, copy and save dialogs share: typing a page into a range field
// chooses "from", choosing "all" again empties the fields.
TEST_F(DialogsTest, TypingAPageChoosesTheRangeAndAllEmptiesIt) {
  struct Case {
    const char* dialog;
    UINT message;
    int all, from, first, last;
  };
  RpxPrintRecord print{};
  RpxCopyPagesRecord copy{};
  RpxSavePagesRecord save{};
  // The same number means different controls in the three dialogs: 106 is the "from" button in the
  // print and copy dialogs but the "all" button in the save dialog, and 104 is the last page when
  // printing but "all" when copying. Hence the table of ids for each dialog.
  const Case cases[] = {{"RPXDLGPR", RPXM_PRINTDLG, 105, 106, 103, 104},
                        {"RPXDLGCP", RPXM_COPYPAGESDLG, 104, 106, 102, 103},
                        {"Seite speichern unter", RPXM_SAVEPAGESDLG, 106, 107, 103, 104}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    // Capturing c by reference is fine because the script runs inside the Send further down, in
    // the same pass of the loop.
    au::AnswerDialog(c.dialog, [&](HWND d) {
      SetFocus(GetDlgItem(d, c.last));
      // Real keystrokes go to the window with the focus, so the focus is set first. RunUntilIdle
      // then lets the dialog handle them before the buttons are read.
      au::TypeText("7");
      au::RunUntilIdle();
      EXPECT_EQ(IsDlgButtonChecked(d, c.from), 1u);
      EXPECT_EQ(IsDlgButtonChecked(d, c.all), 0u);
      SetFocus(GetDlgItem(d, c.all));  // as a click on it does
      au::SetCheck(d, c.all, 1);
      EXPECT_EQ(IsDlgButtonChecked(d, c.from), 0u);
      EXPECT_EQ(au::FieldText(d, c.last), "");
      au::PressButton(d, IDCANCEL);
    });
    // Each message expects its own record type. The script cancels, so the records serve only as
    // valid arguments and the answer is 0.
    void* record = c.message == RPXM_PRINTDLG ? static_cast<void*>(&print)
                   : c.message == RPXM_COPYPAGESDLG ? static_cast<void*>(&copy)
                                                    : static_cast<void*>(&save);
    EXPECT_EQ(Send(c.message, 0, record), 0);
  }
}

TEST_F(DialogsTest, Borders) {
  struct Case {
    const char* what;
    UINT message;
    RpxBorderRecord given;
    std::function<void(HWND)> script;
    LRESULT result;
    RpxBorderRecord expect;
  };
  // The sides come back as 1 for "Einfach" and 2 for "Doppelt", and -1 means that no style is
  // chosen. The message answers 1 only if OK changed something; OK on an unchanged record answers
  // 0, just like cancel.
  const Case cases[] = {
      {"unchanged with the inner style", RPXM_BORDER2DLG, {1, 1, 1, 1, 2},
       [](HWND d) {
         // List 301 belongs to the inner style and is visible only when the dialog is opened with
         // RPXM_BORDER2DLG; the next case checks that RPXM_BORDERDLG hides it.
         EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 301)));
         au::PressButton(d, IDOK);
       },
       0, {1, 1, 1, 1, 2}},
      {"outer double, inner kept", RPXM_BORDERDLG, {0, 1, 0, 1, 2},
       [](HWND d) {
         EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 301)));
         // List 303 sets the four outer sides at once: the mixed {0, 1, 0, 1} becomes {2, 2, 2,
         // 2}. The inner style is hidden here and keeps the 2 it came with.
         au::PickRow(d, 303, "Doppelt");
         au::PressButton(d, IDOK);
       },
       1, {2, 2, 2, 2, 2}},
      {"no style chosen stays none chosen", RPXM_BORDERDLG, {-1, 0, 0, 0, 0},
       [](HWND d) {
         // A side given as -1 is shown as an empty list and is handed back as -1. Only the side
         // picked in list 305 changes, from 0 to 1.
         EXPECT_EQ(au::FieldText(d, 302), "");
         au::PickRow(d, 305, "Einfach");
         au::PressButton(d, IDOK);
       },
       1, {-1, 1, 0, 0, 0}},
      {"cancel", RPXM_BORDERDLG, {0, 0, 0, 0, 0},
       [](HWND d) {
         au::PickRow(d, 303, "Einfach");
         au::PressButton(d, IDCANCEL);
       },
       0, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Works on a copy, since the dialog writes into the record it is given and the table of cases
    // is const.
    RpxBorderRecord r = c.given;
    au::AnswerDialog("RPXDLGBD", c.script);
    EXPECT_EQ(Send(c.message, 0, &r), c.result);
    EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom, r.inner}),
              std::vector<int>({c.expect.left, c.expect.top, c.expect.right, c.expect.bottom, c.expect.inner}));
  }
}

TEST_F(DialogsTest, Colours) {
  // The case names the template as well, because the kind in the record decides which dialog
  // opens: RPXK_FIELD brings up RPXDLGECI, RPXK_LINE brings up RPXDLGECL.
  struct Case {
    const char* what;
    RpxColorRecord given;
    const char* templ;
    std::function<void(HWND)> script;
    LRESULT result;
    DWORD back, frame, text;
    WORD alternate;
  };
  // Colours are COLORREF values with blue in the high byte, so 0xFF0000 is shown as "Blau" and
  // picking "Rot" gives 0x0000FF.
  const Case cases[] = {
      {"frame 0 shows Auto; an unlisted background comes back unchanged", {RPXK_FIELD, 0x123456, 0, 0xFF0000, 0, 0, {}},
       "RPXDLGECI",
       [](HWND d) {
         EXPECT_EQ(au::FieldText(d, 304), "Auto");
         // The background 0x123456 is not among the named colours and appears under this entry. OK
         // must not replace it with a listed colour, so the record comes back as it was and the
         // answer is 0.
         EXPECT_EQ(au::FieldText(d, 301), "Definert");
         EXPECT_EQ(au::FieldText(d, 306), "Blau");
         au::PressButton(d, IDOK);
       },
       0, 0x123456, 0, 0xFF0000, 0},
      {"transparent background and red text", {RPXK_FIELD, 0xFFFFFF, 0, 0, 0, 0, {}}, "RPXDLGECI",
       [](HWND d) {
         au::PickRow(d, 301, "Transparent");
         au::PickRow(d, 306, "Rot");
         au::PressButton(d, IDOK);
       },
       1, RPX_TRANSPARENT, 0, 0x0000FF, 0},
      {"alternate toggled twice", {RPXK_LINE, 0xFFFFFF, 0, 0, 1, 0, {}}, "RPXDLGECL",
       [](HWND d) {
         EXPECT_EQ(IsDlgButtonChecked(d, 302), 1u);
         // The answer depends on the final state and not on the clicks: alternate goes from 1 to 0
         // and back to 1, which counts as no change and answers 0.
         au::SetCheck(d, 302, 0);
         au::SetCheck(d, 302, 1);
         au::PressButton(d, IDOK);
       },
       0, 0xFFFFFF, 0, 0, 1},
      {"alternate off", {RPXK_LINE, 0xFFFFFF, 0, 0, 1, 0, {}}, "RPXDLGECL",
       [](HWND d) {
         au::SetCheck(d, 302, 0);
         au::PressButton(d, IDOK);
       },
       1, 0xFFFFFF, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RpxColorRecord r = c.given;
    au::AnswerDialog(c.templ, c.script);
    EXPECT_EQ(Send(RPXM_COLORSDLG, 0, &r), c.result);
    EXPECT_EQ(std::vector<DWORD>({r.back, r.frame, r.text, r.alternate}),
              std::vector<DWORD>({c.back, c.frame, c.text, c.alternate}));
  }
  // The message serves fields and lines here; a record of kind RPXK_BLOCK is answered with 0, with
  // no script registered for a dialog.
  RpxColorRecord wrong{RPXK_BLOCK, 0, 0, 0, 0, 0, {}};
  EXPECT_EQ(Send(RPXM_COLORSDLG, 0, &wrong), 0);
}

TEST_F(DialogsTest, PageSetup) {
  ReportInstance* inst = Inst();
  // Sizes are in thousandths of an inch, so this is 11 by 8.5 inches: Letter with its sides
  // swapped. The dialog has to recognise the paper regardless of which side is the longer.
  RpxPageSizeRecord landscapeLetter{11000, 8500};
  Send(RPXM_SETPAGESIZE, 0, &landscapeLetter);
  // What it shows; margins that leave no page are refused on the larger side.
  bool onPrinter = !inst->outputIsDisplay && inst->device[0];
  EXPECT_TRUE(onPrinter);  // the PDF printer is always there
  au::AnswerDialog("RPXDLGPS", [&](HWND d) {
    EXPECT_EQ(IsDlgButtonChecked(d, 121), 1u);  // Letter, whatever its orientation
    if (onPrinter) {
      // The PDF printer has A4 but no Tabloid or B5 paper.
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 116)));
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 122)));
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 118)));
    }
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 102)));
    // The margins add up to 6 + 6.5 = 12.5 inches, more than either side of the 11 by 8.5 page.
    // The fields take a decimal comma, and the focus goes to field 107 because it holds the larger
    // margin.
    au::SetFieldText(d, 106, "6");
    au::SetFieldText(d, 107, "6,5");
    au::PressButton(d, IDOK);
    EXPECT_FALSE(au::DialogEnded(d));
    EXPECT_EQ(GetFocus(), GetDlgItem(d, 107));
    au::PressButton(d, IDCANCEL);
  });
  EXPECT_EQ(Send(RPXM_PAGESETUPDLG), 0);
  // The 6 typed before the cancel did not reach the model; left still holds 1000, one inch.
  EXPECT_EQ(inst->left, 1000);
  // A4 turned across, then A3 keeps the orientation; two columns and a gap.
  au::AnswerDialog("RPXDLGPS", [](HWND d) {
    au::SetCheck(d, 116, 1);
    au::SetCheck(d, 113, 1);
    EXPECT_EQ(au::FieldText(d, 109), "11,690");
    au::SetCheck(d, 115, 1);
    EXPECT_EQ(au::FieldText(d, 109), "16,530");
    au::SetFieldText(d, 103, "2");
    au::SetFieldText(d, 104, "0,5");
    au::SetCheck(d, 112, 1);
    au::PressButton(d, IDOK);
  });
  EXPECT_EQ(Send(RPXM_PAGESETUPDLG), 1);
  // The model keeps thousandths: "16,530" becomes 16530 and a gap of "0,5" becomes 500. The width
  // is larger than the height because the page lies across.
  EXPECT_EQ(std::vector<int>({inst->pageWidth, inst->pageHeight, inst->landscape, inst->columns, inst->columnGap,
                              inst->gridSpacing}),
            std::vector<int>({16530, 11690, 1, 2, 500, 4}));
  // Columns too narrow are refused on the column count.
  au::AnswerDialog("RPXDLGPS", [](HWND d) {
    // The page is 16.53 inches wide and the gap is still 0.5 from the dialog before. With 200
    // columns the 199 gaps alone would need 99.5 inches, so nothing remains for the columns.
    au::SetFieldText(d, 103, "200");
    au::PressButton(d, IDOK);
    EXPECT_EQ(GetFocus(), GetDlgItem(d, 103));
    au::PressButton(d, IDCANCEL);
  });
  EXPECT_EQ(Send(RPXM_PAGESETUPDLG), 0);
  // OK without a change sends nothing.
  au::AnswerDialog("RPXDLGPS", [](HWND d) { au::PressButton(d, IDOK); });
  EXPECT_EQ(Send(RPXM_PAGESETUPDLG), 0);
}

TEST_F(DialogsTest, LineDialogAppliesItsChanges) {
  ReportInstance* inst = Inst();
  WORD detail = inst->bands[RPXLEVEL_DETAIL].detail;
  WORD first = BlockInfo(detail).firstLine;
  // The new line goes into the detail block together with the line already there; the dialog's
  // title is later expected to call it "Zeile-2".
  RpxLineCreate c{detail, first, 0, 0, 0};
  WORD line = static_cast<WORD>(Send(RPXM_CREATELINE, 0, &c));
  // The first expression is the one picked in the dialog, so its id is kept for comparison. The
  // second only gives the condition list another row to choose from.
  WORD condition = RpxParseExpression(inst, "1 > 2");
  RpxParseExpression(inst, "3 > 4");
  // Starts from a height of 500, so that the 200 read back at the end can only come from the
  // dialog.
  Send(RPXM_SETMINHEIGHT, line, 500);
  // Title, condition list; an invalid height keeps the dialog open after the break was sent.
  au::AnswerMessageBox("Linien", IDOK);
  // Both inner dialogs need their scripts before the outer one starts, because buttons 306 and 311
  // open them while the script of RPXDLGEL is still running. Answers are matched by template name,
  // so they do not get mixed up.
  au::AnswerDialog("RPXDLGBD", [](HWND d) {
    au::PickRow(d, 303, "Einfach");
    au::PressButton(d, IDOK);
  });
  au::AnswerDialog("RPXDLGECL", [](HWND d) {
    au::SetCheck(d, 302, 1);
    au::PressButton(d, IDOK);
  });
  std::string title;
  std::vector<std::string> conditions;
  au::AnswerDialog("RPXDLGEL", [&](HWND d) {
    // Title and list rows are copied out now, since the window and its controls are gone once Send
    // returns; they are checked afterwards.
    char text[120] = {};
    GetWindowText(d, text, sizeof text);
    title = text;
    for (const au::ControlState& s : au::DescribeControls(d))
      if (s.id == 304) conditions = s.rows;
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, 303)), FALSE);  // at-end follows the suppress box
    au::SetCheck(d, 301, 1);
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(d, 303)), TRUE);
    au::SetCheck(d, 310, 1);
    au::PickRow(d, 304, "1 > 2");
    au::PressButton(d, 306);
    au::PressButton(d, 311);
    // "x" is no number, so OK shows the "Linien" box answered above and the dialog stays open.
    // With "0,2" the second OK goes through.
    au::SetFieldText(d, 305, "x");
    au::PressButton(d, IDOK);
    EXPECT_FALSE(au::DialogEnded(d));
    au::SetFieldText(d, 305, "0,2");
    au::PressButton(d, IDOK);
  });
  EXPECT_EQ(Send(RPXM_LINEDLG, 0, line), 1);
  EXPECT_NE(title.find("Zeile-2"), std::string::npos) << title;
  // At least three rows: "** Keine **" and the two expressions parsed above. The ASSERT also
  // protects the access to row 0.
  ASSERT_GE(conditions.size(), 3u);
  EXPECT_EQ(conditions[0], "** Keine **");
  RpxLineInfo info{};
  Send(RPXM_GETLINEINFO, line, &info);
  EXPECT_EQ(info.breakMode, 1);
  EXPECT_EQ(info.suppressEmpty & 1, 1);
  // All four sides are 1 because the inner border dialog picked "Einfach" in list 303, which sets
  // the outer sides together.
  EXPECT_EQ(std::vector<int>(info.borders, info.borders + 4), std::vector<int>({1, 1, 1, 1}));
  EXPECT_EQ(Send(RPXM_GETMINHEIGHT, line), 200);
  // Picking the text "1 > 2" must attach the existing expression, so the id is the same one that
  // RpxParseExpression returned.
  EXPECT_EQ(static_cast<WORD>(Send(RPXM_GETCONDITION, line)), condition);
  EXPECT_EQ(Send(RPXM_GETLINEFLAG8, line), 1);
  // Cancel changes nothing.
  au::AnswerDialog("RPXDLGEL", [](HWND d) {
    // Checks another button before cancelling; breakMode must still be the 1 set by the first
    // dialog.
    au::SetCheck(d, 309, 1);
    au::PressButton(d, IDCANCEL);
  });
  EXPECT_EQ(Send(RPXM_LINEDLG, 0, line), 0);
  Send(RPXM_GETLINEINFO, line, &info);
  EXPECT_EQ(info.breakMode, 1);
}

TEST_F(DialogsTest, ListFillers) {
  ReportInstance* inst = Inst();
  HWND combo = CreateWindow("COMBOBOX", "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, engine_, nullptr, nullptr, nullptr);
  ASSERT_NE(combo, nullptr);
  // Reads the combo afresh on each call, so every check sees the result of the latest fill.
  // CB_GETLBTEXT copies without regard to the buffer's size, so rows have to stay shorter than 80
  // characters.
  auto rows = [&]() {
    std::vector<std::string> out;
    for (LRESULT i = 0, n = SendMessage(combo, CB_GETCOUNT, 0, 0); i < n; ++i) {
      char text[80] = {};
      SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.push_back(text);
    }
    return out;
  };
  ASSERT_EQ(Send(RPXM_FILLFUNCTIONLIST, reinterpret_cast<WPARAM>(combo)), 1);
  EXPECT_EQ(rows().size(), 25u);
  EXPECT_EQ(rows().back(), "");
  Send(RPXM_FILLALIGNCOMBO, reinterpret_cast<WPARAM>(combo));
  // Exactly three rows are left of the 25 before, so a fill empties the combo first. The alignment
  // is the row's index from 0, which makes 2 "Rechts".
  EXPECT_EQ(rows(), (std::vector<std::string>{"Links", "Zentriert", "Rechts"}));
  EXPECT_EQ(Send(RPXM_SELECTALIGNCOMBO, reinterpret_cast<WPARAM>(combo), 2), 1);
  EXPECT_EQ(Send(RPXM_READALIGNCOMBO, reinterpret_cast<WPARAM>(combo)), 2);
  // Date pictures: those of date fields first, then the predefined ones.
  WORD line = BlockInfo(inst->bands[RPXLEVEL_DETAIL].detail).firstLine;
  // A date field with the picture "dd/MM" puts a picture in use into the report, which the format
  // list must then offer ahead of "dd.MM.yyyy".
  RpxFieldCreate f{line, 0, 0, 1000, 0, RpxParseExpression(inst, "CurrentDate()"), "dd/MM", 0, 0, {}, 0};
  ASSERT_NE(Send(RPXM_CREATEFIELD, 0, &f), 0);
  Send(RPXM_FILLFORMATCOMBO, reinterpret_cast<WPARAM>(combo), XEV_DATE);
  ASSERT_GE(rows().size(), 2u);
  EXPECT_EQ(rows()[0], "dd/MM");
  EXPECT_EQ(rows()[1], "dd.MM.yyyy");
  // Applying the expression that is already current answers 0.
  RpxExprComboRecord r{RpxEngineModule(), 1024, engine_, combo, line, RPXEC_NONEENTRY, 0, nullptr, 0, 0};
  ASSERT_EQ(Send(RPXM_EXPRCOMBO, 1, &r), 1);
  EXPECT_EQ(rows()[0], "** Keine **");
  EXPECT_EQ(Send(RPXM_EXPRCOMBO, 5, &r), 0);
  Send(RPXM_EXPRCOMBO, 3, &r);
  // The combo is a child of engine_, so if an ASSERT leaves the test early it is still destroyed
  // along with its parent.
  DestroyWindow(combo);
}

// Appends a string input: the position inputCount names the last input, and the new one is created
// after it. Inputs therefore stand in the order of the calls. The name is copied without a length
// check and must fit the record's name field.
WORD AddInput(EngineTest* t, ReportInstance* inst, const char* name) {
  RpxInputCreate c{static_cast<WORD>(SendMessage(inst->engineWindow, RPXM_GETINPUTATPOS, inst->inputCount, 0)),
                   RPXTYPE_STRING, 0, {}};
  std::strcpy(c.name, name);
  return static_cast<WORD>(SendMessage(inst->engineWindow, RPXM_CREATEINPUT, 0, reinterpret_cast<LPARAM>(&c)));
}

// Names the key inputs from the first group inwards and stops at the first band without a level,
// so groups have to be contiguous. A group's key input must exist, because its name is read
// directly.
std::vector<std::string> GroupKeys(ReportInstance* inst) {
  std::vector<std::string> out;
  for (int g = RPXLEVEL_FIRSTGROUP; g <= RPXLEVEL_LASTGROUP; ++g) {
    auto* lv = RpxRecord<GroupLevel>(inst, inst->bands[g].level, RPXK_LEVEL);
    if (!lv) break;
    out.push_back(RpxRecord<RpxInputPrefix>(inst, lv->keyInput, RPXK_INPUT)->name);
  }
  return out;
}

TEST_F(DialogsTest, BreakGroups) {
  ReportInstance* inst = Inst();
  WORD a = AddInput(this, inst, "A");
  WORD b = AddInput(this, inst, "B");
  AddInput(this, inst, "X");
  CreateLevelBlocks(1, a);
  CreateLevelBlocks(2, b);
  // Kept before the dialog runs, to tell later whether A's group was moved or deleted and made
  // anew.
  WORD oldA = inst->bands[1].level;
  // Reversed, and X put between them; an input already listed is not added twice.
  au::AnswerDialog("RPXDLGGR", [](HWND d) {
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 310)));
    au::PickRowIndex(d, 305, 0);
    au::PressButton(d, 307);  // A down: B, A
    au::PickRow(d, 301, "A");
    au::PressButton(d, 302);  // A again: nothing
    au::PickRow(d, 301, "X");
    au::PressButton(d, 302);  // B, A, X
    // Row 2 is A because the second attempt to add it left the list at B, A, X; moving it up gives
    // B, X, A.
    au::PickRowIndex(d, 305, 2);
    au::PressButton(d, 306);  // B, X, A
    au::PressButton(d, IDOK);
  });
  EXPECT_EQ(Send(RPXM_GROUPSDLG), 1);
  EXPECT_EQ(GroupKeys(inst), (std::vector<std::string>{"B", "X", "A"}));
  // A moved from band 1 to band 3 with the same level id. Deleting and recreating the group would
  // have produced the right names too, but lost its blocks.
  EXPECT_EQ(inst->bands[3].level, oldA);  // A kept its group and blocks
  // Cancel changes nothing; remove all and OK deletes every group.
  au::AnswerDialog("RPXDLGGR", [](HWND d) {
    // Button 304 empties only the dialog's own list. The model loses its groups at OK, so after a
    // cancel all three are still there.
    au::PressButton(d, 304);
    au::PressButton(d, IDCANCEL);
  });
  EXPECT_EQ(Send(RPXM_GROUPSDLG), 0);
  EXPECT_EQ(GroupKeys(inst).size(), 3u);
  au::AnswerDialog("RPXDLGGR", [](HWND d) {
    au::PressButton(d, 304);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 303)));
    au::PressButton(d, IDOK);
  });
  EXPECT_EQ(Send(RPXM_GROUPSDLG), 1);
  EXPECT_TRUE(GroupKeys(inst).empty());
}

TEST_F(DialogsTest, Totals) {
  ReportInstance* inst = Inst();
  // One input supplies the expression, and two groups keyed by it give the reset list more rows to
  // choose from.
  AddInput(this, inst, "Betrag");
  CreateLevelBlocks(1, inst->firstInput);
  CreateLevelBlocks(2, inst->firstInput);
  WORD doubled = RpxParseExpression(inst, "Betrag || 'x'");
  ASSERT_NE(doubled, 0);
  // A new total: what it shows, a name in use refused, then made.
  au::AnswerMessageBox("Statistik", IDOK, -1);
  au::AnswerDialog("RPXDLGET", [](HWND d) {
    EXPECT_EQ(au::FieldText(d, 305), "");
    EXPECT_EQ(au::FieldText(d, 304), "Sum");
    EXPECT_EQ(au::FieldText(d, 303), "Erste Zeile");
    EXPECT_EQ(IsDlgButtonChecked(d, 301), 0u);
    // "Betrag" is the name of an input, not of a total: totals may not share a name with inputs
    // either. The refusal shows the "Statistik" box and leaves the dialog open.
    au::SetFieldText(d, 305, "Betrag");
    au::PressButton(d, IDOK);
    EXPECT_FALSE(au::DialogEnded(d));
    au::SetFieldText(d, 305, "Anzahl");
    au::PickRow(d, 304, "Count");
    // Row 3 of the reset list is expected back as 2 from RPXM_GETTOTALRESET, so the row index is
    // not the stored value.
    au::PickRowIndex(d, 303, 3);
    au::SetCheck(d, 301, 1);
    EXPECT_TRUE(au::PickRow(d, 302, "Betrag || 'x'"));
    au::PressButton(d, IDOK);
  });
  // An id of 0 asks for a new total. The answer is the id of the total made, or 0 if the dialog is
  // cancelled, as checked further down.
  WORD total = static_cast<WORD>(Send(RPXM_TOTALDLG, 0, 0));
  ASSERT_NE(total, 0);
  EXPECT_EQ(Send(RPXM_FINDTOTAL, 0, "Anzahl"), total);
  EXPECT_EQ(Send(RPXM_GETTOTALFUNC, total), 2);
  EXPECT_EQ(static_cast<SHORT>(Send(RPXM_GETTOTALRESET, total)), 2);
  EXPECT_EQ(Send(RPXM_GETTOTALPERGROUP, total), 1);
  EXPECT_EQ(Send(RPXM_GETTOTALEXPR, total), doubled);
  // Cancelling a new total makes nothing; the list deletes after asking.
  au::AnswerDialog("RPXDLGET", [](HWND d) { au::PressButton(d, IDCANCEL); });
  EXPECT_EQ(Send(RPXM_TOTALDLG, 0, 0), 0);
  au::AnswerMessageBox("Element l", IDYES);
  au::AnswerDialog("RPXDLGTL", [](HWND d) {
    std::vector<std::string> rows;
    for (const au::ControlState& s : au::DescribeControls(d))
      if (s.id == 301) rows = s.rows;
    // Just one row: the cancelled total has left nothing behind in the list.
    EXPECT_EQ(rows, (std::vector<std::string>{"Anzahl"}));
    au::PickRowIndex(d, 301, 0);
    au::PressButton(d, 302);
    // Deleting the only total empties the list, and button 303 is disabled with nothing left to
    // act on.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 303)));
    au::PressButton(d, IDOK);
  });
  EXPECT_EQ(Send(RPXM_TOTALSDLG), 1);
  EXPECT_EQ(Send(RPXM_FINDTOTAL, 0, "Anzahl"), 0);
}

// Input names in their order in the report. Positions count from 1, and the loop ends at the first
// position that yields no input record.
std::vector<std::string> InputNames(ReportInstance* inst) {
  std::vector<std::string> out;
  for (WORD p = 1;; ++p) {
    auto* in = RpxRecord<RpxInputPrefix>(inst, static_cast<WORD>(SendMessage(inst->engineWindow, RPXM_GETINPUTATPOS, p, 0)),
                                         RPXK_INPUT);
    if (!in) break;
    out.push_back(in->name);
  }
  return out;
}

TEST_F(DialogsTest, InputsAndVariables) {
  ReportInstance* inst = Inst();
  WORD a = AddInput(this, inst, "A");
  AddInput(this, inst, "B");
  AddInput(this, inst, "C");
  CreateLevelBlocks(1, a);
  Send(RPXM_CREATEVARIABLE, RPXTYPE_NUMBER, "Zaehler");
  // Rename A to D (it keeps its group), add a new A, move C up twice, a taken name refused.
  au::AnswerMessageBox("Bericht", IDOK, -1);
  std::vector<std::string> refusals;
  // The working list goes from A, B, C to D, B, C by the rename, then to D, B, C, A by the new
  // input, and with C moved up twice to C, D, B, A. The two refused names add nothing.
  au::AnswerDialog("RPXDLGIN", [&](HWND d) {
    au::PickRow(d, 302, "A");
    au::SetFieldText(d, 301, "D");
    au::PressButton(d, 305);
    au::SetFieldText(d, 301, "Zaehler");
    au::PressButton(d, 304);  // a variable's name
    au::SetFieldText(d, 301, "B");
    au::PressButton(d, 304);  // in the list already
    // Taken at this point so that only the two refusals above are collected. The log is cleared
    // just before Send, while this script has yet to run.
    for (const au::ShownMessageBox& m : au::MessageBoxesShown()) refusals.push_back(m.text);
    au::SetFieldText(d, 301, "A");
    au::SetCheck(d, 307, 1);
    au::PressButton(d, 304);
    au::PickRow(d, 302, "C");
    au::PressButton(d, 313);
    au::PressButton(d, 313);
    au::PressButton(d, IDOK);
  });
  au::ClearMessageBoxes();
  EXPECT_EQ(Send(RPXM_INPUTSDLG), 1);
  // The boxes appear in the order of the attempts: first the variable's name, then the name
  // already listed. \xDF is the sharp s in the Windows code page, and the space after it ends the
  // escape.
  EXPECT_EQ(refusals, (std::vector<std::string>{"Variable mit diesem Namen existiert schon.",
                                                 "Elementname mu\xDF eindeutig sein."}));
  EXPECT_EQ(InputNames(inst), (std::vector<std::string>{"C", "D", "B", "A"}));
  auto* group = RpxRecord<GroupLevel>(inst, inst->bands[1].level, RPXK_LEVEL);
  ASSERT_NE(group, nullptr);
  // Renaming keeps the id, so the group still refers to a, now called D. The new input named A is
  // a different record, and the type number set with button 307 identifies it.
  EXPECT_EQ(group->keyInput, a);  // the renamed input keeps its break group
  EXPECT_EQ(RpxRecord<RpxInputPrefix>(inst, static_cast<WORD>(Send(RPXM_FINDINPUT, 0, "A")), RPXK_INPUT)->type, RPXTYPE_NUMBER);
  // Deleting the input that keys a group deletes the group; cancel changes nothing.
  au::AnswerDialog("RPXDLGIN", [](HWND d) {
    au::PickRow(d, 302, "D");
    au::PressButton(d, 303);
    au::PressButton(d, IDCANCEL);
  });
  EXPECT_EQ(Send(RPXM_INPUTSDLG), 0);
  EXPECT_EQ(InputNames(inst).size(), 4u);
  au::AnswerDialog("RPXDLGIN", [](HWND d) {
    au::PickRow(d, 302, "D");
    au::PressButton(d, 303);
    au::PressButton(d, IDOK);
  });
  EXPECT_EQ(Send(RPXM_INPUTSDLG), 1);
  EXPECT_EQ(InputNames(inst), (std::vector<std::string>{"C", "B", "A"}));
  // Deleting D also took the group it keyed, so band 1 has no level any more.
  EXPECT_EQ(inst->bands[1].level, 0);
  // Variables: an input's name refused, a new one made, the old one retyped.
  au::AnswerDialog("RPXDLGEV", [](HWND d) {
    au::SetFieldText(d, 301, "B");
    au::PressButton(d, 306);
    au::SetFieldText(d, 301, "Titel");
    au::PressButton(d, 306);
    au::PickRow(d, 303, "Zaehler");
    au::SetCheck(d, 310, 1);
    au::PressButton(d, 304);
    au::PressButton(d, IDOK);
  });
  au::ClearMessageBoxes();
  EXPECT_EQ(Send(RPXM_VARIABLESDLG), 1);
  WORD titel = static_cast<WORD>(Send(RPXM_FINDVARIABLE, 0, "Titel"));
  EXPECT_NE(titel, 0);
  EXPECT_EQ(Send(RPXM_GETVARIABLETYPE, Send(RPXM_FINDVARIABLE, 0, "Zaehler")), RPXTYPE_STRING);
  // The refusal of "B" made no variable. Inputs and variables exclude each other's names in both
  // directions, as the input dialog showed with "Zaehler".
  EXPECT_EQ(Send(RPXM_FINDVARIABLE, 0, "B"), 0);
}

TEST_F(DialogsTest, SavePages) {
  const char* tmp = std::getenv("ORVEK_TEST_TMP");
  std::string dir = std::string(tmp ? tmp : "/tmp/orvek-rpteng-test");
  // The suggested name loses its extension for the format's; the text format replaces it.
  RpxSavePagesRecord r{9, 9, 9, 9, {}};
  std::strcpy(r.fileName, (dir + "/Umsatz.jrp").c_str());
  std::string shown, switched;
  au::AnswerDialog("Seite speichern unter", [&](HWND d) {
    // 0x0480 and 0x0470 are edt1 and cmb1 of the Windows common file dialogs, the file name and
    // the file type. The name is shown without its folder and with .jrp replaced by .rtf.
    shown = au::FieldText(d, 0x0480);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 105)));  // no current page outside a run
    // Row 1 is the second file type, the text format. It comes back as format 2, since formats
    // count from 1, and changes the name shown to Umsatz.txt.
    au::PickRowIndex(d, 0x0470, 1);
    switched = au::FieldText(d, 0x0480);
    au::SetCheck(d, 107, 1);
    au::SetFieldText(d, 103, "3");
    au::SetFieldText(d, 104, "2");
    au::PressButton(d, IDOK);
    EXPECT_FALSE(au::DialogEnded(d));
    au::SetFieldText(d, 103, "2");
    au::SetFieldText(d, 104, "3");
    au::PressButton(d, IDOK);
  });
  EXPECT_NE(Send(RPXM_SAVEPAGESDLG, 0, &r), 0);
  EXPECT_EQ(shown, "Umsatz.rtf");
  EXPECT_EQ(switched, "Umsatz.txt");
  EXPECT_EQ(std::vector<int>({r.pageMode, r.first, r.last, r.format}), std::vector<int>({0, 2, 3, 2}));
  // "Umsatz.txt" has ten characters. Comparing only the end keeps the check independent of how the
  // folder is written.
  EXPECT_EQ(std::string(r.fileName).substr(std::string(r.fileName).size() - 10), "Umsatz.txt");
  // A typed name without a dot gets the extension of the format at OK.
  RpxSavePagesRecord empty{9, 9, 9, 9, {}};
  au::AnswerDialog("Seite speichern unter", [&](HWND d) {
    EXPECT_EQ(au::FieldText(d, 0x0480), "Unbenannt.rtf");
    au::SetFieldText(d, 0x0480, (dir + "/seiten").c_str());
    au::PressButton(d, IDOK);
  });
  EXPECT_NE(Send(RPXM_SAVEPAGESDLG, 0, &empty), 0);
  EXPECT_EQ(empty.pageMode, 1);
  EXPECT_EQ(std::string(empty.fileName).substr(std::string(empty.fileName).size() - 10), "seiten.rtf");
  au::AnswerDialog("Seite speichern unter", [&](HWND d) { au::PressButton(d, IDCANCEL); });
  EXPECT_EQ(Send(RPXM_SAVEPAGESDLG, 0, &empty), 0);
}

}  // namespace
