// The "Form" and "BaseForm" class procedures: the form-wide properties and the answers
// of the root. The form keeps its document as a native pointer in FOMP_DOCUMENT; a form
// without the property has no document.
//
// Update keys (FOMP_INITVALUE): one entry per table of the table list, in its order:
// {i8 n, 0, n pairs of NUL-ended texts (table, column)}; an entry with n = 0 is its two
// bytes.
//
// The mode switch: design -> (prepare: link fields, query lists, queries, formula
// dependencies) -> run, and back (temporary objects, query lists and queries dropped).
// The document's switching word is 1 only inside FormSwitchMode, also when a preparation
// fails; the query lists (properties 150, 151, 153, and 152 of table windows) exist only
// between a run-mode preparation and the next design-mode one.
#include "form/core/form_page.h"

#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/form_object_window.h"
#include "form/core/form_prefs.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/plan_blocks.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/appkrn_table.h"

namespace {

// Answers the messages sent to a form and to the root above it, and rebuilds the form's window
// when it switches between design and run mode. FORMPAGEPROC mostly reads or stores properties,
// while FormSwitchMode does the heavy work: it prepares queries, replaces the window and then
// starts or winds up the run-mode services. The prepared lists are properties on each query
// holder, and FormDocument carries the state shared by the steps. Preparation must succeed before
// the old window is destroyed, since a failure leaves the form in its present mode.
constexpr WORD kTableDialogCommand = 7244;
constexpr WORD kWindowCreated = 5;
constexpr UINT kFirstFormat = 100, kFormatCount = 13;
constexpr UINT kFirstMask = 500, kMaskCount = 7;

FormDocument* DocumentOf(FormObject* form) {
  LPARAM document = 0;
  FomGetProp(form, FOMP_DOCUMENT, &document, sizeof document);
  return reinterpret_cast<FormDocument*>(document);
}

// A global block stored whole (its allocated size) as a property; 1 when there is none.
LRESULT StoreBlock(FormObject* form, WORD id, LPARAM p1) {
  HGLOBAL block = reinterpret_cast<HGLOBAL>(p1);
  void* data = block ? GlobalLock(block) : nullptr;
  if (!data) return 1;
  DWORD size = static_cast<DWORD>(GlobalSize(block));
  // The property length is a SHORT, so a block above 32767 bytes is refused with FALSE. The block
  // is only locked and unlocked here; freeing it is left to the caller.
  LRESULT ok = size <= 0x7FFF ? FomSetProp(form, id, data, static_cast<SHORT>(size)) : FALSE;
  GlobalUnlock(block);
  return ok;
}

// Only the address comes back, without the length, so a caller has to find the end from the data's
// own layout.
LRESULT PropData(FormObject* form, WORD id) {
  void* data;
  WORD length;
  return FomGetPropPtr(form, id, &data, &length) ? reinterpret_cast<LRESULT>(data) : 0;
}

// The count stops at the first empty text or at the end: "a", "b" and an empty text give 2.
int CountStrings(const char* list, const char* end) {
  int n = 0;
  while (list < end && *list) list += std::strlen(list) + 1, ++n;
  return n;
}

// A list of the module's strings first..first+count-1, closed by an empty text.
void EnsureStringList(FormObject* form, WORD id, UINT first, UINT count) {
  // An existing list is kept, so repeated calls cost nothing and the form's own texts win over the
  // module's.
  if (FomHasProp(form, id)) return;
  std::string list;
  for (UINT i = 0; i < count; ++i) {
    char text[64];
    int n = LoadString(FormModuleInstance(), first + i, text, sizeof text);
    list.append(text, static_cast<size_t>(n > 0 ? n : 0));
    list.push_back(0);
  }
  list.push_back(0);
  FomSetProp(form, id, list.data(), static_cast<SHORT>(list.size()));
}

LRESULT Select(FormObject* form, BOOL mark) {
  // The callback captures nothing, so the flag travels to it through the first LPARAM as the
  // address of this local.
  struct Args {
    BOOL mark;
  } args{mark};
  FomEnumObjects(
      form, nullptr, TRUE,
      [](FormObject* o, LPARAM p1, LPARAM) -> LRESULT {
        BOOL mark = reinterpret_cast<Args*>(p1)->mark;
        bool marked = o->flags & FOMF_MARKED;
        // Only objects whose state differs are touched. Marking also needs the designer's consent
        // for that window, while unmarking does not.
        if (mark && !marked && FETCANSHIFTMARKCHILD(o->window)) FrtMarkObject(o->window, o, 1);
        if (!mark && marked) FrtMarkObject(o->window, o, 0);
        return 1;
      },
      reinterpret_cast<LPARAM>(&args), 0, FOME_EVERY | FOME_WINDOWED);
  return 1;
}

// One read-only table is enough to put the whole document into browse mode without editing. The
// bits are only set here, so a later list of writable tables does not clear them.
LRESULT CheckTables(LPCSTR tables, FormDocument* document) {
  if (!tables || !document) return 1;
  for (LPCSTR t = tables; *t; t += std::strlen(t) + 1) {
    if (SqleIsTableReadOnly(document->catalog, t)) {
      document->flagsA |= FORMA_BROWSE;
      document->flagsB |= FORMB_NOEDIT;
    }
  }
  return 1;
}

LRESULT Command(FormObject* form, LPARAM p1, LPARAM p2) {
  // The low word of p2 names the control's window. If that window is alive, its object gets the
  // command and the table dialog is not considered, even when the window has no object. The
  // default procedure runs in either case.
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(LOWORD(static_cast<DWORD>(p2))));
  if (window && IsWindow(window)) {
    if (FormObject* target = FetGetWindowObject(window)) FomSendMessage(target, FOMM_COMMAND, p1, p2);
  } else if (LOWORD(static_cast<DWORD>(p1)) == kTableDialogCommand) {
    if (FormDocument* document = DocumentOf(form)) FrtRunTableDialog(document->documentWindow, document);
  }
  return FOMDEFPROC(form, FOMM_COMMAND, p1, p2);
}

