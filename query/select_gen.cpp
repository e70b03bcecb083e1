// SELECT generation (see the header). Clause texts are built as strings and handed out
// as blocks sized to what they hold, so that no name or value can overrun a block.
// Only QryResolveSelectColumns reaches the database; the clause builders read the
// document's lists and the resolved columns alone.
#include "query/select_gen.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "common/global_array.h"
#include "common/str_block.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/invariant.h"
#include "query/conditions.h"
#include "query/join_keys.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"
#include "query/value_quoting.h"


std::vector<std::string> QryStrBlockStrings(HGLOBAL block);
void QryReportMissingTable(HWND window, const QryQueryFields& q, const std::string& table);

namespace {

const int kStatusBuilding = 80;  // "SQL wird aufgebaut"
const int kStatusReady = 7;      // "Fertig!"

// The clause heads are strings of the module's string table, blanks included.
std::string Clause(UINT id) {
  char text[40];
  return QryLoadString(id, text, sizeof text);
}

// The caller owns the block and frees it with GlobalFree. An empty text still gives a block of one
// NUL, so null means that the allocation failed.
HGLOBAL ToBlock(const std::string& text) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
  if (!block) return nullptr;
  memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  return block;
}

// Copies the text and leaves the block with its owner; a null block reads as an empty text.
std::string FromBlock(HGLOBAL block) {
  if (!block) return {};
  const char* p = static_cast<const char*>(GlobalLock(block));
  std::string s = p ? p : "";
  GlobalUnlock(block);
  return s;
}

// T must be the record type the array was created with, since the locked element is simply cast to
// it. The records are copied out, so callers hold no locks while they build text. A null array
// gives an empty list.
template <class T>
std::vector<T> Records(HGLOBAL array) {
  std::vector<T> out;
  if (!array) return out;
  int n = HIWORD(QryArrayGetDims(array));
  for (int i = 0; i < n; ++i) {
    T* r = static_cast<T*>(QryArrayLock(array, i));
    if (!r) continue;
    out.push_back(*r);
    QryArrayUnlock(array);
  }
  return out;
}

// Names of the lists are the catalogue's own; in SQL text each is quoted as the server
// needs, so that no name is read as SQL.
std::string SqlTable(QryQueryFields* q, const char* table) {
  // The table is qualified before it is quoted, so that owner and table are quoted as parts of one
  // path.
  return SrvQuotedPath(q->serverType, QryQualifiedTable(*q, table));
}
std::string SqlName(QryQueryFields* q, const std::string& column) { return SrvQuotedName(q->serverType, column); }
// A column reference of the lists ("column", "table.column", "owner.table.column").
std::string SqlReference(QryQueryFields* q, const std::string& name) { return SrvQuotedPath(q->serverType, name); }

// Asks for the length first and then fetches the text, with one byte more for the terminator. The
// string is finally cut to the length really delivered; a failure in either call gives an empty
// text.
std::string ExtendedText(HEXPRCTX context, HEXPR e) {
  int n = XEVGETEXTENDEDTEXTLENGTH(context, e, XEV_EXT_SQL);
  if (n < 0) return {};
  std::string s(n + 1, '\0');
  int got = XEVGETEXTENDEDTEXT(context, e, XEV_EXT_SQL, WORD(s.size()), s.data());
  s.resize(got > 0 ? got : 0);
  return s;
}

// Looks the expression up by its name without the "()": "TOTAL()" is searched as "TOTAL". The
// parentheses around the result keep a formula such as A + B together as one item. False means
// that there is no context or no expression of that name.
bool FormulaText(QryQueryFields* q, const std::string& name, std::string& out) {
  std::string bare = name.substr(0, name.size() - 2);
  HEXPR e = q->exprContext ? XEVHEXPFROMNAME(q->exprContext, bare.c_str()) : nullptr;
  if (!e) return false;
  out = "(" + ExtendedText(q->exprContext, e) + ")";
  return true;
}

