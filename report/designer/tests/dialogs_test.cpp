// The designer's own dialogs driven as a user would: preferences and their INI file,
// the view groups, the about box, the block format dialog, the tool palette and the
// format dialog of fields and background texts. Each OK is checked through the
// engine's messages, each Cancel by nothing having changed.
#include <algorithm>
#include <cstring>
#include <tuple>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/ctrllib/ctrllib.h"
#include "platform/exprlib/exprlib.h"
#include "platform/win/automation.h"
#include "platform/win/automation_dialog.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/ribbon/rdx_ribbon.h"
#include "report/designer/tests/designer_fixture.h"

namespace au = win::automation;
using designer_test::DesignerTest;
using designer_test::Host;

namespace {

// The one section name shared by the text sent with RDXM_SETINIFILE and by the reads in Key, so
// both address the same place in DLGTEST.INI.
constexpr char kSection[] = "PageloomTest";

// Dialogs run modally inside the command that opens them, so a test registers its script with
// AnswerDialog first and then sends the command. The script works the controls while the dialog is
// open; what it left behind is checked after the command returns. Scripts are found by dialog
// name, which lets a test register an inner dialog before the outer one that opens it.
class DialogsTest : public DesignerTest {
 protected:
  // The recorded dialogs, beeps and message boxes are emptied because tests compare their exact
  // counts. Removing the INI file makes each key read as missing, and the null value deletes
  // iMeasure, so a new window starts in inches unless a test sets the measure itself.
  void SetUp() override {
    DesignerTest::SetUp();
    au::ClearDialogs();
    au::ClearBeeps();
    au::ClearMessageBoxes();
    std::filesystem::remove(Scratch() / "DLGTEST.INI");
    WriteProfileString("intl", "iMeasure", nullptr);
  }
  // Scripts that no dialog used up are dropped here, so they cannot answer a dialog of the next
  // test.
  void TearDown() override {
    au::ClearAnswers();
    DesignerTest::TearDown();
  }

