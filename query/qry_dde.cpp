// The query window as a DDE server and a clipboard source: the execute items of its DDE
// server child, the rendering of its rows (the kernel's transfer block, or a format the
// kernel renders from it), its own formats "Orvek:QueryDef", "Orvek:ColumnSettings" and
// CF_TEXT (the SELECT text built anew), and the three commands that only DDE clients and
// verbs reach: select rows, deselect rows and change condition.
//
// Rendering serves the current rows: a query that does not execute automatically and
// whose result is out of date executes first (as another document's request, source 2).
#include <cstring>
#include <string>
#include <vector>

#include "common/document_links.h"
#include "common/global_array.h"
#include "common/str_block.h"
#include "platform/win/exports.h"
#include "query/column_titles.h"
#include "query/conditions.h"
#include "query/conditions_dialog.h"
#include "query/qry_execute.h"
#include "query/qry_kernel.h"
#include "query/qry_resource.h"
#include "query/select_gen.h"
#include "query/verb_values_dialog.h"

// Hands a query's rows, definition and text to DDE clients and the clipboard. For rows,
// QryRenderServerFormat and QryServeTransfer first run a stale query, then build a sort list and
// pass it with the result table to ZTTBUILDTABLE. QryRenderFormat builds the window's own formats,
// for which RenderQueryDef and RenderSelectText generate clauses from the record. The row and
// condition commands bring DDE items and typed values into one text form, which a single parser
// reads. Intermediate blocks are freed before return, and a rendered block is left to the caller.
std::vector<std::string> QryStrBlockStrings(HGLOBAL block);