// Inserted texts are not scanned again, so a percent sign in a value stays as it is: "%s = %s"
// with A and '5%s' gives A = '5%s'.
std::string Format(const char* format, std::initializer_list<std::string> args) {
  // The capability formats hold only "%s"; each is filled in order.
  std::string out;
  auto arg = args.begin();
  for (const char* p = format; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      // A placeholder without an argument becomes nothing and surplus arguments are dropped, both
      // without an error. Each format must therefore match its argument list exactly.
      if (arg != args.end()) out += *arg++;
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// The text inside a wrapping format's quotes: quotes doubled so that the constant
// stays one literal whatever was typed.
std::string EscapeQuotes(const std::string& s) {
  // O'Neil becomes O''Neil; the surrounding quotes come from the format and are not added here.
  std::string out;
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

const ToolsIntlInfo& IntlInfo() {
  // Read once at the first use and kept for the life of the program, so a later change of the
  // settings is not seen. The parse descriptor points into this object, which therefore has to
  // outlive the call.
  static ToolsIntlInfo info = [] {
    ToolsIntlInfo i{};
    ToolsGetIntlInfo(&i);
    return i;
  }();
  return info;
}

}  // namespace

// A formula is kept as "name()"; a column always has its table part, or is a bare name
// from the catalogue that may end in ")" too, so a name with a period is a column.
bool QryIsFormulaName(const std::string& name) {
  // "TOTAL()" is a formula. "()" is not, because a name must stand before the parentheses, and
  // "T.TOTAL()" is not, because of the period.
  return name.size() > 2 && name.compare(name.size() - 2, 2, "()") == 0 && name.find('.') == std::string::npos;
}

// Turns one typed value into SQL text by its column type: character types are quoted, date
// constants go through the server's own format, and the rest become a number or a literal.
std::string QryValueSqlText(int serverType, const std::string& value, int valueType, bool dateConstant) {
  if (valueType == DBTYPE_VARCHAR || valueType == DBTYPE_CHAR) return QryQuotedValue(value);
  // The range test and the computed kind rely on the three date types having consecutive numbers.
  // A date value not marked as a date constant goes on to the number test below.
  if (valueType >= DBTYPE_DATE && valueType <= DBTYPE_DATETIME && dateConstant) {
    int kind = valueType - DBTYPE_DATE + 1;  // 1 date, 2 time, 3 date and time
    // The typed text is replaced only if both parsing and formatting succeed. Otherwise it goes to
    // the server as typed, still quoted by the format below.
    std::string text = value;
    const ToolsIntlInfo& intl = IntlInfo();
    ValueConvDesc desc{};
    char out[256] = "";
    desc.wKind = WORD(kind);
    desc.lpszSource = value.c_str();
    desc.lpszDest = out;
    desc.wDestSize = sizeof out;
    desc.wTimeFormat = intl.iTime;
    desc.lpszTimeSep = intl.sTime;
    desc.wTimeLeadZero = intl.iTLZero;
    desc.lpszAM = intl.s1159;
    desc.lpszPM = intl.s2359;
    desc.wDateOrder = intl.iDate;
    desc.wDayFirst = intl.iDate == 1;
    if (ToolsParseDateTime(&desc)) {
      // The kind is at the same time the number of the server's output picture. Only the mode bits
      // are exchanged; the other flags left by the parse are kept for the formatting, which uses
      // the same descriptor.
      desc.lpszOutPicture = SRVCAPQUERYSERVERSTR(serverType, kind);
      desc.bFlags = (desc.bFlags & ~TCF_MODEMASK) | TCF_MODEPICTURE;
      if (ToolsFormatDateTime(&desc)) text = out;
    }
    // A server without a wrapping format answers an empty string, and a plain literal is used:
    // 10:30 becomes '10:30'.
    const char* wrap = SRVCAPQUERYSERVERSTR(serverType, kind == 1 ? 13 : kind == 2 ? 14 : 0);
    return Format(*wrap ? wrap : "'%s'", {EscapeQuotes(text)});
  }
  // Numbers and values of unknown type stand as numbers when they are numbers, typed
  // with the program's decimal sign or a point; anything else becomes a literal, so that
  // a value can never add SQL of its own.
  std::string number = QryTypedNumberSql(QryUnquotedValue(value), QryDecimalSign());
  if (!number.empty()) return number;
  return QryQuotedValue(value);
}

// Overwrites the name in place, so the caller's buffer must have room for the longer, qualified
// name and its NUL.
void QryQualifyTable(QryQueryFields* q, LPSTR table) {
  std::string t = QryQualifiedTable(*q, table);
  memmove(table, t.c_str(), t.size() + 1);
}

// The whole list is searched for a left outer join before right ones are considered: a left outer
// join in the third record wins over a right one in the first. One table at most is named, and
// none if the server lacks capability 38.
std::string QryOuterTable(QryQueryFields* q) {
  if (!SRVCAPQUERYSERVERBOOL(q->serverType, 38)) return {};
  std::vector<JoinKeyRecord> joins = Records<JoinKeyRecord>(q->joinRecords);
  for (const JoinKeyRecord& j : joins)
    if (j.leftOuter) return j.leftTable;
  for (const JoinKeyRecord& j : joins)
    if (j.rightOuter) return j.rightTable;
  return {};
}

// The other context is set in a local copy, so the caller's fields keep their own. The result is
// the full length with the NUL even if the buffer was too small: "(A+B)" gives 6, and a result
// above `size` means that the text was cut. 0 means no formula or no buffer.
int QryFormulaSqlText(QryQueryFields* q, HEXPRCTX context, LPCSTR formulaName, LPSTR buffer, int size) {
  QryQueryFields local = *q;
  local.exprContext = context;
  std::string text;
  if (!FormulaText(&local, formulaName, text) || size <= 0) return 0;
  snprintf(buffer, size, "%s", text.c_str());
  return int(text.size()) + 1;
}

int QryFormulaSqlLength(QryQueryFields* q, HEXPRCTX context, LPCSTR formulaName) {
  QryQueryFields local = *q;
  local.exprContext = context;
  std::string text;
  return FormulaText(&local, formulaName, text) ? int(text.size()) + 1 : 0;
}

// The list to be selected is what the user chose, or all columns, followed by the sort and group
// columns still missing from it. They have to be in it because GROUP BY and ORDER BY may name an
// entry by its position. The caller owns the returned block.
HGLOBAL QryEffectiveSelectList(HWND window, QryQueryFields* q) {
  HGLOBAL list;
  if (q->selectedColumns) {
    std::vector<std::string> cols = QryStrBlockStrings(q->selectedColumns);
    list = QryStrBlockCreate();
    // Appending answers the handle to go on with, so the old one must not be used again. Once it
    // is null, the remaining names are passed over.
    for (const std::string& c : cols)
      if (list) list = QryStrBlockAppend(list, c.c_str());
  } else {
    list = QryListAllColumns(window, *q);
  }
  if (!list) return nullptr;
  std::vector<std::string> extra;
  std::vector<std::string> sort = QryStrBlockStrings(q->sortList);
  // The sort list alternates name and direction: from A, ASC, B, DESC the step of two takes A and
  // B.
  for (size_t i = 0; i < sort.size(); i += 2) extra.push_back(sort[i]);
  for (const std::string& g : QryStrBlockStrings(q->groupColumns)) extra.push_back(g);
  for (const std::string& name : extra) {
    // Tested against the growing list, so a column that is both sorted and grouped is added once.
    if (QryStrBlockContains(list, name.c_str())) continue;
    list = QryStrBlockAppend(list, name.c_str());
    if (!list) return nullptr;
  }
  return list;
}

// Fills `out` with the effective names and, for each real column, the reference to write in SQL.
// With `remakeEffective` the list stored in the query is renewed as well; without it the stored
// one is used as it stands.
bool QryResolveSelectColumns(HWND window, QryQueryFields* q, QrySelectColumns* out, bool remakeEffective) {
  out->effective.clear();
  out->references.clear();
  if (remakeEffective) {
    HGLOBAL effective = QryEffectiveSelectList(window, q);
    if (!effective) return false;
    // The old block is freed only now that its replacement exists, so a failure above leaves the
    // stored list intact. From here the query owns the new block.
    if (q->effectiveSelectList) {
      if (*q->effectiveSelectList) GlobalFree(*q->effectiveSelectList);
      *q->effectiveSelectList = effective;
    }
    out->effective = QryStrBlockStrings(effective);
    // With no place to store the block it is released here, after its names have been copied.
    if (!q->effectiveSelectList) GlobalFree(effective);
  } else {
    out->effective = QryStrBlockStrings(q->effectiveSelectList ? HGLOBAL(*q->effectiveSelectList) : nullptr);
  }
  for (const std::string& name : out->effective) {
    // Formulas have no catalogue reference, and a repeated name is looked up only once.
    if (QryIsFormulaName(name) || out->references.count(name)) continue;
    std::string reference, missing;
    // The first column whose table is missing is reported and ends the resolving. `out` is then
    // incomplete and must not be used to build a list.
    if (!QryColumnReference(window, *q, name, reference, missing)) {
      QryReportMissingTable(window, *q, missing);
      return false;
    }
    out->references[name] = reference;
  }
  return true;
}

// Writes one item for each effective name, in the same order. The positions that GROUP BY and
// ORDER BY take from the effective list depend on this. Null means that a formula or reference was
// not found, or that memory ran out.
HGLOBAL QryBuildSelectList(QryQueryFields* q, const QrySelectColumns& columns) {
  std::string text = Clause(q->noDuplicates ? IDS_QRY_SELECTDISTINCT : IDS_QRY_SELECTALL);
  const std::vector<std::string>& names = columns.effective;
  if (names.empty()) text += "*";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) text += ", ";
    std::string item;
    if (QryIsFormulaName(names[i])) {
      if (!FormulaText(q, names[i], item)) return nullptr;
    } else {
      auto found = columns.references.find(names[i]);
      // A miss means that `columns` does not come from a complete run of QryResolveSelectColumns.
      ORVEK_INVARIANT(found != columns.references.end(), "every column of the select list is resolved");
      if (found == columns.references.end()) return nullptr;
      item = SqlReference(q, found->second);
    }
    text += item;
  }
  return ToBlock(text);
}

