// The tabular report and the report from the form as an engine client sees them: a test
// engine window of the engine's class records the messages and the input and layout
// records the form sends, in order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/str_block.h"
#include "form/core/form_prefs.h"
#include "form/core/form_reports.h"
#include "form/core/tests/form_fixture.h"
#include "platform/appkrn/appkrn_services.h"
#include "report/engine/rpteng.h"

namespace {

// A window procedure registered under the engine's class name stands in for the engine, so the
// form code talks to it unawares. It notes each engine message in order, copies the records that
// come with it and returns fixed answers that carry the form code through to the save. The tests
// then compare the message sequence first and the copied records after it. SetUp points g_rec at
// the fixture's record before a report is made, and TearDown clears it. No report file is written;
// the path is only noted.
struct Recorded {
  std::vector<UINT> messages;
  std::vector<RpxInputCreate> inputs;
  // Kept as raw bytes because the record ends in an array whose length varies with the column
  // count.
  std::vector<BYTE> layout;
  std::vector<RpxLevelCreate> levels;
  std::vector<RpxLineCreate> lines;
  std::vector<WPARAM> sortCounts;
  WPARAM saveMode = 0;
  std::string savedTo;
  WORD clientTag = 0, clientSize = 0;
  // Starts at a value the tests do not expect, so that a 0 really sent differs from a message that
  // never came.
  WPARAM openMode = 99;
  WORD nextInput = 0;
};
// The window procedure has no other way to the running test's record; while this is null it leaves
// all messages to DefWindowProc.
Recorded* g_rec = nullptr;

// Two blocks of group level 1, a header (kind 1) and a footer (kind 2), and the detail.
constexpr WORD kHeader = 501, kFooter = 502, kDetail = 503;

// The records and the path are copied while the message is handled, since the pointers lead to the
// sender's storage.
LRESULT CALLBACK TestEngine(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  // Ordinary window messages, such as those of creation and destruction, stay out of the recorded
  // sequence.
  if (m < WM_USER || !g_rec) return DefWindowProc(hwnd, m, w, l);
  g_rec->messages.push_back(m);
  switch (m) {
    case RPXM_NEWREPORT: return 7;
    // Says that the grid is on, which is why the layout is expected to carry RPXLAYOUT_SNAP.
    case RPXM_GETGRID: return 1;
    case RPXM_ADDINPUT:
      g_rec->inputs.push_back(*reinterpret_cast<RpxInputCreate*>(l));
      // Inputs are numbered 41, 42, 43 and so on as they arrive; the expected after, input and
      // keyInput values are these ids.
      return ++g_rec->nextInput + 40;
    case RPXM_BUILDLAYOUT: {
      auto* r = reinterpret_cast<const RpxLayoutRecord*>(l);
      auto* b = reinterpret_cast<const BYTE*>(l);
      // Copies the fixed part and exactly count columns, so nothing behind the sender's last
      // column is read.
      g_rec->layout.assign(b, b + offsetof(RpxLayoutRecord, columns) + r->count * sizeof(RpxLayoutColumn));
      return 1;
    }
    case RPXM_CREATELEVELBLOCKS: g_rec->levels.push_back(*reinterpret_cast<RpxLevelCreate*>(l)); return 1;
    case RPXM_ENUMOBJECTS: {
      auto* p = reinterpret_cast<RpxEnumParams*>(l);
      // The callback runs inside the message, so whatever the form code sends from it is recorded
      // between RPXM_ENUMOBJECTS and the next step.
      for (WORD id : {kHeader, kFooter, kDetail}) p->proc(hwnd, id, RPXK_BLOCK, p->userWord);
      return 1;
    }
    case RPXM_GETBLOCKINFO: {
      auto* info = reinterpret_cast<RpxBlockInfo*>(l);
      *info = RpxBlockInfo{};
      info->kind = RPXK_BLOCK;
      // Only kFooter answers with kind 2 on level 1, so a line added to another block would show
      // up in the tests.
      info->blockKind = w == kHeader ? 1 : w == kFooter ? 2 : 0;
      info->levelNumber = w == kDetail ? RPXLEVEL_DETAIL : 1;
      return 1;
    }
    case RPXM_CREATELINE: g_rec->lines.push_back(*reinterpret_cast<RpxLineCreate*>(l)); return 600;
    case RPXM_SETSORTCOUNT: g_rec->sortCounts.push_back(w); return 1;
    case RPXM_SETCLIENTDATA: {
      auto* r = reinterpret_cast<RpxClientDataRecord*>(l);
      g_rec->clientTag = r->tag;
      g_rec->clientSize = r->size;
      return 1;
    }
    case RPXM_SETOPENMODE: g_rec->openMode = w; return 1;
    case RPXM_SAVEREPORT:
      g_rec->saveMode = w;
      g_rec->savedTo = reinterpret_cast<const char*>(l);
      return 1;
  }
  return 1;
}

struct ReportRecords : formtest::FormFixture {
  Recorded rec;
  HWND documentWindow = nullptr;
  std::vector<HWND> windows;