  // The text has the form file|section, here "DLGTEST.INI|PageloomTest". Tests that expect keys to
  // be written start with this instead of Create, because a window without a named section writes
  // none.
  bool CreateWithIni() {
    if (!Create()) return false;
    std::string text = std::string("DLGTEST.INI|") + kSection;
    Send(RDXM_SETINIFILE, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return true;
  }
  DesignerInstance* Di() { return RdxInstanceOf(design_); }
  // The default of -1 separates a key that was never written from one written as 0; the cast
  // brings the unsigned result of the profile call back to -1.
  int Key(const char* key) { return static_cast<int>(GetPrivateProfileInt(kSection, key, -1, "DLGTEST.INI")); }
  LRESULT Command(WORD command) { return Send(RDXM_COMMAND, command, 0); }

  // A field in the detail line with an expression of the report's context.
  WORD AddField(const char* text, WORD line, SHORT x, bool background = false) {
    // Positions and widths are in thousandths, so a field at 0 ends at 1000 and does not touch a
    // second one at 2000. A null text leaves the expression at 0. The result is the new field's
    // id, which callers compare with 0 before they rely on it.
    RpxFieldCreate c{};
    c.line = line;
    c.x = x;
    c.width = 1000;
    c.align = 0;
    c.wrap = 0;
    c.flags = background ? RPXFIELDC_BACKGROUNDTEXT : 0;
    c.expr = text ? Parse(text) : 0;
    return static_cast<WORD>(SendEngine(RPXM_CREATEFIELD, 0, &c));
  }
  // An expression belongs to a context, so the report's own one is fetched first and the text is
  // parsed in it. The handle is narrowed to a word because that is how the field record carries
  // it.
  WORD Parse(const char* text) {
    RpxReportInfo info{};
    SendEngine(RPXM_GETREPORTINFO, ReportId(), &info);
    EXPRERROR error{};
    WORD position = 0;
    return HandleToWord(XEVPARSESTRING(WordToHandle<HEXPRCTX>(info.exprContext), text, "", &error, &position));
  }
  // The design view built again from the engine.
  void Rebuild() {
    // Blocks and levels made through SendEngine are looked up in the instance's blocks and levels
    // tables after this pair of messages, so tests call it between creating them and using Block.
    Send(RDXM_SETREDRAW, 1, 0);
    Send(RDXM_SETREDRAW, 0, 0);
  }
  // The level is a slot of the table: an RPXLEVEL_ constant, or 1 for the first group a test adds.
  // The result is 0 where the report has no such block.
  WORD Block(int level, int kind) { return Di()->blocks[level][kind].blockId; }
  // The record is zeroed first, so the result is 0 if the engine fills in nothing.
  WORD FirstLine(WORD block) {
    RpxBlockInfo info{};
    SendEngine(RPXM_GETBLOCKINFO, block, &info);
    return info.firstLine;
  }
  // Clicked, then shift-clicked.
  void Select(std::initializer_list<WORD> ids) {
    // The flag keeps the first id a plain click, sent with 0; each later one goes out with 4, the
    // shift-click that adds to the selection.
    bool first = true;
    for (WORD id : ids) {
      Send(RDXM_SELECTOBJECT, id, first ? 0 : 4);
      first = false;
    }
  }
  RpxFieldInfo Field(WORD id) {
    RpxFieldInfo info{};
    SendEngine(RPXM_GETFIELDINFO, id, &info);
    return info;
  }
};

// ---- Preferences ----

TEST_F(DialogsTest, PreferencesAreWrittenReadBackAndCancelWritesNothing) {
  ASSERT_TRUE(CreateWithIni());
  ASSERT_TRUE(NewReport());
  // A fresh section: the defaults, inches (iMeasure is not 0).
  RdxPreferencesRecord p{9, 9, 9, 9};
  // The record starts with nines, a value none of the settings uses, so a member the message
  // failed to fill would show up in the comparison.
  EXPECT_EQ(Send(RDXM_READPREFERENCES, 0, &p), 1);
  EXPECT_EQ(std::vector<int>({p.defaultReport, p.pageOutline, p.initialPreview, p.blockGaps}),
            std::vector<int>({1, 0, 1, 1}));
  EXPECT_EQ(Di()->units, 0);

  // Four settings are moved away from their defaults before Cancel, so a stray write would leave
  // at least one key behind; the loop below finds all five still missing.
  au::AnswerDialog("RDXDLGPF", [](HWND d) {
    au::SetCheck(d, 303, 1);  // page outline on
    au::SetCheck(d, 301, 0);  // block gaps off
    au::SetCheck(d, 302, 0);  // no default report
    au::PressButton(d, 305);  // open in design
    au::PressButton(d, IDCANCEL);
  });
  Command(RDXC_NEWPREFERENCES);
  for (const char* key : {"DefaultReport", "InitialMode", "BlockGaps", "PageOutline", "Units"}) EXPECT_EQ(Key(key), -1) << key;

  au::AnswerDialog("RDXDLGPF", [](HWND d) {
    // 305 and 306 are one pair of radio buttons, 307 and 308 another. The defaults are 306 and
    // 307; pressing the partner has to clear them, which is checked after each press.
    EXPECT_EQ(IsDlgButtonChecked(d, 306), 1u);
    EXPECT_EQ(IsDlgButtonChecked(d, 307), 1u);
    au::SetCheck(d, 303, 1);
    au::SetCheck(d, 301, 0);
    au::SetCheck(d, 302, 0);
    au::PressButton(d, 305);
    EXPECT_EQ(IsDlgButtonChecked(d, 306), 0u);
    au::PressButton(d, 308);  // centimetres
    EXPECT_EQ(IsDlgButtonChecked(d, 307), 0u);
    au::PressButton(d, IDOK);
  });
  Command(RDXC_NEWPREFERENCES);
  // InitialMode and the record's initialPreview run in opposite directions: choosing design with
  // 305 writes InitialMode=1, and reading that back gives initialPreview 0. The other keys carry
  // the same value in the file and in the record.
  EXPECT_EQ(std::vector<int>({Key("DefaultReport"), Key("InitialMode"), Key("BlockGaps"), Key("PageOutline"),
                              Key("Units")}),
            std::vector<int>({0, 1, 0, 1, 1}));
  EXPECT_EQ(Di()->units, 1);
  // The mask compares both flags at once: the outline must have been switched on and the block
  // gaps off in the open window, without creating it again.
  EXPECT_EQ(Di()->viewFlags & (RDXV_PAGEOUTLINE | RDXV_BLOCKGAPS), RDXV_PAGEOUTLINE);
  EXPECT_EQ(Send(RDXM_READPREFERENCES, 0, &p), 1);
  EXPECT_EQ(std::vector<int>({p.defaultReport, p.pageOutline, p.initialPreview, p.blockGaps}),
            std::vector<int>({0, 1, 0, 0}));

  // The short variant never writes the new-report keys; Reset shows what was read.
  WritePrivateProfileString(kSection, "DefaultReport", nullptr, "DLGTEST.INI");
  // A null value deletes the key. With both new-report keys gone, a later -1 proves that the short
  // dialog did not write them.
  WritePrivateProfileString(kSection, "InitialMode", nullptr, "DLGTEST.INI");
  au::AnswerDialog("RDXDLGP2", [](HWND d) {
    EXPECT_EQ(GetDlgItem(d, 302), nullptr);
    au::SetCheck(d, 303, 0);
    // Button 4 is the reset: the outline was saved as 1 in the round before, so the box just
    // cleared is checked again. It is then cleared once more, so that OK has a change to write.
    au::PressButton(d, 4);
    EXPECT_EQ(IsDlgButtonChecked(d, 303), 1u);
    au::SetCheck(d, 303, 0);
    au::PressButton(d, 307);
    au::PressButton(d, IDOK);
  });
  Command(RDXC_PREFERENCES);
  EXPECT_EQ(Key("DefaultReport"), -1);
  EXPECT_EQ(Key("InitialMode"), -1);
  EXPECT_EQ(Key("PageOutline"), 0);
  EXPECT_EQ(Key("Units"), 0);
  EXPECT_EQ(Di()->units, 0);
}

TEST_F(DialogsTest, UnitsFollowTheSystemMeasureAndNothingIsWrittenWithoutASection) {
  // Set before Create, so that the window already finds the metric system when it picks its units.
  WriteProfileString("intl", "iMeasure", "0");
  ASSERT_TRUE(Create());
  EXPECT_EQ(Di()->units, 1);  // a fresh section in a metric system
  // No INI file named: OK writes nothing anywhere and the dialog still ends.
  au::AnswerDialog("RDXDLGP2", [](HWND d) {
    au::SetCheck(d, 303, 1);
    au::PressButton(d, IDOK);
  });
  Command(RDXC_PREFERENCES);
  ASSERT_EQ(au::DialogsShown().size(), 1u);
  // The dialog ends with 1 as after a normal OK, yet the outline flag stays off although box 303
  // was checked: without a section the choice does not reach the view either.
  EXPECT_EQ(au::DialogsShown()[0].result, 1);
  EXPECT_EQ(Di()->viewFlags & RDXV_PAGEOUTLINE, 0);
  // "|section" names no file; a text without "|" names a file and no section.
  Send(RDXM_SETINIFILE, 0, reinterpret_cast<LPARAM>("|Only"));
  EXPECT_STREQ(Di()->iniFile, "");
  EXPECT_STREQ(Di()->iniSection, "Only");
  Send(RDXM_SETINIFILE, 0, reinterpret_cast<LPARAM>("JUST.INI"));
  EXPECT_STREQ(Di()->iniFile, "JUST.INI");
  EXPECT_STREQ(Di()->iniSection, "");
  // This entry lies outside the test's own INI file and would outlive it. SetUp deletes it as
  // well, which covers a run that stopped at an earlier ASSERT.
  WriteProfileString("intl", "iMeasure", nullptr);
}

TEST_F(DialogsTest, AUnitChangeReachesAnotherTopLevelDesignWindow) {
  ASSERT_TRUE(CreateWithIni());
  HWND other = CreateWindow(RDX_CLASSNAME, "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  std::string text = std::string("DLGTEST.INI|") + kSection;
  SendMessage(other, RDXM_SETINIFILE, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // The second window must start in inches; otherwise the 1 expected later would not show that the
  // change came from the first window's dialog.
  ASSERT_EQ(RdxInstanceOf(other)->units, 0);
  au::AnswerDialog("RDXDLGP2", [](HWND d) {
    au::PressButton(d, 308);
    au::PressButton(d, IDOK);
  });
  Command(RDXC_PREFERENCES);
  EXPECT_EQ(RdxInstanceOf(other)->units, 1);
  EXPECT_EQ(Di()->units, 1);
  // The fixture keeps just its own design window in design_, so the second one is destroyed by the
  // test that made it.
  DestroyWindow(other);
}

// ---- View groups and about box ----

TEST_F(DialogsTest, ViewGroupsShowAndHideLevels) {
  ASSERT_TRUE(Create());
  ASSERT_TRUE(NewReport());
  // A group needs an input to group by. The level built on it takes slot 1 and appears in the
  // dialog under the input's name, Region.
  RpxInputCreate input{0, RPXTYPE_STRING, 0, "Region"};
  WORD region = static_cast<WORD>(SendEngine(RPXM_ADDINPUT, 0, &input));
  RpxLevelCreate group{1, region, 0};
  ASSERT_NE(SendEngine(RPXM_CREATELEVELBLOCKS, 0, &group), 0);
  Rebuild();
  DesignerInstance* di = Di();
  ASSERT_NE(di->levels[1].levelId, 0);
  // Reads the engine's state, not the dialog's, in the fixed order report, page, detail, group. A
  // result of {0, 1, 0, 1} therefore means that Page and Region are shown.
  auto shownLevels = [&] {
    std::vector<int> shown;
    for (int slot : {RPXLEVEL_REPORT, RPXLEVEL_PAGE, RPXLEVEL_DETAIL, 1})
      shown.push_back(static_cast<int>(SendEngine(RPXM_GETSHOWN, di->levels[slot].levelId)));
    return shown;
  };
  au::AnswerDialog("RDXDisplaySettings", [](HWND d) {
    au::PressButton(d, 304);  // remove all
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 306)));
    au::PressButton(d, IDOK);
  });
  // IsWindowVisible is false for a child whose parent is hidden, so without this the band would
  // count as hidden before the dialog had done anything.
  ShowWindow(parent_, SW_SHOWNOACTIVATE);  // the bands show on a visible host
  Rebuild();
  HWND detailBand = di->blocks[RPXLEVEL_DETAIL][RPXBLOCK_DETAIL].band;
  ASSERT_NE(detailBand, nullptr);
  auto bandShown = [&] { return IsWindowVisible(detailBand) != 0; };
  EXPECT_TRUE(bandShown());
  Command(RDXC_VIEWGROUPS);
  EXPECT_EQ(shownLevels(), std::vector<int>({0, 0, 0, 0}));
  EXPECT_FALSE(bandShown());  // the view follows at once
  au::AnswerDialog("RDXDisplaySettings", [](HWND d) {
    auto state = au::DescribeControls(d);
    for (const auto& c : state) {
      if (c.id == 301) {
        EXPECT_EQ(c.rows, std::vector<std::string>({"Report", "Page", "Detail", "Region"}));
      }
    }
    au::PickRow(d, 301, "Region");
    au::PressButton(d, 302);
    au::PressButton(d, 302);  // the same name twice is shown once
    au::PickRow(d, 301, "Page");
    au::PressButton(d, 302);
    // Region was added twice and Page once, which leaves two rows in the list of shown groups.
    EXPECT_EQ(SendDlgItemMessage(d, 306, LB_GETCOUNT, 0, 0), 2);
    au::PressButton(d, IDOK);
  });
  Command(RDXC_VIEWGROUPS);
  EXPECT_EQ(shownLevels(), std::vector<int>({0, 1, 0, 1}));
  au::AnswerDialog("RDXDisplaySettings", [](HWND d) {
    au::PressButton(d, 305);  // add all
    au::PressButton(d, IDCANCEL);
  });
  Command(RDXC_VIEWGROUPS);
  EXPECT_EQ(shownLevels(), std::vector<int>({0, 1, 0, 1}));
  au::AnswerDialog("RDXDisplaySettings", [](HWND d) {
    au::PressButton(d, 305);
    au::PressButton(d, IDOK);
  });
  Command(RDXC_VIEWGROUPS);
  EXPECT_EQ(shownLevels(), std::vector<int>({1, 1, 1, 1}));
  EXPECT_TRUE(bandShown());
}

TEST_F(DialogsTest, AboutBoxListsBothComponents) {
  ASSERT_TRUE(Create());
  std::vector<std::string> rows;
  au::AnswerDialog("RDXDLGAB", [&](HWND d) {
    // The rows are copied out while the dialog exists, since its controls are gone once the
    // command returns. That is why this script captures by reference.
    for (const auto& c : au::DescribeControls(d)) {
      if (c.id == 300) rows = c.rows;
    }
    au::PressButton(d, IDOK);
  });
  Command(RDXC_ABOUT);
  ASSERT_EQ(rows.size(), 2u);
  // rfind with start 0 matches only at the beginning of the row, so these lines test the prefix
  // and leave the text after it open. The size check below makes sure that something follows it.
  EXPECT_EQ(rows[0].rfind("RPTENG.DLL, ", 0), 0u) << rows[0];
  EXPECT_EQ(rows[1].rfind("RPTDSGN.DLL, ", 0), 0u) << rows[1];
  EXPECT_GT(rows[1].size(), std::string("RPTDSGN.DLL, ").size());
}

// ---- Block format ----

TEST_F(DialogsTest, BlockDialogWritesOnlyWhatChanged) {
  ASSERT_TRUE(Create());
  ASSERT_TRUE(NewReport());
  RpxInputCreate input{0, RPXTYPE_STRING, 0, "Region"};
  WORD region = static_cast<WORD>(SendEngine(RPXM_ADDINPUT, 0, &input));
  RpxLevelCreate group{1, region, 0};
  WORD level = static_cast<WORD>(SendEngine(RPXM_CREATELEVELBLOCKS, 0, &group));
  ASSERT_NE(level, 0);
  Rebuild();
  WORD header = Block(1, RPXBLOCK_HEADER);
  ASSERT_NE(header, 0);
  // The cases run in order on the same header and each starts from what the one before left. The
  // two modes are what the engine must hold afterwards for the block and for its group; the result
  // is 0 both for Cancel and for an OK without changes.
  struct Case {
    const char* what;
    std::function<void(HWND)> script;
    int result;
    int blockMode, groupMode;
  };
  const Case cases[] = {
      {"nothing touched",
       [](HWND d) {
         // A break mode of 0 appears as an empty list, with a selection of -1, and not as a row of
         // its own.
         EXPECT_EQ(SendDlgItemMessage(d, 305, CB_GETCURSEL, 0, 0), -1);
         EXPECT_EQ(SendDlgItemMessage(d, 304, CB_GETCURSEL, 0, 0), -1);
         EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 301)));
         au::PressButton(d, IDOK);
       },
       0, 0, 0},
      {"in column, on page",
       [](HWND d) {
         au::PickRow(d, 305, "In Spalte");
         au::PickRow(d, 304, "Auf Seite");
         au::PressButton(d, IDOK);
       },
       1, 2, 1},
      {"none shows empty and writes 0; reset brings back the engine's values",
       [](HWND d) {
         // Row numbers are not the stored modes. In list 305 "In Spalte" is row 1 and is stored as
         // 2; in list 304 "Auf Seite" is row 2 and is stored as 1. Both rows here come from the
         // case before.
         EXPECT_EQ(SendDlgItemMessage(d, 305, CB_GETCURSEL, 0, 0), 1);
         au::PickRow(d, 305, "** Kein **");
         EXPECT_EQ(SendDlgItemMessage(d, 305, CB_GETCURSEL, 0, 0), -1);
         au::PickRow(d, 304, "In Spalte");
         au::PressButton(d, 4);
         EXPECT_EQ(SendDlgItemMessage(d, 305, CB_GETCURSEL, 0, 0), 1);
         EXPECT_EQ(SendDlgItemMessage(d, 304, CB_GETCURSEL, 0, 0), 2);
         au::PickRow(d, 305, "** Kein **");
         au::PressButton(d, IDOK);
       },
       1, 0, 1},
      {"cancel", [](HWND d) {
         au::PickRow(d, 304, "In Spalte");
         au::PressButton(d, IDCANCEL);
       },
       0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied in each round, so that a size of 1 and the entry at index 0 belong to this case.
    au::ClearDialogs();
    au::AnswerDialog("RDXDLGBD", c.script);
    Select({header});
    Send(RDXM_FORMATBLOCK);
    ASSERT_EQ(au::DialogsShown().size(), 1u);
    char caption[74] = {};
    SendEngine(RPXM_GETBLOCKCAPTION, header, caption);
    EXPECT_EQ(au::DialogsShown()[0].caption, std::string("Block formatieren: ") + caption);
    EXPECT_EQ(au::DialogsShown()[0].result, c.result);
    EXPECT_EQ(SendEngine(RPXM_GETBREAKMODE, header), c.blockMode);
    EXPECT_EQ(SendEngine(RPXM_GETBREAKMODE, level), c.groupMode);
  }
}

