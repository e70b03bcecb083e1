// A table window's rows and definition for the rest of the program: the transfer
// messages through which the kernel and other documents read its rows, the DDE servers
// of the first window on a table, the clipboard formats of its definition, its native
// data as an embedded object and the document made from such data, and copying its rows
// to a data file or inserting a file's rows through the kernel's filters.
//
// The definition on the clipboard ("Orvek:QueryDef") names the database and the user,
// never the password: a reader connects with its own login.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/document_links.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_ole.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/objlib/objlib.h"
#include "table/tabdoc.h"
#include "table/tdoc_resource.h"

namespace {

#pragma pack(push, 1)
// Header of the embedded object's native data: TdocNativeData writes it and KRNCREATEOLEDOC reads
// it back. The column settings follow directly behind it, settingsLength bytes long. It holds a
// database and a user but no password.
struct TableNativeData {
  WORD window;
  char table[80];
  char identifier[9];
  char database[65];
  char user[65];
  DWORD settingsLength;
};
#pragma pack(pop)
// The layout is stored inside other documents, so it must not shift. Packed, the fields add up as
// 2 + 80 = 82, + 9 = 91, + 65 = 156, + 65 = 221, + 4 = 225; the settings therefore begin at byte
// 225.
static_assert(sizeof(TableNativeData) == 225 && offsetof(TableNativeData, identifier) == 82 &&
              offsetof(TableNativeData, database) == 91 && offsetof(TableNativeData, user) == 156 &&
              offsetof(TableNativeData, settingsLength) == 221);

// Moveable blocks must be locked before their bytes can be reached. Zero fill matters too: fields
// that are left unset, and the tail behind each short string, go out as zeros.
constexpr UINT kShared = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE;

// Copies the text with its terminating zero into a new global block. The caller owns the block;
// null means there was no memory.
HGLOBAL SharedText(const std::string& text) {
  HGLOBAL h = GlobalAlloc(kShared, text.size() + 1);
  if (!h) return nullptr;
  std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
  GlobalUnlock(h);
  return h;
}

// The text is copied while the handle is locked, so callers hold no pointer into the record's
// memory. A window without a SELECT gives an empty string.
std::string SelectText(const TableWindowRecord* r) {
  if (!r->selectText) return std::string();
  std::string s = static_cast<const char*>(GlobalLock(r->selectText));
  GlobalUnlock(r->selectText);
  return s;
}

// The key condition of the window's UPDATE or DELETE with every bind variable a "%s"
// slot, and per column name met in it the column's number + 1.
bool BuildKeyTemplate(TableWindowRecord* r, HGLOBAL* text, HGLOBAL* list) {
  *text = *list = nullptr;
  // The UPDATE text is preferred; the DELETE text serves when the first is missing or empty.
  std::string statement;
  for (HGLOBAL h : {r->updateText, r->deleteText})
    if (h && statement.empty()) {
      statement = static_cast<const char*>(GlobalLock(h));
      GlobalUnlock(h);
    }
  // Statements are built on demand only for a user who may update or delete. Without either
  // privilege the statement stays empty and the search for a condition below finds nothing.
  if (statement.empty() && (r->privileges & (TPRIV_DELETE | TPRIV_UPDATE))) {
    if (!r->deleteText) TdocBuildStatements(r);
    if (r->deleteText) {
      statement = static_cast<const char*>(GlobalLock(r->deleteText));
      GlobalUnlock(r->deleteText);
    }
  }
  size_t where = statement.find(" WHERE ");
  if (where == std::string::npos) return true;  // no key: nothing to fill, no failure
  std::string condition = statement.substr(where + 7);
  std::string out = " ";
  int n = TBLCOLARRAYSIZE(r->columns);
  // One byte per column, at least one so that the block is never of size zero. Entries are column
  // number + 1, so 0 marks an unused place.
  std::vector<BYTE> numbers(static_cast<size_t>(std::max(n, 1)), 0);
  size_t listed = 0;
  // Goes through the condition word by word. With ID as column 0 and NO as column 3, the condition
  // "ID" =:1 AND "NO" =:2 becomes "ID" =%s AND "NO" =%s, and the list starts 1, 4, with the rest
  // left 0.
  for (size_t at = 0; at < condition.size();) {
    size_t end = condition.find(' ', at);
    if (end == std::string::npos) end = condition.size();
    std::string word = condition.substr(at, end - at);
    std::string name = word;
    // Quotes come off for the lookup only; the word goes into the template with them.
    if (name.size() > 1 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    int column = word.empty() ? -1 : DBTLFINDCOLUMN(r->columns, name.c_str());
    if (column >= 0 && listed < numbers.size()) {
      numbers[listed++] = static_cast<BYTE>(column + 1);
    } else if (size_t colon = word.find(':'); colon != std::string::npos) {
      // The first character is kept and the rest gives way to the slot, so =:1 turns into =%s.
      word = word.substr(0, 1) + "%s";
    }
    // Doubled spaces yield empty words, which are dropped. The template thus has single spaces
    // between words, one in front and one at the end.
    if (!word.empty()) out += word + " ";
    at = end + 1;
  }
  *text = SharedText(out);
  *list = GlobalAlloc(kShared, numbers.size());
  // Text and list are useful only together: when either allocation fails, the other is freed and
  // both come back null.
  if (!*text || !*list) {
    if (*text) GlobalFree(*text);
    if (*list) GlobalFree(*list);
    *text = *list = nullptr;
    return true;
  }
  std::memcpy(GlobalLock(*list), numbers.data(), numbers.size());
  GlobalUnlock(*list);
  return true;
}

// Builds the clipboard block, which holds handles to further shared blocks for the select list,
// the FROM clause, the order and the key template. Freeing the outer block alone does not free
// those.
HGLOBAL RenderQueryDef(HWND window, TableWindowRecord* r) {
  HGLOBAL block = MEMGLOBALALLOC(window, kShared, sizeof(QueryDefClip));
  auto* clip = block ? static_cast<QueryDefClip*>(GlobalLock(block)) : nullptr;
  if (!clip) return nullptr;
  std::vector<HGLOBAL> made;
  // Until the block is complete, each inner block is also noted in made, so that a failure can
  // release the pieces as well as the outer block. A new step that can fail must add its handle
  // there.
  auto fail = [&]() -> HGLOBAL {
    for (HGLOBAL h : made) GlobalFree(h);
    GlobalUnlock(block);
    GlobalFree(block);
    return nullptr;
  };
  lstrcpyn(clip->database, r->database, sizeof clip->database);
  char user[65] = "", password[65] = "";
  // The user of the live connection comes first, the one in the record is the fallback. The call
  // also delivers the password, which is wiped at once and never copied into the block.
  if (!DBCNGETCONNECTUSERANDPASSWORD(r->database, user, password)) lstrcpyn(user, r->user, sizeof user);
  explicit_bzero(password, sizeof password);
  lstrcpyn(clip->user, user[0] ? user : r->user, sizeof clip->user);
  std::string select = SelectText(r);
  // Only the part before the first " FROM " is taken from the statement: SELECT A, B FROM T gives
  // SELECT A, B. The FROM clause and the order are rebuilt below from the record.
  size_t from = select.find(" FROM ");
  if (from == std::string::npos) return fail();
  HGLOBAL list = SharedText(select.substr(0, from));
  if (!list) return fail();
  made.push_back(list);
  clip->selectList = list;
  char creator[81] = "", name[81] = "", joined[170] = "";
  STRGEXTRACTUSERTABLE(r->table, creator, name);
  // A reader may log in as someone else, for whom a bare table name could mean another table. The
  // name is therefore always qualified: by its own creator, else the record's, else the user put
  // into the block.
  if (!creator[0]) lstrcpyn(creator, r->creator[0] ? r->creator : clip->user, sizeof creator);
  STRGCONCATUSERTABLE(creator, name, joined);
  HGLOBAL fromText = SharedText(std::string(" FROM ") + joined);
  if (!fromText) return fail();
  made.push_back(fromText);
  clip->from = fromText;
  if (r->sortBlock) {
    HGLOBAL order = DBTLBUILDORDERBYLIST(window, 0, r->sortBlock);
    if (!order) return fail();
    // The order list is copied into a block with the shared flags, and the first one is released
    // whether or not the copy worked.
    HGLOBAL shared = MEMCOPYSEGMENTNF(window, order, kShared);
    GlobalFree(order);
    if (!shared) return fail();
    made.push_back(shared);
    clip->orderBy = shared;
  }
  std::memcpy(&clip->font, &r->tableStyle.font, sizeof clip->font);
  clip->textColor = r->tableStyle.textColor;
  clip->backColor = r->tableStyle.backColor;
  HGLOBAL keyText = nullptr, keyList = nullptr;
  // Comes after the last step that can fail, so these two handles need no entry in made. Without a
  // key both are null and the words stored below are 0.
  BuildKeyTemplate(r, &keyText, &keyList);
  WORD words[2] = {HandleToWord(keyText), HandleToWord(keyList)};
  std::memcpy(clip->reserved107, words, sizeof words);
  clip->viewFlags = r->formView ? 1 : 0;
  GlobalUnlock(block);
  return block;
}

// A temporary file beside the others ("DDT" prefix); empty when none can be named.
std::string TempFile() {
  // With 0 as its number GetTempFileName creates the file as well as naming it. Callers must
  // delete it even if they never manage to open it.
  char name[260] = "";
  if (!GetTempFileName(0, "DDT", 0, name)) return std::string();
  return name;
}

HFILE OpenFile_(const std::string& path, UINT mode) {
  OFSTRUCT of = {};
  return OpenFile(path.c_str(), &of, mode);
}

void DeleteFile_(const std::string& path) {
  OFSTRUCT of = {};
  OpenFile(path.c_str(), &of, OF_DELETE);
}

// Asks about pending edits before a file transfer; false when the command must end.
bool SettlePendingEdits(HWND window, HWND table, TableWindowRecord* r) {
  if (!TdocPendingEdits(table)) return true;
  int answer = TdocMessage(window, IDS_TDOC_RELEASEEDITS, IDS_TDOC_NOTECAPTION, MB_YESNOCANCEL, r->table);
  // After Yes the transfer goes on only if the edits could be applied.
  if (answer == IDYES) return TdocApplyEdits(table, TRUE) != FALSE;
  if (answer == IDCANCEL) TdocStatus(window, IDS_TDOC_READY);
  return true;
}

}  // namespace

// Has the kernel build the block for ten rows' worth of arguments, then closes up the columns that
// remain once the row id is taken out.
HGLOBAL TdocBuildTransferBlock(HWND window, HWND table, TableWindowRecord* r) {
  HGLOBAL block = ZTTBUILDTABLE(window, table, r->columns, r->sortBlock, 10, 0, 0);
  auto* head = block ? static_cast<ZttBlock*>(GlobalLock(block)) : nullptr;
  if (!head) return block;
  // The row id is the window's own: it travels to no file and no other document.
  WORD sources = head->mapCount, kept = 0;
  // The map is edited in a copy, so the block's own map still matches the old column numbers while
  // the loop runs.
  std::vector<WORD> map(ZttColumnMap(head), ZttColumnMap(head) + sources);
  DWORD offset = 0;
  for (WORD i = 0; i < head->columnCount; ++i) {
    WORD source = ZttSourceColumnOf(head, i);
    bool hidden = source != ZTT_NOCOLUMN && source < TBLCOLARRAYSIZE(r->columns) &&
                  (TBLCOLARRAYDREF(r->columns, source)->flags & TCF_MARK);
    // Entries for a dropped column become ZTT_NOCOLUMN, the others get the new number. With row
    // id, A and B of widths 18, 10 and 5, the map 0, 1, 2 becomes none, 0, 1; the offsets are 0
    // and 10 and the row width is 15. Since kept never exceeds i, a rewritten entry cannot match a
    // later column.
    for (WORD& m : map)
      if (m == i) m = hidden ? ZTT_NOCOLUMN : kept;
    if (hidden) continue;
    ZttColumn column = head->columns[i];
    column.textOffset = static_cast<WORD>(offset);
    offset += column.textWidth;
    // Moving in place is possible because kept is at most i: no column is overwritten before it
    // has been read.
    head->columns[kept++] = column;
  }
  head->columnCount = kept;
  head->rowWidth = static_cast<WORD>(offset);
  std::memcpy(ZttColumnMap(head), map.data(), map.size() * sizeof(WORD));
  GlobalUnlock(block);
  return block;
}

LRESULT TdocTransferMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TableWindowRecord* r = TdocRecordOf(window);
  HWND table = TdocTableOf(window);
  if (!r || !table) return 0;
  // The new block's handle is the answer, and the reader passes it back in wParam with its later
  // requests. A failed build answers 0.
  if (message == DFFM_OPENSOURCE) return static_cast<LRESULT>(HandleToWord(TdocBuildTransferBlock(window, table, r)));
  if (message == DFFM_GETCONNECTION) return r->statementCursor;
  HGLOBAL block = WordToHandle<HGLOBAL>(static_cast<WORD>(wParam));
  // Locking serves as a test that the handle still names a block; the lock is given back at once.
  if (!block || !GlobalLock(block)) return 0;
  GlobalUnlock(block);
  // The table writes the block's status itself: 0 with the answer 0 is the end of the
  // rows, which a reader must not take for a failure.
  if (message == DFFM_FETCHLONG || message == DFFM_FETCHNEXTROW || message == DFFM_FETCHFIRSTROW)
    return TBLDOZTTMESSAGE(table, r->longCells, message, wParam, lParam) ? 1 : 0;
  // Any other message is turned down through the status, which lets the reader tell a refusal from
  // the end of the rows.
  if (auto* head = static_cast<ZttBlock*>(GlobalLock(block))) {
    head->status = ZTT_STATUS_REFUSED;
    GlobalUnlock(block);
  }
  return 0;
}

