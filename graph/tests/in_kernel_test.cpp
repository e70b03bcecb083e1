// The graph's DDE client against the kernel's DDE server of a query, inside the real
// kernel with the query module, on SQLite and on PostgreSQL: the messages that reach the
// client windows and the servers, in order, for the first link, a change that sends the
// data again, Save As in the source (the new name poked), the source closing (the chart
// stays), a close that waits for the terminate, two graphs on one source, a changed link,
// and a graph whose source is not open (Cancel closes it); the chart dialogs' rules; and
// a column list carried over to the list of new data; the window's chart of each type
// compared with its reference image, and copied.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graph/chartdoc.h"
#include "graph/grf_dde.h"
#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_frame.h"
#include "tests/support/kernel_query.h"
#include "tests/support/screen_reference.h"

namespace {

namespace au = win::automation;
using qrykernel::KernelQuery;

// The DDE messages the client windows and the servers receive, as "C1 <- DATA" lines;
// clients are numbered as they first appear, servers are named after their document's
// caption.
struct DdeLog {
  std::vector<std::string> lines;
  std::vector<HWND> clients;
  HHOOK sent = nullptr, taken = nullptr;
};
DdeLog* g_log = nullptr;

std::string ClassOf(HWND w) {
  char cls[40] = "";
  GetClassName(w, cls, sizeof cls);
  return cls;
}

const char* DdeName(UINT m) {
  switch (m) {
    case WM_DDE_INITIATE: return "INITIATE";
    case WM_DDE_TERMINATE: return "TERMINATE";
    case WM_DDE_ADVISE: return "ADVISE";
    case WM_DDE_UNADVISE: return "UNADVISE";
    case WM_DDE_ACK: return "ACK";
    case WM_DDE_DATA: return "DATA";
    case WM_DDE_REQUEST: return "REQUEST";
    case WM_DDE_POKE: return "POKE";
    case WM_DDE_EXECUTE: return "EXECUTE";
    default: return nullptr;
  }
}

void Note(HWND hwnd, UINT message, LPARAM lParam) {
  const char* name = DdeName(message);
  if (!g_log || !name || !IsWindow(hwnd)) return;
  std::string who;
  std::string cls = ClassOf(hwnd);
  if (cls == "Orvek:DDE:Client") {
    auto& c = g_log->clients;
    size_t i = std::find(c.begin(), c.end(), hwnd) - c.begin();
    if (i == c.size()) c.push_back(hwnd);
    who = "C" + std::to_string(i + 1);
  } else if (cls == "Orvek:DDEServer") {
    char title[80] = "";
    GetWindowText(GetParent(hwnd), title, sizeof title);
    who = title;
  } else {
    return;
  }
  std::string line = who + " <- " + name;
  if (message == WM_DDE_ACK && (LOWORD(lParam) & DDE_FACK)) line += " yes";
  g_log->lines.push_back(line);
}

LRESULT CALLBACK SentHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code >= 0) {
    auto* s = reinterpret_cast<const CWPSTRUCT*>(lParam);
    Note(s->hwnd, s->message, s->message == WM_DDE_ACK ? 0 : s->lParam);
  }
  return CallNextHookEx(g_log ? g_log->sent : nullptr, code, wParam, lParam);
}
LRESULT CALLBACK TakenHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code >= 0) {  // called for messages taken off the queue
    auto* m = reinterpret_cast<const MSG*>(lParam);
    Note(m->hwnd, m->message, m->lParam);
  }
  return CallNextHookEx(g_log ? g_log->taken : nullptr, code, wParam, lParam);
}

using Lines = std::vector<std::string>;

class GraphDdeLink : public ::testing::TestWithParam<bool>, public KernelQuery {
 protected:
  void SetUp() override {
    Start(GetParam());
    ASSERT_TRUE(appkrn::LoadDocumentModule("CHARTDOC"));
    for (int i = 0; i < appkrn::DocTypeCount(); ++i)
      if (std::strcmp(appkrn::DocType(i)->className, "Orvek:GraphDoc") == 0) graphType_ = i;
    ASSERT_GE(graphType_, 0);
    g_log = &log_;
    log_.sent = SetWindowsHookEx(WH_CALLWNDPROC, SentHook, nullptr, nullptr);
    log_.taken = SetWindowsHookEx(WH_GETMESSAGE, TakenHook, nullptr, nullptr);
  }
  void TearDown() override {
    UnhookWindowsHookEx(log_.sent);
    UnhookWindowsHookEx(log_.taken);
    g_log = nullptr;
    Stop();
  }

