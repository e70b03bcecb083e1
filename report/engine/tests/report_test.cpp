// The report object and its settings: page geometry under the column rule, the
// modified flag, the grid and its snapping, and the settings stored on the report.
#include <cstring>
#include <string>

#include "platform/win/automation.h"
#include "platform/win/win.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/tests/engine_fixture.h"

namespace {

// Instance() reads the report's fields directly, for checks that no message answers. The instance
// belongs to the engine window, so the tests read it and set fields in it but never free it.
class ReportTest : public EngineTest {
 protected:
  ReportInstance* Instance() { return RpxInstanceOf(engine_); }
};

TEST_F(ReportTest, ANewReportTakesThePageOfThePrintersPaper) {
  // Only the margins of this record outlast the printer's choice of paper: the 750 comes back as
  // info.top, while 8500 x 11000 gives way to 8260 x 11690.
  RpxPageRecord page{8500, 11000, 1000, 750, 1000, 750};
  WORD id = static_cast<WORD>(Send(RPXM_NEWREPORT, 0, &page));
  ASSERT_NE(id, 0);
  // One report per window; a refused second one changes nothing of the first.
  ASSERT_TRUE(RpxSelectPrinter(Instance(), "Orvek Text", "TEXT", "FILE:", nullptr));
  // The other printer was selected just before, so a refused call that still chose the default
  // printer would show up in the device name.
  EXPECT_EQ(Send(RPXM_NEWREPORT, 0, &page), 0);
  EXPECT_STREQ(Instance()->device, "Orvek Text");
  // The first report has to go before a new one is accepted. Creating that one picks the default
  // printer again, so the device is no longer Orvek Text.
  Send(RPXM_DELETEOBJECT, id);
  id = static_cast<WORD>(Send(RPXM_NEWREPORT, 0, &page));
  char device[40];
  Send(RPXM_GETPRINTERDEVICE, 0, device);
  EXPECT_STREQ(device, "Orvek PDF");
  EXPECT_EQ(HIWORD(Send(RPXM_GETOUTPUTDC)), 1);  // a printer
  EXPECT_EQ(Send(RPXM_CHECKPRINTER), 1);
  RpxReportInfo info{};
  ASSERT_EQ(Send(RPXM_GETREPORTINFO, id, &info), 1);
  EXPECT_EQ(info.pageWidth, 8260);  // A4, rounded down to tens
  EXPECT_EQ(info.pageHeight, 11690);
  EXPECT_EQ(Send(RPXM_GETLANDSCAPE), 0);
  EXPECT_EQ(info.top, 750);
  EXPECT_EQ(info.breakGroups, 0);
  EXPECT_EQ(info.lineHeight, 160);  // the default font measured on the printer (156 on the display)
  EXPECT_EQ(Send(RPXM_GETREPORTINFO, id + 8, &info), 0);
  // The low word is the number of columns, the high word their width: 8260 - 1000 - 1000 = 6260.
  // The gap of 250 takes nothing off a single column.
  EXPECT_EQ(Send(RPXM_GETCOLUMNS), MAKELONG(1, 6260));
  EXPECT_EQ(Send(RPXM_GETCOLUMNGAP), 250);
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 1);  // marked by the modifying stage
  EXPECT_EQ(Send(RPXM_GETPAGECACHE), 1);
  EXPECT_EQ(Send(RPXM_GETOPTION3), 1);
  EXPECT_EQ(Send(RPXM_GETOPTION1), 0);
  EXPECT_EQ(Send(RPXM_GETUSEDEFPRINTER), 1);
  EXPECT_EQ(Send(RPXM_GETGRID), 0);
  // The current font is the default report font.
  EXPECT_STREQ(Instance()->currentFont.lfFaceName, "MS Sans Serif");
  EXPECT_EQ(Instance()->currentFont.lfHeight, 1000);
}

