// The list fillers on the sample database and on string and sort blocks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_services.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Reads through the LB_ messages, so it serves list boxes only; the combo box below is counted
// with CB_GETCOUNT instead. LB_GETTEXT is given no buffer size, so a row must stay under 256
// characters.
std::vector<std::string> Rows(HWND list) {
  std::vector<std::string> out;
  int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[256] = {};
    SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    out.emplace_back(text);
  }
  return out;
}

// The size is passed in because the bytes hold NULs of their own, where strlen would stop at the
// first. The caller frees the handle.
HGLOBAL Block(const char* bytes, size_t size) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  memcpy(GlobalLock(h), bytes, size);
  GlobalUnlock(h);
  return h;
}

class KernelLists : public ::testing::Test {
 protected:
  // Both ORVEK_TEST_TMP and ORVEK_BUILD_DIR must be set by the test run, since a std::string
  // cannot be built from the null that getenv gives otherwise. The variables are set before any
  // kernel call of the test.
  void SetUp() override {
    std::string tmp = getenv("ORVEK_TEST_TMP");
    setenv("ORVEK_CONFIG_HOME", (tmp + "/config").c_str(), 1);
    setenv("ORVEK_NO_KEYRING", "1", 1);
    setenv("ORVEK_SAMPLES_DIR", (std::string(getenv("ORVEK_BUILD_DIR")) + "/samples").c_str(), 1);
    list_ = CreateWindow("LISTBOX", "", WS_POPUP | LBS_HASSTRINGS, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override {
    // Zero means that the test never connected, as in the sort list test.
    if (cursor_) DBSDISCONNECT(cursor_);
    DestroyWindow(list_);
  }
  void Connect() { ASSERT_TRUE(DBCNCONNECT(nullptr, &cursor_, "DEMO", "", "")); }
  HWND list_ = nullptr;
  DBCURSOR cursor_ = 0;
};

TEST_F(KernelLists, TablesColumnsAndValuesOfTheSampleDatabase) {
  Connect();
  ASSERT_TRUE(LISTLISTTABLESTYPE(list_, cursor_, "SYSADM", LISTTABLES_TABLES, FALSE));
  auto tables = Rows(list_);
  EXPECT_THAT(tables, Contains("EMPLOYEES"));
  int row = LISTFINDLISTEDITEM(list_, "EMPLOYEES");
  ASSERT_GE(row, 0);
  EXPECT_EQ(SendMessage(list_, LB_GETITEMDATA, row, 0), 1);  // a table
  EXPECT_EQ(LISTFINDLISTEDITEM(list_, "employees"), -1);     // exact match only

  // Each fill starts from an empty list, so the rows checked next come from that call alone;
  // columns[0] below has to be a column name, not a table.
  SendMessage(list_, LB_RESETCONTENT, 0, 0);
  ASSERT_TRUE(LISTLISTCOLUMNS(list_, cursor_, "EMPLOYEES", "SYSADM", FALSE, LISTCOLS_NOTNULLDATA, 0));
  auto columns = Rows(list_);
  ASSERT_FALSE(columns.empty());

  SendMessage(list_, LB_RESETCONTENT, 0, 0);
  // The last argument is expected to cap the rows read: 2 gives two entries here, and 3 gives
  // three in the combo box below.
  ASSERT_TRUE(LISTLISTDATA(list_, cursor_, "EMPLOYEES", columns[0].c_str(), 0, TRUE, 2));
  EXPECT_EQ(Rows(list_).size(), 2u);
  // The fill leaves a property on the window, and LISTFREEDLGPROPS has to take it off again.
  EXPECT_NE(GetProp(list_, "LISTDATAPROP"), nullptr);
  LISTFREEDLGPROPS(list_, 0);
  EXPECT_EQ(GetProp(list_, "LISTDATAPROP"), nullptr);

  // A name with a quote stays a name: nothing is read, nothing else runs.
  SendMessage(list_, LB_RESETCONTENT, 0, 0);
  EXPECT_FALSE(LISTLISTDATA(list_, cursor_, "EMPLOYEES", "x\" FROM EMPLOYEES; --", 0, TRUE, -1));
  EXPECT_TRUE(Rows(list_).empty());

  // A combo box of a class built on "COMBOBOX" is filled as the caller's word says.
  WNDCLASS combo{};
  // Copying the class information keeps the combo box's window procedure under another class name,
  // so the class name alone cannot tell the filler what it is filling; the 1 passed to
  // LISTLISTDATA does.
  ASSERT_TRUE(GetClassInfo(nullptr, "COMBOBOX", &combo));
  combo.lpszClassName = "KtBuiltOnCombo";
  combo.hInstance = GetModuleHandle(nullptr);
  RegisterClass(&combo);
  HWND box = CreateWindow("KtBuiltOnCombo", "", WS_POPUP | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 0, 200, 200,
                          nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(LISTLISTDATA(box, cursor_, "EMPLOYEES", columns[0].c_str(), 1, TRUE, 3));
  EXPECT_EQ(SendMessage(box, CB_GETCOUNT, 0, 0), 3);
  // The properties hang on the window handle, so they are released while the window still exists.
  LISTFREEDLGPROPS(box, 0);
  DestroyWindow(box);

  // The temporary cursor is separate from cursor_, which is the one TearDown disconnects, so the
  // test has to close it here.
  DBCURSOR temp = LISTGETTEMPCURSOR(nullptr, cursor_);
  EXPECT_NE(temp, 0);
  if (temp) DBSDISCONNECT(temp);
}

TEST_F(KernelLists, SortListsRoundTrip) {
  // The size takes in the literal's own closing NUL: 5 + 4 + 11 + 5 = 25 bytes of strings, and one
  // more for the empty string that ends the block.
  HGLOBAL pairs = Block("NAME\0ASC\0EMP.SALARY\0DESC\0", 26);
  ASSERT_TRUE(LISTLISTORDERBYSTRING(list_, pairs));
  // A row shows the direction before the name, while the block stores the name first; building the
  // block back has to swap them again.
  EXPECT_THAT(Rows(list_), ElementsAre("ASC\tNAME", "DESC\tEMP.SALARY"));
  HGLOBAL back = LISTBUILDORDERBYSTRING(list_);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(STRGAREBLOCKSEQUAL(pairs, back));
  GlobalFree(back);
  GlobalFree(pairs);
  SendMessage(list_, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(LISTBUILDORDERBYSTRING(list_), nullptr);  // an empty list has no sort list

  HGLOBAL strings = Block("A\0B\0", 5);
  ASSERT_TRUE(LISTLISTSTRINGBLOCK(list_, strings, FALSE));
  EXPECT_THAT(Rows(list_), ElementsAre("A", "B"));
  GlobalFree(strings);
}

}  // namespace