// A created window is the moment the format and mask lists are filled in. Any code is then passed
// to the form window's parent, provided the form has a window.
LRESULT ChildNotify(FormObject* form, LPARAM code, LPARAM p2) {
  if (code == kWindowCreated && p2) FormEnsureFormatLists(form);
  if (form->window && GetParent(form->window))
    SendMessage(GetParent(form->window), FOMM_CHILDNOTIFY, static_cast<WPARAM>(code), p2);
  return 1;
}

// ---- The mode switch ----

// A link entry: 288 bytes after the u16 count; master table and column at 8 and 138,
// detail table and column at 73 and 203.
constexpr size_t kLinkEntrySize = 288;
// These offsets also serve as ends: each text stops where the next field starts, so a master table
// name has 73 - 8 = 65 bytes. In the entry the two tables come first and the two columns after
// them, unlike the order in LinkEntry.
constexpr size_t kMasterTable = 8, kDetailTable = 73, kMasterColumn = 138, kDetailColumn = 203;
constexpr WORD kFirstRowCommand = 7232;
constexpr WORD kRunRibbonEdit = 118, kRunRibbonBrowse = 119, kRunRibbonQuery = 102;
constexpr WORD kAfterRunSwitch = 23;

struct LinkEntry {
  std::string masterTable, masterColumn, detailTable, detailColumn;
};

// The text at an offset of an entry, cut at the entry's end when it has no NUL.
std::string EntryText(const BYTE* entry, size_t offset, size_t end) {
  const char* text = reinterpret_cast<const char*>(entry + offset);
  return std::string(text, strnlen(text, end - offset));
}

std::vector<LinkEntry> ReadLinks(FormObject* form) {
  void* data;
  WORD length;
  std::vector<LinkEntry> links;
  if (!FomGetPropPtr(form, FOMP_LOOKUP, &data, &length) || length < 2) return links;
  auto* p = static_cast<const BYTE*>(data);
  WORD count = static_cast<WORD>(p[0] | (p[1] << 8));
  // The stored count is not relied on alone. With a count of 2 and a length of 400, the first
  // entry ends at 290 and is read; the second would end at 578 and is dropped.
  for (WORD i = 0; i < count && 2 + (i + 1) * kLinkEntrySize <= length; ++i) {
    const BYTE* e = p + 2 + i * kLinkEntrySize;
    links.push_back({EntryText(e, kMasterTable, kDetailTable), EntryText(e, kMasterColumn, kDetailColumn),
                     EntryText(e, kDetailTable, kMasterColumn), EntryText(e, kDetailColumn, kLinkEntrySize)});
  }
  return links;
}

