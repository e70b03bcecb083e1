// Formulas of the query and the evaluator's callbacks (see the header).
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
#include "platform/win/exports.h"
#include "query/column_catalog.h"
#include "query/column_titles.h"
#include "query/condition_list.h"
#include "query/conditions.h"
#include "query/qry_resource.h"
#include "query/qry_kernel.h"
#include "query/qrydoc.h"

std::vector<std::string> QryStrBlockStrings(HGLOBAL block);

namespace {

// The module's own resources, also before its start routine ran.
const char kModuleAnchor = 0;
HINSTANCE Resources() { return qryModule.instance ? qryModule.instance : win::ModuleFromAddress(&kModuleAnchor); }

void ShowError(HWND window, int textId) {
  STRGWRITETEXT(window, Resources(), STRG_MESSAGEBOX, nullptr, IDS_QRY_ERRORCAPTION, WORD(textId),
                MB_OK | MB_ICONSTOP);
}

QueryDocument* DocumentOf(HEXPRCTX context) {
  return context ? reinterpret_cast<QueryDocument*>(XEVGETUSERLONG(context)) : nullptr;
}

std::string RowText(HWND list, int row) {
  LRESULT n = SendMessage(list, LB_GETTEXTLEN, row, 0);
  if (n < 0) return {};
  std::vector<char> buffer(n + 1, '\0');
  SendMessage(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(buffer.data()));
  return buffer.data();
}

bool FitsLeftType(int formulaType, int leftType) {
  switch (leftType) {
    case 3:
      return formulaType == XEV_NUMBER;
    case DBTYPE_DATE:
    case DBTYPE_TIME:
    case DBTYPE_DATETIME:
      return formulaType == XEV_DATE;
    case 4:
      return formulaType == XEV_TEXT;
    default:
      return false;
  }
}

// anyType: no type filter; otherwise only formulas that fit leftType.
int FillFormulas(HWND dialog, QueryDocument* doc, int listId, BOOL aggregates, bool anyType, int leftType) {
  HWND list = GetDlgItem(dialog, listId);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  HEXPRCTX context = doc ? static_cast<HEXPRCTX>(doc->exprContext) : nullptr;
  int firstType = -1;
  int count = context ? XEVGETEXPRESSIONCOUNT(context) : 0;
  for (int ordinal = 0; ordinal < count; ++ordinal) {
    HEXPR e = XEVHEXPFROMORDINAL(context, WORD(ordinal));
    if (!e || XEVISEXPRANGE(context, e, XEV_LIST) || XEVISEXPRANGE(context, e, XEV_RANGE)) continue;
    if (!aggregates && XEVISAGGREGATEUSED(context, e)) continue;
    int type = XEVGETEXPRESSIONDATATYPE(context, e);
    if (!anyType && !FitsLeftType(type, leftType)) continue;
    std::string name = QryExpressionName(context, e);
    if (name.empty()) continue;
    name += "()";
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    if (ordinal == 0) firstType = type;
  }
  ToolsListChanged(list);
  return firstType;
}

// An operand is the expression, or an expression (a list, a range, another formula)
// that refers to it by name: deleting it would leave the condition without its value.
bool OperandUses(HEXPRCTX context, WORD operand, WORD expression, const std::string& name) {
  if (operand == expression) return true;
  return !name.empty() && operand &&
         XEVISITEMUSED(context, WordToHandle<HEXPR>(operand), XEV_NAMEDEXPR, name.c_str());
}

bool UsesExpression(HEXPRCTX context, HGLOBAL conditions, WORD expression, const std::string& name) {
  int n = conditions ? HIWORD(QryArrayGetDims(conditions)) : 0;
  bool used = false;
  for (int i = 0; i < n && !used; ++i) {
    auto* c = static_cast<QueryCondition*>(QryArrayLock(conditions, i));
    if (!c) continue;
    used = (c->leftKind == QOPND_FORMULA && OperandUses(context, c->leftOperand, expression, name)) ||
           ((c->rightKind == QOPND_FORMULA || c->rightKind == QOPND_LIST || c->rightKind == QOPND_RANGE) &&
            !QryIsNullOperator(c->op) && OperandUses(context, c->rightOperand, expression, name));
    QryArrayUnlock(conditions);
  }
  return used;
}

// A StrBlock with every entry equal to `from` replaced by `to`: the new block (the old
// one freed), or the old block unchanged when nothing matched or memory is short.
HGLOBAL ReplaceEntries(HWND window, HGLOBAL block, const std::string& from, const std::string& to, bool* replaced) {
  *replaced = false;
  if (!block) return block;
  std::vector<std::string> entries = QryStrBlockStrings(block);
  DWORD size = 1;
  for (std::string& e : entries) {
    if (e == from) {
      e = to;
      *replaced = true;
    }
    size += DWORD(e.size() + 1);
  }
  if (!*replaced) return block;
  HGLOBAL fresh = MEMGLOBALALLOC(window, GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!fresh) {
    *replaced = false;
    return block;
  }
  char* p = static_cast<char*>(GlobalLock(fresh));
  for (const std::string& e : entries) {
    memcpy(p, e.c_str(), e.size() + 1);
    p += e.size() + 1;
  }
  GlobalUnlock(fresh);
  GlobalFree(block);
  return fresh;
}

void RenameList(HWND window, Handle16<HGLOBAL>& list, const std::string& from, const std::string& to, bool* replaced) {
  list = ReplaceEntries(window, list, from, to, replaced);
}

void RetitleHeadings(HWND table, const std::string& from, const std::string& to) {
  int n = int(SendMessage(table, TBLM_GETCOLUMNCOUNT, 0, 0));
  for (int pos = 0; pos < n; ++pos) {
    int column = int(SendMessage(table, TBLM_GETCOLUMNATPOS, pos, 0));
    if (column < 0) continue;
    HWND heading = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, WPARAM(column | 0x8000), 0));
    if (!heading) continue;
    char text[256] = "";
    GetWindowText(heading, text, sizeof text);
    if (from != text) continue;
    SetWindowText(heading, to.c_str());
    InvalidateRect(heading, nullptr, TRUE);
    UpdateWindow(heading);
  }
}

}  // namespace