// Renders one of three formats: the query definition, the column settings or, as plain text, the
// SELECT statement. Other formats give null.
HGLOBAL TdocRenderDefinition(HWND window, TableWindowRecord* r, UINT format) {
  HWND table = TdocTableOf(window);
  if (!r || !table) return nullptr;
  if (format == tdocModule.queryDefFormat) return RenderQueryDef(window, r);
  if (format == tdocModule.columnSettingsFormat) return TBLGETCOLUMNSETTINGS(table, r->columns);
  if (format == CF_TEXT) return SharedText(SelectText(r));
  return nullptr;
}

// The window's client of the object manager: the first window on its table (number 1)
// registers with 0, every further window with 1; the long-cell editor is tied to it.
void TdocRegisterObjectClient(HWND window, TableWindowRecord* r) {
  char title[300] = "", prefix[40], caption[40];
  SendMessage(window, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(title));
  TdocLoadString(IDS_TDOC_UNIQUEPREFIX, prefix, sizeof prefix);
  TdocLoadString(IDS_TDOC_ERRORCAPTION, caption, sizeof caption);
  r->oleClient = DocRegisterObjectClient(window, title, prefix, caption, IDM_TDOC_OBJECT + 1, 19,
                                         r->instanceNumber == 1 ? 0 : 1);
  if (r->longCells) TBLLONGCLIENT(r->longCells, static_cast<LPARAM>(r->oleClient));
}

