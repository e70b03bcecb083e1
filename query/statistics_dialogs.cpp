// The statistics dialog "QUERYESTIMATE" (the rows a query would give, counted with a
// SELECT COUNT(*) over its tables, joins and row conditions, a summary of its result
// columns and hints on its cost), the sort information dialog "SortInfo" and the plan
// dialog "ShowPlan" (the server's execution plan of the query's SELECT).
//
// The statistics are module data, zeroed when the statistics dialog starts; each
// information dialog keeps its own hint list (string ids) with a position from 1.
#include <cstring>
#include <string>
#include <vector>

#include "common/document_window.h"
#include "common/global_array.h"
#include "common/str_block.h"
#include "platform/dbapi/dbapi.h"
#include "platform/win/exports.h"
#include "query/column_catalog.h"
#include "query/join_keys.h"
#include "query/list_routines.h"
#include "query/qry_kernel.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"
#include "query/select_gen.h"
#include "query/show_query_dialog.h"

namespace {

using namespace qrydlg;

// Each dialog does its work while it starts: the start routine fills module data and the controls,
// and the dialog procedure afterwards only steps through hints, opens a further dialog or closes.
// The document reaches it through the dialog's creation parameter. The statistics dialog keeps
// that pointer so that its buttons can open the sort, SQL and plan dialogs on top of itself. The
// row count and the plan both run on the document's own connection cursor, so a statement compiled
// here replaces what that cursor held. A start routine that fails ends its dialog with 0.
constexpr DWORD kStatisticsHelp = 12308, kPlanHelp = 12310, kSortInfoHelp = 12312;
constexpr int kMaxHints = 14;
constexpr int kPlanBuffer = 2048;

#pragma pack(push, 1)
// Packed to 28 bytes: one DWORD and twelve WORDs (4 + 24). The sort information dialog writes its
// two results, sortColumns and indexAvailable, into the same record without zeroing the rest.
struct QueryStatistics {
  DWORD rowCount;
  WORD columns;
  WORD longColumns;
  WORD longestRow;
  WORD calculatedColumns;
  WORD tables;
  WORD sortColumns;
  WORD notAllJoined;
  WORD noDuplicates;
  WORD grouping;
  WORD groupConditions;
  WORD sorted;
  WORD indexAvailable;
};
#pragma pack(pop)
static_assert(sizeof(QueryStatistics) == 28);

// Position counts from 1 so that it can be compared with the list's size; 0 means that no hint has
// been shown yet.
struct Hints {
  std::vector<int> ids;
  int position = 0;
};

QueryStatistics g_statistics;
QueryDocument* g_doc = nullptr;       // of the statistics dialog
QueryDocument* g_sortDoc = nullptr;   // of the sort information dialog
Hints g_statHints, g_sortHints;


// Sixteen characters hold the largest DWORD, 4294967295, with its terminator.
void SetNumber(HWND dialog, int id, DWORD value) {
  char text[16];
  wsprintf(text, "%lu", static_cast<unsigned long>(value));
  SetDlgItemText(dialog, id, text);
}

void SetString(HWND dialog, int id, int stringId) {
  char text[300];
  SetDlgItemText(dialog, id, QryLoadString(stringId, text, sizeof text));
}

// Hints past kMaxHints are dropped silently, so the order of the calls decides which ones are kept
// and the order in which they are shown.
void AddHint(Hints& hints, int id) {
  if (int(hints.ids.size()) < kMaxHints) hints.ids.push_back(id);
}

// Shows the first (step 0), previous (-1) or next (+1) hint.
void Navigate(HWND dialog, Hints& hints, int step) {
  HWND previous = Item(dialog, IDC_STAT_PREVIOUS), next = Item(dialog, IDC_STAT_NEXT);
  if (hints.ids.empty()) {
    SetDlgItemText(dialog, IDC_STAT_INFO, "");
    EnableWindow(previous, FALSE);
    EnableWindow(next, FALSE);
    return;
  }
  // The position is clamped to 1..count: with three hints, a step of +1 from 3 gives min(3, 4) =
  // 3. Step 0 restarts at 1 whatever the old position was.
  int count = int(hints.ids.size());
  hints.position = step == 0 ? 1 : std::max(1, std::min(count, hints.position + step));
  // The focus is read before the buttons change, because disabling a button can take the focus
  // from it. Reaching either end then hands the focus to the opposite button, so the keyboard user
  // is not left on a disabled control.
  HWND focus = GetFocus();
  EnableWindow(previous, hints.position > 1);
  EnableWindow(next, hints.position < count);
  if (focus == previous && hints.position == 1) SetFocus(next);
  if (focus == next && hints.position == count) SetFocus(previous);
  SetString(dialog, IDC_STAT_INFO, hints.ids[size_t(hints.position - 1)]);
}

// Both tests take a null handle as an empty list; the high word of an array's dimensions is its
// record count.
bool HasStrings(HGLOBAL block) { return block && STRGCOUNTBLOCKSTRINGS(block) > 0; }
bool HasRecords(HGLOBAL array) { return array && HIWORD(QryArrayGetDims(array)) > 0; }

// SELECT COUNT(*) over the query's tables, joins and row conditions.
bool CountRows(HWND dialog, QueryDocument* doc) {
  QryDocumentFields fields(doc);
  QryQueryFields& q = fields.fields();
  HGLOBAL from = QryBuildFrom(&q, FALSE);
  if (!from) return false;
  HGLOBAL where = nullptr;
  // A WHERE clause is built only when there are joins or row conditions. A null result from the
  // builder therefore means failure here, and the FROM block must be freed before leaving.
  if (HasRecords(doc->joinRecords) || HasRecords(doc->whereConditions)) {
    where = QryBuildWhere(&q, FALSE);
    if (!where) {
      GlobalFree(from);
      return false;
    }
  }
  char head[40];
  std::string text = QryLoadString(IDS_QRY_COUNTSELECT, head, sizeof head);
  // Copies each clause into the statement and frees its block at once, so nothing is left to
  // release whether or not the statement runs. A null WHERE is skipped.
  for (HGLOBAL clause : {from, where}) {
    if (!clause) continue;
    text += static_cast<const char*>(GlobalLock(clause));
    GlobalUnlock(clause);
    GlobalFree(clause);
  }
  // Column 1 is bound straight to rowCount as a four-byte integer, so the fetch below fills the
  // statistics itself. The binding has to come after the compile and before the fetch.
  bool ok = DBSCOMPILEEXECUTE(dialog, doc->connectionCursor, text.c_str()) &&
            DBSSETSELECT(dialog, doc->connectionCursor, 1, DBBIND_INT32, &g_statistics.rowCount, 4);
  // Results 0 and 1 of the fetch both count as success; other values make the caller close the
  // dialog.
  if (ok) {
    int fetched = DBSFETCH(dialog, doc->connectionCursor);
    ok = fetched == 0 || fetched == 1;
  }
  return ok;
}

BOOL InitStatistics(HWND dialog, QueryDocument* doc) {
  g_doc = doc;
  DGTLCENTERDIALOG(dialog);
  UpdateWindow(dialog);
  std::memset(&g_statistics, 0, sizeof g_statistics);
  g_statHints = {};
  SetString(dialog, IDC_STAT_INFO, IDS_QRY_GETTINGSTATS);
  QryStatus(dialog, IDS_QRY_READY);
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // The count is skipped when the tables are not all joined, since unjoined tables multiply: two
  // of 1,000 rows each would make the server count 1,000,000 combinations.
  g_statistics.notAllJoined = !QryTablesAllJoined(doc->tables, doc->joinRecords);
  // On failure the cursor shape is restored first, then the dialog ends before the user can work
  // with it.
  if (!g_statistics.notAllJoined && !CountRows(dialog, doc)) {
    SetCursor(old);
    EndDialog(dialog, 0);
    return TRUE;
  }
  g_statistics.grouping = HasStrings(doc->groupColumns);
  g_statistics.groupConditions = HasRecords(doc->havingConditions);
  g_statistics.sorted = HasStrings(doc->sortList);
  g_statistics.noDuplicates = doc->noDuplicates;
  if (HTBLCOLARRAY columns = doc->resultColumns) {
    int n = TBLCOLARRAYSIZE(columns);
    g_statistics.columns = WORD(n);
    for (int i = 0; i < n; ++i) {
      const TblColumn* c = TBLCOLARRAYDREF(columns, i);
      // The longest row is the sum of the column lengths: columns of 10, 20 and 8 give 38.
      g_statistics.longestRow = WORD(g_statistics.longestRow + c->length);
      if (c->type == DBTYPE_LONGVARCHAR) ++g_statistics.longColumns;
      if (c->formulaText) ++g_statistics.calculatedColumns;
    }
  }
  g_statistics.tables = doc->tables ? WORD(STRGCOUNTBLOCKSTRINGS(doc->tables)) : 0;
  SetCursor(old);
  if (g_statistics.notAllJoined) AddHint(g_statHints, IDS_QRY_HINTNOTJOINED);
  if (g_statistics.tables > 4) AddHint(g_statHints, IDS_QRY_HINTMANYTABLES);
  if (g_statistics.grouping || g_statistics.groupConditions) AddHint(g_statHints, IDS_QRY_HINTGROUPED);
  if (g_statistics.noDuplicates) AddHint(g_statHints, IDS_QRY_HINTDISTINCT);
  // The row count is shown only when there is no hint. COUNT(*) runs before grouping and removal
  // of duplicates, so 100 counted rows in 5 groups would give a misleading 100. The hint on many
  // tables, which starts at five, hides the figure too.
  if (!g_statHints.ids.empty())
    EnableWindow(Item(dialog, IDC_STAT_ROWSLABEL), FALSE);
  else
    SetNumber(dialog, IDC_STAT_ROWS, g_statistics.rowCount);
  SetNumber(dialog, IDC_STAT_LONGEST, g_statistics.longestRow);
  SetNumber(dialog, IDC_STAT_COLUMNS, g_statistics.columns);
  SetNumber(dialog, IDC_STAT_LONGCOLUMNS, g_statistics.longColumns);
  SetNumber(dialog, IDC_STAT_TABLES, g_statistics.tables);
  SetNumber(dialog, IDC_STAT_CALCULATED, g_statistics.calculatedColumns);
  EnableWindow(Item(dialog, IDC_STAT_SORT), g_statistics.sorted);
  // Both servers the kernel drives give the plan of a compiled statement.
  EnableWindow(Item(dialog, IDC_STAT_PLAN), TRUE);
  SendDlgItemMessage(dialog, IDC_STAT_INFO, EM_SETREADONLY, TRUE, 0);
  // Step 0 replaces the waiting text set above with the first hint, or with nothing if the list is
  // empty.
  Navigate(dialog, g_statHints, 0);
  // The focus is set by hand, so the routine returns FALSE; TRUE would let Windows move it to the
  // default control.
  SetFocus(Item(dialog, IDOK));
  return FALSE;
}

BOOL InitSortInfo(HWND dialog, QueryDocument* doc) {
  g_sortDoc = doc;
  DGTLCENTERDIALOG(dialog);
  UpdateWindow(dialog);
  g_sortHints = {};
  SetString(dialog, IDC_STAT_INFO, IDS_QRY_GETTINGSORTINFO);
  QryStatus(dialog, IDS_QRY_READY);
  bool joined = HasRecords(doc->joinRecords);
  if (joined) AddHint(g_sortHints, IDS_QRY_HINTJOINEDINDEX);
  // The sort list holds pairs of column and direction, so the string count is halved: eight
  // strings are four columns, the first number that brings the hint on many sort columns.
  g_statistics.sortColumns = doc->sortList ? WORD(STRGCOUNTBLOCKSTRINGS(doc->sortList) / 2) : 0;
  if (g_statistics.sortColumns > 3) AddHint(g_sortHints, IDS_QRY_HINTMANYSORT);
  // The index is looked up only without joins, and for the first table of the list. The zeroed
  // buffers leave the names empty if there is no table list.
  if (!joined) {
    char first[130] = {}, creator[130] = {}, table[130] = {};
    if (const char* p = doc->tables ? static_cast<const char*>(GlobalLock(doc->tables)) : nullptr) {
      lstrcpyn(first, p, sizeof first);
      GlobalUnlock(doc->tables);
    }
    STRGEXTRACTUSERTABLE(first, creator, table);
    // A table name without a creator belongs to the document's user.
    if (!creator[0]) lstrcpyn(creator, doc->user, sizeof creator);
    // The sort as the kernel reads it: "NAME ASC,SALARY DESC".
    std::string columns;
    // Even entries are columns and odd ones directions, which decides between a comma and a space
    // in front. The walk stops at the empty string that closes the block.
    if (const char* p = doc->sortList ? static_cast<const char*>(GlobalLock(doc->sortList)) : nullptr) {
      for (int i = 0; *p; ++i) {
        size_t n = std::strlen(p);
        columns += i % 2 == 0 ? (columns.empty() ? "" : ",") + std::string(p, n) : " " + std::string(p, n);
        p += n + 1;
      }
      GlobalUnlock(doc->sortList);
    }
    g_statistics.indexAvailable = DBTLSORTINDEXAVAILABLE(dialog, doc->connectionCursor, creator, table, columns.c_str()) ? 1 : 0;
    if (!g_statistics.indexAvailable) AddHint(g_sortHints, IDS_QRY_HINTNOINDEX);
  }
  SetNumber(dialog, IDC_SORTINFO_COUNT, g_statistics.sortColumns);
  // With joins no lookup was made, so the label is greyed instead of showing a yes or no.
  if (joined)
    EnableWindow(Item(dialog, IDC_SORTINFO_INDEXLABEL), FALSE);
  else
    SetString(dialog, IDC_SORTINFO_INDEX, g_statistics.indexAvailable ? IDS_QRY_SORTYES : IDS_QRY_SORTNO);
  SendDlgItemMessage(dialog, IDC_STAT_INFO, EM_SETREADONLY, TRUE, 0);
  Navigate(dialog, g_sortHints, 0);
  SetFocus(Item(dialog, IDOK));
  return FALSE;
}

// Every line feed of a plan becomes CR LF, a line break of the edit. (CR CR LF, the
// edit's soft break, is not text: the edit drops it and would show the plan as one line.)
std::string PlanText(const char* plan) {
  std::string out;
  for (const char* p = plan; *p; ++p) {
    if (*p == '\n') {
      // A line feed that already follows a carriage return gets no second one: "a\r\nb" stays as
      // it is, while "a\nb" becomes "a\r\nb".
      if (out.empty() || out.back() != '\r') out += '\r';
      out += '\n';
    } else {
      out += *p;
    }
  }
  return out;
}

// The edit uses this font without owning it, so it must live until the dialog is destroyed.
HFONT g_planFont = nullptr;

BOOL InitPlan(HWND dialog, QueryDocument* doc) {
  HWND edit = Item(dialog, IDC_PLAN_TEXT);
  SendMessage(edit, EM_SETREADONLY, TRUE, 0);
  HGLOBAL select = QryBuildSelect(dialog, doc, TRUE, TRUE, TRUE);
  bool compiled = false;
  if (select) {
    // The statement is compiled but not executed; the plan is then read from the same cursor. The
    // block can be freed as soon as the compile returns.
    compiled = DBSCOMPILE(dialog, doc->connectionCursor, static_cast<LPCSTR>(GlobalLock(select)), 0);
    GlobalUnlock(select);
    GlobalFree(select);
  }
  if (!compiled) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  std::vector<char> plan(kPlanBuffer, '\0');
  // The text is set only when the call returns 0.
  if (DbapiGetPlan(doc->connectionCursor, plan.data(), kPlanBuffer) == 0)
    SetWindowText(edit, PlanText(plan.data()).c_str());
  LOGFONT font{};
  GetObject(GetStockObject(SYSTEM_FONT), sizeof font, &font);
  HDC dc = GetDC(nullptr);
  // A negative height asks for a character height, here of 10 points: at 96 dots per inch, 96 * 10
  // / 72 = 13, so -13. The width of 0 lets Windows choose one that matches.
  font.lfHeight = SHORT(-(GetDeviceCaps(dc, LOGPIXELSY) * 10 / 72));
  ReleaseDC(nullptr, dc);
  font.lfWidth = 0;
  lstrcpyn(font.lfFaceName, "COURIER NEW", sizeof font.lfFaceName);
  g_planFont = CreateFontIndirect(&font);
  if (g_planFont) SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(g_planFont), FALSE);
  SetFocus(Item(dialog, IDOK));
  DGTLCENTERDIALOG(dialog);
  return FALSE;
}