std::string QryExpressionName(HEXPRCTX context, HEXPR expression) {
  char name[XEV_MAX_NAME + 1] = "";
  if (!context || !expression || XEVGETEXPRESSIONNAME(context, expression, sizeof name, name) <= 0) return {};
  return name;
}

extern "C" {

HEXPR QryFormulaFromRowText(HEXPRCTX context, LPCSTR text) {
  if (!context || !text) return nullptr;
  size_t n = strlen(text);
  if (n < 3) return nullptr;
  std::string name(text, n - 2);
  return XEVHEXPFROMNAME(context, name.c_str());
}

int QryListFormulas(HWND dialog, QueryDocument* doc, int listId, BOOL aggregates) {
  return FillFormulas(dialog, doc, listId, aggregates, true, 0);
}

int QryListFittingFormulas(HWND dialog, QueryDocument* doc, int listId, BOOL aggregates, int leftType) {
  return FillFormulas(dialog, doc, listId, aggregates, false, leftType);
}

HEXPR QrySelectedFormula(HWND dialog, int listId, HEXPRCTX context) {
  HWND list = GetDlgItem(dialog, listId);
  int row = int(SendMessage(list, LB_GETCURSEL, 0, 0));
  if (row < 0) return nullptr;
  std::string text = RowText(list, row);
  return text.empty() ? nullptr : QryFormulaFromRowText(context, text.c_str());
}

int QrySelectFormula(HWND dialog, int listId, HEXPRCTX context, HEXPR expression) {
  std::string name = QryExpressionName(context, expression);
  if (name.empty()) return -1;
  name += "()";
  HWND list = GetDlgItem(dialog, listId);
  int n = int(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int row = 0; row < n; ++row) {
    if (RowText(list, row) != name) continue;
    SendMessage(list, LB_SETCURSEL, row, 0);
    return row;
  }
  return -1;
}

BOOL QUERYCANDELETEEXP(HEXPRCTX context, HEXPR expression, HWND window) {
  QueryDocument* doc = DocumentOf(context);
  if (!doc) return TRUE;
  std::string name = QryExpressionName(context, expression);
  WORD handle = HandleToWord(expression);
  bool allowed = true;
  auto refuse = [&](int textId) {
    ShowError(window, textId);
    allowed = false;
  };
  std::string entry = name + "()";
  bool named = !name.empty();
  if (named && doc->selectedColumns && QryStrBlockContains(doc->selectedColumns, entry.c_str()))
    refuse(IDS_QRY_FORMULASELECTED);
  if (UsesExpression(context, doc->whereConditions, handle, name)) refuse(IDS_QRY_FORMULAINCONDITION);
  if (UsesExpression(context, QryCondDialogWorkingList(), handle, name)) refuse(IDS_QRY_FORMULAINCONDITION);
  if (named && doc->sortList && QryStrBlockContains(doc->sortList, entry.c_str())) refuse(IDS_QRY_FORMULASORTED);
  if (named && doc->groupColumns && QryStrBlockContains(doc->groupColumns, entry.c_str()))
    refuse(IDS_QRY_FORMULAGROUPED);
  if (UsesExpression(context, doc->havingConditions, handle, name)) refuse(IDS_QRY_FORMULAINCONDITION);
  return allowed;
}

BOOL LISTSUPPLYCOLUMNVALUES(HEXPRCTX context, LPCSTR column, HWND list, BOOL initial, LPWORD out) {
  const QryPreferences& prefs = qryModule.prefs;
  int maximum;
  BOOL distinct;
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
    return 1;
  }
  QueryDocument* doc = DocumentOf(context);
  std::string tablePart, columnPart, table;
  QrySplitTableColumn(column ? column : "", tablePart, columnPart);
  bool found = false;
  if (doc) {
    QryDocumentFields fields(doc);
    found = QryColumnTable(list, fields.fields(), column ? column : "", table) && !table.empty();
  }
  if (!found) {
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    ToolsListChanged(list);
    return 0;
  }
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  LISTLISTDATA(list, doc->connectionCursor, table.c_str(), columnPart.c_str(), 0, distinct, maximum);
  ToolsListChanged(list);
  return 1;
}

void FORMULANAMECHANGED(HEXPRCTX context, LPCSTR oldName, LPCSTR newName) {
  QueryDocument* doc = DocumentOf(context);
  if (!doc || !oldName || !newName) return;
  HWND window = doc->window;
  std::string from = std::string(oldName) + "()", to = std::string(newName) + "()";
  bool replaced = false, retitled = false;
  RenameList(window, doc->selectedColumns, from, to, &replaced);
  RenameList(window, doc->sortList, from, to, &replaced);
  RenameList(window, doc->groupColumns, from, to, &replaced);
  // A title pairs the formula's column text with its heading: both follow the name, so
  // that the heading is still found for the renamed column.
  RenameList(window, doc->columnTitles, from, to, &replaced);
  RenameList(window, doc->columnTitles, oldName, newName, &retitled);
  if (!retitled || !window || !IsWindow(window)) return;
  HWND table = WordToHandle<HWND>(GetWindowWord(window, QRY_WW_TABLE));
  if (table && IsWindow(table)) RetitleHeadings(table, oldName, newName);
}

}  // extern "C"
