// Executing a query: the SELECT is built, compiled and described on the select cursor,
// its columns become a result table ("Orvek:Table"), the statement runs in result-set
// mode and the background fetch starts; plus the check after every change of the
// query, the status-bar indicators and the column settings carried from one result
// table to the next.
//
// A result goes through these states (fields of the record):
//   no table      window word 0 = 0 (a failed describe, or before the first execution);
//   described     resultColumns set, the table shows the columns, rowsAttached = 0
//                 (built without fetching: the locks are released at once);
//   attached      rowsAttached = 1, stateBits EXECUTED: the table fetches rows through
//                 QUERYFETCHROWPROC as it paints; EXECUTED is clear from the start of
//                 QryStartFetch until the statement ran, and stays clear when the
//                 database refused it, so that the table then asks for no rows;
//   fetching      timerRunning = 1: QUERYTIMERPROC reads 5 rows a tick (qry_fetch.cpp);
//   released      locksReleased = 1: the fetch stopped at its limit or was stopped, and
//                 QUERYCOMMIT gave the read locks up; no further rows are fetched.
// QryExecute always starts again from "no table"; QRYM_STOPFETCH leads from fetching to
// attached, KDM_CURSOREVENT 8 from there to released.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/document_table.h"
#include "common/global_array.h"
#include "common/str_block.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/exprlib/exprlib.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/win/exports.h"
#include "query/column_catalog.h"
#include "query/column_titles.h"
#include "query/conditions.h"
#include "query/qry_execute.h"
#include "query/qry_resource.h"
#include "query/select_gen.h"

namespace {

// The handle is cleared after the free, so a second call on the same field does nothing, and a
// field that is already null is accepted.
void FreeGlobal(Handle16<HGLOBAL>& h) {
  if (HGLOBAL g = h) GlobalFree(g);
  h = nullptr;
}

template <class H>
void DeleteGdi(Handle16<H>& h) {
  if (H object = h) DeleteObject(object);
  h = nullptr;
}

// The name of a column record and the display picture stored behind it.
std::string RecordName(const TblColumn* c) { return std::string(c->name); }
// The name field holds two strings back to back: a record with name "PRICE" and picture "0.00" is
// stored as PRICE, zero byte, 0.00, zero byte. A name that leaves no room behind its terminator
// gives an empty picture.
std::string RecordPicture(const TblColumn* c) {
  size_t n = strnlen(c->name, sizeof c->name);
  return n + 1 < sizeof c->name ? std::string(c->name + n + 1) : std::string();
}
// Both terminators always fit: the name is cut to the field size less 2, and the picture gets what
// is left, so the last zero lands at the final byte at the latest. A long name therefore shortens
// the picture, never the reverse. Both arguments must be copies, since the field they came from is
// overwritten.
void SetRecordName(TblColumn* c, const std::string& name, const std::string& picture) {
  size_t n = std::min(name.size(), sizeof c->name - 2);
  size_t p = std::min(picture.size(), sizeof c->name - n - 2);
  std::memcpy(c->name, name.data(), n);
  c->name[n] = '\0';
  std::memcpy(c->name + n + 1, picture.data(), p);
  c->name[n + 1 + p] = '\0';
}

// Copies a string block into a vector. The strings lie one after another, so each step skips the
// text and its zero byte. A null block, or one that cannot be locked, gives an empty vector, which
// callers treat as "no list".
std::vector<std::string> Strings(HGLOBAL block) {
  std::vector<std::string> out;
  if (!block) return out;
  int count = STRGCOUNTBLOCKSTRINGS(block);
  const char* p = static_cast<const char*>(GlobalLock(block));
  if (!p) return out;
  for (int i = 0; i < count; ++i) {
    out.emplace_back(p);
    p += out.back().size() + 1;
  }
  GlobalUnlock(block);
  return out;
}

// The qualified name ("T.C") a column is matched by from one result table to the next.
std::string QualifiedName(HWND window, QueryDocument* doc, const std::string& name) {
  // A name with a dot already has its table, and one with a parenthesis is an expression; both
  // stay as they are. Otherwise the table is looked up, and a name whose table is not found is
  // returned bare.
  if (name.find('.') != std::string::npos || name.find('(') != std::string::npos) return name;
  QryDocumentFields fields(doc);
  std::string table;
  if (QryColumnTable(window, fields.fields(), name.c_str(), table) && !table.empty()) return table + "." + name;
  return name;
}

// The document's words of a column record.
enum ColumnWord {
  // Indices into docWords. QrySaveColumnState writes these words and QryRestoreColumnState reads
  // them back. The window words take 4 to 7, so the form size sits at 8 and 9; an entry added
  // before them moves all that follow.
  CW_FORMPOS_X,
  CW_FORMPOS_Y,
  CW_POSITION,
  CW_WIDTH,
  CW_WINDOWWORDS,  // four
  CW_FORMCX = CW_WINDOWWORDS + 4,
  CW_FORMCY
};

}  // namespace

HWND QryTableOf(HWND window) {
  // The table handle lives in a window word of the query window. A word of 0 comes back as null,
  // which is the "no table" state callers test for.
  return window && IsWindow(window) ? WordToHandle<HWND>(GetWindowWord(window, QRY_WW_TABLE)) : nullptr;
}

QueryDocument* QryDocumentOfTable(HWND table) { return table ? QryDocumentOf(GetParent(table)) : nullptr; }

