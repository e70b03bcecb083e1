// Opening a table window: the record (login, cursors, privileges, the select and its
// columns, the key that writes rows back), the MDI child with the kernel's result table
// inside, its numbering among the windows on the same table, and the record's release.
#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "common/document_table.h"
#include "common/document_window.h"
#include "common/global_array.h"
#include "common/str_block.h"
#include "common/table_keys.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/objlib/objlib.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"
#include "table/tabdoc.h"
#include "table/tdoc_resource.h"

namespace {

// Opens a table window in two stages around one TableWindowRecord. TdocCreateRecord logs in,
// settles the table name, describes its columns and reads the privileges; TdocOpenWindow then adds
// the fetch connection and the update key, creates the MDI child and runs the select. Both stages
// free the record if they fail before a window exists, while later failures close the window
// instead. Windows with the same database, user and table are twins: the first may edit, and later
// ones are numbered and only browse. TdocFreeRecord can release a record at any stage of
// completion.
constexpr int kMaxKeyColumns = 16;

// Shows the wait cursor for the life of the object, so the many early returns of the opening
// functions all put the old cursor back.
class WaitCursor {
 public:
  WaitCursor() : old_(SetCursor(tdocModule.waitCursor)) {}
  ~WaitCursor() { SetCursor(old_); }