// A hidden temporary object (never saved) bound to a table's column, typed from a
// description of the column when one can be had.
void BindTemporary(FormObject* object, FormObject* form, FormDocument* document, const std::string& table,
                   const std::string& column) {
  char ref[FOM_COLUMNREFSIZE];
  FrtMakeColumnRef(ref, table.c_str(), column.c_str());
  size_t length = std::strlen(ref);
  // The reference holds table and column, each NUL-ended. For "T" and "C" the length comes to 1 +
  // 1 + 2 = 4, and 5 bytes are stored.
  length += std::strlen(ref + length + 1) + 2;
  FomSetProp(object, FOMP_BINDING, ref, static_cast<SHORT>(length + 1));
  TblColumn description{};
  // Without a description the object keeps whatever data type it has; the binding is already
  // stored, so the object can still be found by its column.
  if (document && SqleDescribeColumn(form, document->documentWindow, ref, document->connection, &description)) {
    BYTE type = description.type;
    FomSetProp(object, FOMP_DATATYPE, &type, 1);
  }
  FomSetFlags(object, FOMF_HIDDEN | FOMF_NOSAVE, TRUE);
}

FormObject* FirstWindowedChild(FormObject* object) { return FomFirstChild(object, 1); }

// Bound data children of a query holder, not those of the table windows inside it (each
// is a holder of its own), in tree order.
void CollectBound(FormObject* parent, std::vector<FormObject*>& out) {
  for (FormObject* c = FomFirstChild(parent, 0); c; c = FomNextSibling(c, 0)) {
    if (FomHasClassFlag(c, FOMCT_DATA) && FomHasProp(c, FOMP_BINDING)) out.push_back(c);
    // A bound object is collected even when it is itself a holder; the test only stops the descent
    // into it. Dropping the test would list a column both for its table and for the form around
    // it.
    bool holder = c->type == FOMT_TABLE || (FomHasClassFlag(c, FOMCT_WINDOWED) && FirstWindowedChild(c));
    if (!holder) CollectBound(c, out);
  }
}

// The holders of queries: the form and every windowed descendant with windowed children.
void CollectHolders(FormObject* parent, std::vector<FormObject*>& out) {
  for (FormObject* c = FomFirstChild(parent, 1); c; c = FomNextSibling(c, 1)) {
    if (FirstWindowedChild(c)) out.push_back(c);
    CollectHolders(c, out);
  }
}

// The form comes first and is included even when it has no children, so the list builders give it
// lists in that case too.
std::vector<FormObject*> Holders(FormObject* form) {
  std::vector<FormObject*> holders{form};
  CollectHolders(form, holders);
  return holders;
}

// The binding's two texts (table, column), empty when it has none.
std::pair<std::string, std::string> BindingOf(FormObject* object) {
  void* data;
  WORD length;
  if (!FomGetPropPtr(object, FOMP_BINDING, &data, &length) || length == 0) return {};
  auto* text = static_cast<const char*>(data);
  std::string table(text, strnlen(text, length));
  std::string column;
  // The column is read only when bytes remain after the table's NUL. Eight bytes "EMP", NUL,
  // "NAME" give table EMP and column NAME, although the last text has no NUL.
  if (table.size() + 1 < length) column.assign(text + table.size() + 1, strnlen(text + table.size() + 1, length - table.size() - 1));
  return {table, column};
}

// "OWN.ITEMS" becomes "ITEMS"; a name without a dot is returned unchanged.
std::string WithoutCreator(const std::string& table) {
  size_t dot = table.find('.');
  return dot == std::string::npos ? table : table.substr(dot + 1);
}

bool SameName(const std::string& a, const std::string& b) { return lstrcmpi(a.c_str(), b.c_str()) == 0; }

// Names differing only in case count as one, and the first spelling stays. Order of first
// appearance is kept, which matters because table levels are matched to tables by position.
void AddDistinct(std::vector<std::string>& list, const std::string& text) {
  for (const std::string& t : list)
    if (SameName(t, text)) return;
  list.push_back(text);
}

// Each text gets its NUL and the list one more, so an empty list is a single zero byte rather than
// a missing property. A block too long for the SHORT length is refused.
BOOL StoreList(FormObject* object, WORD id, const std::vector<std::string>& list) {
  std::string block;
  for (const std::string& t : list) block.append(t).push_back(0);
  block.push_back(0);
  if (block.size() > 0x7FFF) return FALSE;
  return FomSetProp(object, id, block.data(), static_cast<SHORT>(block.size()));
}