void QryShowIndicators(HWND window, WORD mask) { STATHANDLECONTROLS(window, STAT_SHOW, mask, 0, 0); }
void QryHideIndicators(HWND window, WORD mask) { STATHANDLECONTROLS(window, STAT_HIDE, mask, 0, 0); }
// Mode 0 leaves the display mode as it was and sends only the two values.
void QryRowDisplay(HWND window, WORD mode, LONG a, LONG b) {
  if (mode) STATHANDLECONTROLS(window, STAT_ROWMODE, STATIND_ROWS, mode, 0);
  STATHANDLECONTROLS(window, STAT_VALUES, STATIND_POSITION, a, b);
}

void QryErrorBoxes(BOOL on) { DBSERRORTOGGLE(on ? 1 : 0); }

void QryReportSelectError(HWND window, QueryDocument* doc) {
  QryShowErrorPosition(window, MAKELONG(HandleToWord(HGLOBAL(doc->selectText)), doc->selectCursor));
}

// A limit of -1 means no limit. It also applies whenever background fetching is off, whatever
// number the preferences hold.
LONG QryFetchLimit() {
  const QryPreferences& p = qryModule.prefs;
  return p.backgroundFetch && p.fetchLimit != -1 ? p.fetchLimit : -1;
}

extern "C" {

// Without a select cursor there are no locks to give up, and the answer is FALSE.
BOOL QUERYCOMMIT(QueryDocument* doc) {
  if (!doc || !doc->selectCursor) return FALSE;
  return DBCNCOMMITTODROPLOCKS(doc->window, doc->database, doc->serverType, doc->selectCursor);
}

// Ends the background fetch but keeps the table and the rows read so far. It does not release the
// read locks; that is left to QUERYCOMMIT. Without a table it returns before touching any field.
void QryStopFetch(HWND window, QueryDocument* doc, BOOL tellTable) {
  HWND table = QryTableOf(window);
  if (!table || !doc) return;
  // The last row is counted from 0: with 20 rows read the table is told 19. With none the word
  // becomes 0xFFFF, the same value QryStartFetch sends when a statement fails.
  if (tellTable) SendMessage(table, TBLM_SETLASTROW, 0, MAKELONG(0, static_cast<WORD>(doc->rowCount - 1)));
  if (doc->timerRunning) {
    // The timer must be killed before its procedure instance is freed, or a further tick would
    // call through a freed address. Clearing the pointer makes QryStartFetch create a new
    // instance.
    KillTimer(table, 0);
    if (doc->timerProc) FreeProcInstance(win::AsFarProc(doc->timerProc));
    doc->timerProc = nullptr;
    doc->timerRunning = 0;
  }
  doc->fetchRunning = 0;
  // The indicators are changed only for the active document; another document's fetch may end
  // without disturbing what is shown.
  if (doc->active) {
    QryHideIndicators(window, STATIND_BACKFETCH);
    QryRowDisplay(window, 2, std::max<LONG>(0, doc->rowCount), std::max<LONG>(0, doc->rowCount));
  }
}

void QrySetStaleIndicator(HWND window, QueryDocument* doc, BOOL on) {
  if (!on) {
    QryHideIndicators(window, STATIND_OUTOFDATE);
    return;
  }
  // A result that is out of date is not worth reading further, so a running fetch is stopped
  // before the indicator goes up.
  if (doc->timerRunning && doc->fetchRunning) {
    doc->locksReleased = 0;
    SendMessage(window, QRYM_STOPFETCH, 1, 0);
  }
  // The fetch and lock indicators give way to the out-of-date one, so that they are not shown
  // together.
  QryHideIndicators(window, STATIND_BACKFETCH | STATIND_LOCKSFREE);
  QryShowIndicators(window, STATIND_OUTOFDATE);
}

// Besides the document's own setting, live DDE links force a new execution, since their clients
// depend on the result. The handle is checked with IsWindow because the server window may be gone
// while the field still holds it.
BOOL QryWantsReexecute(QueryDocument* doc) {
  if (doc->autoExecute) return TRUE;
  HWND server = doc->ddeServer;
  return server && IsWindow(server) && SendMessage(server, DDSM_HASLINKS, 0, 0) != 0;
}

// Looks for a date or date-time column whose record has no picture behind its name. Without result
// columns the answer is FALSE.
BOOL QryHasDefaultDateColumn(HWND window) {
  QueryDocument* doc = QryDocumentOf(window);
  HTBLCOLARRAY columns = doc ? static_cast<HTBLCOLARRAY>(doc->resultColumns) : nullptr;
  if (!columns) return FALSE;
  for (int i = 0, n = TBLCOLARRAYSIZE(columns); i < n; ++i) {
    const TblColumn* c = TBLCOLARRAYDREF(columns, i);
    if ((c->type == DBTYPE_DATE || c->type == DBTYPE_DATETIME) && RecordPicture(c).empty()) return TRUE;
  }
  return FALSE;
}

// Tells whether the query selects a long text column. The names come from the user's selection,
// else from the effective select list, else from a list of all columns made here and freed here.
// Each name is then looked up in the described columns of the query's tables.
BOOL QryShowsLongColumn(HWND window, QueryDocument* doc) {
  QryDocumentFields fields(doc);
  QryQueryFields& q = fields.fields();
  HGLOBAL names = doc->selectedColumns ? static_cast<HGLOBAL>(doc->selectedColumns)
                                       : static_cast<HGLOBAL>(*q.effectiveSelectList);
  HGLOBAL listed = nullptr;
  if (!names) names = listed = QryListAllColumns(window, q);
  std::vector<std::string> list = Strings(names);
  if (listed) GlobalFree(listed);
  std::vector<std::string> tables = QryTableNames(q);
  // The column arrays, described on demand; with several tables and none described the
  // answer is no, as for a table that cannot be described.
  for (size_t k = 0; k < tables.size(); ++k) {
    int error = 0;
    if (!QryTableColumns(window, q, static_cast<int>(k), &error)) {
      // Only a query with a single table reports the failure to the user and sets creationFailed;
      // with several tables the function just answers no.
      if (tables.size() == 1) {
        MessageBeep(0);
        std::string insert = tables[0];
        char text[300], format[300];
        QryLoadString(IDS_QRY_CANNOTDESCRIBE, format, sizeof format);
        wsprintf(text, format, tables[0].c_str(), doc->database);
        QryMessage(window, 0, IDS_QRY_ERRORCAPTION, MB_ICONHAND, text);
        qryModule.creationFailed = TRUE;
      }
      return FALSE;
    }
  }
  for (const std::string& name : list) {
    // Expressions starting with a parenthesis are no table columns and are skipped, so they never
    // count as long.
    if (name.empty() || name[0] == '(') continue;
    std::string table, column;
    QrySplitTableColumn(name, table, column);
    for (size_t k = 0; k < tables.size(); ++k) {
      // A qualified name is compared only with its own table; a bare one is searched for in every
      // table. For "T.NOTE" the columns of another table U are passed over, while plain "NOTE" is
      // looked for in both.
      if (!table.empty() && !QrySameTable(q, table.c_str(), tables[k].c_str())) continue;
      HTBLCOLARRAY columns = QryTableColumns(window, q, static_cast<int>(k));
      for (int i = 0, n = columns ? TBLCOLARRAYSIZE(columns) : 0; i < n; ++i) {
        const TblColumn* c = TBLCOLARRAYDREF(columns, i);
        std::string t, bare;
        QrySplitTableColumn(QryColumnRecordName(c), t, bare);
        if (bare == column && c->type == DBTYPE_LONGVARCHAR) return TRUE;
      }
    }
  }
  return FALSE;
}

// Decides whether the query can run as it stands and brings the stale indicator in line with it.
// The result is both returned and stored in doc->complete, which QryQueryChanged reads afterwards.
BOOL QryCheckQuery(HWND window, QueryDocument* doc) {
  BOOL complete = TRUE;
  HGLOBAL list = doc->whereConditions;
  HEXPRCTX context = doc->exprContext;
  // The high word of the array's dimensions is the number of conditions; without a list there are
  // none, and the query counts as complete.
  int count = list ? HIWORD(QryArrayGetDims(list)) : 0;
  bool grouped = doc->groupColumns && STRGCOUNTBLOCKSTRINGS(doc->groupColumns) > 0;
  for (int i = 0; i < count && complete; ++i) {
    auto* c = static_cast<QueryCondition*>(QryArrayLock(list, i));
    if (!c) continue;
    WORD expression = 0;
    if (c->leftKind == QOPND_FORMULA)
      expression = c->leftOperand;
    else if (c->rightKind == QOPND_FORMULA || c->rightKind == QOPND_LIST || c->rightKind == QOPND_RANGE)
      expression = c->rightOperand;
    // The expression handle has been copied out, so the record can be unlocked before the
    // expression library is called.
    QryArrayUnlock(list);
    // An aggregate in a condition needs grouping: a formula using a sum makes the query incomplete
    // when there are no group columns and passes when there is at least one. The loop ends at the
    // first such condition.
    if (expression && context && !grouped && XEVISAGGREGATEUSED(context, WordToHandle<HEXPR>(expression)))
      complete = FALSE;
  }
  // Removing duplicate rows is switched off when a long column is shown. The flag tested here must
  // be current, which is why QryQueryChanged computes it before calling this function.
  if (doc->longColumnShown) doc->noDuplicates = 0;
  doc->complete = static_cast<WORD>(complete);
  // A file read before the window exists passes the MDI client: the indicators are a
  // window's, and its activation shows them.
  if (qryModule.documentBeingCreated || !window || window != HWND(doc->window)) return complete;
  // With automatic execution the result is about to be renewed, so no stale indicator is shown.
  // Otherwise it needs both an outdated result and the alert bitmap, which QryCreateResultTable
  // loads.
  if (doc->autoExecute)
    QrySetStaleIndicator(window, doc, FALSE);
  else
    QrySetStaleIndicator(window, doc, doc->resultOutOfDate && doc->alertBitmap);
  return complete;
}

void QryQueryChanged(HWND window, QueryDocument* doc) {
  doc->longColumnShown = static_cast<WORD>(QryShowsLongColumn(window, doc));
  QryCheckQuery(window, doc);
  // The locks of the old result are kept only when an automatic execution can follow; an
  // incomplete or manually run query gives them up now.
  if (!(doc->autoExecute && doc->complete)) QUERYCOMMIT(doc);
}

// The form view's size of a column and its column window's state bits, kept in the
// column record (colno is the column's id in the table).
void QrySaveColumnFormState(HWND table, TblColumn* column) {
  WORD id = column->colno;
  DWORD size = static_cast<DWORD>(SendMessage(table, TBLM_GETFORMSIZE, id, 0));
  column->docWords[CW_FORMCX] = LOWORD(size);
  column->docWords[CW_FORMCY] = HIWORD(size);
  TblFormColumnState state = {};
  // The form state supplies the size only when the direct question returned 0; a size already
  // obtained is not overwritten.
  if (SendMessage(table, TBLM_GETFORMSTATE, id, reinterpret_cast<LPARAM>(&state)) && !size) {
    column->docWords[CW_FORMCX] = static_cast<WORD>(state.cx);
    column->docWords[CW_FORMCY] = static_cast<WORD>(state.cy);
  }
  // Column ids start at 1 while column windows are asked for by an index from 0, hence id - 1.
  if (HWND window = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, id - 1, 0)))
    column->createFlag = static_cast<WORD>(SendMessage(window, TBLM_GETCOLUMNSTATE, 0, 0xFFFF));
}

