// Formulas: listing them in dialogs, the deletion check, a column's values for the
// expression builder and the renaming of a formula in the query's column lists.
#include "query/formulas.h"

#include <cstring>
#include <string>
#include <vector>

#include "common/global_array.h"
#include "common/str_block.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/toolslib/toolslib.h"
#include "query/column_titles.h"
#include "query/conditions.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"

namespace {

std::string Name(HEXPRCTX context, HEXPR e) {
  char name[XEV_MAX_NAME + 1] = "";
  XEVGETEXPRESSIONNAME(context, e, sizeof name, name);
  return name;
}

std::vector<std::string> Entries(HGLOBAL block) {
  std::vector<std::string> entries;
  DWORD size = block ? GlobalSize(block) : 0;
  const char* p = size ? static_cast<const char*>(GlobalLock(block)) : nullptr;
  if (!p) return entries;
  for (DWORD at = 0; at < size && p[at];) {
    size_t n = strnlen(p + at, size - at);
    entries.emplace_back(p + at, n);
    at += static_cast<DWORD>(n + 1);
  }
  GlobalUnlock(block);
  return entries;
}

bool ListHas(HGLOBAL block, const std::string& entry) {
  for (const auto& e : Entries(block))
    if (e == entry) return true;
  return false;
}

// The document whose context this is: the context's user value, else the query window
// that holds it.
QueryDocument* DocumentOf(HEXPRCTX context) {
  auto* doc = reinterpret_cast<QueryDocument*>(XEVGETUSERLONG(context));
  if (doc && static_cast<HEXPRCTX>(doc->exprContext) == context) return doc;
  HWND client = qryModule.mdiClient;
  for (HWND w = client ? GetWindow(client, GW_CHILD) : nullptr; w; w = GetWindow(w, GW_HWNDNEXT)) {
    QueryDocument* d = QryDocumentOf(w);
    if (d && static_cast<HEXPRCTX>(d->exprContext) == context) return d;
  }
  return nullptr;
}

// A condition uses the expression as an operand, or through an operand (a range or a
// formula) that refers to it by name.
bool ConditionUses(HEXPRCTX context, HGLOBAL list, HEXPR expression) {
  WORD word = HandleToWord(expression);
  std::string name = Name(context, expression);
  auto refers = [&](WORD operand) {
    return operand == word ||
           (!name.empty() && XEVISITEMUSED(context, WordToHandle<HEXPR>(operand), XEV_NAMEDEXPR, name.c_str()));
  };
  for (int i = 0, n = list ? HIWORD(QryArrayGetDims(list)) : 0; i < n; ++i) {
    auto* c = static_cast<QueryCondition*>(QryArrayLock(list, i));
    if (!c) continue;
    bool uses = (c->leftKind == QOPND_FORMULA && refers(c->leftOperand)) ||
                ((c->rightKind == QOPND_FORMULA || c->rightKind == QOPND_LIST || c->rightKind == QOPND_RANGE) &&
                 refers(c->rightOperand));
    QryArrayUnlock(list);
    if (uses) return true;
  }
  return false;
}

int FillFormulas(HWND dialog, QueryDocument* doc, int listId, BOOL aggregates, int leftType, bool fitting) {
  HWND list = GetDlgItem(dialog, listId);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  HEXPRCTX context = doc ? static_cast<HEXPRCTX>(doc->exprContext) : nullptr;
  int result = -1;
  WORD wanted = 0xFFFF;
  if (fitting) {
    if (leftType == 3) wanted = XEV_NUMBER;
    else if (leftType == 8 || leftType == 9 || leftType == 10) wanted = XEV_DATE;
    else if (leftType == 4) wanted = XEV_TEXT;
  }
  for (WORD i = 0, n = context ? XEVGETEXPRESSIONCOUNT(context) : 0; i < n; ++i) {
    HEXPR e = XEVHEXPFROMORDINAL(context, i);
    if (!e || XEVISEXPRANGE(context, e, XEV_LIST) || XEVISEXPRANGE(context, e, XEV_RANGE)) continue;
    if (!aggregates && XEVISAGGREGATEUSED(context, e)) continue;
    if (fitting && XEVGETEXPRESSIONDATATYPE(context, e) != wanted) continue;
    std::string name = Name(context, e);
    if (name.empty()) continue;
    name += "()";
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    if (i == 0) result = XEVGETEXPRESSIONDATATYPE(context, e);
  }
  ToolsListChanged(list);
  return result;
}

// A new block of the entries replaces the list; false (the list as it was) when memory
// is short.
bool StoreEntries(Handle16<HGLOBAL>& list, const std::vector<std::string>& entries) {
  size_t size = 1;
  for (const auto& e : entries) size += e.size() + 1;
  HGLOBAL block = MEMGLOBALALLOC(nullptr, GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(size));
  if (!block) return false;
  char* p = static_cast<char*>(GlobalLock(block));
  for (const auto& e : entries) {
    lstrcpy(p, e.c_str());
    p += e.size() + 1;
  }
  GlobalUnlock(block);
  if (list) GlobalFree(list);
  list = block;
  return true;
}

struct Renaming {
  std::string from, to;
};

// Replaces entries of a column list. Entries repeat in groups of `renamings.size()`
// (a sort list: column and direction; the titles list: column and title); each place of
// a group has its own renaming, an empty `from` leaves that place alone.
void RenameEntries(Handle16<HGLOBAL>& list, const std::vector<Renaming>& renamings) {
  if (!list) return;
  std::vector<std::string> entries = Entries(list);
  bool changed = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Renaming& r = renamings[i % renamings.size()];
    if (!r.from.empty() && entries[i] == r.from) {
      entries[i] = r.to;
      changed = true;
    }
  }
  if (changed) StoreEntries(list, entries);
}

}  // namespace

