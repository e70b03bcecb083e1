// The catalog module outside a single window: library start and end, registration with
// the kernel, opening a catalog window (KRNCREATEDOC) and the table-creation entry.
#include <cstring>

#include "catalog/cat_resource.h"
#include "catalog/catdoc.h"
#include "common/activity_settings.h"
#include "common/document_module.h"
#include "common/document_window.h"
#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"

// Manages the library's shared resources and builds catalog windows on request. LIBMAIN fills
// catModule, and registration and window creation then read the instance, class name and icons
// from it, so it has to succeed first. KRNCREATEDOC gathers an instance record and a browse
// record, connects, prepares the statement and passes the records to the new window. KRNEXECUTE
// takes a shorter path through a service window that has no browse record. The two CatFree
// functions release whatever part of the records was filled.
CatModuleData catModule = {};

namespace {

// Indexed by the CATPROC constants, so order matters; the slot without a procedure name holds
// null. Each name must also appear in the export table at the end.
const char* const kProcNames[CATPROC_COUNT] = {"YIELDPROC",           "FETCHROWPROC", "COUNTROWSPROC",
                                               "CATALOGCTLCOLORPROC", nullptr,        "RENDERFORMATPROC",
                                               "CANRENDERFORMATPROC"};

// The memory is zeroed but no constructor runs, so this suits only plain records. Starting from
// zero is what lets the CatFree functions run on a half-filled record: members not yet set test as
// null.
template <typename T>
T* LocalRecord() {
  HLOCAL h = LocalAlloc(LPTR, sizeof(T));
  return h ? static_cast<T*>(LocalLock(h)) : nullptr;
}

// Finds the handle again from the pointer, so callers keep only the pointer. Null is accepted.
void FreeLocal(void* p) {
  if (!p) return;
  HLOCAL h = LocalHandle(p);
  LocalUnlock(h);
  LocalFree(h);
}

// The position gives the menu command, IDM_CAT_TABLES + 2 * i, so SYSINDEXES at position 2 stands
// for IDM_CAT_TABLES + 4. Reordering the list would open the wrong browse.
const char* const kBrowseTables[] = {"SYSTABLES", "SYSVIEWS", "SYSINDEXES", "SYSCOLUMNS"};

}  // namespace

LPSTR CatLoadString(UINT id, LPSTR buffer, int size) {
  // Its address lies inside this library, which lets the module be found while catModule.instance
  // is still null.
  static const char anchor = 0;
  return DocLoadString(catModule.instance ? catModule.instance : win::ModuleFromAddress(&anchor), id, buffer, size);
}

int CatMessage(HWND owner, UINT textId, UINT captionId, UINT style, LPCSTR insert) {
  return DocMessage(catModule.instance, owner, textId, captionId, style, insert);
}

void CatStatus(HWND window, UINT textId) { DocStatus(catModule.instance, window, textId); }

void CatFreeInstanceInfo(CatalogInstanceInfo* info) {
  if (!info) return;
  if (info->connection) DBSDISCONNECT(info->connection);
  // Wiped before the memory is returned to the heap; explicit_bzero is used because a compiler may
  // drop an ordinary clear of memory that is about to be freed.
  explicit_bzero(info->password, sizeof info->password);
  FreeLocal(info);
}

// Frees a browse record in any state of completion, since each member is tested first. Null is
// accepted.
void CatFreeBrowseRecord(HWND window, CatalogBrowseRecord* b) {
  if (!b) return;
  // Scroll mode needs a live cursor, so it is turned off before the disconnect below.
  if ((b->flags & CATBR_SCROLLMODE) && b->browseCursor) DBSSETSCROLLOFF(window, b->browseCursor, nullptr);
  if (b->statement) GlobalFree(b->statement);
  if (b->sortBlock) GlobalFree(b->sortBlock);
  if (b->browseCursor) DBSDISCONNECT(b->browseCursor);
  if (b->columns) DBTLDUMPCOLUMNARRAY(b->columns);
  if (b->search) TBLSEARCHFINISH(b->search);
  if (b->longCells) TBLLONGFINISH(b->longCells);
  if (b->font) DeleteObject(b->font);
  if (b->backBrush) DeleteObject(b->backBrush);
  FreeLocal(b);
}