 private:
  HCURSOR old_;
};

// The memory is zeroed, and TdocFreeRecord depends on that to tell which handles and cursors were
// ever filled. generatedColumn starts at -1 because 0 is a valid column index. The block stays
// locked until the record is freed.
TableWindowRecord* AllocRecord() {
  HLOCAL h = LocalAlloc(LPTR, sizeof(TableWindowRecord));
  if (!h) return nullptr;
  auto* r = static_cast<TableWindowRecord*>(LocalLock(h));
  r->generatedColumn = -1;
  r->currentRow = 0;
  return r;
}

// Accepts letters, digits and _ # @ $ . only; null and empty names fail. ReadPrivileges merges the
// names into statement text, where a quote or blank would change the statement.
bool IsPlainName(const char* s) {
  if (!s || !*s) return false;
  for (const char* p = s; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (!(std::isalnum(c) || c == '_' || c == '#' || c == '@' || c == '$' || c == '.')) return false;
  }
  return true;
}

// Decides whether TdocOpenWindow needs a further connection for long values.
BOOL HasLongColumn(HTBLCOLARRAY columns) {
  int n = TBLCOLARRAYSIZE(columns);
  for (int i = 0; i < n; ++i)
    if (TBLCOLARRAYDREF(columns, i)->type == DBTYPE_LONGVARCHAR) return TRUE;
  return FALSE;
}

// The select that carries the server's row id as its first, hidden column. Its FROM
// part is the kernel's (which takes only a plain table name).
HGLOBAL BuildRowIdSelect(HWND owner, TableWindowRecord* r) {
  HGLOBAL plain = DBTLBUILDSELECT(owner, r->table, nullptr);
  if (!plain) return nullptr;
  std::string text = static_cast<const char*>(GlobalLock(plain));
  GlobalUnlock(plain);
  GlobalFree(plain);
  const char* rowId = SRVCAPQUERYSERVERSTR(r->serverType, 15);
  // The text must start with exactly "SELECT * ", since the rewrite below cuts at a fixed
  // position. Any other form gives null, and the table is not opened.
  if (!rowId || !*rowId || text.rfind("SELECT * ", 0) != 0) return nullptr;
  // "SELECT *" is 8 characters long, so substr(8) keeps the blank before FROM. With a row id named
  // ROWID, "SELECT * FROM T" becomes "SELECT ROWID, * FROM T".
  text = std::string("SELECT ") + rowId + ", *" + text.substr(8);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
  if (!block) return nullptr;
  std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  DBSERRORTOGGLE(0);
  // Besides testing the text, this leaves the select compiled on statementCursor. TdocCreateRecord
  // then calls DBTLDESCRIBE on that cursor without passing any text, so no other statement may be
  // compiled on it in between.
  BOOL compiled = DBSCOMPILE(owner, r->statementCursor, text.c_str(), 0);
  DBSERRORTOGGLE(1);
  if (!compiled) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

// The creator of an unqualified name: the user's own table when there is one, else the
// catalogue's only table of that name.
void ResolveCreator(HWND owner, TableWindowRecord* r) {
  char creator[81] = "", name[81] = "";
  STRGEXTRACTUSERTABLE(r->table, creator, name);
  lstrcpyn(r->creator, creator[0] ? creator : r->user, sizeof r->creator);
  // A qualified name already tells its creator, so the catalogue is not asked.
  if (creator[0]) return;
  char found[129] = "";
  int matches = 0;
  bool own = false;
  // Messages are off because a failed lookup is no error here: matches stays 0 and the creator
  // falls back to the user.
  DBSERRORTOGGLE(0);
  if (DBSCOMPILE(owner, r->statementCursor, "SELECT CREATOR FROM SYSADM.SYSTABLES WHERE NAME = :1", 0) &&
      DBSBINDBYNUMBER(owner, r->statementCursor, 1, name, 0, DBBIND_TEXT) && DBSEXECUTE(owner, r->statementCursor) &&
      DBSSETSELECT(owner, r->statementCursor, 1, DBBIND_TEXT, found, sizeof found)) {
    while (DBSFETCH(owner, r->statementCursor) == 0) {
      ++matches;
      if (lstrcmpi(found, r->user) == 0) own = true;
      else if (matches == 1) lstrcpyn(r->creator, found, sizeof r->creator);
    }
  }
  DBSERRORTOGGLE(1);
  // For user JOE, the single row ANN leaves ANN as creator. Rows ANN and BOB make two matches, so
  // the copied ANN is replaced by JOE, as also happens when there are no rows or one of them is
  // JOE.
  if (own || matches != 1) lstrcpyn(r->creator, r->user, sizeof r->creator);
}

BOOL ReadPrivileges(HWND owner, TableWindowRecord* r) {
  TdocStatus(owner, IDS_TDOC_READINGPRIVILEGES);
  char creator[81] = "", name[81] = "";
  STRGEXTRACTUSERTABLE(r->table, creator, name);
  // An unqualified name, a DBA login or the user's own table counts as owned, and the catalogue is
  // not queried.
  if (!creator[0] || r->dba || lstrcmp(creator, r->user) == 0) {
    r->privileges = TPRIV_OWNER;
    return TRUE;
  }
  // The names come from the catalogue (the table exists); anything else reads nothing.
  if (!IsPlainName(creator) || !IsPlainName(name)) {
    r->privileges = TPRIV_SELECT;
    r->browseOnly = 1;
    return TRUE;
  }
  char statement[400];
  TdocLoadString(IDS_TDOC_PRIVQUERY, statement, sizeof statement);
  // The two merges fill the loaded text in turn, creator first and name second, so the query
  // resource must have its places in that order.
  STRGMERGETEXT(owner, statement, creator, sizeof statement);
  STRGMERGETEXT(owner, statement, name, sizeof statement);
  if (!DBSCOMPILEEXECUTE(owner, r->statementCursor, statement)) return FALSE;
  char cols[5][40] = {};
  // The five results are read by position: column-level update, then select, insert, update and
  // delete.
  for (int i = 0; i < 5; ++i) DBSSETSELECT(owner, r->statementCursor, i + 1, DBBIND_TEXT, cols[i], sizeof cols[i]);
  BYTE privileges = 0;
  bool columnGrant = false;
  int result;
  // Several rows may apply to the user, and their rights add up. The loop stops at the first
  // result that is not 0; a result above 1 is treated as a failure below.
  while ((result = DBSFETCH(owner, r->statementCursor)) == 0) {
    auto granted = [](const char* s) { return s[0] == 'Y' || s[0] == 'G'; };
    if (cols[0][0] == '*' || granted(cols[0])) {
      privileges |= TPRIV_UPDATE;
      columnGrant = true;
    }
    if (granted(cols[1])) privileges |= TPRIV_SELECT;
    if (granted(cols[2])) privileges |= TPRIV_INSERT;
    if (granted(cols[3])) privileges |= TPRIV_UPDATE;
    if (granted(cols[4])) privileges |= TPRIV_DELETE;
  }
  if (result > 1) return FALSE;
  // Update on the whole table is assumed only if no row showed a column grant. A row with just
  // select and update granted yields TPRIV_ALLCOLUMNS; one starting with '*' does not, and the
  // caller then asks for the rights column by column.
  if ((privileges & TPRIV_UPDATE) && !columnGrant) privileges |= TPRIV_ALLCOLUMNS;
  r->privileges = privileges;
  if (!(privileges & (TPRIV_INSERT | TPRIV_UPDATE | TPRIV_DELETE))) r->browseOnly = 1;
  return TRUE;
}

// Collects the names of the columns flagged TCF_KEY2, in select order, so the columns must be
// marked first. An append may return a different handle, and a null one ends the loop and is
// returned.
HGLOBAL KeyBlockOf(HTBLCOLARRAY columns) {
  HGLOBAL block = QryStrBlockCreate();
  int n = TBLCOLARRAYSIZE(columns);
  for (int i = 0; i < n && block; ++i) {
    const TblColumn* c = TBLCOLARRAYDREF(columns, i);
    if (c->flags & TCF_KEY2) block = QryStrBlockAppend(block, c->name);
  }
  return block;
}

// The database name is compared without regard to case, user and table exactly. The same table
// opened under another login is therefore not a twin, and a record never matches itself.
bool SameTable(HWND other, const TableWindowRecord* r) {
  TableWindowRecord* o = TdocRecordOf(other);
  return o && o != r && lstrcmpi(o->database, r->database) == 0 && lstrcmp(o->user, r->user) == 0 &&
         lstrcmp(o->table, r->table) == 0;
}

std::vector<HWND> TableWindows() { return DocWindowsOfType(tdocModule.mdiClient, DOCTYPE_TABLE); }

}  // namespace

// Returns the first other window on the same table, or null. TdocOpenWindow passes no window to
// skip, as its own does not exist yet.
HWND TdocFindTwin(HWND skip, const TableWindowRecord* r) {
  for (HWND w : TableWindows())
    if (w != skip && SameTable(w, r)) return w;
  return nullptr;
}

// Gives the window one more than the number of its twins: with two others open it becomes number
// 3. Number 1 always gets identifier "0"; later ones keep the identifier they have or get a random
// one. A window that has both number and identifier is left alone.
void TdocNumberWindow(HWND window, TableWindowRecord* r) {
  if (r->instanceNumber && r->identifier[0]) return;
  WORD count = 0;
  for (HWND w : TableWindows())
    if (w != window && SameTable(w, r)) ++count;
  r->instanceNumber = static_cast<WORD>(count + 1);
  if (r->instanceNumber == 1)
    lstrcpy(r->identifier, "0");
  else if (!r->identifier[0])
    STRGGETRANDOMIDENTIFIER(r->identifier, sizeof r->identifier);
}

// Works from plain strings and the closed number, so it does not need the closed window's record.
void TdocRenumberWindows(LPCSTR database, LPCSTR user, LPCSTR table, WORD closedNumber) {
  std::vector<HWND> rest;
  for (HWND w : TableWindows()) {
    TableWindowRecord* o = TdocRecordOf(w);
    if (o && lstrcmpi(o->database, database) == 0 && lstrcmp(o->user, user) == 0 && lstrcmp(o->table, table) == 0)
      rest.push_back(w);
  }
  // The second callback turns a window into the first one: number 1, identifier "0" and no more
  // shared browsing. Its mode is then applied again, because sharedBrowse has just changed.
  DocRenumberWindows(
      rest, closedNumber, [](HWND w) -> WORD& { return TdocRecordOf(w)->instanceNumber; },
      [](HWND w) {
        TableWindowRecord* o = TdocRecordOf(w);
        o->instanceNumber = 1;
        lstrcpy(o->identifier, "0");
        o->sharedBrowse = 0;
        TdocSetCaption(w);
        if (HWND t = TdocTableOf(w)) TdocSetMode(t, o->browseMode, TRUE);
      },
      TdocSetCaption);
}

// Returns a filled record that the caller owns, or null with everything already released. The
// order matters: the name must be settled before the select is built, and the columns described
// before the privileges can flag them.
TableWindowRecord* TdocCreateRecord(HWND owner, WORD mode, DocOpenInfo* open, LPCSTR tableName) {
  TableWindowRecord* r = AllocRecord();
  if (!r) {
    TdocMessage(owner, IDS_TDOC_NOMEMORY, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND);
    return nullptr;
  }
  WaitCursor wait;
  auto fail = [&]() -> TableWindowRecord* {
    TdocFreeRecord(owner, r);
    return nullptr;
  };
  bool newTable = false;
  if (mode == KRNCREATEDOC_NEW) {
    // A negative type means that no document type can create tables. The user may then go on with
    // an existing table, whose name is asked for further down if it is still empty.
    int type = DLLQUERYCAPABILITIES(-1, 0, DOCCAP_CREATETABLE);
    if (type >= 0) {
      // The catalog creates it on the caller's login and names it in r->table.
      lstrcpyn(r->database, open->database, sizeof r->database);
      if (!DOCEXECUTE(owner, type, 1, r->table, 0, 0)) return fail();
      r->editable = 1;
      newTable = true;
    } else if (TdocMessage(owner, IDS_TDOC_NOCATALOG, IDS_TDOC_WARNCAPTION, MB_YESNO | MB_ICONQUESTION) != IDYES) {
      return fail();
    }
  }
  if (!newTable && open->fileName[0]) {
    char cls[21], title[81];
    if (!LINKPARSEDESCRIPTOR(open->fileName, cls, r->database, r->user, r->table, title, r->identifier,
                             &r->instanceNumber)) {
      TdocMessage(owner, IDS_TDOC_CANNOTOPEN, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND);
      return fail();
    }
    // The descriptor names the user but holds no password, so the login is completed here.
    if (!DBCNGETLOGIN(owner, r->database, r->user, r->password)) return fail();
  } else {
    lstrcpyn(r->database, open->database, sizeof r->database);
    lstrcpyn(r->user, open->user, sizeof r->user);
    lstrcpyn(r->password, open->password, sizeof r->password);
    if (!r->user[0] && !DBCNGETLOGIN(owner, r->database, r->user, r->password)) return fail();
  }
  TdocStatus(owner, IDS_TDOC_CONNECTING);
  if (!DBCNCONNECT(owner, &r->statementCursor, r->database, r->user, r->password)) return fail();
  WORD serverType = 0;
  DBSGETINFO(owner, r->statementCursor, DBINFO_SERVERTYPE, &serverType, 0, 0);
  r->serverType = serverType;
  r->skipSelectTest = serverType != DBSRV_SQLITE;
  // Folding the case lets the exact comparison in SameTable match names from differently written
  // descriptors. A tableName from the caller is copied afterwards and keeps its case.
  if (SRVCAPQUERYSERVERINT(serverType, 5) == 1)
    ToolsLowerCase(r->table);
  else
    ToolsUpperCase(r->table);
  r->dba = static_cast<WORD>(DBCNHASDBAAUTHORITY(r->statementCursor));
  if (tableName && *tableName) lstrcpyn(r->table, tableName, sizeof r->table);

  // Asked only if neither the descriptor, the catalog nor the caller gave a name; any answer but 1
  // abandons the opening.
  if (!r->table[0] && TdocAskTable(owner, r) != 1) return fail();
  if (!newTable) {
    int editable = 0;
    if (!DBTLISTABLE(owner, r->statementCursor, r->user, r->table, &editable)) {
      char format[300], text[500];
      TdocLoadString(IDS_TDOC_NOTFOUND, format, sizeof format);
      wsprintf(text, format, r->table, r->database);
      TdocMessage(owner, 0, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND, text);
      return fail();
    }
    r->editable = static_cast<WORD>(editable);
  }
  // This runs queries on statementCursor, so it has to come before the select is compiled there.
  ResolveCreator(owner, r);

  // Row ids need a server that has them and an editable table. TdocOpenWindow repeats this test,
  // and the two must agree: there it decides whether an update key is looked for.
  bool rowIds = SRVCAPQUERYSERVERBOOL(serverType, 40) && r->editable;
  if (rowIds) {
    r->selectText = BuildRowIdSelect(owner, r);
    if (!r->selectText) return fail();
  } else {
    r->selectText = DBTLBUILDSELECT(owner, r->table, nullptr);
    if (!r->selectText) return fail();
    if (!r->editable) {
      // Views are browsed: their rows have no identity to write back by.
      r->browseMode = r->browseOnly = 1;
    }
  }
  // On SQLite the select is compiled with messages off, and a failure is then reported once
  // through DBSERRORMSG.
  if (serverType == DBSRV_SQLITE) {
    const char* text = static_cast<const char*>(GlobalLock(r->selectText));
    DBSERRORTOGGLE(0);
    BOOL ok = DBSCOMPILE(owner, r->statementCursor, text, 0);
    DBSERRORTOGGLE(1);
    GlobalUnlock(r->selectText);
    if (!ok) {
      DBSERRORMSG(owner, r->statementCursor);
      return fail();
    }
  }
  // The row id select is described from the cursor, where it is already compiled; the plain one is
  // passed as text.
  if (rowIds) {
    r->columns = DBTLDESCRIBE(owner, r->statementCursor, 1);
  } else {
    const char* text = static_cast<const char*>(GlobalLock(r->selectText));
    r->columns = DBTLSELECTDESCRIBE(owner, r->statementCursor, text, 1);
    GlobalUnlock(r->selectText);
  }
  if (!r->columns) return fail();
  if (rowIds) {
    // The row id is the first column: hidden, never written.
    TBLCOLARRAYDREF(r->columns, 0)->flags |= TCF_MARK;
    r->generatedColumn = -1;
  }

  // Runs after the describe because DBTLSETAUTHORITYCOLFLAGS writes into the column array. Views
  // are already browse only and skip it, so their privileges stay 0.
  if (!r->browseOnly) {
    if (!ReadPrivileges(owner, r)) return fail();
    if ((r->privileges & TPRIV_UPDATE) && !(r->privileges & TPRIV_ALLCOLUMNS) &&
        !DBTLSETAUTHORITYCOLFLAGS(owner, r->statementCursor, r->columns, r->table, r->user))
      return fail();
  }
  if (!r->editable && !r->browseOnly) {
    // A view whose rows cannot be told apart is browsed only.
    r->browseOnly = 1;
  }
  TdocReadPreferences();
  // Browse only overrides the preference; otherwise the edit preference gives 0 for editing and
  // its absence 1 for browsing.
  r->browseMode = r->browseOnly ? 1 : (tdocModule.prefs.editMode ? 0 : 1);
  r->formView = tdocModule.prefs.formView;
  r->backgroundFetch = tdocModule.prefs.backgroundFetch;
  (void)rowIds;
  return r;
}

// Takes over the record. Until the window exists, a failure frees the record here; after that the
// window is sent KDM_CLOSE and the record is not freed in this function.
HWND TdocOpenWindow(HWND owner, TableWindowRecord* r, MDICREATESTRUCT* create, DocOpenInfo* open) {
  WaitCursor wait;
  TdocStatus(owner, IDS_TDOC_CONNECTING);
  auto fail = [&]() -> HWND {
    TdocFreeRecord(owner, r);
    return nullptr;
  };
  // Rows are fetched on their own connection, leaving statementCursor free for other statements
  // while the result is open.
  if (!DBCNCONNECT(owner, &r->fetchCursor, r->database, r->user, r->password)) return fail();
  if (r->editable && HasLongColumn(r->columns) &&
      !DBCNCONNECT(owner, &r->longCursor, r->database, r->user, r->password))
    return fail();
  bool rowIds = SRVCAPQUERYSERVERBOOL(r->serverType, 40) && r->editable;
  if (r->editable) {
    if (!rowIds) {
      // Room for 16 names of 67 bytes, 1072 in all.
      char names[kMaxKeyColumns * 67] = {};
      int mode = 2;
      int count = DBTLGETUPDATEKEY(owner, r->fetchCursor, r->user, r->table, names, kMaxKeyColumns, &mode);
      // A negative count is an error, while 0 means that the table has no key. That case goes on
      // to noDatabaseKey, and the user is asked for unique columns once the window exists.
      if (count < 0) return fail();
      r->keyMode = static_cast<WORD>(mode);
      HGLOBAL keys = TdocKeyListFromNames(names, count);
      if (!keys) return fail();
      r->keyCount = static_cast<WORD>(TdocMarkKeyColumns(owner, r->columns, keys, mode));
      QryArrayFree(keys);
    }
    if (!DBTLSETNOTNULLCOLFLAGS(owner, r->fetchCursor, r->columns, r->table)) return fail();
    if (!rowIds) {
      if (r->keyCount) {
        r->updateKeyBlock = KeyBlockOf(r->columns);
      } else {
        r->noDatabaseKey = 1;
      }
    }
  }

  tdocModule.creating = r;
  // Without an identifier, a twin makes this window share by browsing, and no twin makes it the
  // first, "0". A stored number above 1 marks a later window, which browses even if no twin is
  // open.
  if (!r->identifier[0]) {
    if (TdocFindTwin(nullptr, r)) {
      r->browseMode = r->sharedBrowse = 1;
    } else {
      lstrcpy(r->identifier, "0");
    }
  } else if (r->instanceNumber > 1) {
    r->browseMode = r->sharedBrowse = 1;
  } else if (TdocFindTwin(nullptr, r)) {
    r->browseMode = r->sharedBrowse = 1;
    // A stored first window whose place is already taken loses its identity. Both fields are
    // cleared because TdocNumberWindow leaves a window alone when both are set; the empty
    // identifier also skips the settings lookup below.
    r->identifier[0] = '\0';
    r->instanceNumber = 0;
  }
  // The browse-only request is ignored for a local database.
  if ((open->flags & DOCOPEN_BROWSEONLY) && !DBCNISLOCALDATABASE(r->database)) r->browseMode = r->sharedBrowse = 1;

  if (r->identifier[0]) r->settingsOffset = TdocFindSettingsEntry(owner, r);
  if (r->settingsOffset) {
    create->x = create->y = static_cast<WORD>(-100);
    create->cx = create->cy = static_cast<WORD>(-50);
  }
  TdocStatus(owner, IDS_TDOC_SETTINGUP);
  char title[200];
  TdocLoadString(IDS_TDOC_TITLEPREFIX, title, sizeof title);
  create->style = 0;
  create->lParam = 0;
  HWND window =
      DocCreateMdiChild(tdocModule.mdiClient, create, tdocModule.className, tdocModule.instance, title, tdocModule.creating, r);
  // A child without its table control is useless, so it is destroyed and counts as a failure.
  if (!window || !TdocTableOf(window)) {
    if (window) DestroyWindow(window);
    return fail();
  }
  HWND table = TdocTableOf(window);
  r->window = window;

  if (r->settingsOffset) {
    // Kept hidden while the saved settings are applied; it is shown at the end, once the select
    // has run.
    ShowWindow(window, SW_HIDE);
    if (!TdocRestoreWindowSettings(window, table, r, r->settingsOffset)) {
      SendMessage(window, KDM_CLOSE, 0, 1);
      return nullptr;
    }
  }
  SendMessage(window, KDM_SETTABLESTYLE, 0, reinterpret_cast<LPARAM>(&r->tableStyle));
  // Comes after the settings are restored, as these may have supplied unique columns. If that key
  // block still applies, the user is not asked again.
  if (r->noDatabaseKey && !TdocApplyKeyBlock(r->columns, r->updateKeyBlock) && !r->browseOnly) {
    // No key: rows can be written back only by unique columns the user names now;
    // without them the window opens browse only, or not at all.
    if (!TdocAskUniqueColumns(window, r, TRUE)) {
      SendMessage(window, KDM_CLOSE, 0, 1);
      return nullptr;
    }
    // Browse only for want of a key: the unique columns stay on offer.
    if (!r->updateKeyBlock) r->keyDroppedByUser = 1;
  }
  // The statements depend on the key, so they are built only now that it is settled.
  TdocBuildStatements(r);
  TdocSetCaption(window);
  if (!TdocRunSelect(table, FALSE)) {
    SendMessage(window, KDM_CLOSE, 0, 1);
    return nullptr;
  }
  ShowWindow(window, SW_SHOW);
  TdocStatus(owner, IDS_TDOC_READY);
  return window;
}

HWND TdocCreateTableControl(HWND window, TableWindowRecord* r) {
  WORD count = static_cast<WORD>(TBLCOLARRAYSIZE(r->columns));
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, TableCreateBlockSize(static_cast<WORD>(count + 1)));
  if (!block) return nullptr;
  // An empty font name means that no style has been set yet, so the defaults are used; otherwise
  // the record's style is kept.
  if (!r->tableStyle.font.lfFaceName[0]) DLLGETDEFAULTTABLESETTINGS(window, &r->tableStyle);
  r->font = CreateFontIndirect(&r->tableStyle.font);
  r->backBrush = CreateBrushIndirect(&r->tableStyle.brush);
  r->formBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  DocTableHead head = {TDOC_ROWLIMIT, static_cast<WORD>(r->formView ? TCB_VIEW_FORM : TCB_VIEW_TABLE),
                       {0x1E, 0xFD, 0x58, 0x00}, r->font};
  HWND table = DocCreateTableControl(
      window, tdocModule.kernelInstance, block, count, head,
      [window, r](WORD i, TableCreateColumn& e, const DocTableMeasure& measure) {
        TblColumn* c = TBLCOLARRAYLOCK(r->columns, i);
        e.dataWidth = static_cast<WORD>(TBLCALCCOLUMNDATAWIDTH(r->serverType, c));
        int conversion = 0;
        int kind = DBTLISIDENTCOLUMN(window, r->serverType, c->name, &conversion, 0);
        bool rowIdKind = kind != 0;
        // The server writes such a column itself: inserts leave it out.
        if (kind == 2 || kind == 32) r->generatedColumn = static_cast<SHORT>(i);
        // Columns marked earlier, such as the hidden row id, get the system flags. In an editable
        // table a column the server identifies rows by is marked here as well, and other columns
        // get the ordinary flags.
        if (r->editable && rowIdKind) {
          c->flags |= TCF_MARK;
          e.flags = TCB_COLFLAGS_SYSTEM;
        } else if (!(c->flags & TCF_MARK)) {
          e.flags = 3;
        } else {
          e.flags = TCB_COLFLAGS_SYSTEM;
        }
        e.ordinary = 2;
        // Applies to read-only columns and, for a user who neither owns the table nor may update
        // all of it, to those without TCF_UPDATABLE. With update granted on column A alone, B gets
        // this flag and A does not.
        if ((c->flags & TCF_READONLY) || (!(r->privileges & TPRIV_ALLCOLUMNS) && r->privileges != TPRIV_OWNER &&
                                          !(c->flags & TCF_UPDATABLE)))
          e.flags |= 0x4000;
        if (DocIsNumberType(c->type)) e.flags |= TCB_COLFLAG_NUMERIC;
        e.isLong = c->type == DBTYPE_LONGVARCHAR ? 1 : 0;
        e.title = c->name;
        e.pixelWidth = measure.ColumnWidth(e.dataWidth, c->type, c->name);
        TBLCOLARRAYUNLOCK(r->columns);
      });
  if (!table) return nullptr;
  // Created once and shared by the table windows; WEP deletes it.
  if (!tdocModule.memoryDC) tdocModule.memoryDC = CreateCompatibleDC(nullptr);
  r->longCells = TBLLONGINIT(table);
  r->search = TBLSEARCHINIT();
  // If only one of the two was created it stays in the record, and TdocFreeRecord releases it.
  if (!r->longCells || !r->search) {
    DestroyWindow(table);
    return nullptr;
  }
  SendMessage(table, TBLM_SETLASTROW, 0, MAKELONG(0, 0xFFFF));
  // The control keeps the record's local handle, since a window word cannot hold a pointer. It is
  // set before the procedures are installed, so that they can find the record.
  SetWindowWord(table, TDOC_TW_RECORD, HandleToWord(LocalHandle(r)));
  const FARPROC* procs = tdocModule.procs;
  // These come from the registration, so KRNREGISTERDOC must have run before a table control is
  // created. The two render procedures are not installed here.
  DocSetTableProcs(table, {{TBLPROC_YIELD, procs[TDOCPROC_YIELD]},
                           {TBLPROC_FETCHROW, procs[TDOCPROC_FETCHROW]},
                           {TBLPROC_COUNTROWS, procs[TDOCPROC_COUNTROWS]},
                           {TBLPROC_ISYIELDING, procs[TDOCPROC_ISYIELDING]},
                           {TBLPROC_DRAWROWHEADER, procs[TDOCPROC_DRAWROWHEADER]},
                           {TBLPROC_INSERTROW, procs[TDOCPROC_INSERTROW]},
                           {TBLPROC_VALIDATE, procs[TDOCPROC_VALIDATE]},
                           {TBLPROC_CTLCOLOR, procs[TDOCPROC_CTLCOLOR]}});
  return table;
}

