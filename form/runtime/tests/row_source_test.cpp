// The form as a row source inside the kernel, on a scratch SQLite database: a master with
// two dependent table windows served through the transfer messages as an outer join (the
// dependents advance first, the master when both are through), a master without details
// once, the same rows again from the first, and the walk picking up where it answered
// after the user moved the form between two fetches.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/core/frmobj.h"
#include "form/core/tests/form_in_frame_fixture.h"
#include "form/core/tests/master_detail_form.h"
#include "form/core/tests/served_rows.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/automation.h"

namespace {

namespace au = win::automation;
using Rows = std::vector<std::string>;

class RowSource : public formtest::FormInFrame {
 protected:
  // A short folder: the program's file names are bounded.
  std::string tmp = std::string(getenv("ORVEK_TEST_TMP")) + "/w";
  std::string ConfigHome() override { return tmp + "/config"; }
  HWND MakeDocument() override {
    bool written = formtest::WriteMasterDetailForm(
        tmp + "/WALK.JFM", "WALK", "SYSADM", "", "M", {{"MID", 1}, {"MNAME", 4}},
        {{"D1", "MID", "MID", {{"V", 4}}}, {"D2", "MID", "MID", {{"W", 4}}}});
    EXPECT_TRUE(written);
    if (!written) return nullptr;
    return appkrn::CreateDocument(0, KRNCREATEDOC_OPEN, "", "", "", (tmp + "/WALK.JFM").c_str());
  }
  void SetUp() override {
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp + "/config");
    std::string make = "sqlite3 '" + tmp + "/walk.sqlite' \""
                       "CREATE TABLE M (MID INTEGER PRIMARY KEY, MNAME VARCHAR(20));"
                       "CREATE TABLE D1 (D1ID INTEGER PRIMARY KEY, MID INTEGER, V VARCHAR(10));"
                       "CREATE TABLE D2 (D2ID INTEGER PRIMARY KEY, MID INTEGER, W VARCHAR(10));"
                       "INSERT INTO M VALUES (1, 'Eins'), (2, 'Zwei'), (3, 'Drei');"
                       "INSERT INTO D1 (MID, V) VALUES (1, 'a'), (1, 'b'), (3, 'c');"
                       "INSERT INTO D2 (MID, W) VALUES (1, 'x'), (1, 'y'), (1, 'z');\"";
    ASSERT_EQ(std::system(make.c_str()), 0);
    // Forms open in data entry ("Öffnen in Dateneingabe").
    std::ofstream(tmp + "/config/ORVEK.INI") << "[Databases]\nWALK=sqlite:" << tmp << "/walk.sqlite\n"
                                             << "[Form]\n\xD6" "ffnen in Dateneingabe=1\n";
    FormInFrame::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(FormIsRunMode(d));
  }
};

const Rows kAllRows = {"1|Eins|a|x", "1|Eins|b|y", "1|Eins||z", "2|Zwei||", "3|Drei|c|", "end"};

TEST_F(RowSource, TheMasterWithItsDetailRowsAsAnOuterJoinAndTheSameRowsAgain) {
  formtest::ServedRows served(w);
  ASSERT_TRUE(served.ok());
  EXPECT_EQ(served.Names(), "MID|MNAME|V|W");
  // Two and three detail rows give three rows; a master without details comes once.
  EXPECT_EQ(served.Walk(), kAllRows);
  // From the first row again: the exhausted marks of the walk before do not carry over.
  EXPECT_EQ(served.Walk(), kAllRows);
  // The column map names each described column's field.
  HGLOBAL block = served.block();
  auto* head = static_cast<ZttBlock*>(GlobalLock(block));
  const WORD* map = ZttColumnMap(head);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(head->mapCount, 4);
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map[3], 3);
  EXPECT_EQ(head->server, w);
  GlobalUnlock(block);
  // A column in its table window's sort list carries its direction and place (from 1).
  FormObject* d1 = FomFindChildByName(FormDocumentOf(w)->form, "D1");
  ASSERT_NE(d1, nullptr);
  const char sort[] = "ASC\tNOSUCH\0DESC\tV\0";
  FomSetProp(d1, FOMP_SORTLIST, sort, sizeof sort);
  formtest::ServedRows sorted(w);
  head = static_cast<ZttBlock*>(GlobalLock(sorted.block()));
  EXPECT_EQ(head->columns[2].sortDirection, ZTT_SORT_DESCENDING);
  EXPECT_EQ(head->columns[2].sortPosition, 2);
  EXPECT_EQ(head->columns[3].sortDirection, ZTT_SORT_NONE);
  GlobalUnlock(sorted.block());
}

// A field of no column is a column of its own, as wide as a value text can be, that no
// described column maps to.
TEST_F(RowSource, AFieldWithoutAColumnHasTheWidestTextAndNoMapWord) {
  FormObject* note = FomCreateObject("Datenfeld", FormDocumentOf(w)->form, TRUE);
  ASSERT_NE(note, nullptr);
  FomSendMessage(note, FOMM_SETNAME, reinterpret_cast<LPARAM>("NOTE"), 0);
  formtest::ServedRows served(w);
  ASSERT_TRUE(served.ok());
  EXPECT_EQ(served.Names(), "MID|MNAME|V|W|NOTE");
  EXPECT_EQ(served.Walk().front(), "1|Eins|a|x|");
  auto* head = static_cast<ZttBlock*>(GlobalLock(served.block()));
  EXPECT_EQ(head->columns[4].textWidth, 255);
  EXPECT_EQ(head->columns[4].sourceWidth, 255);
  const WORD* map = ZttColumnMap(head);
  for (WORD p = 0; p < head->mapCount; ++p) EXPECT_NE(map[p], 4) << p;
  GlobalUnlock(served.block());
}

TEST_F(RowSource, TheWalkGoesOnWhereItAnsweredAfterTheUserMovedTheForm) {
  formtest::ServedRows served(w);
  ASSERT_TRUE(served.ok());
  EXPECT_EQ(served.Fetch(DFFM_FETCHFIRSTROW), "1|Eins|a|x");
  EXPECT_EQ(served.Fetch(DFFM_FETCHNEXTROW), "1|Eins|b|y");
  SendMessage(w, WM_COMMAND, 7238, 0);  // the last master row
  au::RunUntilIdle();
  EXPECT_EQ(served.Walk(DFFM_FETCHNEXTROW), (Rows{"1|Eins||z", "2|Zwei||", "3|Drei|c|", "end"}));
}

TEST_F(RowSource, NoRowsAreServedInDesignModeOrWithoutABlock) {
  // In design mode no rows are served at all.
  d->flagsA |= FORMA_DESIGN;
  EXPECT_EQ(SendMessage(w, DFFM_OPENSOURCE, reinterpret_cast<WPARAM>(w), 0), 0);
  d->flagsA &= ~FORMA_DESIGN;
  EXPECT_EQ(SendMessage(w, DFFM_FETCHFIRSTROW, 0, 0), 0);  // no block
}

}  // namespace