void QryRestoreColumnFormState(HWND table, const TblColumn* old, const TblColumn* column) {
  WORD id = column->colno;
  TblFormColumnState state = {};
  // The present state is read first so that only the size is replaced and the other members go
  // back unchanged. A saved size of 0 by 0 counts as nothing saved.
  SendMessage(table, TBLM_GETFORMSTATE, id, reinterpret_cast<LPARAM>(&state));
  if (old->docWords[CW_FORMCX] || old->docWords[CW_FORMCY]) {
    state.cx = static_cast<SHORT>(old->docWords[CW_FORMCX]);
    state.cy = static_cast<SHORT>(old->docWords[CW_FORMCY]);
    SendMessage(table, TBLM_SETFORMSTATE, id, reinterpret_cast<LPARAM>(&state));
  }
  if (HWND window = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, id - 1, 0))) {
    // Each hidden bit goes into exactly one of the two calls: set bits with 1, clear bits with 0.
    // The second call is needed because the new column may be hidden where the old one was not.
    SendMessage(window, TBLM_SETCOLUMNSTATE, 1, old->createFlag & TBLCOL_HIDDEN);
    SendMessage(window, TBLM_SETCOLUMNSTATE, 0, ~old->createFlag & TBLCOL_HIDDEN);
  }
}