// Returns the dialog's own result, or -1 after a message if it could not be opened. The owner is
// tested with IsWindow because it may be gone once the dialog closes.
int RunDialog(HWND window, LPCSTR name, DLGPROC proc, QueryDocument* doc) {
  int result = DialogBoxParam(QryResources(), name, window, proc, reinterpret_cast<LPARAM>(doc));
  if (result == -1) QryMessage(window, IDS_QRY_NOMEMORY, IDS_QRY_ERRORCAPTION, MB_ICONSTOP, nullptr);
  if (window && IsWindow(window)) UpdateWindow(window);
  return result;
}

void Help(LPARAM lParam, DWORD context) {
  DocCallHelp(context, lParam);
}

}  // namespace

extern "C" {

BOOL CALLBACK DLGQUERYESTIMATE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGSORTINFO(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGSHOWPLAN(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

int QryAskSortInfo(HWND window, QueryDocument* doc) { return RunDialog(window, "SortInfo", DLGSORTINFO, doc); }
int QryAskPlan(HWND window, QueryDocument* doc) { return RunDialog(window, "ShowPlan", DLGSHOWPLAN, doc); }
int QryAskStatistics(HWND window, QueryDocument* doc) {
  return RunDialog(window, "QUERYESTIMATE", DLGQUERYESTIMATE, doc);
}

BOOL CALLBACK DLGQUERYESTIMATE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return InitStatistics(dialog, reinterpret_cast<QueryDocument*>(lParam));
    case WM_COMMAND:
      // The whole wParam is compared, so on Win32 a case matches only when the notification code
      // in the high word is 0, as for a button click.
      switch (wParam) {
        case IDOK:
        case IDCANCEL:
          EndDialog(dialog, wParam == IDOK ? 1 : 0);
          return TRUE;
        case IDC_STAT_PREVIOUS:
        case IDC_STAT_NEXT:
          Navigate(dialog, g_statHints, wParam == IDC_STAT_NEXT ? 1 : -1);
          return TRUE;
        case IDC_STAT_SORT:
          if (g_doc) QryAskSortInfo(dialog, g_doc);
          return TRUE;
        case IDC_STAT_SQL:
          if (g_doc) QryShowSqlDialog(dialog, g_doc);
          return TRUE;
        case IDC_STAT_PLAN:
          if (g_doc) QryAskPlan(dialog, g_doc);
          return TRUE;
      }
      return FALSE;
    // Clearing the pointer makes the button cases above do nothing once the dialog is gone.
    case WM_DESTROY:
      g_doc = nullptr;
      return FALSE;
    case KDM_HELP:
      Help(lParam, kStatisticsHelp);
      return TRUE;
  }
  return FALSE;
}

BOOL CALLBACK DLGSORTINFO(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return InitSortInfo(dialog, reinterpret_cast<QueryDocument*>(lParam));
    case WM_COMMAND:
      if (wParam == IDOK || wParam == IDCANCEL) EndDialog(dialog, wParam == IDOK ? 1 : 0);
      if (wParam == IDC_STAT_PREVIOUS || wParam == IDC_STAT_NEXT)
        Navigate(dialog, g_sortHints, wParam == IDC_STAT_NEXT ? 1 : -1);
      return TRUE;
    case WM_DESTROY:
      g_sortDoc = nullptr;
      return FALSE;
    case KDM_HELP:
      Help(lParam, kSortInfoHelp);
      return TRUE;
  }
  return FALSE;
}

BOOL CALLBACK DLGSHOWPLAN(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return InitPlan(dialog, reinterpret_cast<QueryDocument*>(lParam));
    case WM_COMMAND:
      if (wParam == IDOK || wParam == IDCANCEL) EndDialog(dialog, wParam == IDOK ? 1 : 0);
      return TRUE;
    case WM_DESTROY:
      // The font is released here and the handle cleared, so the next plan dialog starts without
      // one.
      if (g_planFont) DeleteObject(g_planFont);
      g_planFont = nullptr;
      return FALSE;
    case KDM_HELP:
      Help(lParam, kPlanHelp);
      return TRUE;
  }
  return FALSE;
}

}  // extern "C"