// Accepts null and partly filled records, testing each resource before releasing it. The pointer
// is invalid afterwards.
void TdocFreeRecord(HWND owner, TableWindowRecord* r) {
  if (!r) return;
  // Scroll mode is switched off while the fetch cursor is still connected, so this must precede
  // the disconnects below.
  if ((r->state & TSTATE_SCROLLMODE) && r->fetchCursor) DBSSETSCROLLOFF(owner, r->fetchCursor, nullptr);
  for (HGLOBAL* h : {&r->selectText, &r->insertText, &r->updateText, &r->deleteText, &r->sortBlock, &r->updateKeyBlock})
    if (*h) {
      GlobalFree(*h);
      *h = nullptr;
    }
  for (DBCURSOR* c : {&r->fetchCursor, &r->statementCursor, &r->longCursor})
    if (*c) {
      DBSDISCONNECT(*c);
      *c = 0;
    }
  if (r->columns) DBTLDUMPCOLUMNARRAY(r->columns);
  if (r->longCells) TBLLONGFINISH(r->longCells);
  // The objects the window's client still holds go with it.
  if (r->oleClient) OBXMUNREGISTERCLIENT(r->oleClient);
  if (r->search) TBLSEARCHFINISH(r->search);
  if (r->renderCache) CBSFREERENDERCACHE(HandleToWord(r->renderCache));
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(r->font), static_cast<HGDIOBJ>(r->backBrush), static_cast<HGDIOBJ>(r->formBrush)})
    if (o) DeleteObject(o);
  // The password is wiped before the memory goes back to the heap, where it could otherwise remain
  // readable.
  explicit_bzero(r->password, sizeof r->password);
  HLOCAL h = LocalHandle(r);
  LocalUnlock(h);
  LocalFree(h);
}

extern "C" HWND KRNCREATEDOC(HWND mdiClient, WORD mode, DocOpenInfo* open, MDICREATESTRUCT* create) {
  // The MDI client is remembered because the search for twins walks its windows; a handle that no
  // longer names a window is replaced.
  if (!tdocModule.mdiClient || !IsWindow(tdocModule.mdiClient)) tdocModule.mdiClient = mdiClient;
  if (!open || !create || (mode != KRNCREATEDOC_NEW && mode != KRNCREATEDOC_OPEN)) return nullptr;
  // No table name is passed, so it comes from the descriptor, the catalog or the user. A null
  // result needs no cleanup here, as each stage releases its own failures.
  TableWindowRecord* r = TdocCreateRecord(mdiClient, mode, open, nullptr);
  if (!r) return nullptr;
  return TdocOpenWindow(mdiClient, r, create, open);
}
