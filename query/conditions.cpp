// Condition records, their owned texts, display texts and the data-type rule.
#include "query/conditions.h"

#include <cstring>
#include <vector>

#include "common/global_array.h"
#include "platform/srvcaps/srvcaps.h"
#include "query/value_quoting.h"

const char* const qryOperators[QRY_OPERATOR_COUNT] = {
    "=", "NOT =", ">", "NOT >", "<", "NOT <", ">=", "<=", "LIKE", "NOT LIKE", "IN", "NOT IN",
    "BETWEEN", "NOT BETWEEN", "IS NULL", "IS NOT NULL"};

WORD QryCondTextCreate(LPCSTR text) {
  size_t n = strlen(text) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, n);
  if (!block) return 0;
  memcpy(GlobalLock(block), text, n);
  GlobalUnlock(block);
  return HandleToWord(block);
}

void QryCondTextFree(WORD text) {
  if (text) GlobalFree(WordToHandle<HGLOBAL>(text));
}

std::string QryCondText(WORD text) {
  if (!text) return {};
  HGLOBAL block = WordToHandle<HGLOBAL>(text);
  const char* p = static_cast<const char*>(GlobalLock(block));
  std::string s = p ? p : "";
  GlobalUnlock(block);
  return s;
}

bool QryCondOwnsLeft(const QueryCondition& c) { return c.leftKind != QOPND_FORMULA; }
bool QryCondOwnsRight(const QueryCondition& c) {
  return c.rightKind == QOPND_COLUMN || c.rightKind == QOPND_VALUE;
}
bool QryIsNullOperator(const char* op) { return op[0] == 'I' && op[1] == 'S'; }

namespace {

int Count(HGLOBAL list) { return list ? HIWORD(QryArrayGetDims(list)) : 0; }

bool ReadCondition(HGLOBAL list, int index, QueryCondition& out) {
  auto* c = static_cast<QueryCondition*>(QryArrayLock(list, index));
  if (!c) return false;
  out = *c;
  QryArrayUnlock(list);
  return true;
}

std::string ExpressionText(HEXPRCTX context, WORD expression) {
  HEXPR e = WordToHandle<HEXPR>(expression);
  int n = XEVGETEXPRESSIONTEXTLENGTH(context, e);
  if (n < 0) return {};
  std::string s(n + 1, '\0');
  int got = XEVGETEXPRESSIONTEXT(context, e, WORD(s.size()), s.data());
  s.resize(got > 0 ? got : 0);
  return s;
}

}  // namespace

void QryCondArrayFree(HGLOBAL list) {
  if (!list) return;
  int n = Count(list);
  for (int i = 0; i < n; ++i) {
    auto* c = static_cast<QueryCondition*>(QryArrayLock(list, i));
    if (!c) continue;
    if (QryCondOwnsLeft(*c)) QryCondTextFree(c->leftOperand);
    if (QryCondOwnsRight(*c)) QryCondTextFree(c->rightOperand);
    c->leftOperand = c->rightOperand = 0;
    QryArrayUnlock(list);
  }
  QryArrayFree(list);
}

HGLOBAL QryCondArrayCopy(HGLOBAL list) {
  if (!list) return nullptr;
  DWORD size = GlobalSize(list);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!copy) return nullptr;
  memcpy(GlobalLock(copy), GlobalLock(list), size);
  GlobalUnlock(list);
  GlobalUnlock(copy);
  // The copy owns its own texts; until one is duplicated its word is cleared, so that a
  // failure part-way frees only what the copy really owns.
  int n = Count(copy);
  bool ok = true;
  for (int i = 0; i < n; ++i) {
    auto* c = static_cast<QueryCondition*>(QryArrayLock(copy, i));
    if (!c) continue;
    WORD left = c->leftOperand, right = c->rightOperand;
    if (QryCondOwnsLeft(*c)) {
      c->leftOperand = 0;
      if (ok && left && !(c->leftOperand = QryCondTextCreate(QryCondText(left).c_str()))) ok = false;
    }
    if (QryCondOwnsRight(*c)) {
      c->rightOperand = 0;
      if (ok && right && !(c->rightOperand = QryCondTextCreate(QryCondText(right).c_str()))) ok = false;
    }
    QryArrayUnlock(copy);
  }
  if (!ok) {
    QryCondArrayFree(copy);
    return nullptr;
  }
  return copy;
}