TEST_F(ReportTest, ALandscapeReportOnPaperTakesThePapersWidthAsItsHeight) {
  NewReport();
  // Both flags must be set before the printer is chosen again, because that is when the page is
  // worked out from them. The paper is 8260 wide upright, and turned on its side this becomes the
  // page height.
  Send(RPXM_SETLANDSCAPE, 1);
  Send(RPXM_SETPRINTERPAPER, 1);
  // The printer is chosen again when WIN.INI's printer settings change.
  SendMessage(engine_, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("windows"));
  EXPECT_EQ(Instance()->pageHeight, 8260);
  EXPECT_EQ(Send(RPXM_GETLANDSCAPE), 1);
  ASSERT_NE(Instance()->devMode, nullptr);
  // devMode is a global memory handle, not a pointer. It has to be locked to be read, and each
  // lock needs its unlock.
  auto* dm = static_cast<DEVMODE*>(GlobalLock(Instance()->devMode));
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  GlobalUnlock(Instance()->devMode);
}

TEST_F(ReportTest, WithoutAUsablePrinterTheDisplayStandsIn) {
  char saved[200];
  GetProfileString("windows", "device", "", saved, sizeof saved);
  // The default printer entry is shared with whatever else reads the profile, so the old value is
  // saved first and the change is kept as short as possible.
  WriteProfileString("windows", "device", "Nowhere,NODRIVER,LPT9:");
  Recorded().clear();
  RpxPageRecord page{8500, 11000, 1000, 1000, 1000, 1000};
  WORD id = static_cast<WORD>(Send(RPXM_NEWREPORT, 0, &page));
  // This comes before the ASSERT because a failed ASSERT leaves the test at once and would leave
  // the false printer behind. Writing nullptr deletes the entry if there was none before.
  WriteProfileString("windows", "device", saved[0] ? saved : nullptr);
  ASSERT_NE(id, 0);
  EXPECT_EQ(Instance()->outputIsDisplay, 1);
  EXPECT_EQ(HIWORD(Send(RPXM_GETOUTPUTDC)), 0);
  EXPECT_NE(LOWORD(Send(RPXM_GETOUTPUTDC)), 0);
  EXPECT_EQ(Instance()->pageWidth, 8500);  // the page record stands
  EXPECT_EQ(Send(RPXM_GETCOLUMNS), MAKELONG(1, 6500));
  EXPECT_EQ(Instance()->lineHeight, 156);
  ASSERT_GE(Recorded().size(), 2u);
  // The device is settled before the report exists, so its notice carries id 0. The notice of
  // creation comes last and is the one with the new report's id.
  EXPECT_EQ(Recorded().front(), (Event{0, RPXN_DEVICECHANGED, RPXK_DEVICE, 0, 0}));
  EXPECT_EQ(Recorded().back(), (Event{id, RPXN_CREATED, RPXK_REPORT, 0, 0}));
}

TEST_F(ReportTest, SelectingAPrinterByNameFallsBackToTheDefault) {
  NewReport();
  ReportInstance* inst = Instance();
  // The flag is set by hand so that the 0 expected below can only come from RpxSelectPrinter
  // clearing it.
  RpxSetModified(inst, 1);
  ASSERT_TRUE(RpxSelectPrinter(inst, "Orvek Text", "TEXT", "FILE:", nullptr));
  EXPECT_STREQ(inst->device, "Orvek Text");  // a character-stream printer will do
  EXPECT_EQ(inst->outputIsDisplay, 0);
  EXPECT_EQ(inst->modified, 0);  // the printer asked for was taken
  RpxSetModified(inst, 1);
  win::automation::ClearMessageBoxes();
  // The answer has to be waiting before the call, since the box opens inside RpxSelectPrinter.
  // IDOK accepts the change to the default printer.
  win::automation::AnswerMessageBox("KW_CHNGDEFPR", IDOK);
  ASSERT_TRUE(RpxSelectPrinter(inst, "Nowhere", "NODRIVER", "LPT9:", nullptr));
  ASSERT_EQ(win::automation::MessageBoxesShown().size(), 1u);
  EXPECT_EQ(win::automation::MessageBoxesShown()[0].text,
            "KW_CHNGDEFPR: Nowhere auf LPT9: nicht verf\xFCgbar. Wechsel zu Standarddrucker : Orvek PDF auf FILE:");
  EXPECT_EQ(win::automation::MessageBoxesShown()[0].caption, "Berichtsdatei");
  EXPECT_STREQ(inst->device, "Orvek PDF");
  EXPECT_EQ(inst->modified, 1);  // a fall-back leaves the report modified
  ASSERT_TRUE(RpxSelectPrinter(inst, "", "", "", nullptr));
  EXPECT_STREQ(inst->device, "Orvek PDF");
  EXPECT_EQ(inst->modified, 0);
  // A report with its own paper source keeps it in new printer settings.
  inst->hasPaperSource = 1;
  inst->paperSource = DMBIN_MANUAL;
  ASSERT_TRUE(RpxSelectPrinter(inst, "Orvek PDF", "PDF", "FILE:", nullptr));
  auto* dm = static_cast<DEVMODE*>(GlobalLock(inst->devMode));
  ASSERT_NE(dm, nullptr);
  // A DEVMODE member counts only if its bit in dmFields is set, so the paper source needs both the
  // bit and the value.
  ASSERT_TRUE(dm->dmFields & DM_DEFAULTSOURCE);
  EXPECT_EQ(dm->dmDefaultSource, DMBIN_MANUAL);
  GlobalUnlock(inst->devMode);
}

