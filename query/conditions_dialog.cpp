// The conditions dialog (see the header). The dialog's own state lives for one run,
// beside the condition list's editing state (QryCondDialog()), which keeps the working
// copies, the current condition and the edited flag.
#include "query/conditions_dialog.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/document_window.h"
#include "common/global_array.h"
#include "common/list_text.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/ctrllib/ctrllib.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"
#include "query/column_titles.h"
#include "query/condition_list.h"
#include "query/formulas.h"
#include "query/join_key_dialog.h"
#include "query/list_routines.h"
#include "query/qry_kernel.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"
#include "query/value_quoting.h"

namespace {

using namespace qrydlg;

constexpr UINT kKeepLinesMessage = 1124;
constexpr DWORD kHelpContext = 12292;
constexpr char kDataProperty[] = "LISTDATAPROP";
constexpr int kPickColumn = 0, kPickFormula = 1, kPickValue = 2;

struct WhereUi {
  int leftKind = 0, rightKind = 0;  // QOPND_*; 0 before the first choice
  std::vector<HEXPR> shown;         // the lists or ranges in list 71, in list order
  int lastValueColumn = -1;         // row of list 70 whose values list 71 holds
  int valueIndex = -1;
  int capability7 = 0;
  HBITMAP groupPicture = nullptr;
  bool keepPosted = false;
  bool loading = false;  // a condition is being loaded: no automatic filling
};

WhereUi* g_ui = nullptr;


int Ask(HWND dialog, int textId, int captionId, UINT style) {
  return STRGWRITETEXT(dialog, QryResources(), STRG_MESSAGEBOX, nullptr, WORD(captionId), WORD(textId), style);
}

int Selection(HWND dialog, int id) { return int(Send(dialog, id, LB_GETCURSEL)); }
std::string SelectedText(HWND dialog, int id) { return ListItemText(Item(dialog, id), Selection(dialog, id), false); }
std::string PickedTable(HWND dialog, int id) {
  return ListItemText(Item(dialog, id), int(Send(dialog, id, CB_GETCURSEL)), true);
}
std::string EditText(HWND dialog) {
  char text[256] = {};
  GetDlgItemText(dialog, IDC_COND_VALUE, text, sizeof text);
  return text;
}
std::string OperatorText(HWND dialog) {
  int index = int(Send(dialog, IDC_COND_OPERATOR, LKM_GETCURSEL));
  char text[32] = {};
  if (index >= 0) Send(dialog, IDC_COND_OPERATOR, LKM_GETTEXT, index, reinterpret_cast<LPARAM>(text));
  return text;
}

void SetLabel(HWND dialog, int id, int textId) {
  char text[64];
  SetDlgItemText(dialog, id, QryLoadString(textId, text, sizeof text));
}


QueryDocument* Doc() { return QryCondDialog() ? QryCondDialog()->doc : nullptr; }

void MarkEdited(HWND dialog, bool edited = true) {
  QryCondDialogState* s = QryCondDialog();
  if (!s || !edited) return;
  s->edited = true;
  QryCondUpdateButtons(dialog);
}

void DrawLine(HWND dialog, int listId) {
  int side = listId == IDC_COND_LEFTLIST ? LK_LEFT : LK_RIGHT;
  int selected = Selection(dialog, listId);
  int row = selected < 0 ? -1 : selected - int(Send(dialog, listId, LB_GETTOPINDEX));
  Send(dialog, IDC_COND_OPERATOR, LKM_SETLINE, side, MAKELPARAM(WORD(row), 0));
}

void SelectFirst(HWND dialog, int listId) {
  if (Send(dialog, listId, LB_GETCOUNT) > 0) Send(dialog, listId, LB_SETCURSEL, 0);
}

bool IsListOrRange(int kind) { return kind == QOPND_LIST || kind == QOPND_RANGE; }
bool IsDateType(int type) { return type >= DBTYPE_DATE && type <= DBTYPE_DATETIME; }

// ---- Types ----

int LeftType(HWND dialog, QueryDocument* doc) {
  if (g_ui->leftKind == QOPND_FORMULA)
    return QryFormulaDataType(doc->exprContext, QrySelectedFormula(dialog, IDC_COND_LEFTLIST, doc->exprContext));
  std::string column = SelectedText(dialog, IDC_COND_LEFTLIST);
  if (column.empty()) return 0;
  QryDocumentFields fields(doc);
  return QryColumnDataType(dialog, fields.fields(), PickedTable(dialog, IDC_COND_LEFTTABLE).c_str(), column.c_str());
}

// The type of a typed value by its parse: texts 4, dates 8 (a simple one is a date
// constant), numbers 3; a text that does not parse is a text.
int ValueType(HEXPRCTX context, const std::string& text, int leftType, BOOL* dateConstant) {
  *dateConstant = FALSE;
  WORD parsed = XEV_TEXT;
  EXPRERROR error{};
  std::string expression = QryTypedToExpression(text, QryDecimalSign());
  HEXPR e = text.empty() ? nullptr : XEVPARSESTRING(context, expression.c_str(), nullptr, &error, &parsed);
  int type = 4;
  if (e) {
    if (parsed == XEV_DATE) {
      type = DBTYPE_DATE;
      *dateConstant = XEVISEXPRESSIONSIMPLE(context, e);
    } else if (parsed == XEV_NUMBER) {
      type = 3;
    }
    XEVDESTROYEXP(context, e);
  }
  if (leftType == 4) {
    type = 4;
    *dateConstant = FALSE;
  }
  return type;
}

// ---- Lists of the right side ----

void FillListsOrRanges(HWND dialog, QueryDocument* doc, int leftType) {
  HWND list = Item(dialog, IDC_COND_RIGHTLIST);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  g_ui->shown.clear();
  WORD shape = g_ui->rightKind == QOPND_LIST ? XEV_LIST : XEV_RANGE;
  HEXPRCTX context = doc->exprContext;
  for (WORD i = 0, n = XEVGETEXPRESSIONCOUNT(context); i < n; ++i) {
    HEXPR e = XEVHEXPFROMORDINAL(context, i);
    if (!e || !XEVISEXPRANGE(context, e, shape)) continue;
    int type = QryFormulaDataType(context, e);
    bool fits = (leftType == 3 && type == 3) || (IsDateType(leftType) && IsDateType(type)) ||
                (type == 4 && (leftType == 4 || (IsDateType(leftType) && (g_ui->capability7 & 1))));
    if (!fits) continue;
    char text[256] = {};
    XEVGETEXPRESSIONTEXT(context, e, sizeof text, text);
    std::string typed = QryExpressionToTyped(text, QryDecimalSign());
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(typed.c_str()));
    g_ui->shown.push_back(e);
  }
}

