// Committing a field's typed text: stored in the current row and told to the page; an
// empty text refused with the required-field prompt where the column needs a value; a
// link column makes every dependent table window refill its link values; a long text's
// value is the row's own copy, not the caller's block.
#include "form/runtime/tests/write_fixture.h"
#include "platform/appkrn/appkrn_services.h"

namespace {

using formtest::Owner;
using V = std::vector<std::string>;
namespace automation = win::automation;

// A table window that notes the messages it is sent (the form module's own classes take
// the stand-ins' names).
std::vector<std::pair<FormObject*, UINT>>& Received() {
  static std::vector<std::pair<FormObject*, UINT>> received;
  return received;
}
LRESULT CALLBACK NotingTable(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  Received().push_back({o, message});
  return FOMDEFPROC(o, message, p1, p2);
}
FormObject* NotedTable(FormObject* parent) {
  static bool registered = [] {
    FomClassRecord r{};
    lstrcpyn(r.name, "NotingTable", sizeof r.name);
    r.type = FOMT_TABLE;
    r.classFlags = 9;
    r.proc = NotingTable;
    return FomRegisterClass(&r) != 0;
  }();
  return registered ? FomCreateObject("NotingTable", parent, FALSE) : nullptr;
}

class Commit : public formtest::WriteFixture {
 protected:
  // A table window's query over PAIRS at its first row, and a data field of it bound to
  // `column`.
  FormObject* Field(const char* column, BYTE type = DBTYPE_VARCHAR) {
    if (!source_) {
      source_ = Source(&query_);
      if (!source_ || !SqleFetchRow(source_, 0)) return nullptr;
      page_ = NotedTable(form_);
      FomSetProp(page_, FOMP_STATEMENT, &source_, sizeof source_);
    }
    FormObject* o = FomCreateObject("Datenfeld", page_, FALSE);
    std::string name = std::string("F") + column;
    FomSendMessage(o, FOMM_SETNAME, reinterpret_cast<LPARAM>(name.c_str()), 0);
    std::string binding = N("PAIRS") + '\0' + N(column) + '\0' + '\0';
    FomSetProp(o, FOMP_BINDING, binding.data(), static_cast<SHORT>(binding.size()));
    FomSetProp(o, FOMP_DATATYPE, &type, 1);
    return o;
  }
  TblColumn* Record(const char* column) {
    auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(source_, SQLEM_GETCOLUMNS, 0, 0));
    return TBLCOLARRAYDREF(columns, DBTLFINDCOLUMN(columns, (N("PAIRS") + "." + N(column)).c_str()));
  }
  std::string Cell(const char* column) {
    char text[256] = "";
    CacheGetCell(source_->cacheId, -1, Record(column)->colno, text, sizeof text - 1, FALSE);
    return text;
  }
  static int Sent(FormObject* o, UINT message) {
    return static_cast<int>(std::count(Received().begin(), Received().end(), std::pair{o, message}));
  }
  void TearDown() override {
    Received().clear();
    WriteFixture::TearDown();
  }

  Owner query_;
  FormObject* page_ = nullptr;
  SqleStatement* source_ = nullptr;
};

TEST_P(Commit, ATypedTextIsTheRowsCellAndThePageIsTold) {
  FormObject* name = Field("NAME");
  ASSERT_TRUE(name);
  std::string key = Cell("B");
  EXPECT_EQ(FrtCommitFieldText(name, "Zed"), 1);
  EXPECT_EQ(Cell("NAME"), "Zed");
  EXPECT_EQ(Cell("B"), key) << "the column before is left alone";
  EXPECT_EQ(Sent(page_, FOMM_COLUMNCHANGED), 1);
  // A text the column's type refuses stays out of the row.
  FormObject* salary = Field("SALARY", DBTYPE_DECIMAL);
  std::string before = Cell("SALARY");
  automation::AnswerMessageBox("Zahlenformat", IDOK);
  EXPECT_NE(FrtCommitFieldText(salary, "zw\xf6lf"), 1);
  EXPECT_EQ(Cell("SALARY"), before);
}