TEST_F(DialogsTest, BlockDialogChecksTheHeightAndThePageHeaderSwitch) {
  ASSERT_TRUE(Create());
  ASSERT_TRUE(NewReport());
  Rebuild();
  WORD pageHeader = Block(RPXLEVEL_PAGE, RPXBLOCK_HEADER);
  ASSERT_NE(pageHeader, 0);
  // The starting value is remembered and the script flips the box whichever way it stands, so the
  // test does not depend on the engine's default.
  LRESULT withReportHeader = SendEngine(RPXM_GETOPTION1);
  au::AnswerDialog("RDXDLGBH", [](HWND d) {
    // "x" and "-1" are both refused: the dialog beeps and stays open, which accounts for the two
    // beeps expected below. "0,5" uses the decimal comma and is stored in thousandths, as 500.
    au::SetFieldText(d, 306, "x");
    au::PressButton(d, IDOK);
    EXPECT_FALSE(au::DialogEnded(d));
    EXPECT_EQ(GetFocus(), GetDlgItem(d, 306));
    au::SetFieldText(d, 306, "-1");
    au::PressButton(d, IDOK);
    EXPECT_FALSE(au::DialogEnded(d));
    au::SetFieldText(d, 306, "0,5");
    au::SetCheck(d, 302, IsDlgButtonChecked(d, 302) ? 0 : 1);
    au::PressButton(d, IDOK);
  });
  Select({pageHeader});
  Send(RDXM_FORMATBLOCK);
  EXPECT_EQ(au::Beeps().size(), 2u);
  EXPECT_EQ(SendEngine(RPXM_GETMINHEIGHT, pageHeader), 500);
  EXPECT_NE(SendEngine(RPXM_GETOPTION1), withReportHeader);
  // The detail block has only the keep list; the report header none.
  for (auto [level, kind, name] : {std::tuple{RPXLEVEL_DETAIL, RPXBLOCK_DETAIL, "RDXDLGBR"},
                                   std::tuple{RPXLEVEL_REPORT, RPXBLOCK_HEADER, "RDXDLGBP"}}) {
    WORD block = Block(level, kind);
    // A report without this block has nothing to format, so the pair is skipped. Which dialog
    // opens depends on the block's level and kind.
    if (!block) continue;
    au::ClearDialogs();
    au::AnswerDialog(name, [](HWND d) { au::PressButton(d, IDCANCEL); });
    Select({block});
    Send(RDXM_FORMATBLOCK);
    ASSERT_EQ(au::DialogsShown().size(), 1u) << name;
    EXPECT_EQ(au::DialogsShown()[0].name, name);
  }
}