// The level of a table: the form's table levels at the table's place in the form's table
// list; 0 when either does not name it.
WORD LevelOf(FormObject* form, const std::string& table) {
  void* tables;
  WORD tablesLength;
  void* levels;
  WORD levelsLength;
  if (!FomGetPropPtr(form, FOMP_FORMAT, &tables, &tablesLength)) return 0;
  if (!FomGetPropPtr(form, FOMP_VALIDATION, &levels, &levelsLength)) return 0;
  auto* t = static_cast<const char*>(tables);
  const char* end = t + tablesLength;
  for (int i = 0; t < end && *t; ++i, t += strnlen(t, static_cast<size_t>(end - t)) + 1) {
    std::string name(t, strnlen(t, static_cast<size_t>(end - t)));
    // Names also match with their creators removed, so the first entry with the same bare name
    // decides the level.
    if (SameName(name, table) || SameName(WithoutCreator(name), WithoutCreator(table))) {
      // Levels are words in the order of the table list. The third table, i = 2, needs at least 6
      // bytes of levels; a shorter block yields 0.
      if (static_cast<size_t>(i + 1) * 2 > levelsLength) return 0;
      WORD level;
      std::memcpy(&level, static_cast<const BYTE*>(levels) + i * 2, 2);
      return level;
    }
  }
  return 0;
}

}  // namespace

BOOL FormBuildTableLists(FormObject* form) {
  for (FormObject* holder : Holders(form)) {
    std::vector<FormObject*> bound;
    CollectBound(holder, bound);
    std::vector<std::string> tables;
    for (FormObject* o : bound) AddDistinct(tables, BindingOf(o).first);
    // A failure returns at once and leaves the lists of earlier holders in place; FormPrepareMode
    // then drops them all.
    if (!StoreList(holder, FOMP_QUERYDEF, tables)) return FALSE;
    // A word per bound child, but never too short for each table's level and the closing 2.
    std::vector<WORD> levels(std::max(bound.size(), tables.size() + 1), 0);
    for (size_t i = 0; i < tables.size(); ++i) levels[i] = LevelOf(form, tables[i]);
    // The 2 stands right after the last table's level. Three bound children on two tables give
    // three words, level, level, 2; five children on one table give level, 2, 0, 0, 0.
    levels[tables.size()] = 2;
    if (!FomSetProp(holder, FOMP_TABLELEVELS, levels.data(), static_cast<SHORT>(levels.size() * 2))) return FALSE;
  }
  return TRUE;
}

BOOL FormBuildColumnLists(FormObject* form) {
  for (FormObject* holder : Holders(form)) {
    std::vector<FormObject*> bound;
    CollectBound(holder, bound);
    std::vector<std::string> columns;
    for (FormObject* o : bound) {
      auto [table, column] = BindingOf(o);
      // The creator is left out, so an entry reads like "ITEMS.PRICE", and a column bound by
      // several objects is listed once.
      AddDistinct(columns, WithoutCreator(table) + "." + column);
    }
    if (!StoreList(holder, FOMP_COLUMNLIST, columns)) return FALSE;
  }
  return TRUE;
}

// Besides the lists built above, this removes the conditions that FOMM_COLLECTQUERY stores.
BOOL FormDropQueryLists(FormObject* form) {
  for (FormObject* holder : Holders(form))
    for (WORD id : {FOMP_QUERYDEF, FOMP_COLUMNLIST, FOMP_CONDITIONS, FOMP_TABLELEVELS}) FomDeleteProp(holder, id);
  return TRUE;
}

FormObject* FormAddTempColumn(FormObject* table) {
  if (!table) return nullptr;
  // Adding a column starts by closing an open design edit and unmarking what is marked in the
  // window around the table.
  JFEDCLOSEDESIGNEDIT();
  if (table->window) FETUNMARKALL(GetParent(table->window));
  FormObject* column = FomAllocObject(table, FirstWindowedChild(table) ? nullptr : FomLastChild(table, 0), FOMT_COLUMN);
  if (!column) return nullptr;
  // A column that cannot be bound to its class is destroyed here, so the tree does not keep a
  // half-made object and the caller just gets null.
  if (!FomBindClass(column, FOMCLASS_TYPE(FOMT_COLUMN), TRUE)) {
    FomDestroyObject(column);
    return nullptr;
  }
  FomSendMessage(column, FOMM_CREATE, 0, 0);
  FomSendMessage(column, FOMM_SETNAME, 0, 0);
  FomSetFlags(column, FOMF_HIDDEN | FOMF_NOSAVE, TRUE);
  return column;
}

