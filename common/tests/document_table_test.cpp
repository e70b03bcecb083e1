// The result table a document makes: the width most columns get, and a table that cannot
// be made, which still frees its creation block and tells the user.
#include <gtest/gtest.h>

#include "common/document_table.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/win/automation.h"

namespace {

TEST(DocTableMeasure, ColumnWidthTakesDigitsForDatesCapsAtTwentyThreeAndKeepsTheTitle) {
  HDC dc = GetDC(nullptr);
  DocTableMeasure measure = {dc, 7, 9};
  const char* longTitle = "A column title that is longer than its data";
  int longTitleWidth = measure.TextWidth(longTitle);
  ASSERT_GT(longTitleWidth, 161);
  struct Case {
    int dataWidth;
    BYTE type;
    const char* title;
    int width;
  } cases[] = {
      {4, DBTYPE_CHAR, "", 28},                          // characters of average width
      {10, DBTYPE_DATE, "", 90},                         // dates and times are digits
      {10, DBTYPE_TIME, "", 90},
      {10, DBTYPE_DATETIME, "", 90},
      {100, DBTYPE_CHAR, "", 161},                       // at most 23 average characters
      {100, DBTYPE_DATE, "", 161},
      {0, DBTYPE_INTEGER, "", 10},                       // the margin stays
      {2, DBTYPE_CHAR, longTitle, longTitleWidth + 10},  // never narrower than the title
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dataWidth << " of type " << int(c.type) << " titled '" << c.title << "'");
    EXPECT_EQ(measure.ColumnWidth(c.dataWidth, c.type, c.title), c.width);
  }
  ReleaseDC(nullptr, dc);
}

TEST(DocCreateTableControl, ATableThatCannotBeMadeFreesItsBlockAndSaysSo) {
  HWND gone = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(gone);
  DestroyWindow(gone);
  win::automation::ClearMessageBoxes();
  win::automation::AnswerMessageBox("Orvek", IDOK);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, TableCreateBlockSize(2));
  ASSERT_TRUE(block);
  int filled = 0;
  DocTableHead head = {50, TCB_VIEW_TABLE, {0x1E, 0xD1, 0x18, 0x00}, nullptr};
  HWND table = DocCreateTableControl(gone, nullptr, block, 1, head,
                                     [&](WORD, TableCreateColumn&, const DocTableMeasure&) { ++filled; });
  EXPECT_EQ(table, nullptr);
  EXPECT_EQ(filled, 1);
  EXPECT_EQ(GlobalSize(block), 0u);
  EXPECT_EQ(win::automation::MessageBoxesShown().size(), 1u);
}

}  // namespace