// Copies the table's present column layout into the records of its column array. It asks the live
// table and column windows, so it must run before the table is destroyed, as QryExecute does.
void QrySaveColumnState(HWND table, QueryDocument* doc, HTBLCOLARRAY columns) {
  int count = static_cast<int>(SendMessage(table, TBLM_GETCOLUMNCOUNT, 0, 0));
  count = std::min(count, TBLCOLARRAYSIZE(columns));
  bool formView = SendMessage(table, TBLM_GETVIEW, 0, 0) == TBLVIEW_FORM;
  for (int i = 0; i < count; ++i) {
    TblColumn* c = TBLCOLARRAYLOCK(columns, i);
    if (!c) continue;
    WORD id = static_cast<WORD>(i + 1);
    // Outside the form view the position is -1, stored as two words of 0xFFFF;
    // QryRestoreColumnState takes that pair as "no position".
    LONG form = formView ? static_cast<LONG>(SendMessage(table, TBLM_GETFORMPOS, id, 0)) : -1;
    c->docWords[CW_FORMPOS_X] = LOWORD(form);
    c->docWords[CW_FORMPOS_Y] = HIWORD(form);
    QrySaveColumnFormState(table, c);
    c->docWords[CW_POSITION] = static_cast<WORD>(SendMessage(table, TBLM_GETCOLUMNPOS, id, 0));
    int pixels = static_cast<int>(SendMessage(table, TBLM_GETCOLUMNWIDTH, id, 0));
    // The width is kept in coordinates instead of pixels, and the restore converts it back with
    // STRGPIXELOFCOORD.
    c->docWords[CW_WIDTH] = static_cast<WORD>(STRGCOORDOFPIXEL(pixels, 0));
    HWND column = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, i, 0));
    if (column) {
      // The four words lie at descending offsets from the end of the window's extra bytes: minus
      // 4, 6, 8 and 10. The restore must use the same order.
      for (int k = 0; k < 4; ++k)
        c->docWords[CW_WINDOWWORDS + k] = GetWindowWord(column, TBL_COLUMNWNDEXTRA - 4 - 2 * k);
    }
    std::string name = RecordName(c), picture = RecordPicture(c);
    // The record is unlocked during the name lookup, so name and picture are copied first and the
    // pointer is fetched again before writing. The qualified name stored here is what the next
    // result's columns are matched by.
    TBLCOLARRAYUNLOCK(columns);
    std::string qualified = QualifiedName(GetParent(table), doc, name);
    if (qualified != name && (c = TBLCOLARRAYLOCK(columns, i)) != nullptr) {
      SetRecordName(c, qualified, picture);
      TBLCOLARRAYUNLOCK(columns);
    }
  }
}

