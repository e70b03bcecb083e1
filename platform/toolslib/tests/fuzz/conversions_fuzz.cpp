// libFuzzer target: typed texts and pictures through the number and date conversions.
// The input is "text\0picture"; nothing may crash or write past the destination, and its
// first bytes as a number give the same cell text by the fast paths as by the block.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/toolslib/cell_format.h"
#include "platform/toolslib/toolslib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  size_t nul = in.find('\0');
  std::string text = in.substr(0, nul);
  std::string picture = nul == std::string::npos ? std::string() : in.substr(nul + 1);
  picture = picture.c_str();
  char out[64];
  ValueConvDesc d;
  ToolsConvInit(&d);
  d.lpszSource = text.c_str();
  d.lpszPicture = picture.c_str();
  d.lpszDest = out;
  d.wDestSize = sizeof out;
  if (ToolsParseNumberPicture(&d)) {
    d.wKind = TCK_PICTURE;
    ToolsFormatNumber(&d);
  }
  ToolsConvInit(&d);
  d.lpszSource = text.c_str();
  d.lpszPicture = picture.c_str();
  d.lpszDest = out;
  d.wDestSize = sizeof out;
  d.wKind = TCK_DATETIME;
  if (ToolsParseDateTimePicture(&d) || ToolsParseDateTime(&d)) {
    d.lpszOutPicture = picture.c_str();
    ToolsFormatDateTime(&d);
  }
  // The first 13 bytes as a fetched value: a result table's cell text is the block's.
  DbNumber n{};
  std::memcpy(&n, data, size < sizeof n ? size : sizeof n);
  const tools::CellForms& forms = tools::CellFormsInForce();
  char cell[tools::kCellTextRoom], block[256];
  for (int scale = 0; scale <= 2; ++scale) {
    int len = tools::FormatNumberCell(forms, n, scale, cell);
    if (len < 0) continue;
    ToolsConvInit(&d);
    d.number = n;
    d.lpszDest = block;
    if (scale) d.wUseDefaults = 0, d.chThousand = 0, d.wDecimals = static_cast<WORD>(scale);
    if (!ToolsFormatNumber(&d) || std::string(cell, len) != block) std::abort();
  }
  int len = tools::FormatDateCell(forms, n, TCK_DATETIME, cell);
  if (len >= 0) {
    ToolsConvInit(&d);
    d.wKind = TCK_DATETIME;
    d.lpszDest = block;
    if (!NumDecodeDate(&n, &d.parts) || !ToolsFormatDateTime(&d) || std::string(cell, len) != block) std::abort();
  }
  std::string pic = picture;
  pic.resize(pic.size() + 1);
  ToolsPreparePicture(pic.data());
  ToolsValidateNumPicture(pic.data());
  ToolsCheckDatePicture(picture.c_str());
  return 0;
}