HGLOBAL QryBuildFrom(QryQueryFields* q, BOOL ownerQualified) {
  std::string text = Clause(IDS_QRY_FROM);
  std::string outer = QryOuterTable(q);
  bool outerWritten = false;
  std::vector<std::string> tables = QryTableNames(*q);
  for (size_t i = 0; i < tables.size(); ++i) {
    if (i) text += ", ";
    // The names are compared without regard to case, and the OUTER word is written once, before
    // the first match, even if the table is listed again.
    if (!outer.empty() && !outerWritten && lstrcmpi(tables[i].c_str(), outer.c_str()) == 0) {
      text += Clause(IDS_QRY_OUTER) + " ";
      outerWritten = true;
    }
    std::string owner, bare;
    QrySplitUserTable(tables[i], owner, bare);
    // The user's name is put in front only where the table has no owner of its own: user DBA and
    // table ORDERS give DBA.ORDERS, each part quoted separately.
    if (ownerQualified && owner.empty() && q->user && *q->user)
      text += SqlName(q, q->user) + "." + SqlName(q, tables[i]);
    else
      text += SrvQuotedPath(q->serverType, tables[i]);
  }
  return ToBlock(text);
}

// Builds WHERE, or HAVING with `havingMode`. Join conditions belong to WHERE alone and come first;
// the typed conditions follow with their groups and connectors.
HGLOBAL QryBuildWhere(QryQueryFields* q, BOOL havingMode) {
  std::string text = Clause(havingMode ? IDS_QRY_HAVING : IDS_QRY_WHERE);
  std::vector<JoinKeyRecord> joins;
  if (!havingMode) joins = Records<JoinKeyRecord>(q->joinRecords);
  std::vector<QueryCondition> conds = Records<QueryCondition>(havingMode ? q->havingConditions : q->whereConditions);
  std::vector<ConditionGroup> groups = Records<ConditionGroup>(havingMode ? q->havingGroups : q->whereGroups);

  for (size_t i = 0; i < joins.size(); ++i) {
    const JoinKeyRecord& j = joins[i];
    // The server's outer join formats are filled with the same five parts as the plain one: left
    // table, left column, operator, right table, right column.
    std::string format = j.leftOuter    ? SRVCAPQUERYSERVERSTR(q->serverType, 9)
                         : j.rightOuter ? SRVCAPQUERYSERVERSTR(q->serverType, 10)
                                        : "%s.%s %s %s.%s";
    const char* op = j.op;
    // A negated operator is split so that NOT stands before the whole comparison: "NOT =" becomes
    // NOT A.X = B.Y. Skipping four characters drops "NOT" and its blank; the length test covers a
    // bare "NOT".
    if (strstr(j.op, "NOT")) {
      format = "NOT " + format;
      op = strlen(j.op) >= 4 ? j.op + 4 : "";
    }
    text += Format(format.c_str(),
                   {SqlTable(q, j.leftTable), SqlName(q, j.leftColumn), op, SqlTable(q, j.rightTable), SqlName(q, j.rightColumn)});
    // A connector belongs to the gap behind its record, so the last record's connector is not
    // written.
    if (i + 1 < joins.size()) text += j.connector == 1 ? " OR " : " AND ";
  }
  // AND binds tighter than OR: without the parentheses, J AND A OR B would be read as (J AND A) OR
  // B, and rows that fail the join would come through.
  bool wrap = !joins.empty() && !conds.empty();
  if (wrap) text += std::string(q->joinConnector == 1 ? " OR " : " AND ") + "(";

  for (size_t i = 0; i < conds.size(); ++i) {
    // A copy, because the right operand's kind may be changed for this run only.
    QueryCondition c = conds[i];
    bool isNull = QryIsNullOperator(c.op);
    // A null test has no right operand. Treated as a value with empty text, it takes the simplest
    // branch whatever kind was stored.
    if (isNull) c.rightKind = QOPND_VALUE;
    // "NOT LIKE" stays together as an operator. Other operators beginning with NOT are split, so
    // "NOT IN" is written as NOT T.C IN (...).
    bool negated = strncmp(c.op, "NOT", 3) == 0 && strcmp(c.op, "NOT LIKE") != 0;
    std::string op = negated ? std::string(c.op).substr(std::min<size_t>(4, strlen(c.op))) : c.op;
    std::string open, close;
    // Groups refer to conditions by index from 0, both ends included: first 0 and last 1 give (A
    // OR B) AND C. Several groups may start or end at the same condition, each adding its own
    // parenthesis.
    for (const ConditionGroup& g : groups) {
      if (g.first == i) open += "(";
      if (g.last == i) close += ")";
    }
    std::string connector = i + 1 < conds.size() ? (c.connector == 1 ? " OR " : " AND ") : "";

    std::string leftTable, leftName;  // a column: both; a formula: the text in leftName
    // The kind decides how the operand is stored: for a formula it is an expression handle,
    // otherwise it leads to the column's name.
    if (c.leftKind == QOPND_FORMULA) {
      leftName = ExtendedText(q->exprContext, WordToHandle<HEXPR>(c.leftOperand));
    } else {
      leftTable = SqlTable(q, c.leftTable);
      leftName = SqlName(q, QryCondText(c.leftOperand));
    }
    bool leftColumn = c.leftKind != QOPND_FORMULA;
    std::string right;
    if (c.rightKind == QOPND_COLUMN) {
      std::string rt = SqlTable(q, c.rightTable), rc = SqlName(q, QryCondText(c.rightOperand));
      // A column takes two placeholders and a formula one. The four formats therefore differ in
      // length, and each must be changed together with its argument list.
      if (leftColumn)
        text += Format(negated ? "%s NOT %s.%s %s %s.%s%s%s" : "%s %s.%s %s %s.%s%s%s",
                       {open, leftTable, leftName, op, rt, rc, close, connector});
      else
        text += Format(negated ? "%sNOT %s %s %s.%s%s%s" : "%s %s %s %s.%s%s%s",
                       {open, leftName, op, rt, rc, close, connector});
    } else if (c.rightKind == QOPND_VALUE) {
      std::string value =
          isNull ? "" : QryValueSqlText(q->serverType, QryCondText(c.rightOperand), c.valueType, c.dateConstant == 1);
      if (leftColumn)
        text += Format(negated ? "%sNOT %s.%s %s %s%s%s" : "%s%s.%s %s %s%s%s",
                       {open, leftTable, leftName, op, value, close, connector});
      else
        text += Format(negated ? "%sNOT %s %s %s%s%s" : "%s%s %s %s%s%s", {open, leftName, op, value, close, connector});
    } else {
      // Only the part up to the operator goes through Format here; the right side, the closing
      // parentheses and the connector are appended behind it.
      if (leftColumn)
        text += Format(negated ? "%sNOT %s.%s %s " : "%s%s.%s %s ", {open, leftTable, leftName, op});
      else
        text += Format(negated ? "%sNOT %s %s " : "%s%s %s ", {open, leftName, op});
      std::string expr = ExtendedText(q->exprContext, WordToHandle<HEXPR>(c.rightOperand));
      // A list needs parentheses of its own after the operator: 1, 2 becomes (1, 2).
      text += c.rightKind == QOPND_LIST ? "(" + expr + ")" : expr;
      text += close + connector;
    }
  }
  if (wrap) text += ")";
  return ToBlock(text);
}