// Carries the layout over to a new result table. A new column takes the settings of the first old
// column with the same type and qualified name; without a match it keeps its defaults. So a
// reordered select list keeps its settings, while a column whose type changed starts afresh.
void QryRestoreColumnState(HWND table, QueryDocument* doc, HTBLCOLARRAY columns, HTBLCOLARRAY oldColumns,
                           int serverType) {
  if (qryModule.columnSettingsRunning) qryModule.restorePositions = TRUE;
  HWND window = GetParent(table);
  bool formView = SendMessage(table, TBLM_GETVIEW, 0, 0) == TBLVIEW_FORM;
  int count = std::min(TBLCOLARRAYSIZE(columns), static_cast<int>(SendMessage(table, TBLM_GETCOLUMNCOUNT, 0, 0)));
  int oldCount = TBLCOLARRAYSIZE(oldColumns);
  for (int i = 0; i < count; ++i) {
    const TblColumn* fresh = TBLCOLARRAYDREF(columns, i);
    std::string name = QualifiedName(window, doc, RecordName(fresh));
    BYTE type = fresh->type;
    const TblColumn* old = nullptr;
    for (int k = 0; k < oldCount && !old; ++k) {
      const TblColumn* o = TBLCOLARRAYDREF(oldColumns, k);
      if (o->type == type && RecordName(o) == name) old = o;
    }
    if (!old) continue;
    // A copy of the record is used from here on, so no pointer into the old array has to survive
    // the calls below.
    TblColumn saved = *old;
    WORD id = static_cast<WORD>(i + 1);
    std::string picture = RecordPicture(&saved);
    if (!picture.empty()) {
      if (TblColumn* c = TBLCOLARRAYLOCK(columns, i)) {
        // Only the picture is taken from the old record; the new column keeps its own name. The
        // data width then follows the picture, with one more for the terminator: "0.00" gives 5.
        SetRecordName(c, RecordName(c), picture);
        TBLCOLARRAYUNLOCK(columns);
      }
      SendMessage(table, TBLM_SETDATAWIDTH, id, static_cast<LPARAM>(picture.size() + 1));
    }
    if (HWND column = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, i, 0))) {
      for (int k = 0; k < 4; ++k)
        SetWindowWord(column, TBL_COLUMNWNDEXTRA - 4 - 2 * k, saved.docWords[CW_WINDOWWORDS + k]);
    }
    if (formView && !(saved.docWords[CW_FORMPOS_X] == 0xFFFF && saved.docWords[CW_FORMPOS_Y] == 0xFFFF))
      SendMessage(table, TBLM_SETFORMPOS, id, MAKELONG(saved.docWords[CW_FORMPOS_X], saved.docWords[CW_FORMPOS_Y]));
    QryRestoreColumnFormState(table, &saved, TBLCOLARRAYDREF(columns, i));
    // Column order is restored only when restorePositions is set. It returns to TRUE at the end,
    // so a FALSE holds for one call at most.
    if (qryModule.restorePositions) SendMessage(table, TBLM_SETCOLUMNPOS, id, saved.docWords[CW_POSITION]);
    SendMessage(table, TBLM_SETCOLUMNWIDTH, id, STRGPIXELOFCOORD(static_cast<SHORT>(saved.docWords[CW_WIDTH]), 0));
  }
  (void)serverType;
  qryModule.restorePositions = TRUE;
}