// ---- Format fields and background texts ----

class FormatFieldsTest : public DialogsTest {
 protected:
  // The blocks table is filled by Rebuild, so the detail line is looked up after it. A failed
  // ASSERT here makes the test framework skip the test body, which may then rely on line_ being a
  // real line.
  void SetUp() override {
    DialogsTest::SetUp();
    ASSERT_TRUE(Create());
    ASSERT_TRUE(NewReport());
    Rebuild();
    line_ = FirstLine(Block(RPXLEVEL_DETAIL, RPXBLOCK_DETAIL));
    ASSERT_NE(line_, 0);
  }
  // Starts from the font the field already has, so weight and size stay as they are and the two
  // fields differ just in face and slant.
  void SetFont(WORD field, const char* face, bool italic) {
    LOGFONT lf = Field(field).font;
    lstrcpyn(lf.lfFaceName, face, sizeof lf.lfFaceName);
    lf.lfItalic = italic ? 1 : 0;
    SendEngine(RPXM_SETFIELDFONT, field, &lf);
  }
  // The low four bits of a button's style hold its type, which tells a two-state box from a
  // three-state one.
  int Style(HWND d, int id) { return static_cast<int>(GetWindowLong(GetDlgItem(d, id), GWL_STYLE) & 0x0F); }
  WORD line_ = 0;
};