TEST_F(ReportTest, PrinterSetupKeepsTheReportsOrientation) {
  NewReport();
  Send(RPXM_SETLANDSCAPE, 1);
  // SETLANDSCAPE has just marked the report modified. Without this reset the check after the
  // dialog could not tell whether the set-up itself changed the flag.
  Send(RPXM_SETMODIFIED, 0);
  Recorded().clear();
  // The set-up dialog, confirmed as it opened.
  win::automation::AnswerDialog("Druckereinrichtung", [](HWND dlg) { SendMessage(dlg, WM_COMMAND, IDOK, 0); });
  EXPECT_EQ(Send(RPXM_PRINTERSETUP), 1);
  auto* dm = static_cast<DEVMODE*>(GlobalLock(Instance()->devMode));
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  GlobalUnlock(Instance()->devMode);
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 0);  // the settings came back unchanged
  // Confirming the dialog sends a change notice even when the settings are the same and the
  // modified flag stays 0.
  EXPECT_EQ(Recorded(), (std::vector<Event>{{Instance()->reportId, RPXN_CHANGED, RPXK_REPORT, 0, 0}}));
}

TEST_F(ReportTest, ColumnsStayAtLeast125Wide) {
  NewReport();
  struct Case {
    WPARAM columns;
    LRESULT answer;
    WORD width;
  } cases[] = {{2, 1, 3125}, {10, 1, 425}, {26, 0, 425}, {0, 0, 425}, {1, 1, 6500}};
  // The cases run in order on one report, as a refused number keeps the width before it. Ten
  // columns give (6500 - 9 * 250) / 10 = 425. With 26 only (6500 - 25 * 250) / 26 = 9 would be
  // left, so 425 stays, and so it does for 0.
  for (const Case& c : cases) {
    EXPECT_EQ(Send(RPXM_SETCOLUMNS, c.columns), c.answer) << c.columns;
    EXPECT_EQ(HIWORD(Send(RPXM_GETCOLUMNS)), c.width) << c.columns;
  }
  EXPECT_EQ(Send(RPXM_SETCOLUMNGAP, static_cast<WPARAM>(-1)), 0);
  // The loop ended with one column, where the gap does not affect the width. Two columns bring it
  // back into the rule.
  Send(RPXM_SETCOLUMNS, 2);
  EXPECT_EQ(Send(RPXM_SETCOLUMNGAP, 6300), 0);  // (6500 - 6300) / 2 = 100
  EXPECT_EQ(Send(RPXM_SETCOLUMNGAP, 500), 1);
  EXPECT_EQ(HIWORD(Send(RPXM_GETCOLUMNS)), 3000);
  // Margins of 4000 on both sides leave 500 of the 8500, and the gap of 500 between the two
  // columns uses that up. The call is refused as a whole.
  RpxMarginRecord wide{4000, 0, 4000, 0};
  EXPECT_EQ(Send(RPXM_SETMARGINS, 0, &wide), 0);
  EXPECT_EQ(Instance()->left, 1000);  // unchanged
  // These margins leave 8500 - 500 - 500 = 7500. The detail block takes that full width, although
  // two columns are set.
  RpxMarginRecord m{500, 500, 500, 500};
  Recorded().clear();
  EXPECT_EQ(Send(RPXM_SETMARGINS, 0, &m), 1);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{Instance()->reportId, RPXN_CHANGED, RPXK_REPORT, RPXCHG_MARGINS, 0}}));
  // Blocks follow the page.
  EXPECT_EQ(BlockInfo(Instance()->bands[RPXLEVEL_DETAIL].detail).width, 7500);
}