  // A new graph on the active document, its link offer answered Yes.
  HWND NewGraph() {
    au::AnswerMessageBox("Verkn\xFCpfen mit", IDYES);
    HWND w = appkrn::CreateDocument(graphType_, KRNCREATEDOC_NEW, "QTEST", user().c_str(), "", "");
    au::RunUntilIdle();
    return w;
  }

  // The lines logged since the last call.
  Lines Take() {
    Lines lines = log_.lines;
    log_.lines.clear();
    return lines;
  }

  static GraphSettings* Settings(HWND graph) { return GrfSettingsOf(graph); }
  static WORD Rows(HWND graph) { return Settings(graph) ? Settings(graph)->rows : 0xFFFF; }
  static std::string Topic(HWND graph) { return Settings(graph) ? Settings(graph)->link.topic : "?"; }

  static std::string Caption(HWND w) {
    char text[80] = "";
    GetWindowText(w, text, sizeof text);
    return text;
  }

  int graphType_ = -1;
  DdeLog log_;
};

TEST_P(GraphDdeLink, AGraphFollowsItsQueryThroughTheKernelsServer) {
  HWND query = NewQuery({"STAFF"});
  ASSERT_NE(query, nullptr) << au::DumpTree();
  std::string source = Caption(query);
  Take();
  HWND graph = NewGraph();
  ASSERT_NE(graph, nullptr);
  // First link: the initiate answered while it is sent, the data asked for, then the
  // advise loop.
  EXPECT_EQ(Take(), (Lines{source + " <- INITIATE", "C1 <- ACK", source + " <- REQUEST", "C1 <- DATA",
                           source + " <- ADVISE", "C1 <- ACK yes"}));
  EXPECT_EQ(Rows(graph), 5);
  GraphColumnList* list = GrfColumnListOf(graph);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 4);
  EXPECT_EQ(list->numericCount, 3) << "EMPNO, SALARY, DEPTNO";
  EXPECT_EQ(Settings(graph)->series, 3);

  // The query runs again on fewer rows: the advise loop sends the data again.
  ASSERT_TRUE(RunSql("DELETE FROM STAFF WHERE EMPNO > 3;"));
  SendMessage(query, WM_COMMAND, 6912, 0);
  au::RunUntilIdle();
  EXPECT_EQ(Take(), (Lines{"C1 <- DATA"}));
  EXPECT_EQ(Rows(graph), 3);

  // Save As in the query: its new name is poked to the graph, whose link follows it.
  std::string file = std::string(std::getenv("ORVEK_TEST_TMP")) + (GetParam() ? "/pg" : "/sqlite") + "/STAFF.JQT";
  ASSERT_TRUE(SendMessage(query, KDM_SAVEFILE, 0, reinterpret_cast<LPARAM>(file.c_str())));
  au::RunUntilIdle();
  EXPECT_EQ(Take(), (Lines{"C1 <- POKE", Caption(query) + " <- ACK yes"}));
  char name[260] = "";
  SendMessage(query, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(name));
  EXPECT_EQ(Topic(graph), name);
  EXPECT_EQ(Settings(graph)->changed, 1) << "a new topic is a change of the graph";

  // A second graph on the same query has its own conversation.
  source = Caption(query);
  SendMessage(GetParent(query), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(query), 0);
  au::RunUntilIdle();
  HWND second = NewGraph();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Take(), (Lines{source + " <- INITIATE", "C2 <- ACK", source + " <- REQUEST", "C2 <- DATA",
                           source + " <- ADVISE", "C2 <- ACK yes"}));
  EXPECT_EQ(Rows(second), 3);

  // Closing the second graph waits for the server's terminate.
  Settings(second)->changed = 0;
  EXPECT_EQ(SendMessage(second, KDM_CLOSE, 0, 0), 0);
  EXPECT_TRUE(IsWindow(second)) << "not before the conversation ended";
  au::RunUntilIdle();
  EXPECT_FALSE(IsWindow(second));
  EXPECT_EQ(Take(), (Lines{source + " <- UNADVISE", source + " <- TERMINATE", "C2 <- ACK yes", "C2 <- TERMINATE"}));

  // The source closes: the server ends the conversation; the graph keeps its chart.
  au::AnswerMessageBox("speichern", IDNO, -1);
  SendMessage(query, WM_CLOSE, 0, 0);
  au::RunUntilIdle();
  EXPECT_FALSE(IsWindow(query));
  ASSERT_TRUE(IsWindow(graph));
  // The graph's answering terminate finds the server gone with its document.
  EXPECT_EQ(Take(), (Lines{"C1 <- TERMINATE"}));
  EXPECT_EQ(Rows(graph), 3) << "the chart's data stay";
  EXPECT_NE(GrfColumnListOf(graph), nullptr);
  EXPECT_EQ(GrfInstanceOf(graph)->currentClient, nullptr);
}