TEST_F(FormatFieldsTest, MixedValuesShowEmptyAndOnlyTouchedOnesAreWritten) {
  WORD a = AddField("1 + 1", line_, 0), b = AddField("2 + 2", line_, 2000);
  ASSERT_TRUE(a && b);
  SetFont(a, "Arial", true);
  SetFont(b, "Times New Roman", false);
  Select({a, b});
  au::AnswerDialog("RDXDLGEI", [](HWND d) {
    EXPECT_EQ(SendDlgItemMessage(d, 508, CB_GETCURSEL, 0, 0), -1);  // faces differ
    // 2 is the third state of a check box, used where the selected fields disagree. Bold is off in
    // both fields and so shows a plain 0.
    EXPECT_EQ(IsDlgButtonChecked(d, 501), 2u);                      // italic differs
    EXPECT_EQ(IsDlgButtonChecked(d, 500), 0u);
    EXPECT_EQ(au::FieldText(d, 513), "");                           // positions differ
    au::SetCheck(d, 500, 1);
    au::SetCheck(d, 501, 1);
    au::SetCheck(d, 501, 2);  // back to mixed: italic stays as it is
    au::PressButton(d, 518);  // centred
    au::PressButton(d, IDOK);
  });
  Send(RDXM_FORMATFIELDS);
  ASSERT_EQ(au::DialogsShown().size(), 1u);
  EXPECT_EQ(au::DialogsShown()[0].result, 1);
  // Bold and centring were touched and reach both fields, as weight 700 and alignment 1. Face,
  // slant and position were left mixed and must come out per field as they went in.
  for (auto [id, face, italic] : {std::tuple{a, "Arial", 1}, std::tuple{b, "Times New Roman", 0}}) {
    RpxFieldInfo f = Field(id);
    EXPECT_STREQ(f.font.lfFaceName, face);
    EXPECT_EQ(f.font.lfItalic, italic);
    EXPECT_EQ(f.font.lfWeight, 700);
    EXPECT_EQ(f.align, 1);
    EXPECT_EQ(f.x, id == a ? 0 : 2000);
  }
  // Cancel after changes writes nothing.
  au::AnswerDialog("RDXDLGEI", [](HWND d) {
    au::SetCheck(d, 500, 0);
    // If Cancel wrote this, the second field would move from 2000 to 3000.
    au::SetFieldText(d, 513, "3");
    au::PressButton(d, IDCANCEL);
  });
  Send(RDXM_FORMATFIELDS);
  EXPECT_EQ(Field(a).font.lfWeight, 700);
  EXPECT_EQ(Field(b).x, 2000);
}

TEST_F(FormatFieldsTest, BordersInWhichTheFieldsDifferStayAsTheyAre) {
  WORD a = AddField("1", line_, 0), b = AddField("2", line_, 2000);
  RpxBorderRecord leftOnly{1, 0, 0, 0, 0}, none{0, 0, 0, 0, 0};
  // One field has a left border and the other none, so the left side is mixed while the other
  // three agree.
  ASSERT_EQ(SendEngine(RPXM_SETLINERECT, a, &leftOnly), 1);
  SendEngine(RPXM_SETLINERECT, b, &none);
  Select({a, b});
  // The borders dialog is opened by button 515 from inside the fields dialog, so its script has to
  // be waiting before that button is pressed.
  au::AnswerDialog("RPXDLGBD", [](HWND d) {
    EXPECT_EQ(au::FieldText(d, 302), "");  // left: mixed
    au::PickRow(d, 305, "Einfach");        // top
    au::PressButton(d, IDOK);
  });
  au::AnswerDialog("RDXDLGEI", [](HWND d) {
    au::PressButton(d, 515);
    au::PressButton(d, IDOK);
  });
  Send(RDXM_FORMATFIELDS);
  // Picking "Einfach" for the top stores 1 in both fields. The left side was shown empty and not
  // touched, so it stays 1 in the first field and 0 in the second.
  for (auto [id, left] : {std::pair{a, 1}, std::pair{b, 0}}) {
    RpxBorderRecord r{};
    SendEngine(RPXM_GETLINERECT, id, &r);
    EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}), std::vector<int>({left, 1, 0, 0})) << id;
  }
}