BOOL FormCreateLinkFields(FormObject* form, WORD connection) {
  FormDocument* document = DocumentOf(form);
  std::vector<LinkEntry> links = ReadLinks(form);
  if (links.empty()) {
    // Without links, a nonzero answer for the connection ends the work as a success. Only on zero
    // does a form with no table list and nothing but a table get a temporary column.
    if (LONG noScroll = SqleGetConnectionInfo(connection, 0)) return static_cast<BOOL>(noScroll);
    if (!FomHasProp(form, FOMP_FORMAT) && FrtHasTableChildOnly(form)) {
      FormObject* column = FormAddTempColumn(FirstWindowedChild(form));
      if (!column) return FALSE;
    }
    return TRUE;
  }
  // Passes until one creates nothing: a master-side object may make a detail side findable.
  for (bool created = true; created;) {
    created = false;
    for (const LinkEntry& link : links) {
      FormObject* master = FrtFindColumnObject(form, link.masterTable.c_str(), link.masterColumn.c_str());
      FormObject* detail = FrtFindColumnObject(form, link.detailTable.c_str(), link.detailColumn.c_str());
      FormObject* detailTable = FrtFindTableObject(form, link.detailTable.c_str());
      // A link with no side present in the form is passed over, but it is tried again if this pass
      // creates something for another link.
      if (!master && !detail && !detailTable) continue;
      // A missing master becomes a hidden field of the form itself. Binding it straight away is
      // what lets the next pass find it by table and column, and so lets the loop come to an end.
      if (!master) {
        FormObject* field = FomCreateObject(FOMCLASS_TYPE(FOMT_FIELD), form, TRUE);
        if (!field) return FALSE;
        BindTemporary(field, form, document, link.masterTable, link.masterColumn);
        if (form->window)
          FomSendMessage(field, FOMM_CREATEWINDOW, MAKELONG(1, 1), reinterpret_cast<LPARAM>(form->window));
        created = true;
      }
      // A missing detail is created only when its table object exists, since the column has to go
      // inside that table.
      if (!detail && detailTable) {
        FormObject* column = FormAddTempColumn(detailTable);
        if (!column) return FALSE;
        BindTemporary(column, form, document, link.detailTable, link.detailColumn);
        created = true;
      }
    }
  }
  // These extra columns are hidden but bound to nothing. They are added only for a nonzero
  // connection whose info is zero, and consecutive links to the same detail table share one.
  if (connection && !SqleGetConnectionInfo(connection, 0)) {
    FormObject* previous = nullptr;
    for (const LinkEntry& link : links) {
      FormObject* detailTable = FrtFindTableObject(form, link.detailTable.c_str());
      if (!detailTable || detailTable == previous) continue;
      previous = detailTable;
      if (!FormAddTempColumn(detailTable)) return FALSE;
    }
  }
  return TRUE;
}

namespace {
// Tells a query that would not open from the other causes of a failed preparation. It is shared by
// all forms and cleared at the start of each FormPrepareMode, so it speaks only of the latest
// call.
bool g_queryFailed = false;
}  // namespace

bool FormRunQueryFailed() { return g_queryFailed; }

BOOL FormPrepareMode(FormObject* form, UINT message) {
  FormDocument* document = DocumentOf(form);
  BOOL ok;
  g_queryFailed = false;
  if (message == FOMM_RUNMODE) {
    WORD connection = document ? document->connection : 0;
    // Link fields come first so that their bindings are among those the lists gather. The chain
    // stops at the first failure, and a form without a document fails here as well.
    ok = FormCreateLinkFields(form, connection) && FormBuildTableLists(form) && FormBuildColumnLists(form) &&
         document && SqleCreateFormQueries(document->documentWindow, form, connection);
    g_queryFailed = ok && !SqleOpenObjectQuery(form, 0);
    ok = ok && !g_queryFailed && FormBuildDependencies(form, document);
    // Undoes whatever the chain managed to do, in the same order as the return to design mode, so
    // that a failed switch leaves no temporary objects, lists or queries behind.
    if (!ok) {
      FomDeleteTemporaryObjects(form);
      FormDropQueryLists(form);
      SqleDestroyFormQueries(form);
    }
  } else {
    FomDeleteTemporaryObjects(form);
    ok = FormDropQueryLists(form);
    if (ok) SqleDestroyFormQueries(form);
    ok = ok && FrtFreeFormulaLists(form);
  }
  // Sent only after success, starting at the form's parent if it has one; nobody hears of a
  // preparation that failed.
  if (ok) FomBroadcast(FomGetParent(form) ? FomGetParent(form) : form, FOMM_PREPAREMODE, message, 0, 0x10);
  return ok;
}