TEST_P(GraphDdeLink, AChangedLinkReplacesTheOldConversationOnceTheNewOneDelivers) {
  HWND first = NewQuery({"STAFF"});
  HWND graph = NewGraph();
  ASSERT_NE(graph, nullptr);
  std::string one = Caption(first);
  HWND second = NewQuery({"DEPTS"});
  ASSERT_NE(second, nullptr);
  std::string two = Caption(second);
  char topic[260] = "";
  SendMessage(second, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(topic));
  Take();
  ASSERT_TRUE(GrfEstablishLink(graph, LINKGETDDETEXT(LINKTEXT_SERVICE), topic, LINKGETDDETEXT(LINKTEXT_ITEM),
                               nullptr, FALSE));
  EXPECT_EQ(Rows(graph), 5) << "the old data until the new arrive";
  au::RunUntilIdle();
  // The initiate goes to every document; only the named one answers.
  EXPECT_EQ(Take(), (Lines{two + " <- INITIATE", "C2 <- ACK", one + " <- INITIATE", two + " <- REQUEST", "C2 <- DATA", one + " <- UNADVISE",
                           one + " <- TERMINATE", two + " <- ADVISE", "C1 <- ACK yes", "C1 <- TERMINATE",
                           "C2 <- ACK yes"}));
  EXPECT_EQ(Rows(graph), 2);
  EXPECT_EQ(Topic(graph), topic);
  EXPECT_EQ(GrfColumnListOf(graph)->count, 2) << "DEPTNO, DNAME";
}

TEST_P(GraphDdeLink, CancelOnOpeningTheSourceClosesAGraphFromAFile) {
  HWND query = NewQuery({"STAFF"});
  std::string folder = std::string(std::getenv("ORVEK_TEST_TMP")) + (GetParam() ? "/pg" : "/sqlite");
  std::string queryFile = folder + "/LINKED.JQT", graphFile = folder + "/LINKED.JGT";
  ASSERT_TRUE(SendMessage(query, KDM_SAVEFILE, 0, reinterpret_cast<LPARAM>(queryFile.c_str())));
  HWND graph = NewGraph();
  ASSERT_NE(graph, nullptr);
  ASSERT_TRUE(SendMessage(graph, KDM_SAVEFILE, 0, reinterpret_cast<LPARAM>(graphFile.c_str())));
  au::RunUntilIdle();
  appkrn::DiscardAllDocuments();
  au::RunUntilIdle();
  ASSERT_TRUE(appkrn::Documents().empty());
  au::ClearMessageBoxes();
  au::AnswerMessageBox("nicht ge\xF6" "ffnet", IDCANCEL);
  HWND reopened = appkrn::CreateDocument(graphType_, KRNCREATEDOC_OPEN, "", "", "", graphFile.c_str());
  au::RunUntilIdle();
  EXPECT_NE(reopened, nullptr);
  EXPECT_TRUE(appkrn::Documents().empty()) << "the graph closed again, and nothing was opened";
  ASSERT_FALSE(au::MessageBoxesShown().empty());
  EXPECT_NE(au::MessageBoxesShown()[0].text.find("LINKED.JQT"), std::string::npos) << au::MessageBoxesShown()[0].text;
}