// Two servers give the window two DDE topics: its file name, and class, database and table joined
// by bars. Both offer the same commands, each mapped to a menu command of the window.
void TdocCreateDdeServers(HWND window, TableWindowRecord* r) {
  char topics[2][300] = {};
  SendMessage(window, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(topics[0]));
  wsprintf(topics[1], "%s|%s|%s", tdocModule.className, r->database, r->table);
  // Cuts the composed topic to 127 characters.
  topics[1][127] = '\0';
  static const DocDdeItem kItems[] = {{"[Refresh]", IDM_TDOC_REFRESH},          {"[CopyAll]", IDM_TDOC_COPYALL},
                                      {"[SelectRows(%d,%d)]", IDM_TDOC_SELECTROWS}, {"[Copy]", IDM_TDOC_COPY},
                                      {"[CloseDoc]", IDM_TDOC_CLOSE},
                                      {"[DeSelectRows(%d,%d)]", IDM_TDOC_DESELECTROWS},
                                      {"[CopyHeaders]", IDM_TDOC_COPYHEADERS}};
  for (int i = 0; i < 2; ++i) {
    r->ddeServers[i] = DocCreateDdeServer(window, tdocModule.kernelInstance, topics[i],
                                          tdocModule.procs[TDOCPROC_CANRENDER], tdocModule.procs[TDOCPROC_RENDER], kItems);
    if (!r->ddeServers[i]) return;  // the window works without it
  }
}