void FormAfterModeSwitch(FormObject* form, UINT message) {
  FormDocument* document = DocumentOf(form);
  if (!document) return;
  if (message == FOMM_RUNMODE) {
    FormObject* first = FomFirstChild(form, 0);
    FormObject* holder = nullptr;
    // The query may belong to the form or to its first child. If neither has one, nothing below
    // runs: no search, no table lists, no ribbon update and no focus.
    if (!SqleGetObjectQuery(form, &holder) && !(first && SqleGetObjectQuery(first, &holder))) return;
    FomEnumObjects(
        form, nullptr, TRUE,
        [](FormObject* o, LPARAM client, LPARAM) -> LRESULT {
          // The enumeration stops on zero, so an object without a query answers 1 to let it go on,
          // while a failed attach ends it.
          return SqleGetObjectQuery(o, nullptr) ? CacheAttachObjectQuery(o, client, 0) : 1;
        },
        static_cast<LPARAM>(document->objectClient), 0,
        FOME_INCLUDESELF | FOME_HASCHILDREN | FOME_STOPONZERO | FOME_WINDOWED);
    document->tableSearch = TBLSEARCHINIT();
    document->runTableLists[0] = FrtListTableWindows(document->documentWindow, form, 1);
    document->runTableLists[1] = FrtListTableWindows(document->documentWindow, form, 0);
    // A query held by something other than the form is run through its holder, before the
    // first-row command below.
    if (holder && holder != form) FomSendMessage(holder, FOMM_REQUERY, 0, 0);
    // Goes straight to the default procedure, so the target window and table dialog handling in
    // Command is not involved.
    FOMDEFPROC(form, FOMM_COMMAND, kFirstRowCommand, 0);
    if (document->runRibbon) {
      bool browse = document->flagsA & FORMA_BROWSE;
      CheckDlgButton(document->runRibbon, kRunRibbonEdit, browse ? 0 : 1);
      CheckDlgButton(document->runRibbon, kRunRibbonBrowse, browse ? 1 : 0);
    }
    FrtUpdateRunRibbon(document, kAfterRunSwitch);
    FrtFocusFirstField(form);
    if (document->flagsA & FORMA_QBE) {
      if (document->runRibbon) SendDlgItemMessage(document->runRibbon, kRunRibbonQuery, WM_USER + 1, 1, 0);
      QbeEnterMode(form);
    }
  } else {
    if (document->tableSearch) TBLSEARCHFINISH(document->tableSearch);
    document->tableSearch = nullptr;
    // The document owns these blocks. Clearing each handle after freeing it lets another switch to
    // design mode pass through without freeing it twice.
    for (HGLOBAL& list : document->runTableLists) {
      if (list) GlobalFree(list);
      list = nullptr;
    }
    // The windows were rebuilt during the switch, so the current object is marked anew if it has a
    // window.
    if (document->currentObject && document->currentObject->window)
      FrtMarkObject(document->currentObject->window, document->currentObject, 1);
  }
}

LRESULT FormSwitchMode(FormObject* form, UINT message, HWND parent) {
  // The form needs its type, a window and a document; otherwise the answer is 1 and nothing
  // changes. After a real attempt 0 means failure, and any other value is the new window's handle.
  FormDocument* document = form && form->type == FOMT_FORM && form->window ? DocumentOf(form) : nullptr;
  if (!document) return 1;
  document->switching = 1;
  if (!FormPrepareMode(form, message)) {
    document->switching = 0;
    return 0;
  }
  // The tree is told while the old window still exists; FOMM_MODECHANGED follows once the new one
  // has been tried.
  FomBroadcast(form, FOMM_MODECHANGING, message, 0, 0);
  DestroyWindow(form->window);
  form->window = nullptr;
  // The bit must change before the new window is created, because FomCreateObjectWindow sizes it
  // below the ribbon of the mode found there.
  if (message == FOMM_DESIGNMODE)
    document->flagsA |= FORMA_DESIGN;
  else
    document->flagsA &= ~FORMA_DESIGN;
  HWND window = FomCreateObjectWindow(form, parent, TRUE, document->subHeapSegment);
  // If creation fails, both form and document get null here, so neither keeps the handle of the
  // destroyed window.
  form->window = window;
  document->formWindow = window;
  FomBroadcast(form, FOMM_MODECHANGED, message, 0, 0);
  // Cleared before the follow-up work, so whatever FormAfterModeSwitch triggers sees a finished
  // switch.
  document->switching = 0;
  if (window) FormAfterModeSwitch(form, message);
  return reinterpret_cast<LRESULT>(window);
}

