// The run time's throw-away questions to the database (probe_query.h).
#include "form/runtime/probe_query.h"

#include <cstring>

#include "form/core/frmobj.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/plan_blocks.h"
#include "form/runtime/row_cache.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_table.h"

namespace {

// The query with its conditions laid out as the statement layer's array block: the
// element size, the count, the elements.
struct Probe {
  // Borrowed, not copied: the query must outlive the statement that carries this Probe as its
  // owner data.
  const ProbeQuery* query;
  std::string conditions;
};

// Answers the statement layer through `ownerData`, which ProbeRun sets to the address of its
// Probe. Without a query the definition request gets 0; notifications not listed go to the default
// procedure.
LRESULT ProbeOwnerProc(SqleStatement* s, LPARAM ownerData, WORD notification, LPARAM p1, LPARAM p2) {
  auto* probe = reinterpret_cast<const Probe*>(ownerData);
  const ProbeQuery* query = probe ? probe->query : nullptr;
  switch (notification) {
    case SQLEN_GETDEFINITION: {
      auto* def = reinterpret_cast<SqleDefinition*>(p1);
      if (!def || !query) return 0;
      def->tables = query->tables.data();
      // The string's size counts the NULs embedded in the list, which a strlen would stop at.
      def->tablesLength = static_cast<WORD>(query->tables.size());
      // A whole text takes precedence: the columns and conditions are then not handed over, though
      // the table list still is.
      if (!query->text.empty()) {
        def->fullText = 1;
        def->text = query->text.c_str();
        // The length includes the terminating NUL.
        def->textLength = static_cast<WORD>(query->text.size() + 1);
        return 1;
      }
      def->columns = query->columns.data();
      def->columnsLength = static_cast<WORD>(query->columns.size());
      if (!query->conditions.empty()) {
        def->conditions = const_cast<char*>(probe->conditions.data());
        def->conditionsLength = static_cast<WORD>(probe->conditions.size());
      }
      return 1;
    }
    case SQLEN_DEFINITIONTAKEN: return 1;  // the query keeps what it lent
    case SQLEN_BINDCOLUMN:
    case 265:
    case SQLEN_LONGLOADED: return 1;  // the statement's own buffers take the values
    default: return SQLEDEFOBJECTPROC(s, ownerData, notification, p1, p2);
  }
}

// Clears the whole field and copies at most size - 1 characters, so the result is terminated even
// when the text was cut. A null text leaves the field empty.
void CopyField(char* field, size_t size, LPCSTR text) {
  std::memset(field, 0, size);
  if (text) std::strncpy(field, text, size - 1);
}

}  // namespace

SqleCondition ProbeEquals(BYTE dataType, LPCSTR table, LPCSTR column, LPCSTR value, LPCSTR connector) {
  SqleCondition c{};
  c.origin = 2;
  c.form = 1;
  // Data type 0 binds the text untouched; a character type would lose surrounding quotes.
  c.dataType = dataType == DBTYPE_CHAR || dataType == DBTYPE_VARCHAR ? 0 : dataType;
  CopyField(c.table, sizeof c.table, table);
  CopyField(c.column, sizeof c.column, column);
  CopyField(c.value, sizeof c.value, value);
  CopyField(c.op, sizeof c.op, "=");
  CopyField(c.connector, sizeof c.connector, connector);
  return c;
}