void TdocCopyToFile(HWND window, HWND table, TableWindowRecord* r) {
  if (!SettlePendingEdits(window, table, r)) return;
  FileDialogInfo info = {};
  info.mode = FDI_MODE_EXPORT;
  info.typeIndex = 0;
  info.flags = 0x102C;
  TdocLoadString(IDS_TDOC_COPYTOFILECAPTION, info.caption, sizeof info.caption);
  char creator[81] = "", name[81] = "";
  STRGEXTRACTUSERTABLE(r->table, creator, name);
  // The count includes the terminating zero, so the name proposed has at most eight characters:
  // CUSTOMER_ORDERS becomes CUSTOMER.
  lstrcpyn(info.fileName, name, 9);
  if (!SVASDODLGSAVEAS(table, &info)) return;
  // Sent only once a file has been chosen, so cancelling the dialog leaves a running fetch alone.
  SendMessage(window, TDOCM_STOPFETCH, 0, 0);
  DFFDOTBLEXPORT(window, info.typeIndex, info.fileName);
}

void TdocInsertFromFile(HWND window, HWND table, TableWindowRecord* r) {
  if (!SettlePendingEdits(window, table, r)) return;
  FileDialogInfo info = {};
  info.mode = FDI_MODE_IMPORT;
  info.typeIndex = 0;
  info.flags = 0x2008;
  TdocLoadString(IDS_TDOC_INSERTFROMFILECAPTION, info.caption, sizeof info.caption);
  if (!OPENDODLGOPEN(table, &info)) return;
  SendMessage(window, TDOCM_STOPFETCH, 0, 0);
  DFFDOTBLWININSERTION(window, info.typeIndex, info.fileName, r->table);
  // The rows went in through the kernel, not through the table window, so the SELECT is run again
  // to show them.
  if (!TdocRunSelect(table, TRUE)) {
    TdocMessage(window, IDS_TDOC_REFRESHFAILED, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND);
    DestroyWindow(table);
    // Clearing the word keeps later calls from using the destroyed table's handle.
    SetWindowWord(window, TDOC_WW_TABLE, 0);
    return;
  }
  TdocNotifyDdeServers(r);
  TdocStatus(window, IDS_TDOC_READY);
}