// Builds the table window from resultColumns: titles, then the creation block, the window and its
// procedures. Returns null with the window word at 0 if the long cell storage cannot be set up.
// With attach FALSE the table shows its columns but fetches nothing.
HWND QryCreateResultTable(HWND window, BOOL attach) {
  QueryDocument* doc = QryDocumentOf(window);
  HTBLCOLARRAY columns = doc ? static_cast<HTBLCOLARRAY>(doc->resultColumns) : nullptr;
  if (!columns) return nullptr;
  WORD count = static_cast<WORD>(TBLCOLARRAYSIZE(columns));
  std::vector<std::string> names = Strings(doc->effectiveSelectList);
  // A differing count is reported but does not stop the work: columns beyond the name list fall
  // back to the name in their record.
  if (names.size() != count) QryMessage(window, IDS_QRY_TOOMANYCOLUMNS, IDS_QRY_CAPTION, MB_ICONHAND, nullptr);
  std::vector<std::string> selected = Strings(doc->selectedColumns);

  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, TableCreateBlockSize(static_cast<WORD>(count + 1)));
  if (!block) return nullptr;
  if (!doc->styleSet) DLLGETDEFAULTTABLESETTINGS(window, &doc->tableStyle);
  // The objects of an earlier table are deleted before the fields are overwritten, since the
  // document owns them and the handles would otherwise be lost.
  DeleteGdi(doc->font);
  DeleteGdi(doc->backBrush);
  DeleteGdi(doc->formBrush);
  doc->font = CreateFontIndirect(&doc->tableStyle.font);
  doc->backBrush = CreateBrushIndirect(&doc->tableStyle.brush);
  doc->formBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  if (!doc->alertBitmap) doc->alertBitmap = LoadBitmap(qryModule.instance, "alert");

  // Titles first: the entries point into the finished title block.
  QryDocumentFields fields(doc);
  QryQueryFields& q = fields.fields();
  int tableCount = static_cast<int>(QryTableNames(q).size());
  std::vector<std::string> titles(count);
  for (WORD i = 0; i < count; ++i) {
    const TblColumn* c = TBLCOLARRAYDREF(columns, i);
    std::string name = i < names.size() ? names[i] : RecordName(c);
    std::string title;
    // The title is chosen in this order: one given by the user, the text of a formula, table and
    // column joined when the query has several tables, the bare column. "ORDERS.ID" is thus titled
    // "ID" in a query on one table only.
    if (!(doc->columnTitles && QryColumnTitle(window, q, doc->columnTitles, name.c_str(), title))) {
      if (c->formulaText || QryIsFormulaName(name)) {
        title = name;
      } else {
        std::string t, column;
        QrySplitTableColumn(name, t, column);
        if (!t.empty() && tableCount > 1) {
          char joined[TBLCOL_NAMESIZE + 70];
          // Both parts are cut to lengths that fit the buffer, 64 characters for the table and
          // TBLCOL_NAMESIZE for the column, with 6 bytes over for what joins and ends them.
          STRGCONCATUSERTABLE(t.substr(0, 64).c_str(), column.substr(0, TBLCOL_NAMESIZE).c_str(), joined);
          title = joined;
        } else {
          title = column;
        }
      }
    }
    titles[i] = title;
  }
  // One zero byte is an empty string block. Each append may return a different handle, so the
  // result replaces the old one; once it is null the remaining titles are skipped.
  HGLOBAL titleBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1);
  for (const std::string& t : titles)
    if (titleBlock) titleBlock = QryStrBlockAppend(titleBlock, t.c_str());
  const char* titleText = titleBlock ? static_cast<const char*>(GlobalLock(titleBlock)) : nullptr;

  DocTableHead head = {QRY_ROWLIMIT, static_cast<WORD>(doc->formView ? TCB_VIEW_FORM : TCB_VIEW_TABLE),
                       {0x1E, 0xD1, 0x58, 0x00}, doc->font};
  HWND table = DocCreateTableControl(
      window, qryModule.kernelInstance, block, count, head,
      [&](WORD i, TableCreateColumn& e, const DocTableMeasure& measure) {
        TblColumn* c = TBLCOLARRAYLOCK(columns, i);
        std::string name = i < names.size() ? names[i] : RecordName(c);
        e.dataWidth = static_cast<WORD>(TBLCALCCOLUMNDATAWIDTH(doc->serverType, c));
        int conversion = 0;
        std::string t, bare;
        QrySplitTableColumn(name, t, bare);
        if (DBTLISIDENTCOLUMN(window, doc->serverType, bare.c_str(), &conversion, 0)) {
          c->flags |= TCF_MARK;
          e.flags = TCB_COLFLAGS_SYSTEM;
          e.ordinary = 0;
        } else {
          e.flags = TCB_COLFLAGS_ORDINARY;
          e.ordinary = 1;
        }
        if (DocIsNumberType(c->type)) e.flags |= TCB_COLFLAG_NUMERIC;
        // An empty selection means that every column is selected. Otherwise a column fetched but
        // not in the user's list loses the selected flag.
        if (!selected.empty() && std::find(selected.begin(), selected.end(), name) == selected.end())
          e.flags &= ~TCB_COLFLAG_SELECTED;
        e.isLong = c->type == DBTYPE_LONGVARCHAR ? 1 : 0;
        // The first equal title of the block.
        const char* p = titleText;
        while (p && *p && titles[i] != p) p += std::strlen(p) + 1;
        e.title = p && *p ? p : "";
        // From here on the record carries the title as its name; the picture is read out first
        // because both share the field.
        SetRecordName(c, titles[i], RecordPicture(c));
        e.pixelWidth = measure.ColumnWidth(e.dataWidth, c->type, titles[i].c_str());
        TBLCOLARRAYUNLOCK(columns);
      });
  if (titleBlock) {
    // The column entries point into this block, so it stays locked until the table has been
    // created.
    GlobalUnlock(titleBlock);
    GlobalFree(titleBlock);
  }
  if (!table) return nullptr;
  // The window word is set before the titles are rebuilt, and the failure path below has to clear
  // it again after destroying the table.
  SetWindowWord(window, QRY_WW_TABLE, HandleToWord(table));
  QryRebuildTitles(table, doc);

  HGLOBAL longCells = TBLLONGINIT(table);
  if (!longCells) {
    DestroyWindow(table);
    SetWindowWord(window, QRY_WW_TABLE, 0);
    return nullptr;
  }
  TBLLONGCLIENT(longCells, static_cast<LPARAM>(doc->objectClient));
  TBLLONGMODE(longCells, TRUE);
  doc->longCells = HandleToWord(longCells);

  const FARPROC* procs = qryModule.procs;
  // The yield procedure is set in either case; the ones that fetch and count rows are set only for
  // an attached table.
  DocSetTableProcs(table, {{TBLPROC_YIELD, procs[QRYPROC_YIELD]}});
  if (attach) {
    DocSetTableProcs(table, {{TBLPROC_FETCHROW, procs[QRYPROC_FETCHROW]},
                             {TBLPROC_COUNTROWS, procs[QRYPROC_COUNTROWS]},
                             {TBLPROC_CTLCOLOR, procs[QRYPROC_CTLCOLOR]},
                             {TBLPROC_ISYIELDING, procs[QRYPROC_ISYIELDING]},
                             {TBLPROC_VALIDATE, procs[QRYPROC_VALIDATE]}});
    doc->rowsAttached = 1;
  } else {
    doc->rowsAttached = 0;
  }
  return table;
}