int ProbeRun(const ProbeQuery& query, HWND window, WORD connection, FormObject* owner, std::string* firstValue,
             const ProbeRowReader* reader) {
  // A condition value cut by its field would be a different question.
  for (const SqleCondition& c : query.conditions)
    if (strnlen(c.value, sizeof c.value) == sizeof c.value - 1) return -1;
  // The statement gets this local's address as owner data, so it has to be destroyed before the
  // function returns.
  Probe probe{&query, {}};
  if (!query.conditions.empty()) {
    // Two conditions give a head of {sizeof(SqleCondition), 2}, followed by the two structures
    // byte for byte.
    WORD head[2] = {static_cast<WORD>(sizeof(SqleCondition)), static_cast<WORD>(query.conditions.size())};
    probe.conditions.assign(reinterpret_cast<const char*>(head), sizeof head);
    probe.conditions.append(reinterpret_cast<const char*>(query.conditions.data()),
                            query.conditions.size() * sizeof(SqleCondition));
  }
  SqleStatementDesc d{window, 0, SQLE_SOURCE_AUX, reinterpret_cast<LPARAM>(&probe), ProbeOwnerProc, connection,
                      "SELECT", owner};
  SqleStatement* s = SqleCreateStatement(&d);
  if (!s) return -1;
  // Stays -1 when the run fails, so a caller can tell failure from "no row", which is 0.
  int found = -1;
  if (SqleRun(s, SQLE_STEPS_REQUERY)) {
    auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0));
    TblColumn* first = columns && TBLCOLARRAYSIZE(columns) ? TBLCOLARRAYDREF(columns, 0) : nullptr;
    // Called before it is known whether a row exists, so `prepare` may run without a later `read`.
    if (reader && reader->prepare && first) reader->prepare(s, first);
    found = SqleFetchFirst(s) && SqleGetInfo(s, 5) ? 1 : 0;
    if (found && reader && reader->read && first) reader->read(first);
    if (found && firstValue) {
      // A long value or a missing buffer yields an empty text while the result is still 1. The
      // length is bounded by SQLE_VALUESIZE in case no NUL ends the buffer.
      if (first && first->buffer && first->type != DBTYPE_LONGVARCHAR)
        firstValue->assign(reinterpret_cast<const char*>(first->buffer),
                           strnlen(reinterpret_cast<const char*>(first->buffer), SQLE_VALUESIZE));
      else
        firstValue->clear();
    }
  }
  // The first value is copied and `read` has run by now; the column pointer given to the reader is
  // not to be kept beyond this call.
  SqleDestroyStatement(s);
  return found;
}

BOOL PendingCellModified(WORD cacheId, WORD columnId, LONG row, WORD dataType) {
  LONG current = static_cast<LONG>(CacheSendTable(cacheId, TBLM_GETCURROW, 0, 0));
  // Both sides are narrowed to 16 bits so that -32768 and 32768 count as the same row. The current
  // row is asked for as -1, not by its number.
  if (static_cast<SHORT>(row) == static_cast<SHORT>(current)) return CacheIsCellModified(cacheId, columnId, -1, dataType);
  // The table numbers new rows from 0x8000: the 16-bit number read unsigned.
  return CacheIsCellModified(cacheId, columnId, static_cast<WORD>(row), dataType);
}

// The returned column pointers refer to the source's own column array, so they are usable only
// while that lasts; the table and column names are copies.
std::vector<SourceKeyColumn> SqleStoredKeyColumns(SqleStatement* source) {
  LPARAM tables = source ? SqleSend(source, SQLEM_GETTABLES, 0, 0) : 0;
  auto columns = source ? reinterpret_cast<HTBLCOLARRAY>(SqleSend(source, SQLEM_GETCOLUMNS, 0, 0)) : nullptr;
  auto* key = tables && columns && source->ownerObject ? reinterpret_cast<const SqleStoredKey*>(FomSendMessage(
                                                             source->ownerObject, FOMM_FORM_GETUPDATEKEYS, tables, 0))
                                                       : nullptr;
  std::vector<SourceKeyColumn> found;
  if (!key) return found;
  const char* pair = SqleStoredKeyPairs(key);
  for (int k = 0; k < key->count; ++k) {
    std::string table = pair, name = pair + table.size() + 1;
    // Steps over both names and their NULs: for "T", "ID" the name starts at pair + 2 and the next
    // pair at pair + 5.
    pair += table.size() + name.size() + 2;
    // FrtColumnName gets the pair as a double-NUL list and yields the name under which the column
    // is looked up.
    std::string binding = table + '\0' + name + '\0' + '\0';
    char column[TBLCOL_NAMESIZE] = "";
    FrtColumnName(column, binding.c_str());
    int index = DBTLFINDCOLUMN(columns, column);
    // One missing column discards those already found, so the caller gets the complete key or
    // nothing.
    if (index < 0) return {};  // a key the query does not read cannot address the row
    found.push_back({TBLCOLARRAYDREF(columns, index), table, name});
  }
  return found;
}