namespace {
}  // namespace

// Takes module strings 100 to 112 for the formats and 500 to 506 for the masks.
void FormEnsureFormatLists(FormObject* form) {
  EnsureStringList(form, FOMP_FORMATLIST, kFirstFormat, kFormatCount);
  EnsureStringList(form, FOMP_MASKLIST, kFirstMask, kMaskCount);
}

const BYTE* FormFindUpdateKeys(FormObject* form, LPCSTR table) {
  void* keys;
  WORD length;
  if (!table || !FomGetPropPtr(form, FOMP_INITVALUE, &keys, &length)) return nullptr;
  return reinterpret_cast<const BYTE*>(FormFindKeySection(keys, length, table));
}

// Turns a bare list of texts into one entry with a two-byte head. T, A, T, B make 4 texts, so n is
// 2 and 8 bytes of text become an entry of 10. The property must still be the bare list, as a
// converted one would get a second head.
BOOL FormConvertUpdateKeys(FormObject* form) {
  void* data;
  WORD length;
  if (!FomGetPropPtr(form, FOMP_INITVALUE, &data, &length) || length == 0) return TRUE;
  auto* texts = static_cast<const char*>(data);
  int count = CountStrings(texts, texts + length);
  // The texts as they stand, cut at the closing empty text (or the block's end).
  size_t used = 0;
  for (int i = 0; i < count; ++i) used += std::strlen(texts + used) + 1;
  std::string entry;
  entry.push_back(static_cast<char>(count / 2));
  entry.push_back(0);
  entry.append(texts, used);
  return FomSetProp(form, FOMP_INITVALUE, entry.data(), static_cast<SHORT>(entry.size()));
}