// Columns are written by name. A formula is written as its text or, if the server has capability
// 29, as its position in the effective list.
HGLOBAL QryBuildGroupBy(QryQueryFields* q) {
  std::string text = Clause(IDS_QRY_GROUPBY);
  bool byPosition = SRVCAPQUERYSERVERBOOL(q->serverType, 29);
  HGLOBAL effective = q->effectiveSelectList ? HGLOBAL(*q->effectiveSelectList) : nullptr;
  for (const std::string& g : QryStrBlockStrings(q->groupColumns)) {
    if (QryIsFormulaName(g)) {
      std::string formula;
      // If the formula's text cannot be had, the position is tried instead.
      if (!byPosition && FormulaText(q, g, formula)) {
        text += formula + ", ";
      } else {
        // Positions count from 1, so a result below 1 means that the formula is not in the
        // effective list and no valid clause can be made.
        int pos = effective ? QryStrBlockIndex(effective, g.c_str()) : -1;
        if (pos < 1) return nullptr;
        text += std::to_string(pos) + ", ";
      }
      continue;
    }
    std::string table, column;
    QrySplitTableColumn(g, table, column);
    text += (table.empty() ? SqlName(q, g) : SqlTable(q, table.c_str()) + "." + SqlName(q, column)) + ", ";
  }
  // Every entry was written with a comma and a blank behind it; the last pair is cut off: "A, B, "
  // becomes "A, B".
  text.resize(text.size() - 2);
  return ToBlock(text);
}