namespace {

// Room for one name and direction pair in a titled sort list. QryTitledSortList halves it, so each
// string gets at least 67 bytes.
constexpr int kTitledPairBytes = 134;
constexpr int kRenderFailed = 26;

// The command ids are those of the menu. Arguments in parentheses are not taken apart here:
// ItemArguments reads them later from the item's text.
const DocDdeItem kExecuteItems[] = {
    {"[Execute]", IDM_QRY_EXECUTE},         {"[CopyAll]", IDM_QRY_COPYALL},
    {"[SelectRows(%d,%d)]", IDM_QRY_SELECTROWS}, {"[Copy]", IDM_QRY_COPY},
    {"[CloseDoc]", IDM_QRY_CLOSE},          {"[ChangeCondition(%s,%s)]", IDM_QRY_CHANGECONDITION},
    {"[DeSelectRows(%d,%d)]", IDM_QRY_DESELECTROWS}, {"[CopyHeaders]", IDM_QRY_COPYHEADERS},
};

// Writes the strings one after another, each with its zero, and one more zero as the end. "A" and
// "ASC" take 2 + 4 + 1 = 7 bytes. An empty list still gives a block of one zero byte.
HGLOBAL StringsBlock(const std::vector<std::string>& strings, size_t reservePerString = 0) {
  std::string all;
  for (const std::string& s : strings) {
    all += s;
    all += '\0';
  }
  // The reservation only enlarges the block: two strings with 67 bytes each ask for 135 although 7
  // are used. The zero fill supplies the closing zero.
  size_t size = std::max(all.size() + 1, strings.size() * reservePerString + 1);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (char* p = block ? static_cast<char*>(GlobalLock(block)) : nullptr) {
    std::memcpy(p, all.data(), all.size());
    GlobalUnlock(block);
  }
  return block;
}

void RenderFailed(HWND window) {
  QryMessage(window, kRenderFailed, IDS_QRY_ERRORCAPTION, MB_ICONHAND, nullptr);
}

// Sent, so the execution is over on return. Callers must fetch the table with QryTableOf after
// this call, since the execution may produce a new one.
void ExecuteWhenStale(HWND window, QueryDocument* doc) {
  if (!doc->autoExecute && doc->resultOutOfDate) SendMessage(window, WM_COMMAND, IDM_QRY_EXECUTE, MAKELPARAM(0, 2));
}

// A copy of the clause in shareable memory; false (nothing kept) when it was built but
// cannot be copied, or cannot be built at all.
bool ShareClause(HWND window, HGLOBAL clause, Handle16<HGLOBAL>& out) {
  if (!clause) return false;
  HGLOBAL shared = MEMCOPYSEGMENTNF(window, clause, GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE);
  // The private clause is used up here whether or not the copy succeeded, so callers must not free
  // it.
  GlobalFree(clause);
  out = shared;
  return shared != nullptr;
}

// Answers a block with each clause the query needs, or null; a half-filled block is never
// returned. Clauses the query does not have stay 0 from the zero fill.
HGLOBAL RenderQueryDef(HWND window, QueryDocument* doc) {
  QryDocumentFields fields(doc);
  QryQueryFields& q = fields.fields();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, sizeof(QueryDefClip));
  auto* clip = block ? static_cast<QueryDefClip*>(GlobalLock(block)) : nullptr;
  if (!clip) {
    if (block) GlobalFree(block);
    return nullptr;
  }
  lstrcpyn(clip->database, doc->database, sizeof clip->database);
  // The password stays off the clipboard, where every program could read it: a reader
  // connects with the user's own login.
  char user[65] = {}, password[65] = {};
  // The call hands back user and password together. Only the user is wanted, so the password copy
  // is wiped at once.
  DBCNGETCONNECTUSERANDPASSWORD(doc->database, user, password);
  std::memset(password, 0, sizeof password);
  lstrcpyn(clip->user, user, sizeof clip->user);
  // The clauses of the select list the document last built.
  QrySelectColumns columns;
  // Stops at the first clause that fails. ok then stays false through the steps below, and the
  // cleanup frees what was already shared.
  bool ok = QryResolveSelectColumns(window, &q, &columns, false) &&
            ShareClause(window, QryBuildSelectList(&q, columns), clip->selectList) &&
            ShareClause(window, QryBuildFrom(&q, TRUE), clip->from);
  // Joins alone also call for a WHERE clause, even when the user set no condition.
  if (ok && (doc->joinRecords || doc->whereConditions)) ok = ShareClause(window, QryBuildWhere(&q, FALSE), clip->where);
  if (ok && doc->groupColumns) ok = ShareClause(window, QryBuildGroupBy(&q), clip->groupBy);
  if (ok && doc->groupColumns && doc->havingConditions)
    ok = ShareClause(window, QryBuildWhere(&q, TRUE), clip->having);
  if (ok && doc->sortList) ok = ShareClause(window, QryBuildOrderBy(&q), clip->orderBy);
  std::memcpy(&clip->font, &doc->tableStyle.font, sizeof clip->font);
  clip->textColor = doc->tableStyle.textColor;
  clip->backColor = doc->tableStyle.backColor;
  clip->viewFlags = doc->formView ? 1 : 0;
  // Has to run while the block is still locked, because clip points into it. Handles that were
  // never filled are 0 and are skipped.
  if (!ok) {
    for (Handle16<HGLOBAL>* part : {&clip->selectList, &clip->from, &clip->where, &clip->groupBy, &clip->having,
                                    &clip->orderBy})
      if (HGLOBAL h = *part) GlobalFree(h);
  }
  GlobalUnlock(block);
  if (!ok) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

// Null when there is no SELECT or it cannot be copied. The private text is freed in both cases.
HGLOBAL RenderSelectText(HWND window, QueryDocument* doc) {
  HGLOBAL select = QryBuildSelect(window, doc, TRUE, TRUE, TRUE);
  if (!select) return nullptr;
  HGLOBAL shared = MEMCOPYSEGMENTNF(window, select, GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE);
  GlobalFree(select);
  return shared;
}

// The text between the first "(" and the next "," and from there up to ")" of a DDE
// item or a formatted text; false when the text does not have that shape.
bool ItemArguments(const std::string& text, size_t limit, std::string& first, std::string& second) {
  // A failed search passes npos on to the next, so one test at the end covers all three.
  // "[SelectRows(3,10)]" gives "3" and "10". Further commas stay in the second value: "(a,b,c)"
  // gives "a" and "b,c".
  size_t open = text.find('(');
  size_t comma = open == std::string::npos ? open : text.find(',', open + 1);
  size_t close = comma == std::string::npos ? comma : text.find(')', comma + 1);
  if (close == std::string::npos) return false;
  first = text.substr(open + 1, std::min(comma - open - 1, limit));
  second = text.substr(comma + 1, std::min(close - comma - 1, limit));
  return true;
}

// A null handle or a failed lock gives an empty text. The length is bounded by the block's size,
// so a text without a closing zero is not read past its end.
std::string BlockText(HGLOBAL block) {
  const char* p = block ? static_cast<const char*>(GlobalLock(block)) : nullptr;
  if (!p) return {};
  std::string text(p, strnlen(p, GlobalSize(block)));
  GlobalUnlock(block);
  return text;
}

// The item text of a command: from the DDE item, or formatted from the user's two values.
bool CommandText(HWND window, WORD command, LPARAM lParam, std::string& text) {
  // A nonzero high word is the handle of a DDE item, which is read but not freed here. A menu
  // choice has 0 there, and the user is asked for the two values.
  if (HGLOBAL item = WordToHandle<HGLOBAL>(HIWORD(lParam))) {
    text = BlockText(item);
    return true;
  }
  QryStatus(window, IDS_QRY_ROWSCAPTION);
  bool change = command == IDM_QRY_CHANGECONDITION;
  HGLOBAL pair = QryAskVerbValues(window, change ? IDS_QRY_CHANGEFIND : IDS_QRY_ROWSFROM,
                                  change ? IDS_QRY_CHANGEREPLACE : IDS_QRY_ROWSTO);
  // Null and QRY_VERBVALUES_FAILED both mean that there are no values. The second is a marker and
  // not a block, so it must be sorted out before the lock.
  if (!pair || pair == QRY_VERBVALUES_FAILED) return false;
  const char* p = static_cast<const char*>(GlobalLock(pair));
  // The block holds two strings back to back. With "3" first, its size is 1 and the second string
  // starts at offset 2.
  std::string first = p ? p : "", second = p ? p + first.size() + 1 : "";
  GlobalUnlock(pair);
  GlobalFree(pair);
  const char* head = change ? "[ChangeCondition(" : command == IDM_QRY_SELECTROWS ? "[SelectRows(" : "[DeSelectRows(";
  text = std::string(head) + first + "," + second + ")]";
  // If the cut takes away the closing parenthesis, ItemArguments rejects the text and the command
  // changes nothing.
  if (text.size() > 254) text.resize(254);
  return true;
}

// The whole string must be a decimal number: "12" passes, while "12a" and an empty string do not.
bool RowNumber(const std::string& s, long& out) {
  char* end = nullptr;
  out = std::strtol(s.c_str(), &end, 10);
  return !s.empty() && end && *end == '\0';
}

void MarkRows(HWND window, QueryDocument* doc, bool select, const std::string& text) {
  std::string a, b;
  long first = 0, last = 0;
  HWND table = QryTableOf(window);
  if (!table || !ItemArguments(text, 20, a, b) || !RowNumber(a, first) || !RowNumber(b, last)) return;
  // Users count rows from 1 and the table from 0, so "3,5" marks rows 2, 3 and 4. A first row
  // below 1 is raised to 1, and a last row before the first marks nothing.
  for (long row = std::max(first, 1L) - 1; row <= last - 1 && row < QRY_ROWLIMIT; ++row) {
    // Selecting beyond the fetched rows fetches them first, and a failed fetch ends the loop with
    // the earlier rows still marked. Deselecting never fetches. As a SHORT, 0xFFFF reads as -1,
    // and a negative value skips the fetch.
    if (select && row > SHORT(doc->lastFetchedRow) && SHORT(doc->lastFetchedRow) >= 0 && !doc->endReached &&
        !SendMessage(table, TBLM_FETCHTOROW, 0, row))
      break;
    SendMessage(table, TBLM_SETROWFLAGS, ROW_SELECTED, MAKELPARAM(WORD(row), select ? 1 : 0));
  }
}

}  // namespace

