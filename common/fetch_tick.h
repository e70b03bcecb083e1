// The background fetch's ticks that are running, innermost first: a message box inside a
// tick runs other windows' timers. A tick holds its document's record for its rows, so the
// fetch-row slot, called once a row, takes the record from the tick instead of finding it
// through the windows. A record freed inside a tick (its window closed from a message
// box) is forgotten by every tick holding it; such a tick ends without touching it.
// Each document keeps the innermost tick in a file-local variable of its own, so that the
// state stays inside the document's module (a static member of this template would be one
// process-wide symbol that every module loaded shares).
#pragma once

#include "platform/win/win.h"

template <class Document>
class FetchTickScope {
 public:
  FetchTickScope(FetchTickScope*& innermost, HWND table, Document* doc)
      : innermost_(innermost), table_(table), doc_(doc), outer_(innermost) {
    innermost_ = this;
  }
  ~FetchTickScope() { innermost_ = outer_; }
  FetchTickScope(const FetchTickScope&) = delete;
  FetchTickScope& operator=(const FetchTickScope&) = delete;

  bool DocumentFreed() const { return !doc_; }

  // The record the innermost tick holds for `table`; null when no tick runs on it.
  static Document* DocumentOf(const FetchTickScope* innermost, HWND table) {
    return innermost && innermost->doc_ && innermost->table_ == table ? innermost->doc_ : nullptr;
  }
  static void Forget(FetchTickScope* innermost, const Document* doc) {
    for (FetchTickScope* t = innermost; t; t = t->outer_)
      if (t->doc_ == doc) t->doc_ = nullptr;
  }

 private:
  FetchTickScope*& innermost_;
  HWND table_;
  Document* doc_;  // null once the record was freed
  FetchTickScope* outer_;
};