HGLOBAL QryBuildOrderBy(QryQueryFields* q) {
  std::vector<std::string> sort = QryStrBlockStrings(q->sortList);
  // Without one full pair of name and direction there is nothing to sort by. Null would count as a
  // failure in QryBuildSelect, which therefore tests the size before it calls.
  if (sort.size() < 2) return nullptr;
  std::string text = Clause(IDS_QRY_ORDERBY);
  HGLOBAL effective = q->effectiveSelectList ? HGLOBAL(*q->effectiveSelectList) : nullptr;
  bool haveTables = !QryTableNames(*q).empty();
  for (size_t i = 0; i + 1 < sort.size(); i += 2) {
    if (i) text += ", ";
    const std::string& name = sort[i];
    const std::string& dir = sort[i + 1];
    if (QryIsFormulaName(name)) {
      // A formula is sorted by its position in the effective list, whatever the server: as the
      // third entry, with DESC, it gives "3 DESC".
      int pos = effective ? QryStrBlockIndex(effective, name.c_str()) : -1;
      if (pos < 1) return nullptr;
      text += std::to_string(pos) + " " + dir;
      continue;
    }
    std::string table, column;
    QrySplitTableColumn(name, table, column);
    // The table part is qualified like the tables elsewhere in the statement. Without tables in
    // the query, or with a bare name, the stored reference is quoted as it is.
    if (haveTables && !table.empty())
      text += SqlTable(q, table.c_str()) + "." + SqlName(q, column) + " " + dir;
    else
      text += SqlReference(q, name) + " " + dir;
  }
  return ToBlock(text);
}

