// The run-mode links between the form and the row caches of its table windows for long
// values: which table's cache edits a long value now (the long-value menu items and
// commands go to it), and the long-value pane's notifications passed on to the cache of
// the current object's table window.
#include "form/core/form_document.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/sqle_statement.h"

namespace {
// The row-cache command that takes a long-value pane's notification.
constexpr WORD kCacheLongNotify = 10;
// The cache test: a long value can be edited now.
constexpr WORD kCacheCanEditLong = 7;
}  // namespace

WORD FetFindLongEditTable(HWND, FormDocument* document) {
  if (!document || !document->form) return 0;
  // Table windows are the form's windowed children that have children; not deeper.
  for (FormObject* c = document->form->firstChild; c; c = c->nextSibling) {
    if (!c->window || !c->firstChild) continue;
    auto* statement = static_cast<SqleStatement*>(c->statement);
    auto cache = static_cast<WORD>(SqleGetInfo(statement, 0));
    if (cache && CacheCanDoCommand(cache, kCacheCanEditLong)) return cache;
  }
  return 0;
}

void FetForwardTableNotify(HWND, FormDocument* document, WPARAM controlId, LPARAM windowAndCode) {
  if (!document || !document->currentObject) return;
  WORD windowWord = LOWORD(windowAndCode);
  HWND window = WordToHandle<HWND>(windowWord);
  if (!window) return;
  auto cache = static_cast<WORD>(SqleGetInfo(SqleGetTableQuery(document->currentObject), 0));
  if (!cache || reinterpret_cast<HWND>(CacheGetInfo(cache, 6)) != window) return;
  WORD out = 0;
  CacheDoCommand(cache, kCacheLongNotify, &out, static_cast<WORD>(controlId), HIWORD(windowAndCode), windowWord);
}