void FillRightFormulas(HWND dialog, QueryDocument* doc) {
  QryListFittingFormulas(dialog, doc, IDC_COND_RIGHTLIST, doc->havingMode, LeftType(dialog, doc));
}

void FillLeftFormulas(HWND dialog, QueryDocument* doc) {
  QryListFormulas(dialog, doc, IDC_COND_LEFTLIST, doc->havingMode);
}

// The values of the left column in list 71 (pushed: the values button's preferences).
void ListValues(HWND dialog, QueryDocument* doc, bool pushed) {
  HWND list = Item(dialog, IDC_COND_RIGHTLIST);
  const QryPreferences& p = qryModule.prefs;
  int maximum = pushed ? p.maxPushValues : p.maxValues;
  BOOL distinct = pushed ? p.uniquePushValues : p.uniqueValues;
  g_ui->lastValueColumn = Selection(dialog, IDC_COND_LEFTLIST);
  g_ui->valueIndex = -1;
  if (maximum == 0) {
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    int type = int(reinterpret_cast<intptr_t>(GetProp(list, kDataProperty)));
    const char* fallback = (type >= 1 && type <= 3) || type == 7 ? "0" : IsDateType(type) ? "1-01-1980" : "";
    SetDlgItemText(dialog, IDC_COND_VALUE, fallback);
  } else {
    std::string table = PickedTable(dialog, IDC_COND_LEFTTABLE), column = SelectedText(dialog, IDC_COND_LEFTLIST);
    // The kernel adds the values to what the list holds.
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    if (!LISTLISTDATA(list, doc->connectionCursor, table.c_str(), column.c_str(), 0, distinct, maximum))
      SendMessage(list, LB_RESETCONTENT, 0, 0);
  }
  Enable(dialog, IDC_COND_VALUES, !pushed);
  if (IsWindowEnabled(list) && Send(dialog, IDC_COND_RIGHTLIST, LB_GETCOUNT) > 0) {
    Send(dialog, IDC_COND_RIGHTLIST, LB_SETCURSEL, 0);
    if (!g_ui->loading) Announce(dialog, IDC_COND_RIGHTLIST, LBN_SELCHANGE);
  }
}

void ForceRightTable(HWND dialog, QueryDocument* doc) {
  bool both = g_ui->leftKind == QOPND_COLUMN && g_ui->rightKind == QOPND_COLUMN;
  if (both) {
    int left = int(Send(dialog, IDC_COND_LEFTTABLE, CB_GETCURSEL));
    if (left != int(Send(dialog, IDC_COND_RIGHTTABLE, CB_GETCURSEL))) {
      Send(dialog, IDC_COND_RIGHTTABLE, CB_SETCURSEL, left);
      QryFillSideColumns(dialog, nullptr, doc, IDC_COND_RIGHTTABLE);
      if (!g_ui->loading) SelectFirst(dialog, IDC_COND_RIGHTLIST);
    }
  }
  Enable(dialog, IDC_COND_RIGHTTABLE, !both);
}

// ---- Kind pickers ----

void SetLeftKind(HWND dialog, QueryDocument* doc, int kind) {
  bool changed = kind != g_ui->leftKind;
  g_ui->leftKind = kind;
  Send(dialog, IDC_COND_LEFTKIND, CB_SETCURSEL, kind == QOPND_FORMULA ? kPickFormula : kPickColumn);
  if (kind == QOPND_COLUMN) {
    SetLabel(dialog, IDC_COND_LEFTLABEL, IDS_QRY_LABELCOLUMNS);
    Enable(dialog, IDC_COND_LEFTTABLE, true);
    if (changed || Send(dialog, IDC_COND_LEFTTABLE, CB_GETCURSEL) < 0) {
      if (Send(dialog, IDC_COND_LEFTTABLE, CB_GETCURSEL) < 0) Send(dialog, IDC_COND_LEFTTABLE, CB_SETCURSEL, 0);
      QryFillSideColumns(dialog, nullptr, doc, IDC_COND_LEFTTABLE);
      if (!g_ui->loading) SelectFirst(dialog, IDC_COND_LEFTLIST);
    }
  } else {
    SetLabel(dialog, IDC_COND_LEFTLABEL, IDS_QRY_LABELFORMULAS);
    Enable(dialog, IDC_COND_LEFTTABLE, false);
    FillLeftFormulas(dialog, doc);
    if (!g_ui->loading) SelectFirst(dialog, IDC_COND_LEFTLIST);
  }
  g_ui->lastValueColumn = -1;
  ForceRightTable(dialog, doc);
  if (!g_ui->loading) {
    DrawLine(dialog, IDC_COND_LEFTLIST);
    if (changed) Announce(dialog, IDC_COND_LEFTLIST, LBN_SELCHANGE);
  }
  MarkEdited(dialog, changed);
}

void ShowRightEditOrTable(HWND dialog, bool table) {
  Show(dialog, IDC_COND_RIGHTTABLE, table);
  Show(dialog, IDC_COND_VALUE, !table);
}