// Builds the clauses one by one in SQL order and joins them into one block that the caller owns.
// The first failure stops the building and gives null.
HGLOBAL QryBuildSelect(HWND window, QryQueryFields* q, BOOL withOrderBy, BOOL withWhere, BOOL withGroupBy) {
  QryStatus(window, kStatusBuilding);
  HGLOBAL result = nullptr;
  // Everything that asks the database happens here, before a word of the text.
  QrySelectColumns columns;
  // The place for the effective list is required as well, because GROUP BY and ORDER BY look up
  // their positions there.
  bool ok = QryResolveSelectColumns(window, q, &columns) && q->effectiveSelectList;
  std::vector<HGLOBAL> clauses;
  // A null clause is noted as a failure and not stored, so the vector holds only blocks that must
  // be freed.
  auto add = [&](HGLOBAL clause) {
    if (!clause) ok = false;
    else clauses.push_back(clause);
  };
  if (ok) add(QryBuildSelectList(q, columns));
  if (ok) add(QryBuildFrom(q, FALSE));
  bool where = withWhere && (q->joinRecords || q->whereConditions);
  bool groupBy = withGroupBy && q->groupColumns;
  if (ok && where) add(QryBuildWhere(q, FALSE));
  if (ok && groupBy) add(QryBuildGroupBy(q));
  // HAVING is written only together with GROUP BY; without grouping its conditions are left out.
  if (ok && groupBy && q->havingConditions) add(QryBuildWhere(q, TRUE));
  if (ok && withOrderBy && q->sortList && QryStrBlockStrings(q->sortList).size() >= 2) add(QryBuildOrderBy(q));
  if (ok) {
    std::string all;
    // Nothing is put between the clauses: the blanks that separate them come with the clause
    // heads.
    for (HGLOBAL c : clauses) all += FromBlock(c);
    result = ToBlock(all);
  }
  // Runs after success and failure alike, since the clauses built before a failure have to be
  // freed too.
  for (HGLOBAL c : clauses) GlobalFree(c);
  QryStatus(window, kStatusReady);
  return result;
}