TEST(ColumnWidth, Rule) {
  EXPECT_EQ(RpxColumnWidth(8500, 1000, 1000, 2, 250), 3125);
  // The bare calculation does not apply the minimum of 125; it returns 9 here, and the messages
  // that set columns, gap or margins do the refusing. It answers -1 only where no usable width
  // comes out.
  EXPECT_EQ(RpxColumnWidth(8500, 1000, 1000, 26, 250), 9);
  EXPECT_EQ(RpxColumnWidth(8500, 1000, 1000, 0, 250), -1);
  EXPECT_EQ(RpxColumnWidth(1000, 1000, 1000, 1, 0), -1);
  EXPECT_EQ(RpxColumnWidth(65000, 0, 0, 1, 0), -1);  // above 32,767
}

TEST_F(ReportTest, ModifiedFlagAndGrid) {
  NewReport();
  // The answer is the flag as it was before: 1 from the new report, then 0. Any value other than 0
  // is stored as 1, as the 5 shows.
  EXPECT_EQ(Send(RPXM_SETMODIFIED, 0), 1);
  EXPECT_EQ(Send(RPXM_SETMODIFIED, 5), 0);
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 1);
  Recorded().clear();
  // The low word switches the grid on and is reduced to 0 or 1, so 5 becomes 1; the high word is
  // kept as 2. The notice carries the reduced pair, not the one sent.
  EXPECT_EQ(Send(RPXM_SETGRID, 0, MAKELONG(5, 2)), 1);
  EXPECT_EQ(Send(RPXM_GETGRID), MAKELONG(1, 2));
  EXPECT_EQ(Recorded(), (std::vector<Event>{{Instance()->reportId, RPXN_GRIDCHANGED, 0, MAKELONG(1, 2), 0}}));
  ReportInstance* inst = Instance();
  EXPECT_EQ(RpxSnapToGrid(inst, 1100), 1125);
  EXPECT_EQ(RpxSnapToGrid(inst, 1000), 1000);
  inst->metric = 1;
  // In metric mode the grid lies on millimetres: 1100 thousandths of an inch are 27.94 mm, which
  // goes to 28 mm, or 1102.
  EXPECT_EQ(RpxSnapToGrid(inst, 1100), 1102);  // 28 mm
  EXPECT_EQ(RpxSnapToGrid(inst, 0), 0);
  inst->metric = 0;
  inst->gridOn = 0;
  EXPECT_EQ(RpxSnapToGrid(inst, 1111), 1111);
}

TEST_F(ReportTest, PageSpaceTests) {
  NewReport();
  ReportInstance* inst = Instance();
  Send(RPXM_SETCOLUMNS, 3);
  inst->pageColumnHeight = 9000;
  struct Case {
    LONG needed, top, bottom, column;
    BOOL page, column_;
  } cases[] = {{500, 1000, 1500, 3, TRUE, TRUE},  {501, 1000, 1500, 3, FALSE, FALSE},
               {9500, 1000, 1500, 2, TRUE, FALSE}, {18501, 1000, 1500, 1, FALSE, FALSE},
               {18500, 1000, 1500, 1, TRUE, FALSE}};
  // Between top 1000 and bottom 1500 there is room for 500, and an exact fit counts. The page test
  // adds 9000 for each column still to come: 500 in column 3, 9500 in column 2, 18500 in column 1.
  // The column test looks at the 500 alone.
  for (const Case& c : cases) {
    EXPECT_EQ(RpxFitsInPage(inst, c.needed, c.top, c.bottom, c.column), c.page) << c.needed;
    EXPECT_EQ(RpxFitsInColumn(inst, c.needed, c.top, c.bottom), c.column_) << c.needed;
  }
  EXPECT_EQ(RpxGetPicturesOfInput(inst, 2), nullptr);  // no pictures in the report
}