// Prepares and executes the statement for the existing table, then starts the timer if background
// fetching is on. A refused statement leaves the table standing without rows.
BOOL QryStartFetch(HWND window, BOOL flag) {
  QueryDocument* doc = QryDocumentOf(window);
  HWND table = QryTableOf(window);
  if (!doc || !table) return FALSE;
  QryStatus(window, IDS_QRY_READINGROWS);
  // The database's own error boxes stay off while the statement is prepared and run, because
  // errors are reported here with their position in the text. Every way out below has to switch
  // them on again.
  QryErrorBoxes(FALSE);
  doc->stateBits &= ~QRY_STATE_EXECUTED;
  if (!DBTLPREPARE(table, doc->selectCursor, doc->resultColumns, 0)) {
    doc->rowsAttached = 0;
    doc->fetchRunning = 0;
    QryReportSelectError(window, doc);
    QryErrorBoxes(TRUE);
    // 0xFFFF as the last row stands for -1: the table has no rows to show.
    SendMessage(table, TBLM_SETLASTROW, 0, MAKELONG(0, 0xFFFF));
    return FALSE;
  }
  if (!DBSEXECUTE(table, doc->selectCursor)) {
    SendMessage(table, TBLM_SETLASTROW, 0, MAKELONG(0, 0xFFFF));
    // Lock conflicts get their own message, since the statement itself is not at fault; other
    // errors are shown at their position in the SELECT.
    int code = 0;
    DBSERROR(window, doc->selectCursor, &code);
    if (code == DBERR_LOCKED || code == DBERR_LOCKTIMEOUT || code == DBERR_DEADLOCK)
      QryMessage(window, IDS_QRY_TABLELOCKED, IDS_QRY_ERRORCAPTION, MB_ICONHAND, nullptr);
    else
      QryReportSelectError(window, doc);
    doc->rowsAttached = 0;
    doc->fetchRunning = 0;
    QryErrorBoxes(TRUE);
    return FALSE;
  }
  QryErrorBoxes(TRUE);
  // Needed when a table that already holds rows is executed again; QryExecute passes FALSE because
  // its table is new. The long data is freed before the rows are cleared.
  if (flag) {
    QryFreeAllLongData(table);
    SendMessage(table, TBLM_CLEARROWS, 0, 0);
  }
  // The state and the counters are set before the table is told to reset and recount, since it
  // asks for rows only once EXECUTED is set.
  doc->stateBits |= QRY_STATE_EXECUTED;
  doc->rowCount = 0;
  doc->lastFetchedRow = 0;
  doc->endReached = 0;
  doc->locksReleased = 0;
  SendMessage(table, TBLM_RESETFETCH, 0, 0);
  SendMessage(table, TBLM_RECOUNT, 0, 0);
  if (qryModule.prefs.backgroundFetch) {
    if (!doc->timerProc)
      doc->timerProc = win::ProcAs<TIMERPROC>(MakeProcInstance(win::AsFarProc(&QUERYTIMERPROC), qryModule.instance));
    if (!doc->timerRunning) {
      // The timer belongs to the table window and ticks every 750 milliseconds, so destroying the
      // table ends it. If it cannot be set, the procedure instance is freed at once.
      if (!doc->timerProc || !SetTimer(table, 0, 750, doc->timerProc)) {
        if (doc->timerProc) FreeProcInstance(win::AsFarProc(doc->timerProc));
        doc->timerProc = nullptr;
        doc->rowStatus = 0;
        doc->fetchRunning = 0;
        return FALSE;
      }
      doc->timerRunning = 1;
      doc->rowStatus = 1;
    }
  } else {
    // Background fetching may have been switched off since the last execution, so a timer left
    // from then is removed, again before its procedure is freed.
    if (doc->timerRunning) KillTimer(table, 0);
    if (doc->timerProc) FreeProcInstance(win::AsFarProc(doc->timerProc));
    doc->timerProc = nullptr;
    doc->timerRunning = 0;
    doc->rowStatus = 0;
    doc->fetchRunning = 0;
  }
  QryHideIndicators(window, STATIND_ALL);
  if (doc->rowStatus) QryShowIndicators(window, STATIND_ROWS | STATIND_ROWCOUNT | STATIND_POSITION | STATIND_BACKFETCH);
  QryStatus(window, IDS_QRY_READY);
  return TRUE;
}

