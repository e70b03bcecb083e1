// Fetched rows whose texts are formed when first read (table_fetched.cpp).
//
// A fetch (TBLSETFETCHEDROWTEXT) keeps a row's values as the column buffers hold them and
// leaves the number and date texts to the first reader of the row's cells (Row::Cells):
// most fetched rows are never shown.
//
// What turns a column's values into texts (its type, scale and picture) is copied from
// the column array into a FetchForm, shared by the rows of every fetch with the same
// description: the table keeps the form of its last fetch and makes a new one only when
// a fetch's array describes its columns otherwise. Rows point to the form of their own
// fetch, which the table keeps while any row may point to it (FetchForms, table_rows.h),
// so a document freeing or re-describing its array after a fetch changes no held row's
// texts.
//
// The values behind a row's texts (CellTexts::Values), for the row's cells in order:
//   one state byte a cell: kFetched while the cell holds the value its fetch gave (cleared
//     when its text is set), kNull when that value was NULL; 0 for cells the fetch did not
//     describe and for long cells;
//   then, for each number and date column of the form in order, its packed value: the
//     length byte and as many data bytes (at most 12), the value as its length gives it;
//     a NULL is the length byte 0.
// Text cells keep their value as their text (cut to 254 bytes); a long cell's text is its
// value's start, read at the fetch (it needs the cursor). An unformed row's number and
// date cells hold no text; every other cell's text is in place.
//
// Forming writes the number and date texts with tools::FormatNumberCell /
// tools::FormatDateCell, or by the column's picture through the conversion block, in the
// international settings in force when the row is formed. The texts are byte for byte
// those that formatting at the fetch gives in the same settings. A change of the settings
// between a row's fetch and its first reading shows that row in the new settings, as a
// fetch after the change would (the picture path's block reads the settings when it runs,
// so a fetch could not hold the old ones for every column alike); a row already formed
// keeps its texts until it is fetched again, as before.
#pragma once

#include <string>
#include <vector>

#include "platform/appkrn/table/table_control.h"

namespace appkrn::table {

enum class ValueKind : BYTE { Text, Long, Packed };

// How one column's fetched values become texts.
struct ValueForm {
  BYTE type = 0;
  BYTE scale = 255;
  ValueKind kind = ValueKind::Text;
  std::string picture;  // numbers and dates; empty none
  // Numbers and dates: the record's name, NUL, picture and NUL as they lay at the fetch,
  // compared with the next fetch's record as bytes.
  std::string described;
  bool operator==(const ValueForm&) const = default;
};

struct FetchForm {
  std::vector<ValueForm> columns;  // the fetch's array's, in order
  std::vector<ValueKind> kinds;    // columns[i].kind, side by side: walked to find a packed value
  size_t packedColumns = 0;
};

inline constexpr BYTE kFetched = 0x01;
inline constexpr BYTE kNull = 0x02;
inline constexpr size_t kPackedMax = 13;  // length byte and 12 data bytes

// The display picture in a column record's name, or null.
const char* PictureOf(const TblColumn& c);

// Stores the column array's values into the row being fetched (TBLSETFETCHEDROWTEXT's
// work); false when the array lacks a column record.
bool StoreFetchedRow(Table& t, Row& r, HTBLCOLARRAY columns, DBCURSOR cursor);


}  // namespace appkrn::table
