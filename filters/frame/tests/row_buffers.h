// The filter tests' side of a transfer: a row buffer filled and read by the columns of its
// transfer block, and the block's status word.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_transfer.h"

namespace filtertest {

// Each column's text at its offset, cut to its width; the rest of the buffer zero.
inline void SetRow(HGLOBAL block, HGLOBAL row, const std::vector<std::string>& texts) {
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  char* data = static_cast<char*>(GlobalLock(row));
  std::memset(data, 0, GlobalSize(row));
  for (WORD c = 0; c < h->columnCount; ++c)
    std::snprintf(data + h->columns[c].textOffset, h->columns[c].textWidth, "%s", texts[c].c_str());
  GlobalUnlock(row);
  GlobalUnlock(block);
}

inline std::vector<std::string> GetRow(HGLOBAL block, HGLOBAL row) {
  std::vector<std::string> out;
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  const char* data = static_cast<const char*>(GlobalLock(row));
  for (WORD c = 0; c < h->columnCount; ++c) out.emplace_back(data + h->columns[c].textOffset);
  GlobalUnlock(row);
  GlobalUnlock(block);
  return out;
}

inline WORD Status(HGLOBAL block) {
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  WORD s = h->status;
  GlobalUnlock(block);
  return s;
}

}  // namespace filtertest