// An empty required field asks 89: Cancel drops the edit (2), OK keeps the field (0). A
// key or NOT NULL column left empty as it came (a new row's key the focus passes over) is
// no edit and is not asked about; neither is anything while the form moves the focus.
TEST_P(Commit, AnEmptyTextIsRefusedWhereTheFieldNeedsAValue) {
  struct Case {
    const char* column;
    bool required;
    WORD recordFlags;
    int button;  // 0: no prompt
    int answer;
  } cases[] = {
      {"NAME", true, 0, IDCANCEL, 2},
      {"HIRED", true, 0, IDOK, 0},
      {"NAME", false, TCF_NOTNULL | TCF_KEY2, 0, 1},
      {"NAME", false, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + std::to_string(c.required) + " " + std::to_string(c.recordFlags));
    FormObject* field = Field(c.column);
    ASSERT_TRUE(field);
    std::string before = Cell(c.column);
    WORD flags = Record(c.column)->flags;
    Record(c.column)->flags = static_cast<WORD>(flags | c.recordFlags);
    BYTE required = 0x01;
    if (c.required) FomSetProp(field, FOMP_VALIDATION, &required, 1);
    automation::ClearMessageBoxes();
    if (c.button) automation::AnswerMessageBox("Eingabepflicht", c.button);
    EXPECT_EQ(FrtCommitFieldText(field, ""), c.answer);
    auto& shown = automation::MessageBoxesShown();
    ASSERT_EQ(shown.size(), c.button ? 1u : 0u);
    if (c.button) {
      EXPECT_EQ(shown[0].caption, "Form Dokument Fehler");
      char name[FOM_NAMESIZE] = "";
      FomSendMessage(field, FOMM_GETNAME, reinterpret_cast<LPARAM>(name), 0);
      EXPECT_NE(shown[0].text.find(std::string(" ") + name + " besteht eine Eingabepflicht"), std::string::npos)
          << shown[0].text;
    }
    EXPECT_EQ(Cell(c.column), before);
    Record(c.column)->flags = flags;
  }
  FormObject* field = Field("NAME");
  BYTE required = 0x01;
  FomSetProp(field, FOMP_VALIDATION, &required, 1);
  automation::ClearMessageBoxes();
  FrtSetRequiredPrompt(FALSE);
  EXPECT_EQ(FrtCommitFieldText(field, ""), 1);
  FrtSetRequiredPrompt(TRUE);
  EXPECT_TRUE(automation::MessageBoxesShown().empty());
}

TEST_P(Commit, ALinkColumnRefillsEveryDependentTableWindow) {
  FormObject* link = Field("A", DBTYPE_INTEGER);
  ASSERT_TRUE(link);
  FomSetFlags(link, FOMF_LINKCOLUMN, TRUE);
  FormObject* first = NotedTable(page_);
  FormObject* second = NotedTable(page_);
  EXPECT_EQ(FrtCommitFieldText(link, "7"), 1);
  EXPECT_EQ(Sent(first, FOMM_FILLLINKVALUESALL), 1);
  EXPECT_EQ(Sent(second, FOMM_FILLLINKVALUESALL), 1);
}

// The caller's block goes when the commit returns: the field's long value is the row's.
TEST_P(Commit, ALongTextsValueIsTheRowsOwnCopy) {
  Owner query;
  std::string emp = "SYSADM.EMP", t = "EMP.";
  source_ = Source(&query, formtest::List({emp}), formtest::List({t + "EMPNO", t + "NAME", t + "NOTES"}));
  ASSERT_TRUE(source_ && SqleFetchRow(source_, 0));
  FomSetProp(form_, FOMP_STATEMENT, &source_, sizeof source_);
  FormObject* notes = FomCreateObject("Mehrzeiliges Textfeld", form_, FALSE);
  BYTE type = DBTYPE_LONGVARCHAR;
  FomSetProp(notes, FOMP_BINDING, "EMP\0NOTES\0", 11);
  FomSetProp(notes, FOMP_DATATYPE, &type, 1);
  FomLongValue value{};
  notes->value = &value;
  const char typed[] = "a longer note";
  auto* block = static_cast<char*>(JMEMALLOC(sizeof typed));
  std::memcpy(block, typed, sizeof typed);
  EXPECT_EQ(FrtCommitFieldText(notes, block), 1);
  JMEMFREE(block);
  ASSERT_TRUE(value.data);
  EXPECT_STREQ(static_cast<const char*>(value.data), typed);
  auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(source_, SQLEM_GETCOLUMNS, 0, 0));
  WORD colno = TBLCOLARRAYDREF(columns, DBTLFINDCOLUMN(columns, "EMP.NOTES"))->colno;
  EXPECT_EQ(value.data, CacheGetLongCell(source_->cacheId, -1, colno));
  notes->value = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Sqlite, Commit, ::testing::Values(appkrn::db::kServerSqlite), orvek_test::EngineName);

}  // namespace
