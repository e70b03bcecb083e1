// The format ribbon: its value checks, the format a field gets from a new expression,
// and (with a selection) what the ribbon shows and what its changes do to the fields.
#include "report/designer/ribbon/rdx_ribbon.h"
#include "report/designer/canvas/rdx_canvas.h"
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

namespace designer_test {
namespace {

TEST_F(RibbonTest, ShowsWhatTheSelectedFieldsHaveInCommonAndAStyleGoesToAllOfThem) {
  WORD a = AddField(0, 1000, Parse("Amount")), b = AddField(2000, 1500, Parse("Amount * 2"), a);
  SetFont(a, "Arial", 1000, true);
  SetFont(b, "Times New Roman", 1200, false);
  ShowRibbon();

  Select({a});
  EXPECT_EQ(Text(IDC_RIBBON_FONT), "Arial");
  EXPECT_EQ(Text(IDC_RIBBON_SIZE), Measure(1000, 2));
  EXPECT_EQ(Check(IDC_RIBBON_BOLD), 1);
  EXPECT_EQ(Text(IDC_RIBBON_POSITION), Measure(0));
  EXPECT_EQ(Text(IDC_RIBBON_WIDTH), Measure(1000));

  // Fonts, sizes, positions and widths that differ show nothing, or the third state.
  Select({a, b});
  EXPECT_EQ(SendMessage(Ctl(IDC_RIBBON_FONT), CB_GETCURSEL, 0, 0), -1);
  EXPECT_EQ(Text(IDC_RIBBON_SIZE), "");
  EXPECT_EQ(Check(IDC_RIBBON_BOLD), BST_INDETERMINATE);
  EXPECT_EQ(Text(IDC_RIBBON_POSITION), "");
  EXPECT_EQ(SendMessage(Ctl(IDC_RIBBON_WIDTH), CB_GETCOUNT, 0, 0), 2);  // "Dynamic", "Maximum"

  // Bold on both; the other styles and the fonts stay as they were.
  Click(IDC_RIBBON_BOLD);
  for (WORD f : {a, b}) EXPECT_EQ(Field(f).font.lfWeight, FW_BOLD) << f;
  EXPECT_STREQ(Field(b).font.lfFaceName, "Times New Roman");
  EXPECT_EQ(Field(b).font.lfHeight, 1200);
  EXPECT_EQ(Check(IDC_RIBBON_BOLD), 1);
  Click(IDC_RIBBON_ITALIC);
  for (WORD f : {a, b}) EXPECT_EQ(Field(f).font.lfItalic, 1) << f;

  // A face and a size chosen from the lists.
  Choose(IDC_RIBBON_FONT, "Courier New");
  Choose(IDC_RIBBON_SIZE, Measure(1400, 2).c_str());
  for (WORD f : {a, b}) {
    EXPECT_STREQ(Field(f).font.lfFaceName, "Courier New") << f;
    EXPECT_EQ(Field(f).font.lfHeight, 1400) << f;
  }
  EXPECT_EQ(Text(IDC_RIBBON_FONT), "Courier New");
}

TEST_F(RibbonTest, ATypedPointSizeIsCheckedBeforeItReachesTheFields) {
  WORD a = AddField(0, 1000, Parse("Amount")), b = AddField(2000, 1000, Parse("Name"), a);
  ShowRibbon();
  Select({a, b});
  automation::AnswerMessageBox("Folioframe", IDOK, -1);
  struct Case {
    const char* typed;
    SHORT expected;  // lfHeight of both fields afterwards
    bool told;
  } cases[] = {{"14", 1400, false}, {"9,5", 950, false}, {"3", 950, true}, {"200", 950, true},
               {"10,25", 950, true}, {"zehn", 950, true}, {"127,5", 12750, false}};
  for (const Case& c : cases) {
    automation::ClearMessageBoxes();
    Type(IDC_RIBBON_SIZE, c.typed);
    for (WORD f : {a, b}) EXPECT_EQ(Field(f).font.lfHeight, c.expected) << c.typed;
    EXPECT_EQ(automation::MessageBoxesShown().size(), c.told ? 1u : 0u) << c.typed;
    if (c.told) {
      EXPECT_EQ(GetParent(GetFocus()), Ctl(IDC_RIBBON_SIZE)) << "focus stays: " << c.typed;
    }
  }
}

TEST_F(RibbonTest, WithNothingSelectedTheRibbonEditsTheReportsDefaults) {
  ShowRibbon();
  Select({});
  EXPECT_FALSE(IsWindowEnabled(Ctl(IDC_RIBBON_POSITION)));
  EXPECT_FALSE(IsWindowEnabled(Ctl(IDC_RIBBON_CONTENT)));
  EXPECT_TRUE(IsWindowEnabled(Ctl(IDC_RIBBON_SIZE)));
  Type(IDC_RIBBON_SIZE, "12");
  Click(IDC_RIBBON_UNDERLINE);
  LOGFONT lf{};
  SendEngine(RPXM_GETDEFAULTFONT, 0, &lf);
  EXPECT_EQ(lf.lfHeight, 1200) << "hundredths of a point, as the report keeps its fonts";
  EXPECT_EQ(lf.lfUnderline, 1);
  Click(IDC_RIBBON_RIGHT);
  EXPECT_EQ(SendEngine(RPXM_GETDEFAULTALIGN), 2);
  // A new field takes the defaults.
  RpxFieldInfo info = Field(AddField(0, 1000));
  EXPECT_EQ(info.font.lfHeight, 1200);
  EXPECT_EQ(info.font.lfUnderline, 1);
}

TEST_F(RibbonTest, PositionsAndWidthsAreTakenInTheReportsUnitWithinThePrintableWidth) {
  WORD a = AddField(500, 1000), b = AddField(2000, 1000, 0, 0, "", AddLine());
  RpxReportInfo page{};
  SendEngine(RPXM_GETREPORTINFO, ReportId(), &page);
  const SHORT printable = static_cast<SHORT>(page.pageWidth - page.left - page.right), last = printable - 1;
  ShowRibbon();
  Select({a});
  automation::AnswerMessageBox("nicht erlaubt", IDNO, -1);
  struct Case {
    std::string typed;
    SHORT x;  // of field a afterwards
    bool told;
  } cases[] = {{"0", 0, false}, {"1,5", 1500, false}, {Measure(printable), 1500, true}, {Measure(last), last, false},
               {"-1", last, true}, {"Linked", last, true}};
  for (const Case& c : cases) {
    automation::ClearMessageBoxes();
    Type(IDC_RIBBON_POSITION, c.typed);
    EXPECT_EQ(Field(a).x, c.x) << c.typed;
    EXPECT_EQ(automation::MessageBoxesShown().size(), c.told ? 1u : 0u) << c.typed;
  }
  // Yes drops the value and shows the field's own again.
  automation::ClearAnswers();
  automation::AnswerMessageBox("nicht erlaubt", IDYES);
  Type(IDC_RIBBON_POSITION, "70");
  EXPECT_EQ(Text(IDC_RIBBON_POSITION), Measure(last));

  // From the page's left edge the position shows (and is typed) larger by the left margin.
  // (The ruler-zero button sits at the right end of a screen-wide ruler, beyond this window.)
  SendMessage(Ctl(IDC_RIBBON_RULERZERO), BM_SETCHECK, 1, 0);
  Send(WM_COMMAND, IDC_RIBBON_RULERZERO, MAKELONG(HandleToWord(Ctl(IDC_RIBBON_RULERZERO)), BN_CLICKED));
  EXPECT_EQ(Text(IDC_RIBBON_POSITION), Measure(last + page.left));
  Type(IDC_RIBBON_POSITION, "2");
  EXPECT_EQ(Field(a).x, 2000 - page.left);

  // A field that follows the one before it shows "Linked".
  WORD linked = AddField(-1, 500, 0, a);
  Select({linked});
  EXPECT_EQ(Text(IDC_RIBBON_POSITION), "Linked");

  // "Maximum" gives each field its own largest width.
  Select({a, b});
  LONG roomA = SendEngine(RPXM_GETROOMRIGHT, a), roomB = SendEngine(RPXM_GETROOMRIGHT, b);
  ASSERT_NE(roomA, roomB);
  Type(IDC_RIBBON_WIDTH, "Maximum");
  EXPECT_EQ(Field(a).width, roomA);
  EXPECT_EQ(Field(b).width, roomB);
  Type(IDC_RIBBON_WIDTH, "0,5");
  EXPECT_EQ(Field(a).width, 500);
  EXPECT_EQ(Field(b).width, 500);
  Choose(IDC_RIBBON_WIDTH, "Dynamic");
  EXPECT_EQ(Field(a).width, -1);
}

TEST_F(RibbonTest, ContentAndFormatOfTheSelectedFields) {
  WORD a = AddField(0, 1000, Parse("Amount")), b = AddField(2000, 1000, Parse("Amount * 2"), a);
  ShowRibbon();
  Select({a, b});
  EXPECT_TRUE(IsWindowEnabled(Ctl(IDC_RIBBON_FORMAT))) << "both are numbers";
  EXPECT_EQ(Text(IDC_RIBBON_CONTENT), "");  // they differ

  // A typed picture is checked for the fields' type; Cancel leaves the fields as they were.
  Type(IDC_RIBBON_FORMAT, "#,##0.00");
  EXPECT_STREQ(Field(a).format, "#,##0.00");
  EXPECT_STREQ(Field(b).format, "#,##0.00");
  automation::AnswerMessageBox("Fehler beim Formatwert", IDCANCEL);
  Type(IDC_RIBBON_FORMAT, "dd.mm.yyyy");
  EXPECT_STREQ(Field(a).format, "#,##0.00");
  EXPECT_EQ(automation::MessageBoxesShown().back().text, "Ung\xFCltiges Zahlen-Format");
  // Retry: the picture stays to be mended, the focus in the format combo.
  automation::AnswerMessageBox("Fehler beim Formatwert", IDRETRY);
  Type(IDC_RIBBON_FORMAT, "dd.mm.yyyy");
  EXPECT_STREQ(Field(b).format, "#,##0.00");
  HWND focus = GetFocus();
  EXPECT_TRUE(focus == Ctl(IDC_RIBBON_FORMAT) || GetParent(focus) == Ctl(IDC_RIBBON_FORMAT));
  EXPECT_EQ(Text(IDC_RIBBON_FORMAT), "dd.mm.yyyy");
  Type(IDC_RIBBON_FORMAT, "#,##0.00");  // mended

  // Typed content: the text of an existing expression finds it; a new text is parsed; the
  // format follows a change of type; '' removes the expressions.
  size_t count = XEVGETEXPRESSIONCOUNT(WordToHandle<HEXPRCTX>(Context()));
  Type(IDC_RIBBON_CONTENT, "Amount");
  EXPECT_EQ(ExprText(Field(a).expr), "Amount");
  EXPECT_EQ(Field(b).expr, Field(a).expr);
  EXPECT_EQ(XEVGETEXPRESSIONCOUNT(WordToHandle<HEXPRCTX>(Context())), count) << "found, not parsed again";
  EXPECT_STREQ(Field(a).format, "#,##0.00") << "number to number keeps the picture";
  Type(IDC_RIBBON_CONTENT, "CurrentTime()");
  EXPECT_EQ(ExprText(Field(a).expr), "CurrentTime()");
  EXPECT_EQ(Field(a).expr, Field(b).expr);
  EXPECT_STREQ(Field(b).format, "hh:mm:ss");
  EXPECT_EQ(Text(IDC_RIBBON_CONTENT), "CurrentTime()");
  Type(IDC_RIBBON_CONTENT, "''");
  EXPECT_EQ(Field(a).expr, 0);
  EXPECT_EQ(Field(b).expr, 0);
  EXPECT_FALSE(IsWindowEnabled(Ctl(IDC_RIBBON_FORMAT))) << "no type, no pictures";

  // A parse error is shown, its span selected, and nothing changes.
  automation::AnswerMessageBox("Formel", IDOK);
  Type(IDC_RIBBON_CONTENT, "Amount * Unbekannt");
  EXPECT_EQ(Field(a).expr, 0);
  HWND edit = GetDlgItem(Ctl(IDC_RIBBON_CONTENT), IDC_COMBO_EDIT);
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELONG(9, 18)) << "the unknown name";
}

// The expression builder from the ribbon: an expression of the field's own is edited in
// place; one other objects share is edited as a copy, which a cancelled builder drops.
TEST_F(RibbonTest, TheEditorButtonEditsTheContentOrACopyOfIt) {
  constexpr int kBuilderText = 102;
  auto answerBuilder = [](const char* text) {
    std::string t = text;
    automation::AnswerDialog("XEVBUILDER", [t](HWND dialog) {
      if (t.empty()) {
        SendMessage(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      SetDlgItemText(dialog, kBuilderText, t.c_str());
      SendMessage(dialog, WM_COMMAND, IDOK, 0);
    });
  };
  WORD own = Parse("Amount * 2"), shared = Parse("Amount * 4");
  WORD a = AddField(0, 1000, own), b = AddField(2000, 1000, shared, a), c = AddField(0, 1000, shared, 0, "", AddLine());
  ShowRibbon();

  Select({a});
  answerBuilder("Amount * 3");
  Click(IDC_RIBBON_EDITOR);
  EXPECT_EQ(Field(a).expr, own);
  EXPECT_EQ(ExprText(own), "Amount * 3");
  EXPECT_EQ(Text(IDC_RIBBON_CONTENT), "Amount * 3");
  // Edited in place into a time, the field takes the time's format.
  answerBuilder("CurrentTime()");
  Click(IDC_RIBBON_EDITOR);
  EXPECT_EQ(Field(a).expr, own);
  EXPECT_STREQ(Field(a).format, "hh:mm:ss");

  Select({b});
  answerBuilder("Amount * 5");
  Click(IDC_RIBBON_EDITOR);
  EXPECT_NE(Field(b).expr, shared);
  EXPECT_EQ(ExprText(Field(b).expr), "Amount * 5");
  EXPECT_EQ(Field(c).expr, shared) << "the other user keeps its expression";
  EXPECT_EQ(ExprText(shared), "Amount * 4");

  size_t count = XEVGETEXPRESSIONCOUNT(WordToHandle<HEXPRCTX>(Context()));
  Select({c});
  answerBuilder("");
  Click(IDC_RIBBON_EDITOR);
  EXPECT_EQ(Field(c).expr, shared);
  EXPECT_FALSE(XEVHEXPFROMORDINAL(WordToHandle<HEXPRCTX>(Context()), static_cast<WORD>(count))) << "the copy is gone";
}

TEST_F(RibbonTest, TheRulerCommandShowsTheRibbonAndItsKeysPressItsButtons) {
  WORD a = AddField(0, 1000, Parse("Amount"));
  ShowWindow(parent_, SW_SHOW);
  EXPECT_EQ(RdxRibbonHeight(inst_), 0);
  Send(RDXM_COMMAND, RDXC_RULER, 0);
  ASSERT_TRUE(RdxRibbonBuilt(inst_));
  EXPECT_GT(RdxRibbonHeight(inst_), 0);
  EXPECT_TRUE(IsWindowVisible(Ctl(IDC_RIBBON_FONT)));
  Select({a});
  Send(RDXM_COMMAND, RDXC_BOLD, 0);
  EXPECT_EQ(Field(a).font.lfWeight, FW_BOLD);
  Send(RDXM_COMMAND, RDXC_BOLD, 0);
  EXPECT_EQ(Field(a).font.lfWeight, FW_NORMAL);
  Send(RDXM_COMMAND, RDXC_ALIGNRIGHTBUTTON, 0);
  EXPECT_EQ(Field(a).align, 2);
  Send(RDXM_COMMAND, RDXC_RULER, 0);
  EXPECT_EQ(RdxRibbonHeight(inst_), 0);
  EXPECT_FALSE(IsWindowVisible(Ctl(IDC_RIBBON_FONT)));
}

// The font list draws a TrueType face's mark in the dropped list, its blue showing the
// item's background; a face without a kind has no mark, its name indented all the same.
TEST_F(RibbonTest, TheFontListMarksTrueTypeFaces) {
  ShowRibbon();
  HWND combo = Ctl(IDC_RIBBON_FONT);
  int marked = static_cast<int>(SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("AAA Marked")));
  SendMessage(combo, CB_SETITEMDATA, marked, MAKELONG(0, 1));
  int plain = static_cast<int>(SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("AAB Plain")));
  SendMessage(combo, CB_SETITEMDATA, plain, 0);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP surface = CreateCompatibleBitmap(screen, 120, 16);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, surface);
  struct Case {
    int item;
    UINT state;
    bool marked;
    COLORREF back;
  } cases[] = {{marked, 0, true, GetSysColor(COLOR_WINDOW)},
               {marked, ODS_SELECTED, true, GetSysColor(COLOR_HIGHLIGHT)},
               {plain, 0, false, GetSysColor(COLOR_WINDOW)}};
  for (const Case& c : cases) {
    RECT all{0, 0, 120, 16};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = IDC_RIBBON_FONT;
    dis.itemID = static_cast<UINT>(c.item);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = c.state;
    dis.hwndItem = combo;
    dis.hDC = dc;
    dis.rcItem = RECT{0, 0, 120, 16};
    RdxDrawFontItem(&dis);
    // Bitmap 2: black strokes on pure blue, 12 pixels square.
    int black = 0, blue = 0, back = 0;
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        COLORREF p = GetPixel(dc, x, y);
        black += p == RGB(0, 0, 0);
        blue += p == RGB(0, 0, 255);
        back += p == c.back;
      }
    EXPECT_EQ(blue, 0) << "blue is the transparent colour";
    EXPECT_EQ(black, c.marked ? 42 : 0) << c.item << " " << c.state;
    EXPECT_EQ(back, 144 - black) << c.item << " " << c.state;
  }
  SelectObject(dc, old);
  DeleteObject(surface);
  DeleteDC(dc);
}