extern "C" LRESULT CALLBACK FORMPAGEPROC(FormObject* form, UINT message, LPARAM p1, LPARAM p2) {
  switch (message) {
    case FOMM_GETDEFTEXTCOLOR: return static_cast<LRESULT>(GetSysColor(COLOR_WINDOWTEXT));
    case FOMM_GETDEFBKCOLOR: return static_cast<LRESULT>(FormGetDefaultPageColor());
    case FOMM_COLLECTQUERY: {
      WORD apply = 0;
      FomGetProp(form, FOMP_QBEAPPLY, &apply, sizeof apply);
      // Without the apply word the stored conditions stay as they are; only a collection that
      // finds nothing removes them.
      if (!apply) return 0;
      FormArray conditions = QbeCollectConditions(form);
      if (!conditions) {
        // No field has a condition now: the last query's are not this one's.
        FomDeleteProp(form, FOMP_CONDITIONS);
        return 0;
      }
      // The conditions live in a heap of their own, so they must be stored before it is destroyed.
      FormHeap heap = FormHeapOf(conditions);
      FomSetProp(form, FOMP_CONDITIONS, conditions, static_cast<SHORT>(FormHeapBlockSize(conditions)));
      FormHeapDestroy(heap);
      return 1;
    }
    case FOMM_GETCURSOR: {
      FormDocument* document = DocumentOf(form);
      return document ? document->cursor : 0;
    }
    case FOMM_GETCONNECTION: {
      FormDocument* document = DocumentOf(form);
      return document ? document->connection : 0;
    }
    case FOMM_SETSOURCE: return FomSetProp(form, FOMP_SOURCE, &p1, sizeof p1);
    case FOMM_SELECT: return Select(form, p1 != 0);
    case 289: {
      FormDocument* document = DocumentOf(form);
      if (!document) return 0;
      // The first form to ask while the document has no edit window becomes it; the answer tells
      // whether this form holds that place.
      if (!document->editWindow) document->editWindow = form->window;
      return document->editWindow == form->window;
    }
    case FOMM_FORM_SETTABLES: return StoreBlock(form, FOMP_FORMAT, p1);
    case FOMM_FORM_SETLINKS: return StoreBlock(form, FOMP_LOOKUP, p1);
    case FOMM_FORM_SETTABLELEVELS: return StoreBlock(form, FOMP_VALIDATION, p1);
    case FOMM_FORM_SETUPDATEKEYS: return StoreBlock(form, FOMP_INITVALUE, p1);
    case FOMM_FORM_GETTABLES: return PropData(form, FOMP_FORMAT);
    case FOMM_FORM_GETLINKS: return PropData(form, FOMP_LOOKUP);
    case FOMM_FORM_GETTABLELEVELS: return PropData(form, FOMP_VALIDATION);
    case FOMM_FORM_GETUPDATEKEYS:
      // With a table name in p1 the answer is that table's entry, without one the whole block.
      return p1 ? reinterpret_cast<LRESULT>(FormFindUpdateKeys(form, reinterpret_cast<LPCSTR>(p1)))
                : PropData(form, FOMP_INITVALUE);
    case FOMM_FORM_CHECKTABLES: return CheckTables(reinterpret_cast<LPCSTR>(p1), reinterpret_cast<FormDocument*>(p2));
    case FOMM_CONTEXTMENU: return 1;
    case FOMM_COMMAND: return Command(form, p1, p2);
    case FOMM_SETDOCUMENT:
      // 0 detaches: the property goes, so that no answer is a pointer to nothing.
      if (!p1) return FomDeleteProp(form, FOMP_DOCUMENT), 1;
      return FomSetProp(form, FOMP_DOCUMENT, &p1, sizeof p1);
    case FOMM_GETDOCUMENT: return reinterpret_cast<LRESULT>(DocumentOf(form));
    case FOMM_CHILDNOTIFY: return ChildNotify(form, p1, p2);
    case FOMM_RUNMODE:
    case FOMM_DESIGNMODE:
      // The parent's handle arrives in the low word of p1 and becomes the parent of the rebuilt
      // form window.
      return FormSwitchMode(form, message, reinterpret_cast<HWND>(static_cast<uintptr_t>(LOWORD(static_cast<DWORD>(p1)))));
    default: return FOMDEFPROC(form, message, p1, p2);
  }
}

extern "C" LRESULT CALLBACK BASEFORMPROC(FormObject* root, UINT message, LPARAM p1, LPARAM p2) {
  switch (message) {
    case FOMM_SETACTIVEFORM: {
      auto* active = reinterpret_cast<FormObject*>(p1);
      for (FormObject* child = FomFirstChild(root, 1); child; child = FomNextSibling(child, 1)) {
        FormDocument* document = FrtGetObjectDocument(child);
        if (!document) continue;
        // Each windowed form's document gets the same window, or null when no form is active, so
        // all of them agree on which one is being edited.
        document->editWindow = active ? active->window : nullptr;
        if (child->window) UpdateWindow(child->window);
        FormObject* current = document->currentObject;
        if (current && current->window && child->window) {
          RECT r;
          GetWindowRect(current->window, &r);
          MapWindowPoints(nullptr, child->window, reinterpret_cast<POINT*>(&r), 2);
          int w = r.right - r.left, h = r.bottom - r.top;
          // The rectangle grows by half its width on both sides and its full height above and
          // below, so that the surroundings are repainted too. An object 100 by 20 at (50, 50)
          // invalidates x 0 to 200 and y 30 to 90.
          InflateRect(&r, w / 2, h);
          InvalidateRect(child->window, &r, TRUE);
          UpdateWindow(child->window);
        }
      }
      return 1;
    }
    case FOMM_GETACTIVEFORM: {
      FormObject* form = FomFirstChild(root, 0);
      FormDocument* document = form ? FrtGetObjectDocument(form) : nullptr;
      // Asking the first child's document is enough after FOMM_SETACTIVEFORM, which writes the
      // same window to them all; no document or no edit window gives 0.
      return document && document->editWindow ? reinterpret_cast<LRESULT>(FetGetWindowObject(document->editWindow)) : 0;
    }
    case FOMM_CONTEXTMENU: return 1;
    default: return FOMDEFPROC(root, message, p1, p2);
  }
}
