// The run-mode dialogs and the sort list: "SortData" driven as a user would (a column added
// twice keeps one entry, the last entry removed drops the list, another table applies the
// pending changes first, Cancel keeps what was stored), the sort list kept in step with
// renamed and deleted columns, the dialog caption; "ApplyEditsConflict" over a row cache's
// refused rows restores what is ticked; and the run-time utilities.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_internal.h"
#include "form/core/form_resource.h"
#include "form/core/tests/form_fixture.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/row_cache.h"
#include "form/runtime/run_dialogs.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/automation.h"
#include "form/runtime/tests/write_fixture.h"
#include "tests/support/api_fixture.h"

namespace {

namespace automation = win::automation;

// A literal with its embedded NULs, without the one the compiler adds.
template <size_t N>
std::string L(const char (&text)[N]) {
  // The length has to be passed because the plain char pointer constructor stops at the first NUL.
  // L("ASC\tLASTNAME\0\0") is 14 bytes: 12 of text and the two NULs.
  return std::string(text, N - 1);
}

// The size counts the embedded NULs, so the stored bytes can be compared whole with what SortList
// reads back.
void SetSort(FormObject* o, const std::string& list) {
  FomSetProp(o, FOMP_SORTLIST, list.data(), static_cast<SHORT>(list.size()));
}

// Gives the raw bytes, NULs included. "(none)" stands for a property that is not there, which
// keeps a dropped list apart from one stored empty.
std::string SortList(FormObject* o) {
  void* data = nullptr;
  WORD length = 0;
  if (!FomGetPropPtr(o, FOMP_SORTLIST, &data, &length)) return "(none)";
  return std::string(static_cast<const char*>(data), length);
}

// Sends what the control itself would send: its id in wParam, its window handle and the
// notification code in the low and high word of lParam. SendMessage returns after the dialog has
// handled it, so the result can be read on the next line.
void Press(HWND dialog, int id, WORD code = BN_CLICKED) {
  SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELONG(HandleToWord(GetDlgItem(dialog, id)), code));
}
// LB_SETCURSEL does not notify the parent, so the selection change is sent by hand. Without it the
// dialog would not learn of the new selection.
void Pick(HWND dialog, int list, int index) {
  SendDlgItemMessage(dialog, list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  Press(dialog, list, LBN_SELCHANGE);
}
std::vector<std::string> Items(HWND dialog, int list) {
  std::vector<std::string> out;
  int n = static_cast<int>(SendDlgItemMessage(dialog, list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[128] = "";
    SendDlgItemMessage(dialog, list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

// A form on EMP with two fields and a table window on DEPT with one column.
struct SortDialog : formtest::FormFixture {
  FormObject *lastName = nullptr, *firstName = nullptr, *details = nullptr, *deptName = nullptr;
  // Parent of the dialog under test. The caption test also lends it to fields that need a window.
  HWND owner = nullptr;

  void SetUp() override {
    FormFixture::SetUp();
    // 24 bytes: 11 for the first name with its NUL, 12 for the second, and the literal's own NUL,
    // which closes the list.
    FomSetProp(form, FOMP_FORMAT, "SYSADM.EMP\0SYSADM.DEPT\0", 24);
    lastName = Field(form, "LASTNAME", "EMP");
    firstName = Field(form, "FIRSTNAME", "EMP");
    details = Add("Tabellenfenster", form, "Details");
    // Four letters and their NUL.
    FomSetProp(details, FOMP_TABLE, "DEPT", 5);
    deptName = Field(details, "DNAME", "DEPT");
    owner = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    automation::ClearAnswers();
    DestroyWindow(owner);
    FormFixture::TearDown();
  }
  // The parent decides the kind: a data field directly on the form, a table column inside a table
  // window. The binding is table, NUL, column, NUL and a closing NUL, so EMP and LASTNAME give
  // 3+1+8+1+1 = 14 bytes.
  FormObject* Field(FormObject* parent, const char* name, const char* table) {
    FormObject* o = Add(parent == form ? "Datenfeld" : "Tabellenspalte", parent, name);
    std::string binding = std::string(table) + '\0' + name + '\0' + '\0';
    FomSetProp(o, FOMP_BINDING, binding.data(), static_cast<SHORT>(binding.size()));
    o->dataType = DBTYPE_VARCHAR;
    return o;
  }
  // The script must be queued before the dialog opens, because the call does not come back until
  // the script has closed it. The result is 1 after OK and 0 after Cancel.
  int Run(automation::DialogScript script) {
    automation::AnswerDialog("SortData", std::move(script));
    return FrtRunSortDialog(owner, &document, form);
  }
};

TEST_F(SortDialog, AColumnAddedTwiceKeepsOneEntryWithItsDirection) {
  std::vector<std::string> columns, sorted;
  // In this dialog list 70 holds the columns and list 71 the sort entries. Radio buttons 30 and 31
  // choose ascending and descending, button 100 adds, 101 removes and 103 moves up.
  int result = Run([&](HWND d) {
    columns = Items(d, 70);
    Pick(d, 70, 0);
    CheckRadioButton(d, 30, 31, 31);
    Press(d, 100);  // LASTNAME descending
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 105)));
    CheckRadioButton(d, 30, 31, 30);
    Press(d, 100);  // again, ascending this time: its entry is selected, nothing added
    Pick(d, 70, 1);
    CheckRadioButton(d, 30, 31, 30);
    Press(d, 70, LBN_DBLCLK);  // FIRSTNAME ascending by a double click
    // The list now reads LASTNAME, FIRSTNAME, so index 1 is FIRSTNAME. Moving it up makes it the
    // first criterion.
    Pick(d, 71, 1);
    Press(d, 103);  // moved up
    // Read before OK, while the list box still exists.
    sorted = Items(d, 71);
    Press(d, IDOK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(columns, (std::vector<std::string>{"LASTNAME", "FIRSTNAME"}));
  EXPECT_EQ(sorted, (std::vector<std::string>{"ASC\tFIRSTNAME", "DESC\tLASTNAME"}));
  // Each entry is direction, tab, column and NUL, and one more NUL ends the list. LASTNAME is
  // still DESC, so the second add did not overwrite its direction.
  EXPECT_EQ(SortList(form), L("ASC\tFIRSTNAME\0DESC\tLASTNAME\0\0"));
}

TEST_F(SortDialog, RemovingTheLastEntryDropsTheListAndCancelKeepsWhatWasStored) {
  SetSort(form, L("DESC\tLASTNAME\0\0"));
  bool descending = false;
  // Nothing is picked before the remove button is pressed: the dialog opens with the first entry
  // selected, and its direction shows in the radio buttons.
  EXPECT_EQ(Run([&](HWND d) {
              descending = IsDlgButtonChecked(d, 31) != 0;  // the first entry is selected and shown
              Press(d, 101);
              EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 101)));
              Press(d, IDCANCEL);
            }),
            0);
  EXPECT_TRUE(descending);
  EXPECT_EQ(SortList(form), L("DESC\tLASTNAME\0\0"));
  // The same removal again, this time confirmed. It can only work because Cancel left the stored
  // entry in place.
  EXPECT_EQ(Run([&](HWND d) {
              Press(d, 101);
              Press(d, IDOK);
            }),
            1);
  EXPECT_EQ(SortList(form), "(none)");
}

TEST_F(SortDialog, AnotherTableAppliesThePendingChangesFirst) {
  std::vector<std::string> tables, detailColumns;
  Run([&](HWND d) {
    int n = static_cast<int>(SendDlgItemMessage(d, 180, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[64] = "";
      SendDlgItemMessage(d, 180, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      tables.push_back(text);
    }
    Pick(d, 70, 0);
    Press(d, 100);
    // CB_SETCURSEL is silent just as LB_SETCURSEL is, so the dialog hears of the new table through
    // the CBN_SELCHANGE that follows.
    SendDlgItemMessage(d, 180, CB_SETCURSEL, 1, 0);
    Press(d, 180, CBN_SELCHANGE);
    detailColumns = Items(d, 70);
    EXPECT_TRUE(Items(d, 71).empty());
    Pick(d, 70, 0);
    Press(d, 100);
    Press(d, IDCANCEL);  // the table window's entry was not applied
  });
  EXPECT_EQ(tables, (std::vector<std::string>{"SYSADM.EMP", "Details"}));
  EXPECT_EQ(detailColumns, std::vector<std::string>{"DNAME"});
  // The form's entry survives the Cancel because it was stored when the table changed; Cancel
  // gives up only what was pending for Details. No direction was chosen, so the column went in
  // ascending.
  EXPECT_EQ(SortList(form), L("ASC\tLASTNAME\0\0"));
  EXPECT_EQ(SortList(details), "(none)");
}

TEST_F(SortDialog, TheListFollowsRenamedAndDeletedColumns) {
  SetSort(form, L("ASC\tFIRSTNAME\0DESC\tLASTNAME\0\0"));
  // 2 stands for descending, 1 for ascending and 0 for a column that is not in the sort list.
  EXPECT_EQ(FrtSortDirection(lastName), 2);
  EXPECT_EQ(FrtSortDirection(firstName), 1);
  // The answer depends on the direction passed as well as on the column: LASTNAME is sorted
  // descending, so asking with 1 gives 0.
  EXPECT_EQ(FrtSortIndex(lastName, 2), 1);
  EXPECT_EQ(FrtSortIndex(lastName, 1), 0);
  EXPECT_EQ(FrtSortDirection(deptName), 0);
  // Only the matching entry's name changes, while its place and direction stay. The result is
  // FALSE when the list lacks the column or, as with the table window below, there is no list.
  EXPECT_TRUE(FrtRenameSortColumn(form, "LASTNAME", "NAME"));
  EXPECT_EQ(SortList(form), L("ASC\tFIRSTNAME\0DESC\tNAME\0\0"));
  EXPECT_FALSE(FrtRenameSortColumn(form, "GONE", "X"));
  EXPECT_FALSE(FrtRenameSortColumn(details, "DNAME", "X"));
  // The rename above was given only strings, so the object gets its new name separately. Now the
  // object and its list entry agree on NAME.
  FomSendMessage(lastName, FOMM_SETNAME, reinterpret_cast<LPARAM>("NAME"), 0);
  // Deleting a sort criterion asks first: No keeps the column and the sort.
  automation::AnswerMessageBox("Sortierkriterium", IDNO);
  // FALSE tells the caller not to delete the column.
  EXPECT_FALSE(FrtRemoveSortColumn(lastName));
  EXPECT_EQ(SortList(form), L("ASC\tFIRSTNAME\0DESC\tNAME\0\0"));
  automation::AnswerMessageBox("Sortierkriterium", IDYES);
  EXPECT_TRUE(FrtRemoveSortColumn(lastName));
  EXPECT_EQ(SortList(form), L("ASC\tFIRSTNAME\0\0"));
  automation::AnswerMessageBox("Sortierkriterium", IDYES);
  EXPECT_TRUE(FrtRemoveSortColumn(firstName));
  EXPECT_EQ(SortList(form), "(none)");
  EXPECT_TRUE(FrtRemoveSortColumn(deptName));  // not sorted: deleted without asking
}

TEST_F(SortDialog, TheCaptionNamesTheCurrentObjectOrSeveral) {
  HWND dialog = CreateWindow("STATIC", "Eigenschaften", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  char title[64] = "";
  // Without a form no marked objects are counted: the result is 0 and the caption shows the object
  // passed.
  EXPECT_EQ(FrtSetDialogCaption(dialog, nullptr, lastName), 0);
  GetWindowText(dialog, title, sizeof title);
  EXPECT_STREQ(title, "Eigenschaften - [LASTNAME]");
  FormObject* unnamed = Add("Datenfeld", form);
  FrtSetDialogCaption(dialog, nullptr, unnamed);
  GetWindowText(dialog, title, sizeof title);
  EXPECT_STREQ(title, "Eigenschaften - [Aktuelles Objekt]");
  FomSetFlags(lastName, FOMF_MARKED, TRUE);
  FomSetFlags(firstName, FOMF_MARKED, TRUE);
  // Being marked is not enough, so both fields borrow the owner's handle for this check.
  lastName->window = owner;  // marked windowed objects count
  firstName->window = owner;
  EXPECT_EQ(FrtSetDialogCaption(dialog, form, lastName), 2);
  GetWindowText(dialog, title, sizeof title);
  EXPECT_STREQ(title, "Eigenschaften - [Mehrere Objekte]");
  // The borrowed handles are taken back because TearDown destroys the owner before the form goes.
  lastName->window = firstName->window = nullptr;
  DestroyWindow(dialog);
}

// The dialogs nothing opens end with 1 on OK and 0 on Cancel; "Print" starts with its
// options 30 and 33 set.
TEST(PlainDialogs, EndWithOkAndCancel) {
  // The name is the dialog template's resource name and also the key under which the scripted
  // answer is queued.
  const struct {
    const char* name;
    DLGPROC proc;
  } dialogs[] = {{"GotoRecord", DLGGOTORECORD}, {"DeleteQuery", DLGDELETEQUERY}, {"SaveQuery", DLGSAVEQUERY},
                 {"UseQuery", DLGUSEQUERY},     {"Print", DLGPRINT}};
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.name);
    for (int button : {IDOK, IDCANCEL}) {
      bool printOptions = false;
      automation::AnswerDialog(d.name, [&](HWND dialog) {
        printOptions = IsDlgButtonChecked(dialog, 30) && IsDlgButtonChecked(dialog, 33);
        Press(dialog, button);
      });
      // DialogBoxParam returns the value the dialog procedure ended with. The script has run by
      // then, so printOptions is filled in for the check below.
      EXPECT_EQ(DialogBoxParam(FormModuleInstance(), d.name, nullptr, d.proc, 0), button == IDOK ? 1 : 0);
      EXPECT_EQ(printOptions, std::string(d.name) == "Print");
    }
  }
}

// ---- The apply conflict dialog over a cache's refused rows ----

// The form query's owner of the writing classes' fixture: tables and columns as given.
using formtest::Owner;
using formtest::OwnerProc;

// Provides what a row cache needs: the table window classes, the SQL engine, a window for the
// statement and a connection. They are set up in that order, and the connection goes before the
// window and the cache in TearDown.
class ApplyConflict : public orvek_test::ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    appkrn::table::RegisterTableClasses();
    ASSERT_TRUE(SqleInit(FormModuleInstance()));
    window_ = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SqleConnectionInfo login{};
    lstrcpyn(login.database, "TESTDB", sizeof login.database);
    lstrcpyn(login.user, "SYSADM", sizeof login.user);
    connection_ = SqleAddConnection(&login);
    ASSERT_TRUE(connection_);
  }
  void TearDown() override {
    automation::ClearAnswers();
    SqleRemoveConnection(connection_);
    DestroyWindow(window_);
    CacheTerminate();
    ApiTest::TearDown();
  }
  HWND window_ = nullptr;
  WORD connection_ = 0;
};

// Each case edits a fetched row, may add a new one, saves both as refused and runs the statement
// again. That run opens the dialog, and the cache afterwards shows which rows came back.
TEST_P(ApplyConflict, TheRefusedRowsTickedComeBackAtTheNextRun) {
  struct Case {
    const char* name;
    bool withInsert;
    int untick;         // 0, or the box the user clears
    int button;
    bool updateBoxOn, insertBoxOn;  // as the dialog starts
    // Whether the edited value and the new row are in the cache again after the dialog.
    bool updateBack, insertBack;
  } cases[] = {
      {"both ticked", true, 0, IDOK, true, true, true, true},
      {"the inserts cleared", true, 131, IDOK, true, true, true, false},
      {"no refused insert: its box off", false, 0, IDOK, true, false, true, false},
      // Nothing was chosen: no row the user typed is dropped.
      {"cancelled after clearing the inserts", true, 131, IDCANCEL, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both strings are lists of NUL-ended names closed by another NUL: one table and its two
    // columns.
    Owner o{std::string("SYSADM.DEPT") + '\0' + '\0', std::string("DEPT.DEPTNO") + '\0' + "DEPT.NAME" + '\0' + '\0'};
    SqleStatementDesc d{window_, 0, SQLE_SOURCE_FORM, reinterpret_cast<LPARAM>(&o), OwnerProc, connection_, "SELECT",
                        nullptr};
    SqleStatement* s = SqleCreateStatement(&d);
    ASSERT_TRUE(s);
    ASSERT_TRUE(SqleRun(s, SQLE_STEPS_REQUERY));
    WORD id = CacheCreate(s, nullptr, 0);
    ASSERT_TRUE(id);
    CacheRestart(id);
    auto* columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0));
    TBLCOLARRAYDREF(columns, 0)->flags |= TCF_KEY1;
    // Cells are addressed by the column's own number, not by its place in the array.
    WORD name = TBLCOLARRAYDREF(columns, 1)->colno;
    // Row 1 is edited below, so rows 0 and 1 are fetched first.
    for (LONG r = 0; r < 2; ++r) ASSERT_TRUE(SqleFetchRow(s, r));
    ASSERT_TRUE(CacheSetCell(id, 1, name, "Edited", 0, 0));
    CacheSetCellModified(id, name, 1, DBTYPE_VARCHAR, TRUE);  // typed: only such cells go back
    CacheSetRowFlags(id, 1, MAKELONG(1, ROW_UPDATED));
    if (c.withInsert) {
      LONG added = CacheAddRow(id);
      ASSERT_TRUE(added);
      ASSERT_TRUE(CacheSetCell(id, added, TBLCOLARRAYDREF(columns, 0)->colno, "99", 0, 0));
      ASSERT_TRUE(CacheSetCell(id, added, name, "New", 0, 0));
    }
    ASSERT_TRUE(CacheCreateFailedTable(id));
    CacheSaveFailedRows(id, ROW_INSERTED, ROW_DELETED | ROW_APPLIED);
    // ROW_INSERTED is among the excluded flags here, so a new row is not saved a second time as an
    // update.
    CacheSaveFailedRows(id, ROW_UPDATED, ROW_INSERTED | ROW_DELETED | ROW_APPLIED);
    std::string tables;
    bool updateOn = false, insertOn = false;
    // Queued now but run inside the CacheRestart below. The locals it captures by reference are
    // checked only after that call.
    automation::AnswerDialog("ApplyEditsConflict", [&](HWND dialog) {
      char text[64] = "";
      GetDlgItemText(dialog, 90, text, sizeof text);
      tables = text;
      // A box counts as on only when it is both ticked and enabled.
      updateOn = IsDlgButtonChecked(dialog, 130) && IsWindowEnabled(GetDlgItem(dialog, 130));
      insertOn = IsDlgButtonChecked(dialog, 131) && IsWindowEnabled(GetDlgItem(dialog, 131));
      if (c.untick) CheckDlgButton(dialog, c.untick, 0);
      Press(dialog, c.button);
    });
    // The next run of the statement asks.
    CacheClear(id, 1);
    CacheSetTableMode(id, 0);
    CacheRestart(id);
    EXPECT_EQ(tables, "SYSADM.DEPT");
    EXPECT_EQ(updateOn, c.updateBoxOn);
    EXPECT_EQ(insertOn, c.insertBoxOn);
    // The restart emptied the cache's view of the result, so the rows up to 1 are fetched before
    // the cell is read.
    CacheSendTable(id, TBLM_FETCHTOROW, 0, 1);
    char cell[64] = "";
    CacheGetCell(id, 1, name, cell, sizeof cell, FALSE);
    EXPECT_EQ(std::string(cell) == "Edited", c.updateBack);
    // A restored insert shows up as the first new row, carrying ROW_INSERTED.
    EXPECT_EQ(CacheSendTable(id, TBLM_TESTROWFLAGS, ROW_INSERTED, TBL_FIRSTNEWROW) != 0, c.insertBack);
    // The statement goes before TearDown removes the connection it was created on.
    SqleDestroyStatement(s);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ApplyConflict, ::testing::Values(appkrn::db::kServerSqlite), orvek_test::EngineName);

// ---- Run-time utilities ----

TEST(RunUtils, BitsAcrossA64KStretch) {
  // Bit 65536 lies in byte 65536 / 8 = 8192, so the word holding it ends at byte 8193 and 8194
  // bytes are the least needed. The other 16 are slack.
  std::vector<BYTE> bits(8194 + 16, 0);
  // The index does not fit in 16 bits. Cut down to a WORD it would become 0 and set the first bit
  // instead.
  FrtBitSet(bits.data(), 65536);
  EXPECT_EQ(bits[8192], 1);  // bit 0 of the word at byte 8192
  EXPECT_TRUE(FrtBitTest(bits.data(), 65536));
  FrtBitSet(bits.data(), 15);
  EXPECT_EQ(bits[1], 0x80);  // high bit of the first little-endian word
  // Two toggles cancel out, so bit 15 must still be set.
  FrtBitToggle(bits.data(), 15);
  FrtBitToggle(bits.data(), 15);
  EXPECT_TRUE(FrtBitTest(bits.data(), 15));
  FrtBitClear(bits.data(), 65536);
  EXPECT_FALSE(FrtBitTest(bits.data(), 65536));
}

TEST(RunUtils, ACopyOfAGlobalBlockAndAMessageBoxOfStringIds) {
  EXPECT_EQ(FrtCopyGlobal(nullptr), nullptr);
  // Four letters and the NUL.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 5);
  std::memcpy(GlobalLock(block), "abcd", 5);
  GlobalUnlock(block);
  HGLOBAL copy = FrtCopyGlobal(block);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy, block);
  EXPECT_EQ(GlobalSize(copy), GlobalSize(block));
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(copy)), "abcd");
  GlobalUnlock(copy);
  // The copy is a block of its own, so both are freed.
  GlobalFree(copy);
  GlobalFree(block);

  // An array and not a pointer to a literal, since the characters are replaced in place.
  char text[16] = "a-b-c";
  FrtReplaceChar(text, '-', '+');
  EXPECT_STREQ(text, "a+b+c");

  // A string id as text and a pointer as caption: only the text is loaded.
  automation::ClearMessageBoxes();
  // The answer is matched by the caption, so it must be the same text as the one passed to
  // FrtMessageBox.
  automation::AnswerMessageBox("Eigene", IDOK);
  EXPECT_EQ(FrtMessageBox(FormModuleInstance(), nullptr, MAKEINTRESOURCE(IDS_FORM_NOMEMORY), "Eigene", MB_OK), IDOK);
  ASSERT_EQ(automation::MessageBoxesShown().size(), 1u);
  // \xfc is the u umlaut in the Windows ANSI code page. The escape ends there because the g after
  // it is not a hex digit.
  EXPECT_EQ(automation::MessageBoxesShown()[0].text, "Nicht gen\xfcgend Speicher, um die Aktion zu beenden!");
  EXPECT_EQ(automation::MessageBoxesShown()[0].caption, "Eigene");
}

}  // namespace
