// A throw-away "SELECT" of the run time's own questions (value sets, unique and must-exist
// checks, counters): made, run, its first row fetched and destroyed before the answer.
// Values reach the server only as bound condition values, never in the text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "form/runtime/sqle_statement.h"

struct ProbeQuery {
  std::string tables;   // double-NUL list: the table, with its creator
  std::string columns;  // double-NUL list of column references (table.column)
  std::vector<SqleCondition> conditions;
  std::string text;  // a whole text instead (no conditions then)
};

// One condition of a column against a value, compared with "=" and joined by `connector`
// (empty for the first). A character value is bound exactly as it is; an empty value must
// be decided by the caller (the builder would write IS NULL).
SqleCondition ProbeEquals(BYTE dataType, LPCSTR table, LPCSTR column, LPCSTR value, LPCSTR connector);

// What a caller takes of the found row beyond its first column's text: `prepare` gets the
// statement once it ran, before the fetch (to give the first column a display format);
// `read` the first row's first column (a long value too). Either may be empty.
struct ProbeRowReader {
  std::function<void(SqleStatement*, TblColumn*)> prepare;
  std::function<void(const TblColumn*)> read;
};

// Runs the query on the connection: 1 a row was found (its first column's text in
// `firstValue` when given), 0 none, -1 the statement could not be made or run.
int ProbeRun(const ProbeQuery& query, HWND window, WORD connection, FormObject* owner, std::string* firstValue,
             const ProbeRowReader* reader = nullptr);

// Whether the user changed a pending row's cell: the table control keeps each row's marks
// while other rows are current. `row` as a flag search gives it (new rows below 0).
BOOL PendingCellModified(WORD cacheId, WORD columnId, LONG row, WORD dataType);

// The source's columns of the stored update key of its table as its owner object keeps it
// (FOMM_FORM_GETUPDATEKEYS), in key order, each with its table and column as the key names
// them: what the writing statements find a row by. Empty when there is no stored key or
// the source does not read one of its columns.
struct SourceKeyColumn {
  const TblColumn* column;
  std::string table, name;
};
std::vector<SourceKeyColumn> SqleStoredKeyColumns(SqleStatement* source);
