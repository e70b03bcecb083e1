// Column resolution and column title lookup (see the header).
#include "query/column_titles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "query/qrydoc.h"

// Finds the table a bare column name belongs to and keeps the result's column headings as a
// StrBlock of pairs, column then title. QryResolveColumnTable searches the column arrays of the
// query's tables; the title lookup uses it to qualify both the wanted name and the stored names,
// so that "NAME" finds "EMP.NAME". QryRebuildTitles replaces the document's pairs with the texts
// of the heading windows.
std::vector<std::string> QryStrBlockStrings(HGLOBAL block);

// False means the name occurs more than once or a table cannot be described; the second case also
// sets creationFailed. True with an empty table means that no table has the column, or that the
// single-table shortcut was taken.
bool QryResolveColumnTable(HWND window, QryQueryFields& q, const char* column, std::string& table, bool oneTable,
                           int* errorCode) {
  table.clear();
  std::vector<std::string> tables = QryTableNames(q);
  // In a query of one table a name cannot be ambiguous, so nothing is described unless the caller
  // needs the table's name.
  if (tables.empty() || (tables.size() == 1 && !oneTable)) return true;
  int matches = 0;
  std::string found;
  for (int k = 0; k < int(tables.size()); ++k) {
    HTBLCOLARRAY columns = QryTableColumns(window, q, k, errorCode);
    if (!columns) {
      // The statement goes back to the user with the place the database refused it.
      if (HGLOBAL text = QrySelectStarFrom(q.serverType, tables[k].c_str())) {
        QryShowErrorPosition(window, MAKELONG(HandleToWord(text), q.connectionCursor));
        GlobalFree(text);
      }
      qryModule.creationFailed = TRUE;
      return false;
    }
    int n = TBLCOLARRAYSIZE(columns);
    for (int i = 0; i < n; ++i) {
      std::string t, c;
      QrySplitTableColumn(QryColumnRecordName(TBLCOLARRAYDREF(columns, i)), t, c);
      if (c != column) continue;
      // The table stays empty for an ambiguous name, since the match is handed over only after all
      // tables have been searched.
      if (++matches > 1) return false;
      found = t.empty() ? tables[k] : t;
    }
  }
  table = found;
  return true;
}

// Also true for a name that no table has, and for any name when the query has a single table.
bool QryColumnIsUnique(HWND window, QryQueryFields& q, const char* column, int* errorCode) {
  std::string table;
  return QryResolveColumnTable(window, q, column, table, false, errorCode);
}

bool QryColumnTable(HWND window, QryQueryFields& q, const char* columnText, std::string& table) {
  std::string t, c;
  QrySplitTableColumn(columnText, t, c);
  // A qualified name is taken at its word, without a look at the query's tables: "OWNER.T.C" gives
  // "OWNER.T".
  if (!t.empty()) {
    table = t;
    return true;
  }
  return QryResolveColumnTable(window, q, columnText, table, true, nullptr);
}

namespace {

std::string QualifiedText(HWND window, QryQueryFields& q, const std::string& text) {
  // Empty texts, texts starting with "(" and names that already have a dot are not bare columns
  // and stay as they are.
  if (text.empty() || text[0] == '(' || text.find('.') != std::string::npos) return text;
  if (text.size() > 2 && text.compare(text.size() - 2, 2, "()") == 0) return text;
  std::string table;
  if (QryColumnTable(window, q, text.c_str(), table) && !table.empty()) return table + "." + text;
  // An ambiguous or unknown name stays bare, so it can still match a stored name that is equally
  // bare.
  return text;
}

}  // namespace

int QryColumnTitlePair(HWND window, QryQueryFields& q, HGLOBAL titles, const char* columnText, std::string* title) {
  if (!titles) return -1;
  std::string wanted = QualifiedText(window, q, columnText);
  std::vector<std::string> pairs = QryStrBlockStrings(titles);
  // Answers the index of the pair and not of the string: a match at string 4 is pair 2. A last
  // string without a partner is skipped.
  for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
    if (QualifiedText(window, q, pairs[i]) == wanted) {
      if (title) *title = pairs[i + 1];
      return static_cast<int>(i / 2);
    }
  }
  return -1;
}

bool QryColumnTitle(HWND window, QryQueryFields& q, HGLOBAL titles, const char* columnText, std::string& title) {
  return QryColumnTitlePair(window, q, titles, columnText, &title) >= 0;
}

HGLOBAL QryRebuildTitles(HWND tableWindow, QueryDocument* doc) {
  QryDocumentFields fields(doc);
  QryQueryFields& q = fields.fields();
  // The selected columns, and behind them the sort and group columns the effective
  // select list added: the result has a column for each.
  std::vector<std::string> entries = QryStrBlockStrings(doc->selectedColumns);
  std::vector<std::string> effective = QryStrBlockStrings(doc->effectiveSelectList);
  // The effective list is taken only when it begins with the selection, so the first titles keep
  // their columns. With nothing selected, any effective list passes this test.
  if (effective.size() > entries.size() &&
      std::equal(entries.begin(), entries.end(), effective.begin()))
    entries = effective;
  if (doc->columnTitles) GlobalFree(doc->columnTitles);
  // Cleared at once, so that a failed allocation below does not leave the document with a freed
  // handle.
  doc->columnTitles = nullptr;
  int n = doc->resultColumns ? TBLCOLARRAYSIZE(doc->resultColumns) : 0;
  std::vector<std::pair<std::string, std::string>> pairs;
  DWORD size = 1;
  for (int i = 0; i < n && i < int(entries.size()); ++i) {
    std::string column = QualifiedText(tableWindow, q, entries[i]);
    HWND heading = reinterpret_cast<HWND>(SendMessage(tableWindow, TBLM_GETCOLUMNWINDOW, WPARAM(i | 0x8000), 0));
    char text[256] = "";
    if (heading) GetWindowText(heading, text, sizeof text);
    // An empty title would end the list of pairs early; a blank heading looks the same.
    std::string title = *text ? text : " ";
    // A title reserves at least 37 bytes: "EMP.NAME" with "Name" counts 10 + 37 = 47, though only
    // 14 are written.
    size += DWORD(column.size() + 2 + std::max<size_t>(title.size() + 1, 37));
    pairs.emplace_back(column, title);
  }
  // The zeroed memory supplies the empty string that ends the block, so a result without columns
  // still gets a valid empty list.
  HGLOBAL block = MEMGLOBALALLOC(tableWindow, GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!block) return nullptr;
  char* p = static_cast<char*>(GlobalLock(block));
  for (const auto& [column, title] : pairs) {
    memcpy(p, column.c_str(), column.size() + 1);
    p += column.size() + 1;
    memcpy(p, title.c_str(), title.size() + 1);
    p += title.size() + 1;
  }
  GlobalUnlock(block);
  doc->columnTitles = block;
  return block;
}
