// Display texts of fetched values without a picture, value after value, for result
// tables: byte for byte the text the conversion block gives (ToolsFormatNumber,
// NumDecodeDate + ToolsFormatDateTime on a block fresh from ToolsConvInit), without
// building a block, unpacking into the working form or parsing a picture per value.
//
// The settings are taken once per thread and taken again after the international
// settings were read anew (ToolsGetIntlInfo). A value these paths do not take (damaged
// bytes, numbers whose plain text may not fit, far dates, pictures the settings make
// invalid) answers -1, and the caller formats it through the conversion block.
#pragma once

#include <cstddef>

#include "platform/numlib/numlib.h"

namespace tools {

// Room the out buffers below must have; texts are shorter (no terminator is written).
inline constexpr size_t kCellTextRoom = 255;

// The settings' forms in force for this thread: fetch once for a row of values.
struct CellForms;
const CellForms& CellFormsInForce();

// minDecimals 0: every significant digit in the settings' decimal point and leading zero
// (the block as ToolsConvInit leaves it). minDecimals > 0: at least that many decimals,
// no grouping (wUseDefaults 0, chThousand 0, wDecimals minDecimals). NULL gives 0.
int FormatNumberCell(const CellForms& forms, const DbNumber& n, int minDecimals, char* out);
// kind TCK_DATE, TCK_TIME or TCK_DATETIME in the settings' date style and time form.
int FormatDateCell(const CellForms& forms, const DbNumber& n, int kind, char* out);

}  // namespace tools