void SetRightKind(HWND dialog, QueryDocument* doc, int kind) {
  bool changed = kind != g_ui->rightKind;
  g_ui->rightKind = kind;
  if (QryCondDialogState* s = QryCondDialog()) s->rightKind = kind;
  if (!IsListOrRange(kind))
    Send(dialog, IDC_COND_RIGHTKIND, CB_SETCURSEL,
         kind == QOPND_COLUMN ? kPickColumn : kind == QOPND_FORMULA ? kPickFormula : kPickValue);
  Enable(dialog, IDC_COND_VALUES, kind == QOPND_VALUE);
  char text[64];
  SetDlgItemText(dialog, IDC_COND_BUILDER,
                 QryLoadString(kind == QOPND_LIST    ? IDS_QRY_LISTSBUTTON
                               : kind == QOPND_RANGE ? IDS_QRY_RANGESBUTTON
                                                     : IDS_QRY_FORMULASBUTTON,
                               text, sizeof text));
  switch (kind) {
    case QOPND_COLUMN:
      SetLabel(dialog, IDC_COND_RIGHTLABEL, IDS_QRY_LABELCOLUMNS);
      ShowRightEditOrTable(dialog, true);
      if (Send(dialog, IDC_COND_RIGHTTABLE, CB_GETCURSEL) < 0) Send(dialog, IDC_COND_RIGHTTABLE, CB_SETCURSEL, 0);
      QryFillSideColumns(dialog, nullptr, doc, IDC_COND_RIGHTTABLE);
      if (!g_ui->loading) SelectFirst(dialog, IDC_COND_RIGHTLIST);
      break;
    case QOPND_FORMULA:
      SetLabel(dialog, IDC_COND_RIGHTLABEL, IDS_QRY_LABELFORMULAS);
      ShowRightEditOrTable(dialog, false);
      FillRightFormulas(dialog, doc);
      if (!g_ui->loading) SelectFirst(dialog, IDC_COND_RIGHTLIST);
      break;
    case QOPND_VALUE:
      SetLabel(dialog, IDC_COND_RIGHTLABEL, IDS_QRY_LABELVALUES);
      ShowRightEditOrTable(dialog, false);
      g_ui->lastValueColumn = -1;
      if (g_ui->loading) break;
      if (g_ui->leftKind == QOPND_COLUMN)
        Announce(dialog, IDC_COND_LEFTLIST, LBN_SELCHANGE);
      else
        Send(dialog, IDC_COND_RIGHTLIST, LB_RESETCONTENT);
      break;
    case QOPND_LIST:
    case QOPND_RANGE:
      SetLabel(dialog, IDC_COND_RIGHTLABEL, kind == QOPND_LIST ? IDS_QRY_LABELLISTS : IDS_QRY_LABELRANGES);
      ShowRightEditOrTable(dialog, false);
      FillListsOrRanges(dialog, doc, LeftType(dialog, doc));
      break;
  }
  ForceRightTable(dialog, doc);
  if (!g_ui->loading && kind != QOPND_VALUE) {
    DrawLine(dialog, IDC_COND_RIGHTLIST);
    Announce(dialog, IDC_COND_RIGHTLIST, LBN_SELCHANGE);
  }
  MarkEdited(dialog, changed);
}

void OnRightPicker(HWND dialog, QueryDocument* doc) {
  int index = int(Send(dialog, IDC_COND_RIGHTKIND, CB_GETCURSEL));
  if (index == kPickValue && g_ui->leftKind != QOPND_COLUMN) {
    Ask(dialog, IDS_QRY_NOVALUESRIGHT, IDS_QRY_CAPTION, MB_ICONSTOP);
    int previous = g_ui->rightKind == QOPND_COLUMN ? kPickColumn : kPickFormula;
    PostMessage(Item(dialog, IDC_COND_RIGHTKIND), CB_SETCURSEL, previous, 0);
    return;
  }
  SetRightKind(dialog, doc, index == kPickColumn ? QOPND_COLUMN : index == kPickFormula ? QOPND_FORMULA : QOPND_VALUE);
}

// ---- Operator ----

void OnOperator(HWND dialog, QueryDocument* doc) {
  std::string op = OperatorText(dialog);
  int previous = g_ui->rightKind;
  int kind = previous;
  bool isNull = QryIsNullOperator(op.c_str());
  if (op == "IN" || op == "NOT IN" || op == "BETWEEN" || op == "NOT BETWEEN") {
    kind = op.find("IN") != std::string::npos ? QOPND_LIST : QOPND_RANGE;
    Enable(dialog, IDC_COND_RIGHTKIND, false);
    Enable(dialog, IDC_COND_VALUE, true);
    Enable(dialog, IDC_COND_RIGHTLIST, true);
  } else {
    if (IsListOrRange(kind)) kind = g_ui->leftKind == QOPND_COLUMN ? QOPND_VALUE : QOPND_FORMULA;
    bool wasDisabled = !IsWindowEnabled(Item(dialog, IDC_COND_RIGHTLIST));
    Enable(dialog, IDC_COND_VALUE, !isNull);
    Enable(dialog, IDC_COND_RIGHTLIST, !isNull);
    Enable(dialog, IDC_COND_RIGHTKIND, !isNull);
    if (isNull)
      Send(dialog, IDC_COND_RIGHTLIST, LB_SETCURSEL, WPARAM(-1));
    else if (wasDisabled)
      SelectFirst(dialog, IDC_COND_RIGHTLIST);
  }
  if (kind != previous) {
    if (IsListOrRange(kind)) {
      SetRightKind(dialog, doc, kind);
      Enable(dialog, IDC_COND_VALUES, false);
    } else {
      Send(dialog, IDC_COND_RIGHTLIST, LB_RESETCONTENT);
      SetDlgItemText(dialog, IDC_COND_VALUE, "");
      g_ui->valueIndex = -1;
      SetRightKind(dialog, doc, kind);
      if (isNull) Enable(dialog, IDC_COND_VALUE, false);
    }
  } else if (IsListOrRange(kind)) {
    Enable(dialog, IDC_COND_VALUES, false);
  }
  QryCondDialogState* s = QryCondDialog();
  if (s && s->current >= 0) MarkEdited(dialog);
}

// ---- Type check ----

