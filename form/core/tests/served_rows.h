// The rows an open form serves through the transfer messages, read as a reader inside the
// kernel reads them: the block of DFFM_OPENSOURCE, then DFFM_FETCHFIRSTROW and
// DFFM_FETCHNEXTROW, each row's texts joined with "|".
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/win.h"

namespace formtest {

class ServedRows {
 public:
  explicit ServedRows(HWND form) : window_(form) {
    block_ = WordToHandle<HGLOBAL>(static_cast<WORD>(
        SendMessage(window_, DFFM_OPENSOURCE, reinterpret_cast<WPARAM>(window_), 0)));
    if (auto* head = block_ ? static_cast<ZttBlock*>(GlobalLock(block_)) : nullptr) {
      buffer_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, head->rowWidth ? head->rowWidth : 1);
      GlobalUnlock(block_);
    }
  }
  ~ServedRows() {
    if (block_) GlobalFree(block_);
    if (buffer_) GlobalFree(buffer_);
  }
  ServedRows(const ServedRows&) = delete;
  ServedRows& operator=(const ServedRows&) = delete;

  bool ok() const { return block_ && buffer_; }
  HGLOBAL block() const { return block_; }

  // The fields' names, "|" between them.
  std::string Names() const {
    auto* head = static_cast<ZttBlock*>(GlobalLock(block_));
    std::string out;
    for (WORD k = 0; head && k < head->columnCount; ++k)
      out += (k ? "|" : "") + std::string(head->columns[k].name, strnlen(head->columns[k].name, sizeof head->columns[k].name));
    if (head) GlobalUnlock(block_);
    return out;
  }
  // One fetch: the row's texts, "end" after the last, "failed" on a failure.
  std::string Fetch(UINT message) {
    LRESULT got = SendMessage(window_, message, reinterpret_cast<WPARAM>(block_),
                              MAKELONG(HandleToWord(window_), HandleToWord(buffer_)));
    auto* head = static_cast<ZttBlock*>(GlobalLock(block_));
    ZttFetch outcome = ZttFetchOutcome(got, head->status, false);
    std::string out;
    const char* row = static_cast<const char*>(GlobalLock(buffer_));
    for (WORD k = 0; k < head->columnCount; ++k) {
      const ZttColumn& c = head->columns[k];
      out += (k ? "|" : "") + std::string(row + c.textOffset, strnlen(row + c.textOffset, c.textWidth));
    }
    GlobalUnlock(buffer_);
    GlobalUnlock(block_);
    return outcome == ZttFetch::Row ? out : outcome == ZttFetch::End ? "end" : "failed";
  }
  // The fetches after the one given (the first row by default) up to the end.
  std::vector<std::string> Walk(UINT first = DFFM_FETCHFIRSTROW, size_t limit = 500) {
    std::vector<std::string> rows{Fetch(first)};
    while (rows.back() != "end" && rows.back() != "failed" && rows.size() < limit) rows.push_back(Fetch(DFFM_FETCHNEXTROW));
    return rows;
  }

 private:
  HWND window_;
  HGLOBAL block_ = nullptr, buffer_ = nullptr;
};

}  // namespace formtest