// The chart dialogs' rules, on a graph of STAFF (numeric EMPNO, SALARY, DEPTNO; NAME).
TEST_P(GraphDdeLink, TheChartDialogsKeepTheirRules) {
  HWND query = NewQuery({"STAFF"});
  ASSERT_NE(query, nullptr);
  HWND graph = NewGraph();
  ASSERT_NE(graph, nullptr);
  GraphSettings* s = Settings(graph);
  GraphColumnList* list = GrfColumnListOf(graph);
  ASSERT_TRUE(s && list);
  auto run = [&](UINT command, const char* caption, au::DialogScript script) {
    bool shown = false;
    au::AnswerDialog(caption, [&](HWND d) {
      shown = true;
      script(d);
      if (!au::DialogEnded(d)) au::PressButton(d, IDCANCEL);
    });
    SendMessage(graph, WM_COMMAND, command, 0);
    au::RunUntilIdle();
    au::ClearDialogs();
    au::ClearAnswers();
    return shown;
  };

  // The same type again stores nothing; bar to line keeps the low byte and makes the
  // lines connected and three-dimensional.
  s->changed = 0;
  ASSERT_TRUE(run(7937, "Grafiktyp", [](HWND d) {
    EXPECT_EQ(IsDlgButtonChecked(d, 202), 1u);
    au::PressButton(d, 202);
    au::PressButton(d, IDOK);
  }));
  EXPECT_EQ(s->changed, 0);
  EXPECT_EQ(s->chartType, GRF_BAR3D);
  ASSERT_TRUE(run(7937, "Grafiktyp", [](HWND d) {
    au::PressButton(d, 203);
    au::PressButton(d, IDOK);
  }));
  EXPECT_EQ(s->chartType, GRF_LINE);
  EXPECT_EQ(s->options, 0x60C0);
  EXPECT_EQ(s->changed, 1);

  // Back to bars through the type dialog; then the labels: the first label item is the
  // row number, and choosing it means no label column.
  ASSERT_TRUE(run(7937, "Grafiktyp", [](HWND d) {
    au::PressButton(d, 202);
    au::PressButton(d, IDOK);
  }));
  ASSERT_TRUE(run(7938, "Beschriftung/Legende", [](HWND d) {
    char first[40] = "";
    SendDlgItemMessage(d, 220, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_STREQ(first, "[Zeilennummer]");
    au::PickRowIndex(d, 220, 2);
    au::PressButton(d, IDOK);
  }));
  EXPECT_EQ(s->labelColumn, 1) << "NAME";
  ASSERT_TRUE(run(7938, "Beschriftung/Legende", [](HWND d) {
    au::PickRowIndex(d, 220, 0);
    au::PressButton(d, IDOK);
  }));
  EXPECT_EQ(s->labelColumn, -1);

  // One bar series makes the legend a column chooser; two make it the alias editor. The
  // alias typed, reset twice, is the typed one again; Cancel puts everything back.
  ASSERT_TRUE(run(7938, "Beschriftung/Legende", [](HWND d) {
    au::PressButton(d, 222);  // EMPNO alone
    EXPECT_EQ(au::FieldText(d, 223), "Eine Spalte ausgew\xE4hlt f\xFCr Grafik");
    au::SetCheck(d, 221, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 215)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 216))) << "a column gives the legend";
    au::PickRow(d, 214, "SALARY");
    EXPECT_EQ(au::FieldText(d, 223), "2 Spalten ausgew\xE4hlt f\xFCr Grafik");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 216))) << "the series' aliases";
    au::SetFieldText(d, 216, "Nummer");
    au::PressButton(d, 226);
    au::PressButton(d, 226);
    EXPECT_EQ(au::FieldText(d, 216), "Nummer");
    au::PressButton(d, IDCANCEL);
  }));
  EXPECT_STREQ(list->entries[0].alias, list->entries[0].name);
  EXPECT_EQ(s->series, 3) << "Cancel keeps the selection";
  for (WORD i = 0; i < list->count; ++i) EXPECT_EQ(list->entries[i].flags, list->entries[i].kind == GRF_KIND_NUMERIC ? 1 : 0);

  // No series: the legend is off and stays off.
  ASSERT_TRUE(run(7938, "Beschriftung/Legende", [](HWND d) {
    au::PressButton(d, 222);
    au::PickRowIndex(d, 214, 0);
    SendDlgItemMessage(d, 214, LB_SETSEL, FALSE, 0);
    SendMessage(d, WM_COMMAND, 214, MAKELPARAM(HandleToWord(GetDlgItem(d, 214)), LBN_SELCHANGE));
    EXPECT_EQ(au::FieldText(d, 223), "Keine Spalte ausgew\xE4hlt f\xFCr Grafik");
    EXPECT_EQ(IsDlgButtonChecked(d, 221), 1u);
    au::PressButton(d, 221);
    EXPECT_EQ(IsDlgButtonChecked(d, 221), 1u) << "cannot be changed without a series";
    au::PressButton(d, IDOK);
  }));
  EXPECT_EQ(s->series, 0);
  EXPECT_TRUE(s->options & GRF_OPT_NOLEGEND);
  EXPECT_EQ(s->legendColumn, -1);

  // A pie's label list starts with "[Nummer]"; a type without options opens nothing.
  s->chartType = GRF_PIE;
  ASSERT_TRUE(run(7938, "Beschriftung/Legende", [](HWND d) {
    char first[40] = "";
    SendDlgItemMessage(d, 220, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(first));
    EXPECT_STREQ(first, "[Nummer]");
    au::PressButton(d, IDCANCEL);
  }));
  s->chartType = 5;
  EXPECT_FALSE(run(7939, "Kreisoptionen", [](HWND d) { au::PressButton(d, IDCANCEL); }));
}