// Column settings can only be saved to a file, so they take a detour through a temporary one. If
// any part of that fails, the block still comes back with its header and a settingsLength of 0;
// null means the block itself could not be allocated.
HGLOBAL TdocNativeData(HWND window, TableWindowRecord* r) {
  HWND table = TdocTableOf(window);
  std::string path = TempFile();
  HFILE file = HFILE_ERROR;
  DWORD length = 0;
  if (!path.empty() && table) {
    file = OpenFile_(path, OF_CREATE | OF_READWRITE);
    if (file != HFILE_ERROR) {
      // Seeking to the end yields the length; the file is then rewound for the read into the
      // block.
      if (TBLSAVECOLUMNSETTINGS(file, table, r->columns)) length = static_cast<DWORD>(_llseek(file, 0, 2));
      _llseek(file, 0, 0);
    }
  }
  HGLOBAL block = GlobalAlloc(kShared, sizeof(TableNativeData) + length);
  if (block) {
    auto* d = static_cast<TableNativeData*>(GlobalLock(block));
    d->window = HandleToWord(window);
    lstrcpyn(d->table, r->table, sizeof d->table);
    lstrcpyn(d->identifier, r->identifier, sizeof d->identifier);
    lstrcpyn(d->database, r->database, sizeof d->database);
    lstrcpyn(d->user, r->user, sizeof d->user);
    d->settingsLength = length;
    // A length above 0 implies an open file, so the read never gets HFILE_ERROR. A short read
    // declares the settings absent rather than passing on part of them.
    if (length && _lread(file, reinterpret_cast<BYTE*>(d) + sizeof *d, length) != length) d->settingsLength = 0;
    GlobalUnlock(block);
  }
  if (file != HFILE_ERROR) _lclose(file);
  if (!path.empty()) DeleteFile_(path);
  return block;
}