TEST_F(FormatFieldsTest, ColoursChosenInTheColoursDialogReachEveryField) {
  WORD a = AddField("1", line_, 0), b = AddField("2", line_, 2000);
  // Makes the first field blue, so the fields start with different colours. Colour values are laid
  // out as 0x00BBGGRR, and the red expected at the end is therefore 0x0000FF.
  SendEngine(RPXM_SETTEXTCOLOR, a, 0x00FF0000);
  Select({a, b});
  au::AnswerDialog("RPXDLGECI", [](HWND d) {
    au::PickRow(d, 306, "Rot");
    au::PressButton(d, IDOK);
  });
  au::AnswerDialog("RDXDLGEI", [](HWND d) {
    au::PressButton(d, 526);
    au::PressButton(d, IDOK);
  });
  Send(RDXM_FORMATFIELDS);
  EXPECT_EQ(SendEngine(RPXM_GETTEXTCOLOR, a), 0x0000FF);
  EXPECT_EQ(SendEngine(RPXM_GETTEXTCOLOR, b), 0x0000FF);
}

TEST_F(FormatFieldsTest, ATimeExpressionFromTheBuilderBringsTheTimeFormat) {
  WORD a = AddField("1 + 1", line_, 0);
  // Despite its name, this message sets the text that the dialog shows as the field's format in
  // 510.
  SendEngine(RPXM_SETFIELDNAME, a, reinterpret_cast<LPARAM>("#,##0.00"));
  Select({a});
  // Static, so that the dialog script can read it without a capture.
  static char timeFormat[64];
  SendEngine(RPXM_GETDEFAULTFORMAT, 1, timeFormat);
  ASSERT_NE(timeFormat[0], '\0');
  au::AnswerDialog("XEVBUILDER", [](HWND d) {
    SetDlgItemText(d, 102, "CurrentTime()");
    SendMessage(d, WM_COMMAND, IDOK, 0);
  });
  au::AnswerDialog("RDXDLGEI", [](HWND d) {
    EXPECT_EQ(au::FieldText(d, 510), "#,##0.00");
    au::PressButton(d, 516);
    // The builder runs and ends inside the press of 516, so its effect on the format can be
    // checked on the very next line. The number format is replaced as soon as the expression
    // yields a time.
    EXPECT_EQ(au::FieldText(d, 510), timeFormat);
    au::PressButton(d, IDOK);
  });
  Send(RDXM_FORMATFIELDS);
  RpxFieldInfo f = Field(a);
  EXPECT_STREQ(f.format, timeFormat);
  RpxReportInfo info{};
  SendEngine(RPXM_GETREPORTINFO, ReportId(), &info);
  EXPECT_EQ(XEVGETEXPRESSIONDATATYPE(WordToHandle<HEXPRCTX>(info.exprContext), WordToHandle<HEXPR>(f.expr)), 1);
}

TEST_F(FormatFieldsTest, AFormatThatIsNoNumberPictureIsRefused) {
  WORD a = AddField("1 + 1", line_, 0);
  SendEngine(RPXM_SETFIELDNAME, a, reinterpret_cast<LPARAM>("0.00"));
  Select({a});
  // The refusal raises a message box while the fields dialog is still open, so the answer to it is
  // prepared beforehand.
  au::AnswerMessageBox("Zahlen-Format", IDCANCEL);
  au::AnswerDialog("RDXDLGEI", [](HWND d) {
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 510)));
    au::SetFieldText(d, 510, "0.0.0;;;x");
    au::PressButton(d, IDOK);
    EXPECT_FALSE(au::DialogEnded(d));
    EXPECT_EQ(au::FieldText(d, 510), "0.00");  // Cancel puts back the field's format
    au::SetFieldText(d, 510, "#,##0.0");
    au::PressButton(d, IDOK);
  });
  Send(RDXM_FORMATFIELDS);
  ASSERT_FALSE(au::MessageBoxesShown().empty());
  EXPECT_STREQ(Field(a).format, "#,##0.0");
}

TEST_F(FormatFieldsTest, OneFieldGetsTwoStateBoxesAndAWrapOfAtLeastOneLine) {
  WORD a = AddField("1 + 1", line_, 500);
  Select({a});
  au::AnswerDialog("RDXDLGEI", [&](HWND d) {
    // With a single field nothing can be mixed, so the third state must not be offered.
    for (int id : {500, 501, 502, 506, 507, 503, 504, 505}) EXPECT_EQ(Style(d, id), BS_AUTOCHECKBOX) << id;
    EXPECT_EQ(IsDlgButtonChecked(d, 523), 1u);  // no wrap
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 507)));
    EXPECT_EQ(au::FieldText(d, 513), "0,500");
    // Switches wrapping on, which makes the line count in 512 matter. "0" and an empty text are
    // each refused with a beep, giving the two beeps counted below; "3" is accepted.
    au::PressButton(d, 522);
    au::SetFieldText(d, 512, "0");
    au::PressButton(d, IDOK);
    EXPECT_FALSE(au::DialogEnded(d));
    EXPECT_EQ(GetFocus(), GetDlgItem(d, 512));
    au::SetFieldText(d, 512, "");
    au::PressButton(d, IDOK);
    EXPECT_FALSE(au::DialogEnded(d));
    au::SetFieldText(d, 512, "3");
    au::SetFieldText(d, 513, "1,25");
    au::PressButton(d, IDOK);
  });
  Send(RDXM_FORMATFIELDS);
  EXPECT_EQ(au::Beeps().size(), 2u);
  EXPECT_EQ(Field(a).wrap, 3);
  // "1,25" is stored in thousandths, as 1250; the starting value 500 was shown as "0,500" by the
  // same rule.
  EXPECT_EQ(Field(a).x, 1250);
}

