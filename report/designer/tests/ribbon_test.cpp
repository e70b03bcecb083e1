// The format ribbon: its value checks, the format a field gets from a new expression,
// and (with a selection) what the ribbon shows and what its changes do to the fields.
#include "report/designer/rdx_ribbon.h"
#include "report/designer/tests/ribbon_fixture.h"

namespace designer_test {
namespace {

namespace automation = win::automation;

TEST_F(RibbonTest, PointSizesAreHalfPointsFromFourTo127AndAHalf) {
  HWND control = CreateWindow("EDIT", "", WS_CHILD, 0, 0, 50, 20, design_, nullptr, nullptr, nullptr);
  automation::AnswerMessageBox("Folioframe", IDOK, -1);
  struct Case {
    LONG hundredths;
    BOOL accepted;
  } cases[] = {{400, TRUE}, {12750, TRUE}, {450, TRUE}, {1000, TRUE}, {375, FALSE}, {12800, FALSE},
               {1025, FALSE}, {0, FALSE}, {-400, FALSE}};
  for (const Case& c : cases) {
    automation::ClearMessageBoxes();
    SetFocus(design_);
    EXPECT_EQ(CheckPointSize(c.hundredths, design_, control), c.accepted) << c.hundredths;
    if (c.accepted) {
      EXPECT_TRUE(automation::MessageBoxesShown().empty()) << c.hundredths;
      continue;
    }
    ASSERT_EQ(automation::MessageBoxesShown().size(), 1u) << c.hundredths;
    const auto& box = automation::MessageBoxesShown()[0];
    EXPECT_EQ(box.text, "Die Punktgr\xF6\xDF" "e mu\xDF zwischen 4.0 und 127.5 gesetzt werden.");
    EXPECT_EQ(box.style & 0xF0, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(GetFocus(), control) << "the focus goes back to the control";
  }
}

TEST_F(RibbonTest, FormatPicturesAreCheckedForTheFieldsType) {
  automation::AnswerMessageBox("Fehler beim Formatwert", IDCANCEL, -1);
  EXPECT_FALSE(CheckNumberPicture(nullptr));
  EXPECT_FALSE(CheckDatePicture(nullptr));
  struct Case {
    int type;  // 0 number, 1 date, 2 string
    const char* picture;
    bool accepted;
    const char* told;  // the message box text of a refusal
  } cases[] = {
      {0, "", true, nullptr},
      {0, "#,##0.00", true, nullptr},
      {0, "dd.mm.yyyy", false, "Ung\xFCltiges Zahlen-Format"},
      {1, "", true, nullptr},
      {1, "dd.mm.yyyy", true, nullptr},
      {1, "'Tag'", false, "Ung\xFCltiges Datum/Zeit-Format"},
      {2, "dd.mm.yyyy", true, nullptr},
      {2, "nothing at all", true, nullptr},
  };
  for (const Case& c : cases) {
    automation::ClearMessageBoxes();
    DWORD answer = CheckFormatValue(inst_, c.picture, design_, c.type);
    EXPECT_EQ(LOWORD(answer), c.accepted ? 1 : 0) << c.type << " " << c.picture;
    EXPECT_EQ(HIWORD(answer), 0) << c.type << " " << c.picture;
    if (c.accepted) {
      EXPECT_TRUE(automation::MessageBoxesShown().empty());
      continue;
    }
    ASSERT_EQ(automation::MessageBoxesShown().size(), 1u);
    EXPECT_EQ(automation::MessageBoxesShown()[0].text, c.told);
    EXPECT_EQ(automation::MessageBoxesShown()[0].style & 0x0F, static_cast<UINT>(MB_RETRYCANCEL));
  }
  // Retry is told back in the high word.
  automation::AnswerMessageBox("Fehler beim Formatwert", IDRETRY);
  EXPECT_EQ(CheckFormatValue(inst_, "'Tag'", design_, 1), static_cast<DWORD>(MAKELONG(0, 1)));
}

// The hook a host may set: a format for the input "Hired".
LONG CALLBACK HiredFormat(HWND, HWND, WORD, DWORD, WORD input, LPCSTR text, LPSTR format) {
  if (std::strcmp(text, "Hired") != 0) return 0;
  std::strcpy(format, "dd.mm.yy");
  return input ? 1 : 0;
}

TEST_F(RibbonTest, ANewExpressionOfAnotherTypeBringsItsFormat) {
  WORD amount = Parse("Amount"), twice = Parse("Amount * 2"), time = Parse("CurrentTime()"),
       date = Parse("CurrentDate()"), hired = Parse("Hired"), later = Parse("Hired + 1"), name = Parse("Name");
  struct Case {
    const char* what;
    WORD from, to;
    BOOL changes;
    const char* format;
  } cases[] = {
      {"number to the current time", amount, time, TRUE, "hh:mm:ss"},
      {"number to the current date", amount, date, TRUE, ""},
      {"number to another date", amount, later, TRUE, ""},
      {"no expression to a number", 0, twice, TRUE, ""},
      {"date to a text", time, name, TRUE, ""},
      {"number to number", amount, twice, FALSE, ""},
      {"date to date", later, time, FALSE, ""},
      {"to no expression", twice, 0, TRUE, ""},
  };
  for (const Case& c : cases) {
    char format[80] = "unchanged";
    EXPECT_EQ(DeriveFieldFormat(inst_, c.from, c.to, format), c.changes) << c.what;
    EXPECT_STREQ(format, c.changes ? c.format : "unchanged") << c.what;
  }

  // The host's hook is asked for an input's own expression only.
  Send(RDXM_SETHOOK, 6, reinterpret_cast<LPARAM>(&HiredFormat));
  char format[80] = {};
  EXPECT_TRUE(DeriveFieldFormat(inst_, amount, hired, format));
  EXPECT_STREQ(format, "dd.mm.yy");
  EXPECT_TRUE(DeriveFieldFormat(inst_, amount, hired, format, FALSE));
  EXPECT_STREQ(format, "");
  EXPECT_TRUE(DeriveFieldFormat(inst_, amount, later, format));
  EXPECT_STREQ(format, "");

  // The design window sets a field's format when an item's expression changes.
  WORD field = AddField(0, 1000, amount, 0, "#,##0");
  ASSERT_NE(field, 0);
  Send(RDXM_EXPRCHANGED, field, MAKELONG(amount, twice));
  EXPECT_STREQ(Field(field).format, "#,##0");
  Send(RDXM_EXPRCHANGED, field, MAKELONG(amount, time));
  EXPECT_STREQ(Field(field).format, "hh:mm:ss");
}

}  // namespace
}  // namespace designer_test