// Moving or sizing the design window closes an open ribbon list.
TEST_F(RibbonTest, MovingTheWindowClosesAnOpenRibbonList) {
  ShowRibbon();
  for (WORD id : {IDC_RIBBON_FONT, IDC_RIBBON_SIZE}) {
    for (UINT message : {WM_MOVE, WM_SIZE, WM_NCLBUTTONDOWN}) {
      HWND combo = Ctl(id);
      SetFocus(id == IDC_RIBBON_FONT ? combo : GetDlgItem(combo, IDC_COMBO_EDIT));
      SendMessage(combo, CB_SHOWDROPDOWN, 1, 0);
      ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0)) << id;
      RECT rc;
      GetClientRect(design_, &rc);
      Send(message, 0, message == WM_SIZE ? MAKELONG(rc.right, rc.bottom) : 0);
      EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0)) << id << " " << message;
    }
  }
}

TEST_F(RibbonTest, TabCyclesTheRibbonSkippingWhatIsDisabled) {
  WORD a = AddField(0, 1000, Parse("Amount"));
  ShowRibbon();
  Select({a});
  struct Case {
    WORD from;
    const char* chord;
    WORD to;
  } cases[] = {{IDC_RIBBON_POSITION, "Tab", IDC_RIBBON_WIDTH},   {IDC_RIBBON_WIDTH, "Tab", IDC_RIBBON_FONT},
               {IDC_RIBBON_SIZE, "Tab", IDC_RIBBON_CONTENT},     {IDC_RIBBON_FORMAT, "Tab", IDC_RIBBON_POSITION},
               {IDC_RIBBON_POSITION, "Shift+Tab", IDC_RIBBON_FORMAT}, {IDC_RIBBON_CONTENT, "Shift+Tab", IDC_RIBBON_SIZE}};
  auto focused = [&] {
    HWND f = GetFocus();
    return static_cast<WORD>(GetDlgCtrlID(GetDlgCtrlID(f) == IDC_COMBO_EDIT ? GetParent(f) : f));
  };
  for (const Case& c : cases) {
    HWND from = c.from == IDC_RIBBON_POSITION || c.from == IDC_RIBBON_FONT ? Ctl(c.from)
                                                                          : GetDlgItem(Ctl(c.from), IDC_COMBO_EDIT);
    SetFocus(from);
    automation::PressChord(c.chord);
    automation::RunUntilIdle();
    EXPECT_EQ(focused(), c.to) << c.from << " " << c.chord;
  }
  // A text field has no pictures: Shift+Tab from the position goes on to the content.
  WORD text = AddField(2000, 1000, Parse("Name"), a);
  Select({text});
  ASSERT_FALSE(IsWindowEnabled(Ctl(IDC_RIBBON_FORMAT)));
  SetFocus(Ctl(IDC_RIBBON_POSITION));
  automation::PressChord("Shift+Tab");
  automation::RunUntilIdle();
  EXPECT_EQ(focused(), IDC_RIBBON_CONTENT);
}
}  // namespace
}  // namespace designer_test