// Returns FALSE only when the user cancels after the statistics question. A failed connection,
// build or describe still returns TRUE, so callers have to look at the window word to learn
// whether there is a table.
BOOL QryExecute(HWND window, QueryDocument* doc, BOOL fetch, WORD source, WORD lowWord) {
  (void)lowWord;
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  if (HWND old = QryTableOf(window)) {
    // The order matters: the fetch stops first, the layout is read while the windows still exist,
    // the long data is freed, and only then is the table destroyed.
    SendMessage(window, QRYM_STOPFETCH, 0, 0);
    if (doc->resultColumns) QrySaveColumnState(old, doc, doc->resultColumns);
    QryFreeAllLongData(old);
    DestroyWindow(old);
    SetWindowWord(window, QRY_WW_TABLE, 0);
  }
  FreeGlobal(doc->selectText);
  DeleteGdi(doc->font);
  DeleteGdi(doc->backBrush);
  DeleteGdi(doc->formBrush);
  if (doc->longCells) {
    TBLLONGFINISH(WordToHandle<HGLOBAL>(doc->longCells));
    doc->longCells = 0;
  }
  if (doc->timerProc) {
    // The timer died with its table.
    FreeProcInstance(win::AsFarProc(doc->timerProc));
    doc->timerProc = nullptr;
  }
  doc->timerRunning = 0;
  doc->rowsAttached = 0;

  // The cursor is kept from one execution to the next; a connection is made only when there is
  // none.
  if (!doc->selectCursor) {
    DBCURSOR c = 0;
    if (DBCNCONNECT(window, &c, doc->database, doc->user, doc->password)) doc->selectCursor = c;
  }
  if (!doc->effectiveSelectList) {
    QryDocumentFields fields(doc);
    *fields.fields().effectiveSelectList = QryListAllColumns(window, fields.fields());
  }
  doc->selectText = doc->selectCursor ? QryBuildSelect(window, doc, TRUE, TRUE, TRUE) : nullptr;
  if (!doc->selectText) {
    SetCursor(cursor);
    return TRUE;  // the window asks the user what to do without a table
  }

  // The old array is held back for its layout. With the field null, a failed describe leaves the
  // document without result columns.
  HTBLCOLARRAY oldColumns = doc->resultColumns;
  doc->resultColumns = nullptr;
  if (doc->stateBits & QRY_STATE_SCROLLMODE) {
    // Scroll mode is switched off and on again for each statement. If switching off fails, the old
    // columns go back into the document so that the array is not lost.
    if (!DBSSETSCROLLOFF(window, doc->selectCursor, nullptr)) {
      doc->resultColumns = oldColumns;
      SetCursor(cursor);
      return TRUE;
    }
    doc->stateBits &= ~QRY_STATE_SCROLLMODE;
  }
  if (DBSSETSCROLLON(window, doc->selectCursor)) doc->stateBits |= QRY_STATE_SCROLLMODE;

  // The boxes come back on after a successful describe, or further down once the failure has been
  // reported.
  QryErrorBoxes(FALSE);
  const char* text = static_cast<const char*>(GlobalLock(doc->selectText));
  HTBLCOLARRAY columns = DBTLSELECTDESCRIBE(window, doc->selectCursor, text, 1);
  GlobalUnlock(doc->selectText);
  if (columns) {
    doc->resultColumns = columns;
    {
      QryDocumentFields fields(doc);
      QryAttachFormulaTexts(fields.fields(), columns, doc->effectiveSelectList);
    }
    QryErrorBoxes(TRUE);
    QryDocumentFields fields(doc);
    QryQueryFields& q = fields.fields();
    // The expression context is created once. Later executions qualify the names in the table
    // columns and reload the items instead.
    if (!doc->exprContext) {
      doc->exprContext = QryCreateExprContext(window, q, !doc->simpleQueries, true);
    } else {
      std::vector<std::string> tables = QryTableNames(q);
      for (size_t k = 0; k < tables.size(); ++k)
        if (HTBLCOLARRAY a = QryTableColumns(window, q, static_cast<int>(k))) QryQualifyColumnNames(a, tables[k].c_str());
      QryReloadColumnItems(q, window);
    }
  }

  BOOL result = TRUE;
  bool skipTable = false;
  if (columns && source == 1 && doc->showStatistics && !qryModule.openedFromCommandLine) {
    // The second question appears only if the statistics did not go through; its Cancel gives up
    // the execution and leaves the window without a table.
    if (!QryAskStatistics(window, doc) &&
        QryMessage(window, IDS_QRY_EXECUTEORLEAVE, IDS_QRY_CAPTION, MB_OKCANCEL | MB_ICONHAND, nullptr) == IDCANCEL) {
      result = FALSE;
      skipTable = true;
    }
  }
  HWND table = nullptr;
  if (!skipTable) {
    // Without fetching nothing more is read, so the locks are released before the table is built.
    if (!fetch) QUERYCOMMIT(doc);
    if (columns) table = QryCreateResultTable(window, fetch);
    if (!columns) {
      doc->rowsAttached = 0;
      QryReportSelectError(window, doc);
      QryErrorBoxes(TRUE);
    }
  }
  SetWindowWord(window, QRY_WW_TABLE, HandleToWord(table));
  if (oldColumns) {
    if (table) {
      // Restoring the layout is no change by the user, so the modified flag is put back to what it
      // was.
      WORD modified = doc->modified;
      QryRestoreColumnState(table, doc, columns, oldColumns, doc->serverType);
      doc->modified = modified;
    }
    // The old array is released here whether or not a new table took over its layout.
    DBTLDUMPCOLUMNARRAY(oldColumns);
  }
  if (table) {
    if (!doc->embedded) QryUpdateTitle(window);
    bool fromFile = qryModule.applyStoredPlacement && doc->fileName[0];
    // Column settings stored with the file are applied before the first rows are fetched and after
    // those of the previous table, so they prevail.
    if (fromFile) QryRestoreColumnSettings(window, doc->fileName, 0);
    BOOL started = fetch ? QryStartFetch(window, FALSE) : TRUE;
    if (started && fromFile) {
      QryRestoreWindowPlacement(window, doc->fileName);
      qryModule.applyStoredPlacement = FALSE;
      // When the document does not execute by itself, a result just opened from a file is marked
      // as out of date.
      if (!doc->autoExecute) QrySetStaleIndicator(window, doc, TRUE);
    }
    // Without a stored placement the table is sized to fill the client area of the query window.
    if (!fromFile) {
      RECT rc;
      GetClientRect(window, &rc);
      MoveWindow(table, 0, 0, rc.right, rc.bottom, TRUE);
    }
    // The new table holds the rows, so it takes the keys: when the window had them (its
    // old table is gone with the focus it held) or is the active document.
    HWND focus = GetFocus();
    HWND client = GetParent(window);
    bool active = client && reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0)) == window;
    if (!focus || focus == window || IsChild(window, focus) || active) SetFocus(table);
  }
  SetCursor(cursor);
  return result;
}

}  // extern "C"