  void SetUp() override {
    FormFixture::SetUp();
    document.form = form;
    // A class name can be registered only once in a process, so the static keeps the first result
    // for the later tests.
    static bool registered = [] {
      WNDCLASS wc{};
      // A global class is found by name whichever module creates the window.
      wc.style = CS_GLOBALCLASS;
      wc.lpfnWndProc = TestEngine;
      wc.lpszClassName = RPX_CLASSNAME;
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    g_rec = &rec;
    documentWindow = CreateWindow("STATIC", "Form - EMPLOYEES.JFM", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                  nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    // Cleared first, so that no message arriving during the teardown is recorded.
    g_rec = nullptr;
    // The field windows are children of the document window. Destroying that one first would take
    // them along and leave dead handles in the list.
    for (HWND w : windows) DestroyWindow(w);
    DestroyWindow(documentWindow);
    FormFixture::TearDown();
  }
  // A field of a data type whose window is `width` pixels wide.
  FormObject* Field(LPCSTR name, BYTE dataType, int width, FormObject* parent = nullptr, LPCSTR cls = "Datenfeld") {
    // Without a parent the field goes directly under the form. Its window matters because the
    // column width is taken from it.
    FormObject* o = Add(cls, parent ? parent : form, name);
    o->dataType = dataType;
    o->window = CreateWindow("STATIC", "", WS_CHILD, 0, 0, width, 20, documentWindow, nullptr, nullptr, nullptr);
    windows.push_back(o->window);
    return o;
  }
  // Valid only once a layout has been recorded; before that the vector is empty. The reference
  // also ends when rec is replaced.
  const RpxLayoutRecord& Layout() const { return *reinterpret_cast<const RpxLayoutRecord*>(rec.layout.data()); }
};

TEST_F(ReportRecords, TheTabularReportsInputsLayoutLevelsAndLines) {
  Field("LASTNAME", 4, 100);
  Field("SALARY", 3, 100);
  Field("HIRED", 9, 100);
  Field("DEPTNO", 1, 100);
  Field("NOTES", 0, 100);
  SummaryChoice choice;
  choice.fields = {"LASTNAME", "SALARY", "HIRED", "DEPTNO", "NOTES"};
  choice.sortFields = {"DEPTNO"};
  choice.pageBreak = choice.blankLine = true;
  ASSERT_TRUE(FormSaveSummaryReport(documentWindow, &document, choice, "C:\\REPORT.JRP"));

  // RPXM_CREATELINE stands between the second and third RPXM_GETBLOCKINFO: the line is added from
  // within the enumeration, as soon as the footer is recognized and before the detail block is
  // asked about.
  EXPECT_EQ(rec.messages, (std::vector<UINT>{RPXM_NEWREPORT, RPXM_CREATEDEFAULTBANDS, RPXM_GETGRID, RPXM_ADDINPUT,
                                            RPXM_ADDINPUT, RPXM_ADDINPUT, RPXM_ADDINPUT, RPXM_ADDINPUT,
                                            RPXM_BUILDLAYOUT, RPXM_CREATELEVELBLOCKS, RPXM_ENUMOBJECTS,
                                            RPXM_GETBLOCKINFO, RPXM_GETBLOCKINFO, RPXM_CREATELINE, RPXM_GETBLOCKINFO,
                                            RPXM_SETSORTCOUNT, RPXM_SETCLIENTDATA, RPXM_SAVEREPORT}));
  // The sort field first, each input behind the one before; the field chosen in both
  // lists has one input.
  struct Input {
    // The id of the input before, 0 for the first: LASTNAME has 41, the id DEPTNO was given.
    WORD after, type;
    const char* name;
  } inputs[] = {{0, RPXTYPE_NUMBER, "DEPTNO"},
                {41, RPXTYPE_STRING, "LASTNAME"},
                {42, RPXTYPE_NUMBER, "SALARY"},
                {43, RPXTYPE_DATE, "HIRED"},
                {44, RPXTYPE_STRING, "NOTES"}};
  // An ASSERT, because the loop indexes the expected array with the recorded count.
  ASSERT_EQ(rec.inputs.size(), std::size(inputs));
  for (size_t i = 0; i < rec.inputs.size(); ++i) {
    EXPECT_EQ(rec.inputs[i].after, inputs[i].after) << i;
    EXPECT_EQ(rec.inputs[i].type, inputs[i].type) << i;
    EXPECT_STREQ(rec.inputs[i].name, inputs[i].name) << i;
  }

  const RpxLayoutRecord& layout = Layout();
  EXPECT_STREQ(layout.title, "Form - EMPLOYEES.JFM");
  EXPECT_EQ(layout.indent, 250);
  EXPECT_EQ(layout.options, RPXLAYOUT_SNAP);  // the grid is on; nothing cleared, no date, no page number
  ASSERT_EQ(layout.count, 5);
  // A window of 100 pixels gives a column of 101, converted to layout coordinates.
  SHORT w = static_cast<SHORT>(STRGCOORDOFPIXEL(101, STRG_AXIS_X));
  // The columns keep the order of choice although the inputs do not: DEPTNO is the fourth column
  // but refers to input 41. Texts align with 0, the date with 1 and numbers with 2.
  struct Column {
    WORD input;
    const char* caption;
    WORD align;
  } columns[] = {{42, "LASTNAME", 0}, {43, "SALARY", 2}, {44, "HIRED", 1}, {41, "DEPTNO", 2}, {45, "NOTES", 0}};
  for (int i = 0; i < 5; ++i) {
    const RpxLayoutColumn& c = layout.columns[i];
    EXPECT_EQ(c.input, columns[i].input) << i;
    // Each column starts 250 units behind the end of the one before, so the third one is at 2 * (w
    // + 250).
    EXPECT_EQ(c.x, i * (w + 250)) << i;
    EXPECT_EQ(c.width, w) << i;
    EXPECT_STREQ(c.caption, columns[i].caption) << i;
    EXPECT_STREQ(c.picture, "") << i;
    EXPECT_EQ(c.flags, 1) << i;
    EXPECT_EQ(c.flag10, 0) << i;  // one table
    EXPECT_EQ(c.captionAlign, columns[i].align) << i;
    EXPECT_EQ(c.valueAlign, columns[i].align) << i;
    EXPECT_EQ(c.pictureHeight, w) << i;
    EXPECT_EQ(c.pictureBorder, 1) << i;
  }
  ASSERT_EQ(rec.levels.size(), 1u);
  EXPECT_EQ(rec.levels[0].number, 8);
  // Input 41 is DEPTNO, the only sort field.
  EXPECT_EQ(rec.levels[0].keyInput, 41);
  // Both boxes: the footer gets a plain line, no page break.
  ASSERT_EQ(rec.lines.size(), 1u);
  EXPECT_EQ(rec.lines[0].block, kFooter);
  EXPECT_EQ(rec.lines[0].previous, 0);
  EXPECT_EQ(rec.lines[0].breakMode, 0);
  EXPECT_EQ(rec.sortCounts, std::vector<WPARAM>{1});
  EXPECT_EQ(rec.clientTag, 624);
  EXPECT_EQ(rec.clientSize, 896);
  EXPECT_EQ(rec.saveMode, 1u);  // a design-mode form
  EXPECT_EQ(rec.savedTo, "C:\\REPORT.JRP");
}

TEST_F(ReportRecords, PageBreaksNoSortFieldAndFonts) {
  // The height is expected in hundredths of a point, so 14 points become 1400.
  FomFontRecord big{14, "Arial", 0, 0};
  FormObject* name = Field("LASTNAME", 4, 80);
  FomSetProp(name, FOMP_FONT, &big, sizeof big);
  Field("SALARY", 3, 60);  // no font of its own: the default object font's size

  SummaryChoice choice;
  choice.fields = {"LASTNAME", "SALARY"};
  choice.pageBreak = true;
  ASSERT_TRUE(FormSaveSummaryReport(documentWindow, &document, choice, "C:\\A.JRP"));
  // No sort field: no levels, no sort count, and no lines though a box is set.
  EXPECT_TRUE(rec.levels.empty());
  EXPECT_TRUE(rec.lines.empty());
  EXPECT_TRUE(rec.sortCounts.empty());
  ASSERT_EQ(Layout().count, 2);
  EXPECT_EQ(Layout().columns[0].font.lfHeight, 1400);
  EXPECT_STREQ(Layout().columns[0].font.lfFaceName, "Arial");
  FomFontSummary fallback{};
  // The expected size is read from the preferences instead of being fixed, so the test holds
  // whatever default is in force.
  ASSERT_TRUE(FormGetDefaultFont(1, &fallback));
  EXPECT_EQ(Layout().columns[1].font.lfHeight, fallback.pointSize * 100);
  // The first field is 80 pixels wide, so its column takes 81, and the gap of 250 follows.
  EXPECT_EQ(Layout().columns[1].x, STRGCOORDOFPIXEL(81, STRG_AXIS_X) + 250);

  // A page break alone: the footer's new line starts a page.
  Field("DEPTNO", 1, 40);
  // Empties the lists and restarts the input ids at 41, so only the second save is counted. g_rec
  // stays valid because the object keeps its address.
  rec = Recorded{};
  // DEPTNO is only a sort field here, not a chosen column, and still gives a level with a footer.
  // The page break setting is kept from above.
  choice.sortFields = {"DEPTNO"};
  ASSERT_TRUE(FormSaveSummaryReport(documentWindow, &document, choice, "C:\\A.JRP"));
  ASSERT_EQ(rec.lines.size(), 1u);
  EXPECT_EQ(rec.lines[0].breakMode, 1);
}

TEST_F(ReportRecords, TheReportFromTheFormHasItsFieldsAsInputsAndNoLayout) {
  Field("LASTNAME", 4, 80);
  Field("PICTURE", 6, 80);
  HGLOBAL names = QryStrBlockCreate();
  names = QryStrBlockAppend(names, "LASTNAME");
  names = QryStrBlockAppend(names, "PICTURE");
  ASSERT_TRUE(FormSaveReportFromForm(documentWindow, &document, names, "C:\\B.JRP"));
  GlobalFree(names);
  // No grid query, layout, level or sort message appears here, but RPXM_SETOPENMODE does, which
  // the tabular report does not send.
  EXPECT_EQ(rec.messages, (std::vector<UINT>{RPXM_NEWREPORT, RPXM_CREATEDEFAULTBANDS, RPXM_ADDINPUT, RPXM_ADDINPUT,
                                            RPXM_SETCLIENTDATA, RPXM_SETOPENMODE, RPXM_SAVEREPORT}));
  ASSERT_EQ(rec.inputs.size(), 2u);
  EXPECT_EQ(rec.inputs[1].after, 41);
  EXPECT_EQ(rec.inputs[1].type, RPXTYPE_OBJECT);  // a long value outside a multi-line edit
  EXPECT_EQ(rec.openMode, 0u);
  EXPECT_EQ(rec.saveMode, 1u);
}

}  // namespace
