// Table and column lookups of the run time: the object that shows a table, and the object
// bound to a column.
#include <cstring>
#include <string>

#include "form/core/form_document.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/sqle_catalog.h"

namespace {

bool ShowsTable(FormObject* o, LPCSTR table) {
  char shown[FOM_COLUMNREFSIZE] = "";
  return FomGetProp(o, FOMP_TABLE, shown, sizeof shown) > 0 && lstrcmpi(shown, table) == 0;
}

// Table names match as stored, or without the creator when the name asked has none.
bool SameTable(LPCSTR bound, LPCSTR table) {
  if (lstrcmpi(bound, table) == 0) return true;
  const char* dot = std::strrchr(bound, '.');
  return dot && !std::strchr(table, '.') && lstrcmpi(dot + 1, table) == 0;
}

bool BoundTo(FormObject* o, LPCSTR table, LPCSTR column) {
  void* data;
  WORD length;
  if (!FomGetPropPtr(o, FOMP_BINDING, &data, &length)) return false;
  auto* p = static_cast<const char*>(data);
  auto* end = static_cast<const char*>(std::memchr(p, 0, length));
  if (!end || !std::memchr(end + 1, 0, length - (end + 1 - p))) return false;
  return SameTable(p, table) && lstrcmpi(end + 1, column) == 0;
}

}  // namespace

FormObject* FrtFindTableObject(FormObject* form, LPCSTR table) {
  if (!form || !table) return nullptr;
  if (ShowsTable(form, table)) return form;
  for (FormObject* c = FomFirstChild(form, 0); c; c = FomNextSibling(c, 0))
    if (ShowsTable(c, table)) return c;
  return nullptr;
}

FormObject* FrtFindColumnObject(FormObject* object, LPCSTR table, LPCSTR column) {
  if (!object || !table || !column) return nullptr;
  for (FormObject* c = FomFirstChild(object, 0); c; c = FomNextSibling(c, 0)) {
    if (BoundTo(c, table, column)) return c;
    for (FormObject* g = FomFirstChild(c, 0); g; g = FomNextSibling(g, 0))
      if (BoundTo(g, table, column)) return g;
  }
  return nullptr;
}

// The form object of a document window learns its document; its connection is the
// document's. With `rebuild` the catalogue of the form's tables is built again; a build
// that fails leaves the document without one (the statements then ask the server).
BOOL FrtReloadFormTables(HWND documentWindow, BOOL rebuild) {
  if (!documentWindow) return FALSE;
  WORD local = GetWindowWord(documentWindow, FORMDOC_WINDOWWORD);
  auto* document = local ? static_cast<FormDocument*>(LocalLock(WordToHandle<HLOCAL>(local))) : nullptr;
  if (!document) return FALSE;
  LocalUnlock(WordToHandle<HLOCAL>(local));
  if (!document->form) return TRUE;
  FomSendMessage(document->form, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(document), 0);
  document->form->connection = document->connection;
  auto* listed = reinterpret_cast<LPCSTR>(FomSendMessage(document->form, FOMM_FORM_GETTABLES, 0, 0));
  if (!listed || !listed[0]) return TRUE;
  std::string tables;  // a copy: describing must not depend on the form's property store
  for (LPCSTR t = listed; *t; t += std::strlen(t) + 1) tables.append(t).push_back('\0');
  tables.push_back('\0');
  if (rebuild) SqleBuildCatalog(document->form, &document->catalog, documentWindow, tables.data(), document->connection);
  FomSendMessage(document->form, FOMM_FORM_CHECKTABLES, reinterpret_cast<LPARAM>(tables.data()),
                 reinterpret_cast<LPARAM>(document));
  return TRUE;
}