extern "C" {

// Must agree with TdocRenderFormat, which does not check the format itself.
BOOL TdocCanRenderFormat(WORD unused, UINT format) { return format == CF_TEXT || format == CBSGETFORMATNUMBER(3); }

// The DDE servers' rendering: the window's rows.
HGLOBAL TdocRenderFormat(HWND server, UINT format) {
  HWND window = GetParent(server);
  TableWindowRecord* r = TdocRecordOf(window);
  HWND table = TdocTableOf(window);
  if (!r || !table) return nullptr;
  HGLOBAL block = TdocBuildTransferBlock(window, table, r);
  // Kernel format 3 is the transfer block itself, so ownership goes to the caller. For text the
  // block is only the source and is freed after rendering.
  if (format == CBSGETFORMATNUMBER(3) || !block) {
    if (!block) TdocMessage(window, IDS_TDOC_NOMEMORYTRANSFER, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND);
    return block;
  }
  HGLOBAL rendered = CBSRENDERTABLEINFORMAT(window, CBS_RENDER_ROWS, format, block, nullptr, nullptr);
  GlobalFree(block);
  if (!rendered) TdocMessage(window, IDS_TDOC_NOMEMORYTRANSFER, IDS_TDOC_ERRORCAPTION, MB_OK | MB_ICONHAND);
  return rendered;
}

// Opens a table window for an embedded object, either as a new document or from native data
// written by TdocNativeData. With neither, no window is made and the result is null.
HWND KRNCREATEOLEDOC(HWND mdiClient, DocOpenInfo* open, MDICREATESTRUCT* create, OleOpenInfo* ole) {
  if (!tdocModule.mdiClient || !IsWindow(tdocModule.mdiClient)) tdocModule.mdiClient = mdiClient;
  if (!open || !create || !ole) return nullptr;
  HWND window = nullptr;
  if (ole->isNew) {
    char user[65], password[65];
    lstrcpyn(user, open->user, sizeof user);
    lstrcpyn(password, open->password, sizeof password);
    // A new object needs its database connected before the document is created. The login is
    // passed in local copies, and the password copy is wiped whether or not the connection
    // succeeds.
    bool installed = DBCNINSTALLDATABASE(mdiClient, open->database, user, password, 1) != 0;
    explicit_bzero(password, sizeof password);
    if (!installed) return nullptr;
    window = KRNCREATEDOC(mdiClient, KRNCREATEDOC_OPEN, open, create);
  } else if (HGLOBAL native = ole->nativeData) {
    DWORD size = static_cast<DWORD>(GlobalSize(native));
    const auto* d = static_cast<const TableNativeData*>(GlobalLock(native));
    // The header must be complete before any field is read. This also keeps size - sizeof *d below
    // from wrapping around.
    if (!d || size < sizeof *d) {
      if (d) GlobalUnlock(native);
      return nullptr;
    }
    char tableName[81];
    lstrcpyn(open->database, d->database, sizeof open->database);
    lstrcpyn(open->user, d->user, sizeof open->user);
    // Native data has no password, so whatever the caller left here is cleared along with the file
    // name.
    open->password[0] = '\0';
    open->fileName[0] = '\0';
    lstrcpyn(tableName, d->table, sizeof tableName);
    // Column settings only when the block holds all of them.
    std::string settings;
    // A block of 1000 bytes has room for 775 bytes of settings; a larger settingsLength is ignored
    // and the window opens with its default columns.
    if (d->settingsLength && d->settingsLength <= size - sizeof *d)
      settings.assign(reinterpret_cast<const char*>(d) + sizeof *d, d->settingsLength);
    // Everything needed has been copied by now, so the block need not stay locked while the window
    // opens.
    GlobalUnlock(native);
    TableWindowRecord* r = TdocCreateRecord(mdiClient, KRNCREATEDOC_OPEN, open, tableName);
    if (r) window = TdocOpenWindow(mdiClient, r, create, open);
    HWND table = window ? TdocTableOf(window) : nullptr;
    if (table && !settings.empty()) {
      // TBLREADCOLUMNSETTINGS reads from a file, so the bytes are written to a temporary one and
      // rewound. Failure here costs only the settings; the window stays open.
      std::string path = TempFile();
      HFILE file = path.empty() ? HFILE_ERROR : OpenFile_(path, OF_CREATE | OF_READWRITE);
      if (file != HFILE_ERROR) {
        if (_lwrite(file, settings.data(), static_cast<UINT>(settings.size())) == settings.size()) {
          _llseek(file, 0, 0);
          TBLREADCOLUMNSETTINGS(file, table, TdocRecordOf(window)->columns, TdocRecordOf(window)->serverType, 0, 0);
        }
        _lclose(file);
      }
      if (!path.empty()) DeleteFile_(path);
    }
  }
  if (!window) return nullptr;
  // Both paths meet here, and the record is fetched from the window because the path for new
  // documents never had it at hand.
  if (TableWindowRecord* r = TdocRecordOf(window)) {
    r->embedded = 1;
    r->oleObject = ole->object;
    r->oleState = ole->state;
  }
  SendMessage(window, WM_MDIACTIVATE, 1, 0);
  return window;
}

}  // extern "C"