extern "C" {

int LIBMAIN(HINSTANCE instance, WORD dataSegment, WORD heapSize, LPSTR commandLine) {
  // A set instance means an earlier call completed, so a repeated call changes nothing.
  if (catModule.instance) return TRUE;
  catModule.icon = LoadIcon(instance, "CatalogIcon");
  catModule.bitmap = LoadBitmap(instance, "CatalogBitmap");
  catModule.notAvail = LoadBitmap(instance, "NotAvail");
  catModule.notAvailMask = LoadBitmap(instance, "NotAvailM");
  catModule.waitCursor = LoadCursor(nullptr, IDC_WAIT);
  // Only the wait cursor is required here; a missing icon or bitmap leaves a null handle and the
  // start goes on.
  if (!catModule.waitCursor) return FALSE;
  LoadString(instance, IDS_CAT_CLASSNAME, catModule.className, sizeof catModule.className);
  LoadString(instance, IDS_CAT_ASC, catModule.asc, sizeof catModule.asc);
  LoadString(instance, IDS_CAT_DESC, catModule.desc, sizeof catModule.desc);
  LoadString(instance, IDS_CAT_SYSADM, catModule.sysadm, sizeof catModule.sysadm);
  LoadString(instance, IDS_CAT_SYSSQL, catModule.syssql, sizeof catModule.syssql);
  if (!DocRegisterWindowClass(instance, catModule.className, CATALOGDOCWNDPROC, 4, catModule.icon,
                              LoadCursor(nullptr, IDC_ARROW), COLOR_WINDOW))
    return FALSE;
  // Set only after the window class is registered, so after a failed start the instance is still
  // null and the next call tries again.
  catModule.instance = instance;
  FLTLGETHELPPATHNAME(catModule.helpPath, sizeof catModule.helpPath);
  DLLGETVORNOINIPATH(catModule.iniPath, sizeof catModule.iniPath);
  return TRUE;
}

int WEP(int exitCode) {
  DocFreeProcs(catModule.procs);
  for (HBITMAP* b : {&catModule.bitmap, &catModule.notAvail, &catModule.notAvailMask}) {
    // Each handle is cleared after its deletion, so a second call cannot delete it twice.
    if (*b) DeleteObject(*b);
    *b = nullptr;
  }
  if (catModule.instance) UnregisterClass(catModule.className, catModule.instance);
  // Clearing the instance last keeps it available for UnregisterClass and lets LIBMAIN start over.
  catModule.instance = nullptr;
  return 1;
}

BOOL KRNREGISTERDOC(DocTypeInfo* info, HINSTANCE kernel, WORD typeIndex) {
  DocFillTypeInfo(info, catModule.instance, CatLoadString,
                  {.icon = catModule.icon,
                   .bitmap = catModule.bitmap,
                   .docType = DOCTYPE_CATALOG,
                   .accelerators = "CatalogAccel",
                   .capabilities = CAT_CAPABILITIES,
                   .className = catModule.className,
                   .version = IDS_CAT_VERSION,
                   .fileFilter = IDS_CAT_FILEFILTER,
                   .openPrompt = IDS_CAT_ACTIVITY,
                   .shortName = IDS_CAT_SHORTNAME});
  DocTakeRegistration(catModule, kProcNames, kernel, typeIndex);
  return TRUE;
}

BOOL ENUMACTIVITY(HWND document, HWND service) {
  // Sent rather than posted, so the document has handled the refresh before this returns.
  SendMessage(document, KDM_REFRESH, 1, 0);
  return TRUE;
}

// The table-creation service for other documents: a hidden catalog instance on the
// caller's database runs the create-table dialogs and hands the new table's name back.
LRESULT KRNEXECUTE(HWND window, WORD flag, DocOpenInfo* open) {
  if (!flag || !open) return 0;
  // A negative type means that no document type offers table creation; service then stays null and
  // the result is 0.
  int type = DLLQUERYCAPABILITIES(-1, 0, DOCCAP_CREATETABLE);
  HWND service = type >= 0 ? DOCCREATEDOCUMENT(type, KRNCREATEDOC_SERVICE, open) : nullptr;
  if (!service) return 0;
  CatalogInstanceInfo* info = CatInfoOf(service);
  BOOL created = FALSE;
  if (info) {
    DWORD token = DOCGETEDITTOKEN(service, info->database, catModule.typeIndex, DOCTYPE_CATALOG);
    // A refused token stops the creation with a message. Without a refusal the work goes on, and
    // editTokenHeld records whether the token was actually granted.
    if (LOWORD(token) == EDITTOKEN_REFUSED) {
      CatMessage(window, IDS_CAT_NOTOKEN, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
    } else {
      info->editTokenHeld = LOWORD(token) == EDITTOKEN_GRANTED;
      created = CatCreateTable(service, TRUE);
    }
    // Repaints what the dialogs covered before a further message appears.
    if (window) UpdateWindow(window);
    if (created) {
      if (DBCNISDATABASECACHED(info->database))
        CatMessage(window, IDS_CAT_CACHED, IDS_CAT_NOTECAPTION, MB_OK | MB_ICONINFORMATION);
      // The caller's buffer must have room for 65 bytes: at most 64 characters of the name and the
      // terminator.
      if (open->resultBuffer) lstrcpyn(static_cast<LPSTR>(open->resultBuffer), catModule.createdTable, 65);
      if (info->serverTypeOne) DOCENUMDBSDOCUMENTS(info->database, ENUMACTIVITY, DOCTYPE_CATALOG, service);
    }
  }
  // Reached on each path once the service window exists, also when the token was refused or the
  // user cancelled, so the hidden window does not stay behind.
  SendMessage(service, KDM_CLOSE, 0, 0);
  return created;
}

// The hidden instance of the table-creation service: a minimized window with its own
// connection and no result table.
HWND CatCreateServiceInstance(HWND mdiClient, DocOpenInfo* open, MDICREATESTRUCT* create) {
  CatalogInstanceInfo* info = LocalRecord<CatalogInstanceInfo>();
  if (!info) {
    CatMessage(mdiClient, IDS_CAT_LOCALHEAP, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
    return nullptr;
  }
  info->service = 1;
  info->chosenCommand = -1;
  lstrcpyn(info->database, open->database, sizeof info->database);
  lstrcpyn(info->user, open->user, sizeof info->user);
  lstrcpyn(info->password, open->password, sizeof info->password);
  // The login dialog appears only when no user was passed in. If it is cancelled, the connect is
  // skipped and connection is still null when the record is freed.
  if ((!info->user[0] && !DBCNGETLOGIN(mdiClient, info->database, info->user, info->password)) ||
      !DBCNCONNECT(mdiClient, &info->connection, info->database, info->user, info->password)) {
    CatFreeInstanceInfo(info);
    return nullptr;
  }
  info->serverType = static_cast<WORD>(DBCNSERVERTYPEFROMCURSOR(info->connection));
  WORD type = 0;
  DBSGETINFO(mdiClient, info->connection, DBINFO_SERVERTYPE, &type, 0, 0);
  info->serverTypeOne = type == 1;
  info->dba = static_cast<WORD>(DBCNHASDBAAUTHORITY(info->connection));
  // For a database that is not local, a browse-only request ends here, since this instance exists
  // to create tables. KRNCREATEDOC opens a browse-only window in the same situation.
  if ((open->flags & DOCOPEN_BROWSEONLY) && !DBCNISLOCALDATABASE(info->database)) {
    CatMessage(mdiClient, IDS_CAT_REMOTE, IDS_CAT_NOTECAPTION, MB_OK | MB_ICONINFORMATION);
    CatFreeInstanceInfo(info);
    return nullptr;
  }
  create->style |= WS_MINIMIZE;
  // Has to be in place before the create call, because Windows delivers the creation messages
  // while that call is running.
  catModule.current = info;
  HWND window = DocCreateMdiChild(mdiClient, create, catModule.className, catModule.instance, "", catModule.creating,
                                  static_cast<CatalogBrowseRecord*>(nullptr));
  // The record is freed here only if no window came into being to hold it.
  if (!window) CatFreeInstanceInfo(info);
  return window;
}

HWND KRNCREATEDOC(HWND mdiClient, WORD mode, DocOpenInfo* open, MDICREATESTRUCT* create) {
  if ((mode != KRNCREATEDOC_OPEN && mode != KRNCREATEDOC_SERVICE) || !open || !create) return nullptr;
  // The stored client window is replaced when it no longer exists.
  if (!catModule.mdiClient || !IsWindow(catModule.mdiClient)) catModule.mdiClient = mdiClient;
  if (mode == KRNCREATEDOC_SERVICE) return CatCreateServiceInstance(mdiClient, open, create);
  CatalogInstanceInfo* info = LocalRecord<CatalogInstanceInfo>();
  CatalogBrowseRecord* b = info ? LocalRecord<CatalogBrowseRecord>() : nullptr;
  if (!info || !b) {
    CatMessage(mdiClient, IDS_CAT_LOCALHEAP, IDS_CAT_ERRORCAPTION, MB_OK | MB_ICONHAND);
    // At this point b is null in either case, so only the instance record can need freeing.
    FreeLocal(info);
    return nullptr;
  }
  info->chosenCommand = -1;
  CatReadPreferences();
  // Common exit for errors before the window takes over the records. It frees both, whatever they
  // hold so far, and supplies the null result.
  auto fail = [&]() -> HWND {
    CatFreeBrowseRecord(mdiClient, b);
    CatFreeInstanceInfo(info);
    return nullptr;
  };
  // saved marks the reopening of a stored catalog window, fromCommandLine a file name with some
  // other class text. With neither, the values come from open.
  bool saved = false, fromCommandLine = false;
  WORD command = 0;
  if (open->fileName[0]) {
    char cls[21], table[81], title[81];
    // Database, user, identifier and instance number are parsed straight into the records.
    if (!LINKPARSEDESCRIPTOR(open->fileName, cls, info->database, info->user, table, title, b->identifier,
                             &b->instanceNumber))
      return fail();
    if (lstrcmpi(cls, catModule.className) == 0) {
      saved = true;
      // The descriptor yields no password, so a login is needed even though the user name is
      // known.
      if (!DBCNGETLOGIN(mdiClient, info->database, info->user, info->password)) return fail();
      char creator[81], name[81];
      STRGEXTRACTUSERTABLE(table, creator, name);
      for (int i = 0; i < 4; ++i)
        if (lstrcmpi(name, kBrowseTables[i]) == 0) command = static_cast<WORD>(IDM_CAT_TABLES + 2 * i);
    } else {
      fromCommandLine = true;
      char creator[81], name[81];
      STRGEXTRACTUSERTABLE(table, creator, name);
      for (int i = 0; i < 4; ++i)
        if (lstrcmpi(name, kBrowseTables[i]) == 0) command = static_cast<WORD>(IDM_CAT_TABLES + 2 * i);
      // Text that is not this module's class name is taken as a table name, and the window opens
      // on the columns of that table. This replaces a command found in the loop above.
      if (cls[0]) {
        lstrcpyn(info->tableName, cls, sizeof info->tableName);
        command = IDM_CAT_TABLECOLUMNS;
      }
    }
  }
  if (!saved) {
    // Values given on the command line win; gaps are filled from open. If only a database was
    // given there, the user still comes from open.
    if (!fromCommandLine || !info->database[0]) lstrcpyn(info->database, open->database, sizeof info->database);
    if (!fromCommandLine || !info->user[0]) lstrcpyn(info->user, open->user, sizeof info->user);
    lstrcpyn(info->password, open->password, sizeof info->password);
    if (!info->user[0] && !DBCNGETLOGIN(mdiClient, info->database, info->user, info->password)) return fail();
  }
  CatStatus(mdiClient, IDS_CAT_CONNECTING);
  if (!DBCNCONNECT(mdiClient, &info->connection, info->database, info->user, info->password)) return fail();
  info->serverType = static_cast<WORD>(DBCNSERVERTYPEFROMCURSOR(info->connection));
  WORD type = 0;
  DBSGETINFO(mdiClient, info->connection, DBINFO_SERVERTYPE, &type, 0, 0);
  info->serverTypeOne = type == 1;
  info->dba = static_cast<WORD>(DBCNHASDBAAUTHORITY(info->connection));
  // The command line can switch system tables on for this window alone; otherwise the module's
  // setting applies.
  info->showSystemTables = fromCommandLine && catModule.commandLineSystemTables ? 1 : catModule.showSystemTables;
  b->formView = catModule.formView;
  b->lastFetchedRow = 0;

  WORD item = catModule.initialItem;
  // Views need a right that the user may lack. The choice then falls back to item 0, which leads
  // to the selection dialog instead of a failed open.
  if ((item == 4 || command == IDM_CAT_VIEWS) && !CatCanBrowseViews(info)) {
    CatMessage(mdiClient, IDS_CAT_NOVIEWS, IDS_CAT_NOTECAPTION, MB_OK | MB_ICONINFORMATION);
    item = 0;
    if (command == IDM_CAT_VIEWS) command = 0;
  }
  // A command derived from the file name comes before the preferred initial item.
  if (command) {
    info->command = command;
    info->chosenCommand = static_cast<SHORT>(command);
    if (!CatBuildStatement(mdiClient, info, b, info->tableName, command) || !CatBuildDefaultSort(b, command))
      return fail();
  } else if (item == 0 || item == 10) {
    if (!CatChooseBrowse(mdiClient, info, b, item == 10)) return fail();
  } else {
    // The item number is an offset into the browse commands: item 2 gives 7424.
    command = static_cast<WORD>(item + 7422);
    info->command = command;
    info->chosenCommand = static_cast<SHORT>(command);
    if (!CatBuildStatement(mdiClient, info, b, nullptr, command) || !CatBuildDefaultSort(b, command)) return fail();
  }

  if (!b->identifier[0]) {
    // A second window on the same catalog table only browses.
    char mine[129], theirs[129];
    LINKBUILDDESCRIPTOR(mine, catModule.className, info->database, info->user, b->browseTable, "", nullptr, 0);
    bool twin = false;
    // Compares descriptors with the other catalog windows. The new window does not exist yet, so
    // it cannot find itself.
    for (HWND w = GetWindow(mdiClient, GW_CHILD); w && !twin; w = GetWindow(w, GW_HWNDNEXT))
      if (SendMessage(w, KDM_GETTYPE, 0, 0) == DOCTYPE_CATALOG && SendMessage(w, KDM_GETFILENAME, 1, reinterpret_cast<LPARAM>(theirs)))
        twin = lstrcmpi(mine, theirs) == 0;
    if (twin)
      b->browseOnly = b->columnsReadOnly = 1;
    else
      lstrcpy(b->identifier, "0");
  } else if (b->instanceNumber > 1) {
    // Later instances of the same stored window only browse as well.
    b->browseOnly = 1;
  }
  if ((open->flags & DOCOPEN_BROWSEONLY) && !DBCNISLOCALDATABASE(info->database)) b->browseOnly = 1;
  b->columnsReadOnly = 1;

  CatalogSettingsHeader header = {};
  bool haveHeader = false;
  // A twin has no identifier, so no stored settings are looked up for it and it opens with
  // defaults.
  if (b->identifier[0]) b->settingsOffset = CatFindSettingsEntry(mdiClient, info, b);
  if (b->settingsOffset) {
    // The cast wraps the negative values into 16 bits: -100 becomes 65436, which is -100 again
    // when read as signed.
    create->x = create->y = static_cast<WORD>(-100);
    create->cx = create->cy = static_cast<WORD>(-50);
    if (!CatReadSettingsHeader(mdiClient, b->settingsOffset, &header)) return fail();
    haveHeader = true;
    WORD stored = header.command;
    // The stored command replaces the current one only if it lies in the browse range and differs.
    // Statement and sort must then be rebuilt, because they still belong to the earlier command.
    if (stored >= IDM_CAT_TABLES && stored <= IDM_CAT_ALLCOLUMNS && stored != info->command) {
      info->command = stored;
      info->chosenCommand = static_cast<SHORT>(stored);
      if (!CatBuildStatement(mdiClient, info, b, nullptr, stored) || !CatBuildDefaultSort(b, stored)) return fail();
    }
    // Only a reopened window takes the form view from its settings; a new one keeps the preference
    // set above.
    if (saved) b->formView = header.formView ? 1 : 0;
  }

  HCURSOR old = SetCursor(catModule.waitCursor);
  // Browsing gets a connection of its own, apart from info->connection, which serves the describe
  // below.
  if (!DBCNCONNECT(mdiClient, &b->browseCursor, info->database, info->user, info->password)) {
    SetCursor(old);
    return fail();
  }
  b->columns = DBTLSELECTDESCRIBE(mdiClient, info->connection, static_cast<LPCSTR>(GlobalLock(b->statement)), 1);
  // Unlocked before the result is tested, so the error path frees a block that is no longer
  // locked.
  GlobalUnlock(b->statement);
  if (!b->columns) {
    SetCursor(old);
    return fail();
  }
  CatStatus(mdiClient, IDS_CAT_SETTINGUP);
  char title[100];
  CatLoadString(IDS_CAT_TITLEPREFIX, title, sizeof title);
  catModule.current = info;
  HWND window = DocCreateMdiChild(mdiClient, create, catModule.className, catModule.instance, title, catModule.creating, b);
  SetCursor(old);
  // A window without its table is treated like a failed creation.
  if (!window || !CatTableOf(window)) {
    if (window) DestroyWindow(window);
    return fail();
  }
  CatStatus(mdiClient, IDS_CAT_READY);
  HWND table = CatTableOf(window);
  if (haveHeader) {
    // Hidden while the stored settings are applied, so the intermediate states do not show.
    ShowWindow(window, SW_HIDE);
    if (!CatRestoreWindowSettings(window, table, b, b->settingsOffset)) {
      // From here on errors close the window instead of calling fail(), since the window already
      // works with both records.
      SendMessage(window, KDM_CLOSE, 0, 1);
      return window;
    }
  }
  if (!CatFill(table, FALSE)) {
    SendMessage(window, KDM_CLOSE, 0, 1);
    return window;
  }
  SendMessage(window, KDM_SETTABLESTYLE, 0, reinterpret_cast<LPARAM>(&b->tableStyle));
  // Set last, so ready stays 0 while the window is being restored and filled.
  info->ready = 1;
  return window;
}

}  // extern "C"

// The two renamed entries give their functions the names listed in kProcNames; the text has to
// match there.
ORVEK_EXPORTS(
  ORVEK_EXPORT(LIBMAIN)
  ORVEK_EXPORT(WEP)
  ORVEK_EXPORT(KRNREGISTERDOC)
  ORVEK_EXPORT(KRNCREATEDOC)
  ORVEK_EXPORT(KRNEXECUTE)
  ORVEK_EXPORT(ENUMACTIVITY)
  ORVEK_EXPORT(KRNPARSECMDLINE)
  ORVEK_EXPORT(DLGCATPREFERENCES)
  ORVEK_EXPORT(DLGTABLEDATA)
  ORVEK_EXPORT(DLGSELBROWSEITEM)
  ORVEK_EXPORT(DLGORDERDATA)
  ORVEK_EXPORT(DLGDELETE)
  ORVEK_EXPORT(DLGGETTABLEINFO)
  ORVEK_EXPORT(DLGCREATENEWTABLE)
  ORVEK_EXPORT(DLGMODIFYTABLE)
  ORVEK_EXPORT(DLGGETMODIFYINFO)
  ORVEK_EXPORT(DLGRENAMETABLE)
  ORVEK_EXPORT(DLGCREATENEWINDEX)
  ORVEK_EXPORT(DLGDELETEINDEX)
  ORVEK_EXPORT(DLGCREATENEWVIEW)
  ORVEK_EXPORT(CATALOGDOCWNDPROC)
  ORVEK_EXPORT(YIELDPROC)
  ORVEK_EXPORT(FETCHROWPROC)
  ORVEK_EXPORT(DATAFETCHROW)
  ORVEK_EXPORT(COUNTROWSPROC)
  ORVEK_EXPORT(CATALOGCTLCOLORPROC)
  ORVEK_EXPORT_AS("RENDERFORMATPROC", CatRenderFormat)
  ORVEK_EXPORT_AS("CANRENDERFORMATPROC", CatCanRenderFormat))