// The choices of a graph's column list carried over to the list of new data, by name.
TEST_P(GraphDdeLink, NewDataKeepsTheChoicesOfColumnsOfTheSameName) {
  if (GetParam()) GTEST_SKIP() << "no database work";
  HWND query = NewQuery({"STAFF"});
  ASSERT_NE(query, nullptr);
  HWND graph = NewGraph();
  ASSERT_NE(graph, nullptr);
  GraphSettings* s = Settings(graph);
  GraphInstance* g = GrfInstanceOf(graph);
  struct Col {
    const char* name;
    WORD kind, flags;
    const char* alias;
  };
  auto list = [](std::vector<Col> cols) {
    GraphColumnList* l = GrfAllocColumnList(static_cast<WORD>(cols.size()));
    for (size_t i = 0; i < cols.size(); ++i) {
      std::strcpy(l->entries[i].name, cols[i].name);
      std::strcpy(l->entries[i].alias, cols[i].alias ? cols[i].alias : cols[i].name);
      l->entries[i].kind = cols[i].kind;
      l->entries[i].flags = cols[i].flags;
      if (cols[i].kind == GRF_KIND_NUMERIC) ++l->numericCount;
    }
    return l;
  };
  struct Case {
    const char* what;
    std::vector<Col> old, now;
    SHORT label, legend;
    WORD series, changed, kept;
    SHORT newLabel, newLegend;
    WORD options;  // bits added
    std::vector<WORD> flags;
    const char* firstAlias;
  } cases[] = {
      {"the same columns", {{"A", 2, 1, "Preis"}, {"B", 1, 0}}, {{"A", 2, 0}, {"B", 1, 0}}, 1, -1, 1, 0, 1, 1, -1, 0,
       {1, 0}, "Preis"},
      {"in another order", {{"A", 2, 1, "Preis"}, {"B", 1, 0}}, {{"B", 1, 0}, {"A", 2, 0}}, 1, 0, 1, 1, 1, 0, 1, 0,
       {0, 1}, "B"},
      {"the label column renamed", {{"A", 2, 1}, {"B", 1, 0}}, {{"A", 2, 0}, {"C", 1, 0}}, 1, -1, 1, 1, 1, -1, -1,
       GRF_OPT_NOLABELS, {1, 0}, "A"},
      {"the legend column gone", {{"A", 2, 1}, {"B", 1, 0}}, {{"A", 2, 0}}, -1, 1, 1, 1, 1, -1, -1, GRF_OPT_NOLEGEND,
       {1}, "A"},
      {"a series now text", {{"A", 2, 1}, {"B", 2, 1}}, {{"A", 2, 0}, {"B", 1, 0}}, -1, -1, 1, 1, 0, -1, -1, 0,
       {1, 0}, "A"},
      {"a series renamed", {{"A", 2, 1}, {"B", 2, 1}}, {{"A", 2, 0}, {"X", 2, 0}}, -1, -1, 1, 1, 0, -1, -1, 0, {1, 0},
       "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GraphColumnList* old = list(c.old);
    GraphColumnList* now = list(c.now);
    s->labelColumn = c.label;
    s->legendColumn = c.legend;
    s->options = 0;
    s->changed = 0;
    GrfMergeColumnList(graph, old, now);
    EXPECT_EQ(s->series, c.series);
    EXPECT_EQ(s->changed, c.changed);
    EXPECT_EQ(g->columnsKept, c.kept) << "the graph flashes when a series is lost";
    EXPECT_EQ(s->labelColumn, c.newLabel);
    EXPECT_EQ(s->legendColumn, c.newLegend);
    EXPECT_EQ(s->options, c.options);
    for (size_t i = 0; i < c.flags.size(); ++i) EXPECT_EQ(now->entries[i].flags, c.flags[i]) << i;
    EXPECT_STREQ(now->entries[0].alias, c.firstAlias);
    GrfFreeColumnList(old);
    GrfFreeColumnList(now);
  }
}

// The window as it shows each chart type, and an error text, against reference images.
TEST_P(GraphDdeLink, TheWindowShowsEachChartType) {
  if (GetParam()) GTEST_SKIP() << "the images are the same on both engines";
  HWND query = NewQuery({"STAFF"});
  ASSERT_NE(query, nullptr);
  HWND graph = NewGraph();
  ASSERT_NE(graph, nullptr);
  MoveWindow(graph, 0, 0, 480, 360, TRUE);
  au::RunUntilIdle();
  GraphSettings* s = Settings(graph);
  GraphColumnList* list = GrfColumnListOf(graph);
  ASSERT_TRUE(s && list && list->count == 4);
  // Entries: EMPNO, NAME, SALARY, DEPTNO; `series` picks the selected ones.
  auto chart = [&](const char* name, WORD type, std::vector<WORD> series, WORD options) {
    SCOPED_TRACE(name);
    for (WORD i = 0; i < list->count; ++i) list->entries[i].flags = 0;
    for (WORD i : series) list->entries[i].flags = GRF_COLUMN_SELECTED;
    s->series = static_cast<WORD>(series.size());
    s->chartType = type;
    s->options = options;
    s->labelColumn = 1;
    PostMessage(graph, GDM_REDRAW, 0, 0);
    au::RunUntilIdle();
    orvek_test::ExpectMatchesReference(orvek_test::ClientImage(graph), "graph/tests/refs", name);
  };
  chart("bars3d", GRF_BAR3D, {2, 3}, 0x00C0 & ~GRF_OPT_NOLEGEND);
  // Kopieren leaves a metafile picture and a bitmap of the window's chart.
  {
    orvek_test::ScreenImage shown = orvek_test::ClientImage(graph);
    SendMessage(graph, WM_COMMAND, 4641, 0);
    au::RunUntilIdle();
    ASSERT_TRUE(OpenClipboard(graph));
    auto pict = static_cast<HGLOBAL>(GetClipboardData(CF_METAFILEPICT));
    auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_NE(pict, nullptr);
    ASSERT_NE(bitmap, nullptr);
    auto pixels = [&](auto draw) {
      HDC dc = CreateCompatibleDC(nullptr);
      HBITMAP target = CreateBitmap(shown.width, shown.height, 1, 24, nullptr);
      HGDIOBJ old = SelectObject(dc, target);
      draw(dc);
      orvek_test::ScreenImage image;
      image.width = shown.width;
      image.height = shown.height;
      for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
          COLORREF c = GetPixel(dc, x, y);
          image.pixels.push_back((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
        }
      SelectObject(dc, old);
      DeleteObject(target);
      DeleteDC(dc);
      return image;
    };
    auto same = [&](const orvek_test::ScreenImage& a) {
      long differing = 0;
      for (size_t i = 0; i < a.pixels.size(); ++i) differing += a.pixels[i] != shown.pixels[i];
      return differing * 1000 < static_cast<long>(a.pixels.size()) * 3;
    };
    auto* mp = static_cast<METAFILEPICT*>(GlobalLock(pict));
    EXPECT_TRUE(same(pixels([&](HDC dc) {
      SetMapMode(dc, MM_ANISOTROPIC);
      SetViewportExt(dc, shown.width, shown.height);
      PlayMetaFile(dc, mp->hMF);
    }))) << "the metafile replays to the window's pixels";
    GlobalUnlock(pict);
    EXPECT_TRUE(same(pixels([&](HDC dc) {
      HDC source = CreateCompatibleDC(nullptr);
      HGDIOBJ old = SelectObject(source, bitmap);
      BitBlt(dc, 0, 0, shown.width, shown.height, source, 0, 0, SRCCOPY);
      SelectObject(source, old);
      DeleteDC(source);
    }))) << "the bitmap is the window's pixels";
    CloseClipboard();
  }
  chart("lines", GRF_LINE, {0, 3}, 0x6000 | 0x0008);
  chart("loglines", GRF_LOGLINE, {2, 3}, 0x4000);
  chart("pie", GRF_PIE, {2}, 0x0000);
  chart("pie3d", GRF_PIE3D, {2}, 0x0080);
  chart("area", GRF_AREA, {0, 3}, 0x4000);
  chart("highlow", GRF_HIGHLOW, {2, 3, 0}, 0x1040);
  chart("error", GRF_PIE, {0, 2}, 0x0000);
}

INSTANTIATE_TEST_SUITE_P(Engines, GraphDdeLink, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "PostgreSQL" : "SQLite"; });

}  // namespace