// A named expression that the edit's text makes, listed and selected in list 71 (kind
// list or range: also remembered in the array); false after a message.
bool TakeNewExpression(HWND dialog, QueryDocument* doc, const std::string& text, int wantShape) {
  HEXPRCTX context = doc->exprContext;
  EXPRERROR error{};
  WORD type = 0;
  // Lists and ranges are typed with the program's decimal sign; formulas as everywhere.
  std::string expression = wantShape == XEV_FORMULA ? text : QryTypedToExpression(text, QryDecimalSign());
  HEXPR e = XEVPARSESTRING(context, expression.c_str(), "", &error, &type);
  if (!e) {
    XEVERRORDISPLAY(dialog, text.c_str(), &error);
    SetFocus(Item(dialog, IDC_COND_VALUE));
    return false;
  }
  bool isList = XEVISEXPRANGE(context, e, XEV_LIST), isRange = XEVISEXPRANGE(context, e, XEV_RANGE);
  bool fits = wantShape == XEV_FORMULA ? !isList && !isRange : wantShape == XEV_LIST ? isList : isRange;
  if (!fits) {
    XEVDESTROYEXP(context, e);
    Ask(dialog, wantShape == XEV_FORMULA ? IDS_QRY_BADRANGEFORMULA : IDS_QRY_BADLISTRANGE, IDS_QRY_CAPTION,
        MB_ICONEXCLAMATION);
    return false;
  }
  if (wantShape == XEV_FORMULA) {
    FillRightFormulas(dialog, doc);
    if (QrySelectFormula(dialog, IDC_COND_RIGHTLIST, context, e) < 0) {
      char name[XEV_MAX_NAME + 4] = {};
      XEVGETEXPRESSIONNAME(context, e, XEV_MAX_NAME + 1, name);
      std::string row = std::string(name) + "()";
      int at = int(Send(dialog, IDC_COND_RIGHTLIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str())));
      Send(dialog, IDC_COND_RIGHTLIST, LB_SETCURSEL, at);
    }
  } else {
    int at = int(Send(dialog, IDC_COND_RIGHTLIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    if (at >= 0) {
      g_ui->shown.insert(g_ui->shown.begin() + std::min<size_t>(at, g_ui->shown.size()), e);
      Send(dialog, IDC_COND_RIGHTLIST, LB_SETCURSEL, at);
    }
  }
  return true;
}

int SelectedShownType(HWND dialog, QueryDocument* doc) {
  int row = Selection(dialog, IDC_COND_RIGHTLIST);
  if (row < 0 || row >= int(g_ui->shown.size())) return -1;
  return QryFormulaDataType(doc->exprContext, g_ui->shown[row]);
}

// The type check of the controls (quiet: no message of a misfit). valueType and
// dateConstant receive what a value operand is stored with.
bool CheckTypes(HWND dialog, QueryDocument* doc, bool quiet, int* valueType, BOOL* dateConstant) {
  *valueType = 0;
  *dateConstant = FALSE;
  if (QryIsNullOperator(OperatorText(dialog).c_str())) return true;
  int left = LeftType(dialog, doc);
  int right = 0;
  std::string text = EditText(dialog);
  switch (g_ui->rightKind) {
    case QOPND_COLUMN: {
      QryDocumentFields fields(doc);
      right = QryColumnDataType(dialog, fields.fields(), PickedTable(dialog, IDC_COND_RIGHTTABLE).c_str(),
                                SelectedText(dialog, IDC_COND_RIGHTLIST).c_str());
      break;
    }
    case QOPND_FORMULA:
      if (!text.empty() && text != SelectedText(dialog, IDC_COND_RIGHTLIST)) {
        if (QryFindListItem(dialog, IDC_COND_RIGHTLIST, text.c_str(), FALSE, TRUE) < 0 &&
            !TakeNewExpression(dialog, doc, text, XEV_FORMULA))
          return false;
      }
      right = QryFormulaDataType(doc->exprContext, QrySelectedFormula(dialog, IDC_COND_RIGHTLIST, doc->exprContext));
      break;
    case QOPND_VALUE:
      right = ValueType(doc->exprContext, text, left, dateConstant);
      *valueType = right;
      break;
    case QOPND_LIST:
    case QOPND_RANGE:
      if (!text.empty() && QryFindListItem(dialog, IDC_COND_RIGHTLIST, text.c_str(), FALSE, TRUE) < 0 &&
          !TakeNewExpression(dialog, doc, text, g_ui->rightKind == QOPND_LIST ? XEV_LIST : XEV_RANGE))
        return false;
      right = SelectedShownType(dialog, doc);
      if (right < 0) return false;
      break;
  }
  if (QryDataTypeFits(left, right, doc->serverType)) return true;
  QryCondDialogState* s = QryCondDialog();
  if (!quiet && !(s && s->quiet)) {
    Ask(dialog, IDS_QRY_TYPEMISFIT, IDS_QRY_CAPTION, MB_ICONEXCLAMATION);
    Enable(dialog, IDOK, true);
  }
  return false;
}

// ---- Exchange with a condition ----

template <size_t N>
void CopyField(char (&to)[N], const std::string& from) {
  std::memset(to, 0, N);
  std::strncpy(to, from.c_str(), N - 1);
}

void FreeOwned(QueryCondition& c) {
  if (QryCondOwnsLeft(c)) QryCondTextFree(c.leftOperand);
  if (QryCondOwnsRight(c)) QryCondTextFree(c.rightOperand);
  c.leftOperand = c.rightOperand = 0;
}

BOOL StoreCondition(HWND dialog, int index) {
  QryCondDialogState* s = QryCondDialog();
  QueryDocument* doc = Doc();
  if (!s || !doc || !s->conditions || Selection(dialog, IDC_COND_LEFTLIST) < 0) return FALSE;
  int valueType = 0;
  BOOL dateConstant = FALSE;
  if (!CheckTypes(dialog, doc, false, &valueType, &dateConstant)) return FALSE;
  auto* stored = static_cast<QueryCondition*>(QryArrayLock(s->conditions, index));
  if (!stored) return FALSE;
  QueryCondition c = *stored;
  QryArrayUnlock(s->conditions);
  CopyField(c.leftTable, g_ui->leftKind == QOPND_COLUMN ? PickedTable(dialog, IDC_COND_LEFTTABLE) : "");
  CopyField(c.rightTable, g_ui->rightKind == QOPND_COLUMN ? PickedTable(dialog, IDC_COND_RIGHTTABLE) : "");
  FreeOwned(c);
  HEXPRCTX context = doc->exprContext;
  if (g_ui->leftKind == QOPND_FORMULA)
    c.leftOperand = HandleToWord(QrySelectedFormula(dialog, IDC_COND_LEFTLIST, context));
  else
    c.leftOperand = QryCondTextCreate(SelectedText(dialog, IDC_COND_LEFTLIST).c_str());
  c.valueType = 0;
  c.dateConstant = 0;
  std::string op = OperatorText(dialog);
  int rightKind = QryIsNullOperator(op.c_str()) && IsListOrRange(g_ui->rightKind) ? QOPND_VALUE : g_ui->rightKind;
  switch (rightKind) {
    case QOPND_COLUMN:
      c.rightOperand = QryCondTextCreate(SelectedText(dialog, IDC_COND_RIGHTLIST).c_str());
      break;
    case QOPND_FORMULA:
      c.rightOperand = HandleToWord(QrySelectedFormula(dialog, IDC_COND_RIGHTLIST, context));
      break;
    case QOPND_LIST:
    case QOPND_RANGE: {
      int row = Selection(dialog, IDC_COND_RIGHTLIST);
      c.rightOperand = row >= 0 && row < int(g_ui->shown.size()) ? HandleToWord(g_ui->shown[row]) : 0;
      break;
    }
    case QOPND_VALUE: {
      std::string text = EditText(dialog);
      if (g_ui->leftKind == QOPND_COLUMN) {
        HWND list = Item(dialog, IDC_COND_RIGHTLIST);
        int listed = int(reinterpret_cast<intptr_t>(GetProp(list, kDataProperty)));
        if (qryModule.prefs.maxValues != 0 && listed) {
          c.valueType = BYTE(listed);
        } else {
          QryDocumentFields fields(doc);
          c.valueType = BYTE(QryColumnDataType(dialog, fields.fields(), c.leftTable,
                                               SelectedText(dialog, IDC_COND_LEFTLIST).c_str()));
        }
      } else {
        c.valueType = QryFormulaDataType(context, QrySelectedFormula(dialog, IDC_COND_LEFTLIST, context)) == 4 ? 4 : 3;
      }
      c.dateConstant = dateConstant ? 1 : 0;
      c.rightOperand = QryCondTextCreate(text.c_str());
      if (!c.rightOperand) Ask(dialog, IDS_QRY_NOMEMORY, IDS_QRY_ERRORCAPTION, MB_ICONSTOP);
      if (IsWindowEnabled(Item(dialog, IDC_COND_RIGHTLIST)) && !text.empty() &&
          QryFindListItem(dialog, IDC_COND_RIGHTLIST, text.c_str(), FALSE, TRUE) < 0) {
        int at = int(Send(dialog, IDC_COND_RIGHTLIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
        Send(dialog, IDC_COND_RIGHTLIST, LB_SETCURSEL, at);
      }
      break;
    }
  }
  CopyField(c.op, op);
  int n = HIWORD(QryArrayGetDims(s->conditions));
  if (index + 1 < n) {
    int state = QryCondConnectorState(dialog, index);
    if (state >= 0) c.connector = WORD(state);
  }
  c.leftKind = WORD(g_ui->leftKind);
  c.rightKind = WORD(rightKind);
  if (auto* w = static_cast<QueryCondition*>(QryArrayLock(s->conditions, index))) {
    *w = c;
    QryArrayUnlock(s->conditions);
  }
  return TRUE;
}

void SelectOrAdd(HWND dialog, int listId, const std::string& text) {
  if (text.empty()) return;
  if (QryFindListItem(dialog, listId, text.c_str(), FALSE, TRUE) >= 0) return;
  int at = int(Send(dialog, listId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
  Send(dialog, listId, LB_SETCURSEL, at);
}

void SelectTable(HWND dialog, QueryDocument* doc, int pickerId, const char* table) {
  int before = int(Send(dialog, pickerId, CB_GETCURSEL));
  int after = QryFindListItem(dialog, pickerId, table, TRUE, TRUE);
  if (after >= 0 && after != before) QryFillSideColumns(dialog, nullptr, doc, pickerId);
}

void LoadCondition(HWND dialog, int index) {
  QryCondDialogState* s = QryCondDialog();
  QueryDocument* doc = Doc();
  if (!s || !doc || !s->conditions) return;
  auto* stored = static_cast<QueryCondition*>(QryArrayLock(s->conditions, index));
  if (!stored) return;
  QueryCondition c = *stored;
  QryArrayUnlock(s->conditions);
  HEXPRCTX context = doc->exprContext;
  int oldRightKind = g_ui->rightKind;
  std::string oldLeftTable = PickedTable(dialog, IDC_COND_LEFTTABLE);
  g_ui->loading = true;
  int leftKind = c.leftKind == QOPND_FORMULA ? QOPND_FORMULA : QOPND_COLUMN;
  if (leftKind == QOPND_COLUMN) SelectTable(dialog, doc, IDC_COND_LEFTTABLE, c.leftTable);
  SetLeftKind(dialog, doc, leftKind);
  if (leftKind == QOPND_COLUMN)
    QryFindListItem(dialog, IDC_COND_LEFTLIST, QryCondText(c.leftOperand).c_str(), FALSE, TRUE);
  else
    QrySelectFormula(dialog, IDC_COND_LEFTLIST, context, WordToHandle<HEXPR>(c.leftOperand));
  DrawLine(dialog, IDC_COND_LEFTLIST);
  Send(dialog, IDC_COND_OPERATOR, LKM_SELECTTEXT, WPARAM(-1), reinterpret_cast<LPARAM>(c.op));
  int rightKind = c.rightKind ? c.rightKind : QOPND_VALUE;
  if (rightKind == QOPND_COLUMN) SelectTable(dialog, doc, IDC_COND_RIGHTTABLE, c.rightTable);
  SetRightKind(dialog, doc, rightKind);
  Enable(dialog, IDC_COND_RIGHTKIND, !IsListOrRange(rightKind));
  switch (rightKind) {
    case QOPND_COLUMN:
      QryFindListItem(dialog, IDC_COND_RIGHTLIST, QryCondText(c.rightOperand).c_str(), FALSE, TRUE);
      break;
    case QOPND_FORMULA:
      QrySelectFormula(dialog, IDC_COND_RIGHTLIST, context, WordToHandle<HEXPR>(c.rightOperand));
      SetDlgItemText(dialog, IDC_COND_VALUE, SelectedText(dialog, IDC_COND_RIGHTLIST).c_str());
      break;
    case QOPND_LIST:
    case QOPND_RANGE: {
      auto found = std::find(g_ui->shown.begin(), g_ui->shown.end(), WordToHandle<HEXPR>(c.rightOperand));
      int row = found == g_ui->shown.end() ? -1 : int(found - g_ui->shown.begin());
      Send(dialog, IDC_COND_RIGHTLIST, LB_SETCURSEL, WPARAM(row));
      SetDlgItemText(dialog, IDC_COND_VALUE, SelectedText(dialog, IDC_COND_RIGHTLIST).c_str());
      break;
    }
    case QOPND_VALUE: {
      if (leftKind == QOPND_COLUMN && (oldRightKind != QOPND_VALUE || oldLeftTable != c.leftTable ||
                                       g_ui->lastValueColumn != Selection(dialog, IDC_COND_LEFTLIST)))
        ListValues(dialog, doc, false);
      std::string value = QryCondText(c.rightOperand);
      SelectOrAdd(dialog, IDC_COND_RIGHTLIST, value);
      SetDlgItemText(dialog, IDC_COND_VALUE, value.c_str());
      break;
    }
  }
  DrawLine(dialog, IDC_COND_RIGHTLIST);
  bool isNull = QryIsNullOperator(c.op);
  if (isNull) {
    Enable(dialog, IDC_COND_VALUE, false);
    Enable(dialog, IDC_COND_RIGHTLIST, false);
    Enable(dialog, IDC_COND_RIGHTKIND, false);
  } else {
    Enable(dialog, IDC_COND_VALUE, true);
    Enable(dialog, IDC_COND_RIGHTLIST, true);
  }
  g_ui->loading = false;
  s->edited = false;
}

void AnnounceKinds(HWND dialog) {
  Announce(dialog, IDC_COND_LEFTKIND, CBN_SELCHANGE);
  Announce(dialog, IDC_COND_RIGHTKIND, CBN_SELCHANGE);
}

// ---- Selections ----

void OnLeftList(HWND dialog, QueryDocument* doc) {
  MarkEdited(dialog);
  DrawLine(dialog, IDC_COND_LEFTLIST);
  if (g_ui->loading) return;
  int row = Selection(dialog, IDC_COND_LEFTLIST);
  switch (g_ui->rightKind) {
    case QOPND_VALUE:
      if (g_ui->leftKind == QOPND_COLUMN && row != g_ui->lastValueColumn) {
        ListValues(dialog, doc, false);
      } else if (g_ui->leftKind == QOPND_FORMULA) {
        int valueType = 0;
        BOOL dateConstant = FALSE;
        if (!CheckTypes(dialog, doc, true, &valueType, &dateConstant)) Send(dialog, IDC_COND_RIGHTLIST, LB_RESETCONTENT);
      }
      break;
    case QOPND_FORMULA:
      FillRightFormulas(dialog, doc);
      SelectFirst(dialog, IDC_COND_RIGHTLIST);
      break;
    case QOPND_LIST:
    case QOPND_RANGE:
      FillListsOrRanges(dialog, doc, LeftType(dialog, doc));
      break;
  }
}

void OnRightList(HWND dialog) {
  MarkEdited(dialog);
  DrawLine(dialog, IDC_COND_RIGHTLIST);
  int row = Selection(dialog, IDC_COND_RIGHTLIST);
  g_ui->valueIndex = row;
  if (g_ui->rightKind != QOPND_COLUMN)
    SetDlgItemText(dialog, IDC_COND_VALUE, SelectedText(dialog, IDC_COND_RIGHTLIST).c_str());
}

void OnTable(HWND dialog, QueryDocument* doc, int pickerId) {
  MarkEdited(dialog);
  QryFillSideColumns(dialog, nullptr, doc, pickerId);
  int listId = pickerId == IDC_COND_LEFTTABLE ? IDC_COND_LEFTLIST : IDC_COND_RIGHTLIST;
  if (g_ui->leftKind == QOPND_COLUMN && g_ui->rightKind == QOPND_COLUMN) {
    ForceRightTable(dialog, doc);
    QryMatchColumns(dialog, listId, listId == IDC_COND_LEFTLIST ? IDC_COND_RIGHTLIST : IDC_COND_LEFTLIST);
    return;
  }
  g_ui->lastValueColumn = -1;
  SelectFirst(dialog, listId);
  Announce(dialog, listId, LBN_SELCHANGE);
}

void OnBuilder(HWND dialog, QueryDocument* doc) {
  HEXPRCTX context = doc->exprContext;
  bool rightShown = IsListOrRange(g_ui->rightKind);
  HEXPR edit = nullptr;
  int previousLeft = Selection(dialog, IDC_COND_LEFTLIST), previousRight = Selection(dialog, IDC_COND_RIGHTLIST);
  if (g_ui->leftKind == QOPND_FORMULA && !rightShown) edit = QrySelectedFormula(dialog, IDC_COND_LEFTLIST, context);
  if (!edit && g_ui->rightKind == QOPND_FORMULA) edit = QrySelectedFormula(dialog, IDC_COND_RIGHTLIST, context);
  if (!edit && rightShown && previousRight >= 0 && previousRight < int(g_ui->shown.size())) edit = g_ui->shown[previousRight];
  WORD shape = g_ui->rightKind == QOPND_LIST ? XEV_LIST : g_ui->rightKind == QOPND_RANGE ? XEV_RANGE : XEV_FORMULA;
  std::string initial;
  if (g_ui->leftKind == QOPND_COLUMN) {
    initial = SelectedText(dialog, IDC_COND_LEFTLIST);
    QryDocumentFields fields(doc);
    if (!initial.empty() && !QryColumnIsUnique(dialog, fields.fields(), initial.c_str(), nullptr))
      initial = PickedTable(dialog, IDC_COND_LEFTTABLE) + "." + initial;
  }
  HEXPR made = XEVBUILDEXPRESSIONOFTYPE(dialog, context, edit, 254, shape, initial.c_str());
  auto reselect = [&](int listId, int previous, bool takeMade) {
    if (!(takeMade && made && QrySelectFormula(dialog, listId, context, made) >= 0)) {
      if (previous >= 0 && previous < int(Send(dialog, listId, LB_GETCOUNT)))
        Send(dialog, listId, LB_SETCURSEL, previous);
      else
        SelectFirst(dialog, listId);
    }
    Announce(dialog, listId, LBN_SELCHANGE);
  };
  bool leftTook = false;
  if (g_ui->leftKind == QOPND_FORMULA) {
    FillLeftFormulas(dialog, doc);
    leftTook = !rightShown && made && QrySelectFormula(dialog, IDC_COND_LEFTLIST, context, made) >= 0;
    reselect(IDC_COND_LEFTLIST, previousLeft, !rightShown);
  }
  if (g_ui->rightKind == QOPND_FORMULA) {
    FillRightFormulas(dialog, doc);
    reselect(IDC_COND_RIGHTLIST, previousRight, !leftTook);
  } else if (rightShown) {
    FillListsOrRanges(dialog, doc, LeftType(dialog, doc));
    auto found = std::find(g_ui->shown.begin(), g_ui->shown.end(), made);
    int row = made && found != g_ui->shown.end() ? int(found - g_ui->shown.begin()) : previousRight;
    if (row < 0 || row >= int(g_ui->shown.size())) row = g_ui->shown.empty() ? -1 : 0;
    Send(dialog, IDC_COND_RIGHTLIST, LB_SETCURSEL, WPARAM(row));
    Announce(dialog, IDC_COND_RIGHTLIST, LBN_SELCHANGE);
  } else if (made && g_ui->leftKind != QOPND_FORMULA) {
    SetRightKind(dialog, doc, QOPND_FORMULA);
    QrySelectFormula(dialog, IDC_COND_RIGHTLIST, context, made);
    Announce(dialog, IDC_COND_RIGHTLIST, LBN_SELCHANGE);
  }
  MarkEdited(dialog);
}

void OnLinkNotify(HWND dialog, QueryDocument* doc, WORD code) {
  switch (code) {
    case LKN_OPERATORCHANGED:
      OnOperator(dialog, doc);
      break;
    case LKN_SELECTFIRSTLEFT:
    case LKN_SELECTFIRSTRIGHT: {
      int listId = code == LKN_SELECTFIRSTLEFT ? IDC_COND_LEFTLIST : IDC_COND_RIGHTLIST;
      Send(dialog, listId, LB_SETCURSEL, Send(dialog, listId, LB_GETTOPINDEX));
      Announce(dialog, listId, LBN_SELCHANGE);
      break;
    }
    case LKN_LINEMOVEDLEFT:
    case LKN_LINEMOVEDRIGHT: {
      int listId = code == LKN_LINEMOVEDLEFT ? IDC_COND_LEFTLIST : IDC_COND_RIGHTLIST;
      int side = code == LKN_LINEMOVEDLEFT ? LK_LEFT : LK_RIGHT;
      int line = int(Send(dialog, IDC_COND_OPERATOR, LKM_GETLINE, side));
      if (line >= 0) Send(dialog, listId, LB_SETCURSEL, line + Send(dialog, listId, LB_GETTOPINDEX));
      Announce(dialog, listId, LBN_SELCHANGE);
      break;
    }
  }
}

// ---- Start and end ----

void PlaceOperatorPicker(HWND dialog) {
  RECT left, right;
  GetWindowRect(Item(dialog, IDC_COND_LEFTLIST), &left);
  GetWindowRect(Item(dialog, IDC_COND_RIGHTLIST), &right);
  POINT a{left.right, left.top}, b{right.left, left.bottom};
  ScreenToClient(dialog, &a);
  ScreenToClient(dialog, &b);
  MoveWindow(Item(dialog, IDC_COND_OPERATOR), a.x, a.y, b.x - a.x, b.y - a.y, TRUE);
}

void SizePictureList(HWND dialog, HBITMAP picture) {
  BITMAP bm{};
  if (!picture || !GetObject(picture, sizeof bm, &bm)) return;
  HWND list = Item(dialog, IDC_COND_PICTURES);
  RECT rc, apply;
  GetWindowRect(list, &rc);
  GetWindowRect(Item(dialog, IDC_COND_APPLY), &apply);
  int row = bm.bmHeight * 4 / 3, border = GetSystemMetrics(SM_CYBORDER);
  int height = 2 * row + 4 * border;
  if (rc.bottom - height <= apply.top) height = row + 4 * border;
  POINT at{rc.left, SHORT(rc.bottom - height)};
  ScreenToClient(dialog, &at);
  MoveWindow(list, at.x, at.y, rc.right - rc.left, height, TRUE);
}

void FillKindPicker(HWND dialog, int id, std::initializer_list<int> texts) {
  for (int t : texts) {
    char text[32];
    Send(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(QryLoadString(t, text, sizeof text)));
  }
}

void DispatchWaiting(HWND dialog) {
  MSG m;
  while (PeekMessage(&m, dialog, WM_COMMAND, WM_COMMAND, PM_REMOVE)) DispatchMessage(&m);
}

BOOL OnInitDialog(HWND dialog, QueryDocument* doc) {
  delete g_ui;
  g_ui = new WhereUi;
  g_ui->groupPicture = LoadBitmap(QryResources(), "GROUP");
  g_ui->capability7 = SRVCAPQUERYSERVERINT(doc->serverType, 7);
  if (doc->havingMode) {
    char caption[80];
    SetWindowText(dialog, QryLoadString(IDS_QRY_HAVINGCAPTION, caption, sizeof caption));
  }
  Enable(dialog, IDC_COND_ADDGROUP, false);
  Enable(dialog, IDC_COND_REMOVEGROUP, false);
  QryCondEditor editor;
  editor.store = StoreCondition;
  editor.load = LoadCondition;
  editor.announceKinds = AnnounceKinds;
  if (!QryCondBeginList(dialog, doc, &editor)) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  Show(dialog, IDC_COND_TEXT, false);
  Show(dialog, IDC_COND_UP, false);
  Show(dialog, IDC_COND_DOWN, false);
  PlaceOperatorPicker(dialog);
  FillKindPicker(dialog, IDC_COND_LEFTKIND, {IDS_QRY_KINDCOLUMNS, IDS_QRY_KINDFORMULAS});
  FillKindPicker(dialog, IDC_COND_RIGHTKIND, {IDS_QRY_KINDCOLUMNS, IDS_QRY_KINDFORMULAS, IDS_QRY_KINDVALUES});
  Send(dialog, IDC_COND_LEFTKIND, CB_SETCURSEL, kPickColumn);
  Send(dialog, IDC_COND_RIGHTKIND, CB_SETCURSEL, kPickValue);
  SizePictureList(dialog, g_ui->groupPicture);
  for (const char* op : qryOperators) Send(dialog, IDC_COND_OPERATOR, LKM_ADDOPERATOR, 0, reinterpret_cast<LPARAM>(op));
  Send(dialog, IDC_COND_OPERATOR, LKM_SETCURSEL, 0);
  Send(dialog, IDC_COND_OPERATOR, LKM_SETTEXTWIDTH, 0, MAKELPARAM(11, 4));
  LISTLISTSTRINGBLOCK(Item(dialog, IDC_COND_LEFTTABLE), doc->tables, TRUE);
  LISTLISTSTRINGBLOCK(Item(dialog, IDC_COND_RIGHTTABLE), doc->tables, TRUE);
  if (QryCondLoadList(dialog, doc) == 2) return TRUE;
  DGTLCENTERDIALOG(dialog);
  DispatchWaiting(dialog);
  QryCondUpdateButtons(dialog);
  QryStatus(dialog, IDS_QRY_READY);
  return TRUE;
}

// OK: the working copies become the document's lists of the mode.
void OnOk(HWND dialog, QueryDocument* doc) {
  QryCondDialogState* s = QryCondDialog();
  if (!s) return;
  if (s->conditions && HIWORD(QryArrayGetDims(s->conditions)) > 0 && s->edited && s->current >= 0) {
    if (!StoreCondition(dialog, s->current)) return;
    s->edited = false;
  }
  Handle16<HGLOBAL>& list = doc->havingMode ? doc->havingConditions : doc->whereConditions;
  Handle16<HGLOBAL>& groups = doc->havingMode ? doc->havingGroups : doc->whereGroups;
  if (HGLOBAL old = list) QryCondArrayFree(old);
  list = s->conditions;
  s->conditions = nullptr;
  if (HGLOBAL old = groups) QryArrayFree(old);
  groups = s->groups;
  s->groups = nullptr;
  g_ui->shown.clear();
  doc->modified = 1;
  doc->resultOutOfDate = 1;
  QryQueryChanged(doc->window, doc);
  EndDialog(dialog, 1);
}

void OnDestroy(HWND dialog) {
  RemoveProp(Item(dialog, IDC_COND_RIGHTLIST), kDataProperty);
  QryCondEndList(dialog);
  if (g_ui) {
    if (g_ui->groupPicture) DeleteObject(g_ui->groupPicture);
    delete g_ui;
    g_ui = nullptr;
  }
}

BOOL OnCommand(HWND dialog, WORD id, WORD code) {
  QueryDocument* doc = Doc();
  if (!doc || !g_ui) return FALSE;
  if (QryCondListCommand(dialog, id, code)) return TRUE;
  switch (id) {
    case IDC_COND_LEFTKIND:
      if (code == CBN_SELCHANGE)
        SetLeftKind(dialog, doc, Send(dialog, IDC_COND_LEFTKIND, CB_GETCURSEL) == kPickFormula ? QOPND_FORMULA : QOPND_COLUMN);
      return TRUE;
    case IDC_COND_RIGHTKIND:
      if (code == CBN_SELCHANGE) OnRightPicker(dialog, doc);
      return TRUE;
    case IDC_COND_LEFTTABLE:
    case IDC_COND_RIGHTTABLE:
      if (code == CBN_SELCHANGE) OnTable(dialog, doc, id);
      return TRUE;
    case IDC_COND_LEFTLIST:
      if (code == LBN_SELCHANGE) OnLeftList(dialog, doc);
      return TRUE;
    case IDC_COND_RIGHTLIST:
      if (code == LBN_SELCHANGE) OnRightList(dialog);
      return TRUE;
    case IDC_COND_VALUE:
      if (code == EN_CHANGE && !g_ui->loading) MarkEdited(dialog);
      return TRUE;
    case IDC_COND_OPERATOR:
      OnLinkNotify(dialog, doc, code);
      return TRUE;
    case IDC_COND_VALUES:
      ListValues(dialog, doc, true);
      return TRUE;
    case IDC_COND_BUILDER:
      OnBuilder(dialog, doc);
      return TRUE;
    case IDOK:
      OnOk(dialog, doc);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

extern "C" {

int QryAskConditions(HWND window, QueryDocument* doc) {
  int result = DialogBoxParam(QryResources(), "Where", window, DLGWHERECLAUSE, reinterpret_cast<LPARAM>(doc));
  if (result == -1) QryMessage(window, IDS_QRY_NOMEMORY, IDS_QRY_ERRORCAPTION, MB_ICONSTOP, nullptr);
  if (result == 1 && QryWantsReexecute(doc) && doc->complete)
    SendMessage(window, WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, 1));
  if (IsWindow(window)) UpdateWindow(window);
  return result;
}

BOOL CALLBACK DLGWHERECLAUSE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog, reinterpret_cast<QueryDocument*>(lParam));
    case WM_COMMAND:
      return OnCommand(dialog, WORD(wParam), HIWORD(lParam));
    case WM_CTLCOLOR:
      if (g_ui && !g_ui->keepPosted) {
        g_ui->keepPosted = true;
        PostMessage(dialog, kKeepLinesMessage, 0, 0);
      }
      return FALSE;
    case kKeepLinesMessage:
      if (!g_ui) return TRUE;
      g_ui->keepPosted = false;
      if (QryKeepLinkLines(dialog) && g_ui->rightKind == QOPND_VALUE)
        PostMessage(dialog, WM_COMMAND, IDC_COND_RIGHTLIST,
                    MAKELPARAM(HandleToWord(Item(dialog, IDC_COND_RIGHTLIST)), LBN_SELCHANGE));
      return TRUE;
    case WM_SETCURSOR:
      if (DBSISYIELDING()) {
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      OnDestroy(dialog);
      return FALSE;
    case KDM_HELP:
      DocCallHelp(kHelpContext, lParam);
      return TRUE;
  }
  return FALSE;
}

BOOL QryValueFitsCondition(HWND window, QueryDocument* doc, const QueryCondition& c, LPCSTR text, int* valueType,
                           BOOL* dateConstant) {
  int left = 0;
  if (c.leftKind == QOPND_FORMULA) {
    left = QryFormulaDataType(doc->exprContext, WordToHandle<HEXPR>(c.leftOperand));
  } else {
    QryDocumentFields fields(doc);
    left = QryColumnDataType(window, fields.fields(), c.leftTable, QryCondText(c.leftOperand).c_str());
  }
  *valueType = ValueType(doc->exprContext, text ? text : "", left, dateConstant);
  return QryDataTypeFits(left, *valueType, doc->serverType);
}

}  // extern "C"