TEST_F(FormatFieldsTest, AFieldOfThePageBandCannotWrap) {
  WORD pageLine = FirstLine(Block(RPXLEVEL_PAGE, RPXBLOCK_HEADER));
  // The page header of a new report may have no line yet. One is created then, because a field
  // needs a line to stand on.
  if (!pageLine) {
    RpxLineCreate c{Block(RPXLEVEL_PAGE, RPXBLOCK_HEADER), 0, 0, 0, 0};
    pageLine = static_cast<WORD>(SendEngine(RPXM_CREATELINE, 0, &c));
  }
  ASSERT_NE(pageLine, 0);
  WORD a = AddField("1", pageLine, 0);
  Select({a});
  au::AnswerDialog("RDXDLGEI", [](HWND d) {
    for (int id : {512, 521, 522, 523, 507}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, id))) << id;
    au::PressButton(d, IDOK);
  });
  Send(RDXM_FORMATFIELDS);
  ASSERT_EQ(au::DialogsShown().size(), 1u);
  EXPECT_EQ(au::DialogsShown()[0].result, 0);  // nothing touched, nothing applied
}

TEST_F(FormatFieldsTest, ABackgroundTextKeepsItsApostrophes) {
  WORD t = AddField("'Total'", line_, 0, true);
  ASSERT_NE(t, 0);
  Select({t});
  // The fields dialog is not for background texts.
  Send(RDXM_FORMATFIELDS);
  // No script has been registered at this point: the message must return without opening a dialog.
  EXPECT_TRUE(au::DialogsShown().empty());
  au::AnswerDialog("RDXDLGEK", [](HWND d) {
    // A background text is stored as a quoted literal. The dialog shows it without the outer
    // quotes and with doubled apostrophes made single, and OK reverses both: Peter's sum becomes
    // 'Peter''s sum'. The second opening below checks the way back.
    EXPECT_EQ(au::FieldText(d, 514), "Total");
    au::SetFieldText(d, 514, "Peter's sum");
    au::PressButton(d, IDOK);
  });
  Send(RDXM_FORMATTEXT);
  RpxReportInfo info{};
  SendEngine(RPXM_GETREPORTINFO, ReportId(), &info);
  char text[64] = {};
  XEVGETEXPRESSIONTEXT(WordToHandle<HEXPRCTX>(info.exprContext), WordToHandle<HEXPR>(Field(t).expr), sizeof text, text);
  EXPECT_STREQ(text, "'Peter''s sum'");
  au::AnswerDialog("RDXDLGEK", [](HWND d) {
    EXPECT_EQ(au::FieldText(d, 514), "Peter's sum");
    au::PressButton(d, IDCANCEL);
  });
  Send(RDXM_FORMATTEXT);
}

// Global because RecordHelp is a plain callback with no argument through which a test could pass
// its own list. The test empties it before each dialog.
std::vector<DWORD> g_helpContexts;
void CALLBACK RecordHelp(WORD command, WORD, DWORD context) {
  if (command == 1) g_helpContexts.push_back(context);
}

TEST_F(FormatFieldsTest, HelpOpensTheTopicOfFieldsOrOfBackgroundTexts) {
  WORD field = AddField("1 + 1", line_, 0), text = AddField("'Total'", line_, 2000, true);
  ASSERT_TRUE(field && text);
  struct Case {
    WORD item;
    UINT command;
    const char* dialog;
    DWORD topic;
  } cases[] = {{field, RDXM_FORMATFIELDS, "RDXDLGEI", 820}, {text, RDXM_FORMATTEXT, "RDXDLGEK", 818}};
  for (const Case& c : cases) {
    Select({c.item});
    au::ClearDialogs();
    g_helpContexts.clear();
    au::AnswerDialog(c.dialog, [](HWND d) {
      // Hands the dialog RecordHelp as the function to call for help. No help button is pressed,
      // yet exactly one topic must have been recorded by the time the dialog is cancelled.
      SendMessage(d, 0x83FF, 0, reinterpret_cast<LPARAM>(&RecordHelp));
      au::PressButton(d, IDCANCEL);
    });
    Send(c.command);
    ASSERT_EQ(au::DialogsShown().size(), 1u) << c.dialog;
    EXPECT_EQ(g_helpContexts, std::vector<DWORD>{c.topic}) << c.dialog;
  }
}

// ---- Tool palette ----

class PaletteTest : public DialogsTest {
 protected:
  // A new report whose palette is on, read as after a load.
  bool ShowPalette() {
    // The palette switch is kept by the engine with the report, so a report must exist before it
    // is set. The designer then reads the settings and creates the window; a false result means
    // there is no palette to test.
    if (!Create() || !NewReport()) return false;
    Rebuild();
    SendEngine(RPXM_SETPALETTEON, 1);
    RdxReadPaletteSettings(Di());
    return Di()->palette != nullptr;
  }
  // Asks the tool grid for its selected button. The palette must be open, since the grid is looked
  // up in its window.
  int ToolButton() { return static_cast<int>(SendDlgItemMessage(Di()->palette, 300, TBXM_GETSEL, 0, 0)); }
};