extern "C" {

HEXPR QryFormulaFromRowText(HEXPRCTX context, LPCSTR text) {
  std::string name = text ? text : "";
  if (name.size() < 2) return nullptr;
  name.resize(name.size() - 2);
  return XEVHEXPFROMNAME(context, name.c_str());
}

int QryListFormulas(HWND dialog, QueryDocument* doc, int listId, BOOL aggregates) {
  return FillFormulas(dialog, doc, listId, aggregates, 0, false);
}

int QryListFittingFormulas(HWND dialog, QueryDocument* doc, int listId, BOOL aggregates, int leftType) {
  return FillFormulas(dialog, doc, listId, aggregates, leftType, true);
}

HEXPR QrySelectedFormula(HWND dialog, int listId, HEXPRCTX context) {
  HWND list = GetDlgItem(dialog, listId);
  int row = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0));
  if (row < 0) return nullptr;
  char text[XEV_MAX_NAME + 4] = "";
  if (SendMessage(list, LB_GETTEXTLEN, row, 0) >= static_cast<LRESULT>(sizeof text)) return nullptr;
  SendMessage(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
  return text[0] ? QryFormulaFromRowText(context, text) : nullptr;
}

int QrySelectFormula(HWND dialog, int listId, HEXPRCTX context, HEXPR expression) {
  std::string name = Name(context, expression);
  if (name.empty()) return -1;
  name += "()";
  HWND list = GetDlgItem(dialog, listId);
  for (int i = 0, n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)); i < n; ++i) {
    char text[XEV_MAX_NAME + 4] = "";
    if (SendMessage(list, LB_GETTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof text)) continue;
    SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    if (name == text) {
      SendMessage(list, LB_SETCURSEL, i, 0);
      return i;
    }
  }
  return -1;
}