HGLOBAL QryBuildSelect(HWND window, QueryDocument* doc, BOOL withOrderBy, BOOL withWhere, BOOL withGroupBy) {
  // `fields` must live until the build has returned, because the build works through a pointer
  // into it.
  QryDocumentFields fields(doc);
  return QryBuildSelect(window, &fields.fields(), withOrderBy, withWhere, withGroupBy);
}

// Gives each formula column of a result its SQL text. Column i is matched with name i of the
// effective list, so both must be in the same order; the shorter of the two sets the limit.
void QryAttachFormulaTexts(QryQueryFields& q, HTBLCOLARRAY columns, HGLOBAL effectiveSelectList) {
  std::vector<std::string> names = QryStrBlockStrings(effectiveSelectList);
  int n = std::min<int>(TBLCOLARRAYSIZE(columns), int(names.size()));
  for (int i = 0; i < n; ++i) {
    if (!QryIsFormulaName(names[i])) continue;
    LPTBLCOLUMN c = TBLCOLARRAYLOCK(columns, i);
    if (!c) continue;
    // A column that already has a text counts as length 0 and keeps it, so a second call does not
    // lose the first block.
    int length = c->formulaText ? 0 : QryFormulaSqlLength(&q, q.exprContext, names[i].c_str());
    if (length > 0) {
      HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length + 1);
      if (text) {
        QryFormulaSqlText(&q, q.exprContext, names[i].c_str(), static_cast<LPSTR>(GlobalLock(text)), length + 1);
        GlobalUnlock(text);
        // From here the block belongs to the column and is not freed in this function.
        c->formulaText = text;
      }
    }
    // Reached for each column that was locked, also when no text could be made.
    TBLCOLARRAYUNLOCK(columns);
  }
}