extern "C" {

HWND QryCreateDdeServerOn(HWND window, LPCSTR topic) {
  return DocCreateDdeServer(window, qryModule.kernelInstance, topic, qryModule.procs[QRYPROC_CANRENDERFORMAT],
                            qryModule.procs[QRYPROC_RENDERFORMAT], kExecuteItems);
}

void QryNotifyDataChanged(HWND window) {
  QueryDocument* doc = QryDocumentOf(window);
  // IsWindow also rejects the handle of a server window that has since been destroyed.
  if (doc && doc->ddeServer && IsWindow(doc->ddeServer)) SendMessage(doc->ddeServer, DDSM_DATACHANGED, 0, 0);
}

// Answers a new block of alternating names and directions, which the caller frees. Group columns
// take precedence over the sort list, each with "ASC": a group by CITY gives "CITY", "ASC".
HGLOBAL QryTransferSortList(HGLOBAL sortList, HGLOBAL groupColumns) {
  std::vector<std::string> pairs;
  if (groupColumns) {
    for (const std::string& name : QryStrBlockStrings(groupColumns)) {
      pairs.push_back(name);
      pairs.push_back("ASC");
    }
  } else {
    pairs = QryStrBlockStrings(sortList);
  }
  // Formulas are named without their "()" in a transfer.
  for (size_t i = 0; i < pairs.size(); i += 2)
    if (size_t paren = pairs[i].find('('); paren != std::string::npos) pairs[i].resize(paren);
  return StringsBlock(pairs);
}

// Replaces names by the titles shown to the user. A name without a title stays as it is, and pairs
// remains the caller's to free.
HGLOBAL QryTitledSortList(HWND window, QueryDocument* doc, HGLOBAL pairs) {
  std::vector<std::string> strings = QryStrBlockStrings(pairs);
  QryDocumentFields fields(doc);
  // Steps by two, because the odd entries are directions and must not be looked up as columns.
  for (size_t i = 0; i < strings.size(); i += 2) {
    std::string title;
    if (doc->columnTitles && QryColumnTitle(window, fields.fields(), doc->columnTitles, strings[i].c_str(), title))
      strings[i] = title;
  }
  return StringsBlock(strings, kTitledPairBytes / 2);
}

BOOL QryCanRenderFormat(WORD unused, UINT format) {
  return format == CBSGETFORMATNUMBER(CBS_FORMAT_TRANSFER) || CBSCANRENDERTABLEINFORMAT(format);
}

HGLOBAL QryRenderServerFormat(HWND server, UINT format) {
  // The server is a child of the query window, so the record hangs on its parent.
  HWND window = GetParent(server);
  QueryDocument* doc = QryDocumentOf(window);
  if (!doc) return nullptr;
  ExecuteWhenStale(window, doc);
  HWND table = QryTableOf(window);
  HGLOBAL pairs = QryTransferSortList(doc->sortList, doc->groupColumns);
  HGLOBAL result = nullptr;
  if (table && pairs) {
    if (format == CBSGETFORMATNUMBER(CBS_FORMAT_TRANSFER)) {
      // The transfer format gets a sort list with column titles; blocks rendered into other
      // formats are built with the plain names.
      HGLOBAL titled = QryTitledSortList(window, doc, pairs);
      if (titled) result = ZTTBUILDTABLE(window, table, doc->resultColumns, titled, 10, 0, 0);
      if (titled) GlobalFree(titled);
    } else if (HGLOBAL block = ZTTBUILDTABLE(window, table, doc->resultColumns, pairs, 10, 0, 0)) {
      WORD rows = 0;
      result = CBSRENDERTABLEINFORMAT(window, CBS_RENDER_ROWS, format, block, nullptr, &rows);
      GlobalFree(block);
    }
  }
  if (pairs) GlobalFree(pairs);
  // One test covers a missing table, a failed sort list and a failed build or rendering alike.
  if (!result) RenderFailed(window);
  return result;
}

// DFFM_OPENSOURCE has the reading window in wParam and is answered with the handle word of a new
// block, 0 on failure. Other messages have such a block's handle in wParam and are passed to the
// table.
LRESULT QryServeTransfer(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  QueryDocument* doc = QryDocumentOf(window);
  if (!doc) return 0;
  if (message == DFFM_OPENSOURCE) {
    ExecuteWhenStale(window, doc);
    HWND table = QryTableOf(window);
    HGLOBAL pairs = QryTransferSortList(doc->sortList, doc->groupColumns);
    HGLOBAL block = table && pairs ? ZTTBUILDTABLE(reinterpret_cast<HWND>(wParam), table, doc->resultColumns, pairs,
                                                   10, 0, 0)
                                   : nullptr;
    if (pairs) GlobalFree(pairs);
    return static_cast<LRESULT>(HandleToWord(block));
  }
  HWND table = QryTableOf(window);
  HGLOBAL block = WordToHandle<HGLOBAL>(static_cast<WORD>(wParam));
  // The lock only tests that the handle can be used; it is undone at once, before the block is
  // passed on.
  if (!block || !GlobalLock(block)) return 0;
  GlobalUnlock(block);
  if (!table) {
    if (auto* head = static_cast<ZttBlock*>(GlobalLock(block))) {
      // The answer 0 alone could be read as the end of the rows, so the status has to say that
      // there is no data.
      head->status = ZTT_STATUS_NODATA;
      GlobalUnlock(block);
    }
    return 0;
  }
  // The table writes the block's status itself: 0 with the answer 0 is the end of the
  // rows, which a reader must not take for a failure.
  HGLOBAL longs = doc->longCells ? WordToHandle<HGLOBAL>(doc->longCells) : nullptr;
  return TBLDOZTTMESSAGE(table, longs, message, wParam, HIWORD(lParam), LOWORD(lParam)) ? 1 : 0;
}

// Null for a format that is not one of the three. Nothing here calls ExecuteWhenStale, unlike the
// functions that serve rows.
HGLOBAL QryRenderFormat(HWND window, QueryDocument* doc, UINT format) {
  if (format == qryModule.queryDefFormat) return RenderQueryDef(window, doc);
  if (format == qryModule.columnSettingsFormat) {
    HWND table = QryTableOf(window);
    return table ? TBLGETCOLUMNSETTINGS(table, doc->resultColumns) : nullptr;
  }
  if (format == CF_TEXT) return RenderSelectText(window, doc);
  return nullptr;
}

void QryRowSelectionCommand(HWND window, QueryDocument* doc, WORD command, LPARAM lParam) {
  std::string text;
  if (!CommandText(window, command, lParam, text)) return;
  if (command == IDM_QRY_CHANGECONDITION)
    QryChangeConditionValues(text.c_str(), doc);
  else
    MarkRows(window, doc, command == IDM_QRY_SELECTROWS, text);
}

// Gives each matching condition the new value. Nothing happens when the text does not parse, and a
// condition whose check rejects the value keeps its old one.
void QryChangeConditionValues(LPCSTR text, QueryDocument* doc) {
  std::string from, to;
  if (!text || !doc || !doc->whereConditions || !ItemArguments(text, 255, from, to)) return;
  HGLOBAL list = doc->whereConditions;
  int n = HIWORD(QryArrayGetDims(list));
  bool changed = false;
  for (int i = 0; i < n; ++i) {
    auto* c = static_cast<QueryCondition*>(QryArrayLock(list, i));
    if (!c) continue;
    // Works on a copy with the element unlocked, so no lock is held during the checks below; the
    // copy is written back under a second lock.
    QueryCondition record = *c;
    QryArrayUnlock(list);
    // The stored value must equal the old value exactly, and other kinds of right operand are
    // passed over.
    if (record.rightKind != QOPND_VALUE || QryCondText(record.rightOperand) != from) continue;
    int valueType = 0;
    BOOL dateConstant = FALSE;
    if (!QryValueFitsCondition(doc->window, doc, record, to.c_str(), &valueType, &dateConstant)) continue;
    // The new text is created before the old one is freed, so a failure here leaves the condition
    // intact.
    WORD replaced = QryCondTextCreate(to.c_str());
    if (!replaced) continue;
    QryCondTextFree(record.rightOperand);
    record.rightOperand = replaced;
    record.dateConstant = dateConstant ? 1 : 0;
    if (auto* w = static_cast<QueryCondition*>(QryArrayLock(list, i))) {
      *w = record;
      QryArrayUnlock(list);
    }
    changed = true;
  }
  // Only marks the document; running the changed query is left to a later Execute or rendering.
  if (changed) {
    doc->modified = 1;
    doc->resultOutOfDate = 1;
  }
}

}  // extern "C"

// The exported names are spelled out here, so renaming the C++ functions does not change them.
ORVEK_EXPORTS(
  ORVEK_EXPORT_AS("CANRENDERFORMATPROC", QryCanRenderFormat)
  ORVEK_EXPORT_AS("RENDERFORMATPROC", QryRenderServerFormat))