BOOL CALLBACK QUERYCANDELETEEXP(HEXPRCTX context, HEXPR expression, HWND owner) {
  QueryDocument* doc = DocumentOf(context);
  if (!doc) return TRUE;
  std::string entry = Name(context, expression) + "()";
  bool allowed = true;
  auto refuse = [&](int textId) {
    QryMessage(owner, textId, IDS_QRY_ERRORCAPTION, MB_ICONSTOP | MB_OK, nullptr);
    allowed = false;
  };
  std::vector<std::string> sort = Entries(doc->sortList);
  bool sorted = false;
  for (size_t i = 0; i < sort.size() && !sorted; i += 2) sorted = sort[i] == entry;
  bool grouped = ListHas(doc->groupColumns, entry);
  // The generated select list also carries the sort and grouping columns the result
  // needs; those uses have messages of their own. Chosen columns count whether the list
  // has been generated or not.
  if (ListHas(doc->selectedColumns, entry) || (!sorted && !grouped && ListHas(doc->effectiveSelectList, entry)))
    refuse(IDS_QRY_FORMULASELECTED);
  if (ConditionUses(context, doc->whereConditions, expression)) refuse(IDS_QRY_FORMULACONDITION);
  if (ConditionUses(context, QryOpenConditionsWorkingList(), expression))
    refuse(IDS_QRY_FORMULACONDITION);
  if (sorted) refuse(IDS_QRY_FORMULASORT);
  if (grouped) refuse(IDS_QRY_FORMULAGROUPING);
  if (ConditionUses(context, doc->havingConditions, expression)) refuse(IDS_QRY_FORMULACONDITION);
  return allowed;
}

BOOL CALLBACK LISTSUPPLYCOLUMNVALUES(HEXPRCTX context, LPCSTR column, HWND list, BOOL initial, LPWORD out) {
  const QryPreferences& prefs = qryModule.prefs;
  int maximum, distinct;
  if (initial && prefs.maxValues != 0) {
    maximum = prefs.maxValues;
    distinct = prefs.uniqueValues;
    if (out) *out = 1;
  } else {
    maximum = prefs.maxPushValues;
    distinct = prefs.uniquePushValues;
    if (out) *out = 0;
  }
  if (maximum == 0) {
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    return TRUE;
  }
  QueryDocument* doc = DocumentOf(context);
  char table[130] = "", bare[130] = "";
  if (column && lstrlen(column) < 128) STRGEXTRACTTABLECOLUMN(column, table, bare);
  std::string resolved = table;
  if (doc && column && resolved.empty()) {
    QryDocumentFields fields(doc);
    if (!QryColumnTable(list, fields.fields(), column, resolved)) resolved.clear();
  }
  if (!doc || resolved.empty()) {
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    ToolsListChanged(list);
    return FALSE;
  }
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  BOOL ok = LISTLISTDATA(list, doc->connectionCursor, resolved.c_str(), bare[0] ? bare : column, 0, distinct, maximum);
  ToolsListChanged(list);
  return ok ? TRUE : FALSE;
}

void CALLBACK FORMULANAMECHANGED(HEXPRCTX context, LPCSTR oldName, LPCSTR newName) {
  QueryDocument* doc = DocumentOf(context);
  if (!doc || !oldName || !newName) return;
  std::string from = std::string(oldName) + "()", to = std::string(newName) + "()";
  RenameEntries(doc->selectedColumns, {{from, to}});
  RenameEntries(doc->sortList, {{from, to}, {}});
  RenameEntries(doc->groupColumns, {{from, to}});
  // The titles list pairs the column entry, written as every column list writes a
  // formula, with its title, which shows the bare name until the user changes it. Pair i
  // titles result column i; a column of another name whose title reads the same is not
  // the formula's and keeps it.
  std::vector<std::string> titles = Entries(doc->columnTitles);
  std::vector<int> retitled;
  bool changed = false;
  for (size_t i = 0; i + 1 < titles.size(); i += 2) {
    if (titles[i] != from) continue;
    titles[i] = to;
    changed = true;
    if (titles[i + 1] != oldName) continue;
    titles[i + 1] = newName;
    retitled.push_back(static_cast<int>(i / 2));
  }
  if (!changed || !StoreEntries(doc->columnTitles, titles)) return;
  HWND window = doc->window;
  HWND table = !retitled.empty() && window && IsWindow(window)
                   ? WordToHandle<HWND>(static_cast<WORD>(GetWindowWord(window, QRY_WW_TABLE)))
                   : nullptr;
  if (!table || !IsWindow(table)) return;
  for (int index : retitled) {
    auto heading = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, WPARAM(index) | 0x8000, 0));
    if (!heading) continue;
    char text[XEV_MAX_NAME + 2] = "";
    GetWindowText(heading, text, sizeof text);
    if (lstrcmp(text, oldName) != 0) continue;
    SetWindowText(heading, newName);
    InvalidateRect(heading, nullptr, TRUE);
    UpdateWindow(heading);
  }
}

}  // extern "C"