TEST(UnitOperations, ScaleByPercent) {
  SHORT pair[2] = {1000, -300};
  // The first percentage scales the first number and the second the other, in place: 1000 * 50 /
  // 100 = 500 and -300 * 200 / 100 = -600.
  RpxScaleByPercent(50, 200, pair);
  EXPECT_EQ(pair[0], 500);
  EXPECT_EQ(pair[1], -600);
  RpxScaleByPercent(100, 100, pair);
  EXPECT_EQ(pair[0], 500);
}

TEST_F(ReportTest, SettingsStoredOnTheReport) {
  NewReport();
  EXPECT_EQ(Send(RPXM_SETSHOWSTATE, 2), 0);
  EXPECT_EQ(Send(RPXM_SETSHOWSTATE, 3), 2);  // out of range: kept and answered
  EXPECT_EQ(Send(RPXM_GETSHOWSTATE), 2);
  // The option comes back in the high word, and setting it answers the previous value in that same
  // form.
  EXPECT_EQ(Send(RPXM_SETOPTION2, 1), 0);
  EXPECT_EQ(Send(RPXM_GETOPTION2), MAKELONG(0, 1));
  EXPECT_EQ(Send(RPXM_SETOPTION2, 2), MAKELONG(0, 1));  // bit 0 of 2 is 0
  EXPECT_EQ(Send(RPXM_GETOPTION2), 0);
  // An answer of 1 does not mean that jobText1 was set: number 3 gets it too and leaves that field
  // at 0.
  EXPECT_EQ(Send(RPXM_SETJOBTEXT, 3, const_cast<char*>("x")), 1);
  EXPECT_EQ(Instance()->jobText1, 0u);
  EXPECT_EQ(Send(RPXM_SETJOBTEXT, 1, const_cast<char*>("Umsatz")), 1);
  // jobText1 holds a reference that RpxTextOf turns into the string; 0 means that there is no
  // text.
  EXPECT_STREQ(RpxTextOf(Instance(), Instance()->jobText1), "Umsatz");
  EXPECT_EQ(Send(RPXM_SETJOBTEXT, 1, const_cast<char*>("")), 1);
  EXPECT_EQ(Instance()->jobText1, 0u);
  EXPECT_EQ(Send(RPXM_SETOWNER, 0x7FFF), 0);
  EXPECT_EQ(Send(RPXM_SETOWNER, reinterpret_cast<WPARAM>(engine_)), 1);
  EXPECT_EQ(Instance()->ownerWindow, engine_);
  Recorded().clear();
  EXPECT_EQ(Send(RPXM_SETAUTOSELECT, 0), 0);
  EXPECT_EQ(Recorded(), (std::vector<Event>{{0, RPXN_AUTOSELECTCHANGED, 0, 0, 0}}));  // also unchanged
  EXPECT_EQ(Send(RPXM_SETDEFAULTALIGN, 3), 0);
  EXPECT_EQ(Send(RPXM_SETDEFAULTALIGN, 2), 1);
  EXPECT_EQ(Send(RPXM_GETDEFAULTALIGN), 2);
  char version[40], cut[3];
  ASSERT_EQ(Send(RPXM_GETVERSION, sizeof version, version), 1);
  // The version needs at least two characters, or the comparison with its first two below would
  // read past its end.
  ASSERT_GE(std::strlen(version), 2u);
  ASSERT_EQ(Send(RPXM_GETVERSION, sizeof cut, cut), 1);
  EXPECT_EQ(std::string(cut), std::string(version, 2));  // cut to the buffer with its NUL
  EXPECT_EQ(Send(RPXM_GETVERSION, 0, version), 0);
  // The count is one more than the last number with a name: 24 still answers, 25 and 0 do not. A
  // loop over the names runs from 1 and stops below the count.
  EXPECT_EQ(Send(RPXM_GETFUNCTIONCOUNT), 25);
  char name[30];
  ASSERT_EQ(Send(RPXM_GETFUNCTIONNAME, 1, name), 1);
  EXPECT_STREQ(name, "Average");
  ASSERT_EQ(Send(RPXM_GETFUNCTIONNAME, 24, name), 1);
  EXPECT_STREQ(name, "StrTabRowSuppress");
  EXPECT_EQ(Send(RPXM_GETFUNCTIONNAME, 25, name), 0);
  EXPECT_EQ(Send(RPXM_GETFUNCTIONNAME, 0, name), 0);
  char format[64];
  ASSERT_EQ(Send(RPXM_GETDEFAULTFORMAT, 1, format), 1);
  EXPECT_STREQ(format, "hh:mm:ss");
  ASSERT_EQ(Send(RPXM_GETDEFAULTFORMAT, 2, format), 1);
  EXPECT_STREQ(format, "");
  EXPECT_EQ(Send(RPXM_GETDEFAULTFORMAT, 4, format), 0);
  BYTE link[146];
  std::memset(link, 7, sizeof link);
  Send(RPXM_SETMODIFIED, 0);
  // The answer is 0 although the link was stored. The modified flag and reading the 146 bytes back
  // show that it was taken.
  EXPECT_EQ(Send(RPXM_SETLINK, 0, link), 0);
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 1);
  BYTE back[146] = {};
  Send(RPXM_GETLINK, 0, back);
  EXPECT_EQ(std::memcmp(back, link, sizeof link), 0);
  WORD rect[4] = {1, 2, 3, 4}, out[4] = {};
  EXPECT_EQ(Send(RPXM_SETWINDOWRECT, 0, rect), 1);
  EXPECT_EQ(Send(RPXM_GETWINDOWRECT, 0, out), 1);
  EXPECT_EQ(out[3], 4);
  EXPECT_EQ(Send(RPXM_SETMETRIC, 2), 0);
  EXPECT_EQ(Instance()->dateOption, 1);  // from the short international date style
  Send(RPXM_SETDATEFORMAT, 3, const_cast<char*>("dd.MM.yyyy"));
  EXPECT_STREQ(Instance()->datePicture, "dd.MM.yyyy");
  EXPECT_EQ(Instance()->dateOption, 3);
  Send(RPXM_SETREPORTFILENAME, 0, 0);
  EXPECT_STREQ(Instance()->fileName, "");
}

TEST_F(ReportTest, LandscapeAndPaperFlagsChangeOnlyWhenDifferent) {
  NewReport();
  Send(RPXM_SETMODIFIED, 0);
  EXPECT_EQ(Send(RPXM_SETLANDSCAPE, 0), 0);
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 0);
  // SETLANDSCAPE answers the flag now in force, so this is 1 and not the old 0. A value above 1
  // also gets the current flag.
  EXPECT_EQ(Send(RPXM_SETLANDSCAPE, 1), 1);
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 1);
  EXPECT_EQ(Send(RPXM_SETLANDSCAPE, 2), 1);  // above 1: nothing
  EXPECT_EQ(Send(RPXM_GETLANDSCAPE), 1);
  Send(RPXM_SETMODIFIED, 0);
  // Unlike SETLANDSCAPE, this message answers the flag as it was before: 0 the first time, 1 the
  // second.
  EXPECT_EQ(Send(RPXM_SETPRINTERPAPER, 1), 0);
  EXPECT_EQ(Send(RPXM_SETPRINTERPAPER, 1), 1);
  EXPECT_EQ(Send(RPXM_GETPRINTERPAPER), 1);
  EXPECT_EQ(Send(RPXM_GETMODIFIED), 1);
}

}  // namespace
