// Table and column lookups of the run time: the object that shows a table, and the object
// bound to a column.
#include <cstring>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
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

namespace {

constexpr WORD kFillChildren = 0x0001, kFillGrandchildren = 0x0002, kFillCombo = 0x0008, kFillData = 0x0010,
               kFillNonData = 0x0020, kFillColumnRef = 0x0040, kFillBoundOnly = 0x0080, kFillClear = 0x0100,
               kFillClassName = 0x0200, kFillDataType = 0x0400, kFillSameColumn = 0x0800, kFillNoLong = 0x1000,
               kFillNoTables = 0x2000;
constexpr BYTE kLongType = 6;

bool BoundToTable(FormObject* o, LPCSTR table) {
  void* data;
  WORD length;
  if (!FomGetPropPtr(o, FOMP_BINDING, &data, &length)) return false;
  auto* p = static_cast<const char*>(data);
  return std::memchr(p, 0, length) && SameTable(p, table);
}

// Whether an object of the walk goes into the list, by the flags.
bool Listed(FormObject* o, LPCSTR text, WORD flags, bool child) {
  if ((o->flags & (FOMF_HIDDEN | FOMF_NOSAVE)) == (FOMF_HIDDEN | FOMF_NOSAVE)) return false;
  bool data = FomHasClassFlag(o, FOMCT_DATA) != 0;
  if (data ? !(flags & kFillData) : !(flags & kFillNonData)) return false;
  if ((flags & kFillNoLong) && (o->dataType == kLongType || o->dataType == 0)) return false;
  if (child && (flags & kFillNoTables) && o->type == FOMT_TABLE) return false;
  if ((flags & kFillBoundOnly) && text) {
    if (child && (flags & kFillSameColumn)) return BoundTo(o, text, text + std::strlen(text) + 1);
    return BoundToTable(o, text);
  }
  return true;
}

void AddEntry(HWND control, FormObject* o, WORD flags, bool child) {
  char name[FOM_NAMESIZE] = "";
  FomSendMessage(o, FOMM_GETNAME, reinterpret_cast<LPARAM>(name), 0);
  name[sizeof name - 1] = 0;
  std::string entry = name;
  if (flags & kFillColumnRef) {
    char ref[FOM_COLUMNREFSIZE] = "";
    FomGetColumnRef(o, ref);
    entry.append("\t").append(ref);
  }
  if (child && (flags & kFillClassName)) {
    char name[255] = "";
    FomSendMessage(o, FOMM_GETCLASSNAME, reinterpret_cast<LPARAM>(name), sizeof name);
    name[sizeof name - 1] = 0;
    entry.append("\t").append(name);
  }
  if (child && (flags & kFillDataType)) {
    char name[101] = "";
    auto type = static_cast<UINT>(FomSendMessage(o, FOMM_GETDATATYPE, 0, 0));
    FormLoadString(IDS_FRT_TYPENAME + type, name, sizeof name);
    entry.append("\t").append(name);
  }
  SendMessage(control, (flags & kFillCombo) ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
}

}  // namespace

void FrtFillObjectList(HWND control, FormObject* object, LPCSTR text, WORD flags) {
  if (!control || !object) return;
  if (flags & kFillClear) SendMessage(control, (flags & kFillCombo) ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
  for (FormObject* c = FomFirstChild(object, 1); c; c = FomNextSibling(c, 1)) {
    if ((flags & kFillChildren) && Listed(c, text, flags, true)) AddEntry(control, c, flags, true);
    if (!(flags & kFillGrandchildren)) continue;
    for (FormObject* g = FomFirstChild(c, 1); g; g = FomNextSibling(g, 1))
      if (Listed(g, text, flags, false)) AddEntry(control, g, flags, false);
  }
}