HGLOBAL QryCondFormatText(const QryQueryFields& q, HGLOBAL list, int index, BOOL connectorFlag) {
  QueryCondition c;
  if (!list || !ReadCondition(list, index, c)) return nullptr;
  if (!c.leftOperand || !c.rightOperand) return nullptr;
  bool last = index == Count(list) - 1;
  std::string connector = connectorFlag && !last ? (c.connector == 1 ? " OR " : " AND ") : "";
  std::string left = c.leftKind == QOPND_FORMULA ? ExpressionText(q.exprContext, c.leftOperand)
                                                  : std::string(c.leftTable) + "." + QryCondText(c.leftOperand);
  std::string text = left + " " + c.op + " ";
  if (!QryIsNullOperator(c.op)) {
    switch (c.rightKind) {
      case QOPND_COLUMN:
        text += std::string(c.rightTable) + "." + QryCondText(c.rightOperand);
        break;
      case QOPND_VALUE: {
        std::string v = QryCondText(c.rightOperand);
        text += (c.valueType == DBTYPE_VARCHAR || c.valueType == DBTYPE_CHAR) ? QryQuotedValue(v) : QryUnquotedValue(v);
        break;
      }
      case QOPND_LIST:
        text += "(" + QryExpressionToTyped(ExpressionText(q.exprContext, c.rightOperand), QryDecimalSign()) + ")";
        break;
      case QOPND_RANGE:
        text += QryExpressionToTyped(ExpressionText(q.exprContext, c.rightOperand), QryDecimalSign());
        break;
      default:
        text += ExpressionText(q.exprContext, c.rightOperand);
    }
    text += " ";
  }
  text += connector;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
  if (!block) return nullptr;
  memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  return block;
}

int QryColumnDataType(HWND window, QryQueryFields& q, const char* table, const char* column) {
  int k = DBTLGETTABLEINDEX(q.tables, table);
  if (k < 0) return 0;
  HTBLCOLARRAY columns = QryTableColumns(window, q, k);
  if (!columns) return 0;
  int n = TBLCOLARRAYSIZE(columns);
  for (int i = 0; i < n; ++i) {
    const TblColumn* col = TBLCOLARRAYDREF(columns, i);
    std::string t, c;
    QrySplitTableColumn(QryColumnRecordName(col), t, c);
    if (c != column) continue;
    switch (col->type) {
      case DBTYPE_INTEGER:
      case DBTYPE_SMALLINT:
      case DBTYPE_DECIMAL:
        return 3;
      case DBTYPE_VARCHAR:
      case DBTYPE_CHAR:
        return 4;
      default:
        return col->type;
    }
  }
  return 0;
}

int QryFormulaDataType(HEXPRCTX context, HEXPR formula) {
  switch (XEVGETEXPRESSIONDATATYPE(context, formula)) {
    case XEV_NUMBER:
      return 3;
    case XEV_DATE:
      return 8;
    case XEV_TEXT:
      return 4;
    default:
      return 0;
  }
}

BOOL QryDataTypeFits(int leftType, int rightType, int serverType) {
  auto isDate = [](int t) { return t >= DBTYPE_DATE && t <= DBTYPE_DATETIME; };
  if (leftType == rightType) return TRUE;
  if (isDate(leftType) && isDate(rightType)) return TRUE;
  return isDate(leftType) && rightType == 4 && (SRVCAPQUERYSERVERINT(serverType, 7) & 1);
}