TEST_F(PaletteTest, ButtonsFollowTheToolAndPickCommands) {
  ASSERT_TRUE(ShowPalette());
  EXPECT_EQ(std::count(Host().notices.begin(), Host().notices.end(), RDXN_PALETTECREATED), 1);
  EXPECT_EQ(Send(RDXM_GETPALETTE), reinterpret_cast<LRESULT>(Di()->palette));
  // The tool chosen elsewhere shows on the palette.
  const std::pair<int, int> toolButtons[] = {{RDXTOOL_LINE, 5}, {RDXTOOL_TEXT, 1}, {RDXTOOL_BOX, 3},
                                             {RDXTOOL_PICTURE, 4}, {RDXTOOL_FIELD, 2}, {RDXTOOL_SELECTOR, 0}};
  // The list ends with the selector, so the pick of button 5 that follows is a real change of
  // tool.
  for (auto [tool, button] : toolButtons) {
    Send(RDXM_SELECTTOOL, tool, 0);
    EXPECT_EQ(ToolButton(), button) << tool;
  }
  // A pick goes out as the host's menu command of that tool.
  Host().commands.clear();
  HWND grid = GetDlgItem(Di()->palette, 300);
  // Selecting the button and sending the notification are two steps, as they would be for a click:
  // the palette acts on the WM_COMMAND, whose low word is the grid's handle and whose high word is
  // TBXN_PICKED.
  SendMessage(grid, TBXM_SELECT, 5, 1);
  SendMessage(Di()->palette, WM_COMMAND, 300, MAKELONG(HandleToWord(grid), TBXN_PICKED));
  ASSERT_FALSE(Host().commands.empty());
  EXPECT_EQ(Host().commands.back(), RDXC_TOOLLINE);
  // The switch grid sets the report's auto selector; the engine's notice moves the switch.
  HWND switches = GetDlgItem(Di()->palette, 301);
  SendMessage(switches, TBXM_SELECT, 1, 1);
  SendMessage(Di()->palette, WM_COMMAND, 301, MAKELONG(HandleToWord(switches), TBXN_PICKED));
  EXPECT_EQ(SendEngine(RPXM_GETAUTOSELECT), 1);
  // Now the change comes from the engine's side, and the switch must follow without being touched.
  SendEngine(RPXM_SETAUTOSELECT, 0);
  EXPECT_EQ(SendMessage(switches, TBXM_GETSEL, 0, 0), 0);
}

TEST_F(PaletteTest, ClosingHidesItThroughThePaletteCommand) {
  ASSERT_TRUE(ShowPalette());
  SendMessage(Di()->palette, WM_CLOSE, 0, 0);
  // Closing takes effect through messages that are still waiting, so they are run before the
  // result is checked.
  au::RunUntilIdle();
  EXPECT_EQ(Di()->palette, nullptr);
  // The palette's state is held in three places that must agree: the window, the report's switch
  // in the engine and the flag of the view.
  EXPECT_EQ(SendEngine(RPXM_GETPALETTEON), 0);
  EXPECT_EQ(Di()->viewFlags & RDXV_PALETTE, 0);
  // The same notice is sent when the palette goes away, so the count rises from the one at its
  // creation to two.
  EXPECT_EQ(std::count(Host().notices.begin(), Host().notices.end(), RDXN_PALETTECREATED), 2);
  Command(RDXC_PALETTE);
  EXPECT_NE(Di()->palette, nullptr);
  EXPECT_EQ(SendEngine(RPXM_GETPALETTEON), 1);
}

TEST_F(PaletteTest, WithoutAHostMenuIdThePaletteStillClosesAndDrawingReturnsToTheSelector) {
  // Changed before ShowPalette, because that creates the design window from the record.
  record_.commandMap[RDXC_PALETTE] = 0;
  ASSERT_TRUE(ShowPalette());
  // Auto selector on: a box the designer draws brings back the selector.
  SendEngine(RPXM_SETAUTOSELECT, 1);
  Send(RDXM_SELECTTOOL, RDXTOOL_BOX, 0);
  EXPECT_EQ(ToolButton(), 3);
  RpxGraphicRecord box{};
  box.block = Block(RPXLEVEL_DETAIL, RPXBLOCK_DETAIL);
  box.width = box.height = 500;
  box.borderStyle = 1;
  box.hScale = box.vScale = 100;
  // The box is created directly in the engine; between these two messages it counts as one drawn
  // with the tool, which is what brings the selector back.
  Send(RDXM_SETAUTORETURN, 1, 0);
  ASSERT_NE(SendEngine(RPXM_CREATEGRAPHIC, 0, &box), 0);
  Send(RDXM_SETAUTORETURN, 0, 0);
  au::RunUntilIdle();
  EXPECT_EQ(Di()->tool, RDXTOOL_SELECTOR);
  EXPECT_EQ(ToolButton(), 0);
  // The palette's close goes to the designer's own command when the host has no menu item.
  SendMessage(Di()->palette, WM_CLOSE, 0, 0);
  au::RunUntilIdle();
  EXPECT_EQ(Di()->palette, nullptr);
  EXPECT_EQ(SendEngine(RPXM_GETPALETTEON), 0);
}

TEST_F(PaletteTest, AStoredPositionOffTheScreenIsCorrectedAndSaved) {
  ASSERT_TRUE(Create());
  ASSERT_TRUE(NewReport());
  // The left edge lies 200 pixels beyond the right side of the screen. The second argument of the
  // conversion picks the axis, 0 for horizontal and 1 for vertical.
  WORD far[4] = {static_cast<WORD>(RPXGETSCREENINCHES(static_cast<SHORT>(GetSystemMetrics(SM_CXSCREEN) + 200), 0)),
                 static_cast<WORD>(RPXGETSCREENINCHES(40, 1)), 0, 0};
  SendEngine(RPXM_SETPALETTERECT, 0, far);
  SendEngine(RPXM_SETPALETTEON, 1);
  RdxReadPaletteSettings(Di());
  ASSERT_NE(Di()->palette, nullptr);
  RECT r{};
  GetWindowRect(Di()->palette, &r);
  // The palette is pushed back just far enough for its right edge to meet the screen's. The top
  // was within the screen and stays at 40.
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(r.top, 40);
  WORD stored[4] = {};
  SendEngine(RPXM_GETPALETTERECT, 0, stored);
  // The corrected left edge must also have replaced the stored one, so the report no longer holds
  // the position off the screen.
  EXPECT_EQ(stored[0], static_cast<WORD>(RPXGETSCREENINCHES(static_cast<SHORT>(r.left), 0)));
  // A user's move is stored in the report.
  SetWindowPos(Di()->palette, nullptr, 100, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Read straight after the move, with no messages run in between: the position is stored while
  // SetWindowPos is still at work.
  SendEngine(RPXM_GETPALETTERECT, 0, stored);
  EXPECT_EQ(stored[0], static_cast<WORD>(RPXGETSCREENINCHES(100, 0)));
  EXPECT_EQ(stored[1], static_cast<WORD>(RPXGETSCREENINCHES(120, 1)));
}

}  // namespace
