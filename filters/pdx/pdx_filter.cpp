// PDXFLT: rows to and from Paradox tables (.DB) through the Paradox engine. Import asks
// for the password of a protected table, describes the fields as block columns and
// serves the records in order; export creates a temporary table beside the target and
// moves it over the target when the window is destroyed after a successful last write.
// Texts are ANSI in rows and OEM in tables; dates travel as year-month-day texts, which
// the kernel reads whatever the user's date order.
//
// Every engine call goes through PdxShowError: a failing call shows the engine's text
// and ends the operation. The engine runs from DFFINITIALIZE to WM_DESTROY.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filters/frame/dff_frame.h"
#include "filters/pdx/pdx_resource.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/pxengine/pxengine.h"
#include "platform/srvcaps/srvcaps.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"

namespace {

// LIBMAIN passes the address of this handle to DffStartLibrary. Box, LoadString and the password
// dialog take their resources from it.
HINSTANCE g_module = nullptr;
HWND g_lastWindow = nullptr;  // the window of the last DFFINITIALIZE: owner of engine boxes
// One buffer for the whole library, filled by the dialog and cleared before and after each prompt.
// Its size must agree with the 128 that DLGGETPASSWORD gives to GetDlgItemText: 127 characters and
// the terminator.
char g_password[128];

constexpr int kMaxFields = 255;
// Compared with the sum of the counted widths from PdxCheckColumns, not with the width of the
// row's texts.
constexpr int kMaxRecord = 4000;
constexpr char kCaption[] = "PDX-Filterfehler!";

// The state of one filter window, reached through Locked. DffCreateWindow is given its size and
// DffFreeRecord releases it, so handles kept here must be closed before that call.
struct PdxInstance {
  DffCommon common;     // the target (export) or source (import) and the commit flags
  TABLEHANDLE table;    // 0: no open table
  // Raised before the record is read: with 2 records the third fetch finds 3 > 2 and reports the
  // end.
  DWORD counter;        // records fetched so far
  DWORD records;        // of the imported table
  RECORDHANDLE record;  // the import's record buffer; 0: none
  HWND owner;           // of the password prompt (DFFM_SETOWNER)
  WORD engine;          // the engine was started for this window
};

using Locked = DffLocked<PdxInstance>;

// Returns the button pressed, which PdxDescribeColumns compares with IDCANCEL. The insert is a
// piece of text for the message, such as a column name.
int Box(HWND owner, WORD caption, WORD text, UINT style, LPCSTR insert = nullptr) {
  return STRGWRITETEXT(owner, g_module, 5, insert, caption, text, style);
}

struct ErrorText {
  int code;
  const char* text;
};
// The engine's error texts, searched from the first entry.
const ErrorText kErrors[] = {
    {0, "No error"}, {1, "Drive not ready"}, {2, "Directory not found"}, {3, "File is busy"},
    {4, "File is locked"}, {5, "Could not find file"}, {6, "Table is corrupted"},
    {7, "Primary index is corrupted"}, {8, "Primary index is out of date"}, {9, "Record is locked"},
    {10, "Sharing violation"}, {11, "Sharing violation"}, {12, "No access to directory"},
    {13, "Sort for index different from table"}, {14, "Single user but directory is shared"},
    {15, "Multiple Paradox net files found"}, {115, "Too many passwords specified"},
    {21, "Insufficient password rights"}, {22, "Table is write-protected"}, {116, "Invalid password"},
    {30, "Data type mismatch"}, {31, "Argument is out of range"}, {117, "Buffer is too small for result"},
    {33, "Invalid argument"}, {118, "Table is busy"}, {119, "Table is locked"},
    {40, "Not enough memory to complete operation"}, {41, "Not enough disk space to complete operation"},
    {120, "Table was not found"}, {121, "Secondary index was not found"}, {50, "Another user deleted record"},
    {122, "Secondary index is corrupted"}, {124, "Disk is write protected"}, {125, "Record too big"},
    {126, "General System error"}, {127, "Not enough stack space to complete operation"},
    {70, "No more file handles available"}, {128, "Table is full"}, {72, "No more table handles available"},
    {73, "Invalid date given"}, {74, "Invalid field name"}, {75, "Invalid field handle"},
    {76, "Invalid table handle"}, {129, "Not enough swap buffer space to complete operation"},
    {78, "Engine not initialized"}, {79, "Previous fatal error; cannot proceed"}, {130, "Table is SQL replica"},
    {81, "Table structures are different"}, {82, "Engine already initialized"},
    {83, "Unable to perform operation on open table"}, {131, "Too many clients for the Engine DLL"},
    {132, "Exceeds limits specified in WIN.INI"}, {86, "No more temporary names available"},
    {133, "No more slots for file handle remapping"},
    {134, "Can't share Paradox net file -- is SHARE.EXE loaded?"}, {89, "Record was not found"},
    {135, "Can't run Engine in Windows real mode"},
    {136, "Can't modify table opened on non-maintained secondary index"},
    {93, "Feature not available for tables older than Paradox 4.0"}, {94, "Table is indexed"},
    {95, "Table is not indexed"}, {96, "Secondary index is out of date"}, {97, "Key violation"},
    {98, "Could not login on network"}, {99, "Table name is invalid"}, {16, "Directory is in use by Paradox 3.5"},
    {101, "End of table"}, {102, "Start of table"}, {103, "No more record handles available"},
    {104, "Invalid record handle"}, {105, "Operation on empty table"}, {106, "Invalid lock code"},
    {107, "Engine not initialized with PXNetInit"}, {108, "Invalid file name"}, {109, "Invalid unlock"},
    {110, "Invalid lock handle"}, {111, "Too many locks on table"}, {112, "Invalid sort order table"},
    {113, "Invalid net type"}, {114, "Invalid directory name"}, {51, "Operation N/A for Blob open mode"},
    {52, "Blob already open"}, {53, "Invalid offset into Blob"}, {54, "Invalid size for Blob"},
    {55, "Another user modified Blob"}, {56, "Blob file corrupted"}, {57, "Cannot index on a Blob"},
    {59, "Invalid Blob handle"}, {60, "Cannot search on a Blob field"},
    {92, "Can't handle version number encountered"}, {137, "Timed out trying to get a lock"},
};
// Adding or dropping an entry stops the build until this count is changed with it.
static_assert(sizeof kErrors / sizeof kErrors[0] == 91);

}  // namespace

// The engine's text of an error code (shared by the error box and its tests).
extern "C" LPCSTR PdxErrorText(int code) {
  // Static, so the pointer outlives the call; the next internal error number overwrites the text.
  // The longest one, "Internal error no: 250", has 22 characters.
  static char internal[40];
  // The codes are in no order, so the search is linear and must not be turned into a binary one.
  for (const ErrorText& e : kErrors)
    if (e.code == code) return e.text;
  // Both ends belong to the range: 200 and 250 give an internal error, 251 and gaps such as 17
  // fall through to the last return.
  if (code >= 200 && code <= 250) {
    std::snprintf(internal, sizeof internal, "Internal error no: %d", code);
    return internal;
  }
  return "Undefined errorcode";
}

namespace {

// TRUE (after the engine's box) when `code` is an error.
BOOL PdxShowError(int code) {
  // Callers chain these calls with || and &&, so the first failure shows its box and the engine
  // calls behind it are not made.
  if (code == PXSUCCESS) return FALSE;
  MessageBox(g_lastWindow, PdxErrorText(code), nullptr, MB_OK | MB_ICONSTOP);
  return TRUE;
}

// Declared here because its body needs DLGGETPASSWORD, which is defined further down. Returns TRUE
// for OK, FALSE for cancel and -1 when the dialog could not be shown.
int PdxAskPassword(HWND owner, LPSTR buffer);

// Runs before PXTblOpen, so that the engine already knows the password when the table is opened.
// FALSE ends the import; a cancelled prompt does so without a box.
BOOL PdxCheckPassword(PdxInstance& in, LPCSTR table) {
  int isProtected = 0;
  if (PdxShowError(PXTblProtected(table, &isProtected))) return FALSE;
  if (!isProtected) return TRUE;
  std::memset(g_password, 0, sizeof g_password);
  int answer = PdxAskPassword(in.owner, g_password);
  if (answer == -1) Box(in.owner, IDS_PDX_ERRORCAPTION, IDS_PDX_NODIALOG, MB_ICONSTOP);
  // Paints the area the closed dialog uncovered at once, instead of waiting for the message queue,
  // since engine work follows.
  if (in.owner) UpdateWindow(in.owner);
  // Compared with TRUE because -1 would also count as true; after a cancel or a failed dialog
  // PXPswAdd is not reached.
  BOOL ok = answer == TRUE && !PdxShowError(PXPswAdd(g_password));
  // The engine keeps what it needs: the password is not kept here.
  std::memset(g_password, 0, sizeof g_password);
  return ok;
}

// The length n of an "A"n type text.
int AlphaLength(const char* type) { return ToolsTextToInt(type + 1); }

// Fills the columns that PdxOpenSource counted and lays out the row, one text behind the other.
// The outcome travels in the block's status, which is what the caller looks at.
BOOL PdxDescribeColumns(PdxInstance& in, HGLOBAL block, int serverType) {
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  if (!h) return FALSE;
  // Exits after the lock go through this, so that the block is unlocked and carries its failed
  // status.
  auto fail = [&] {
    h->status = ZTT_STATUS_FAILED;
    GlobalUnlock(block);
    return FALSE;
  };
  long records = 0;
  if (PdxShowError(PXTblNRecs(in.table, &records))) return fail();
  // PdxFetchRow measures its counter against this number, so it must be set before the first
  // fetch.
  in.records = static_cast<DWORD>(records);
  if (records <= 0) return fail();  // a table without records: nothing to import, no box
  // Asks what the target server can hold of a type. Without a server type the answer is -1, and
  // each case below decides what that means.
  auto maxWidth = [&](int type) {
    const SrvColTypeInfo* info = serverType ? SRVCAPCOLTYPEINFOFORTYPE(serverType, type) : nullptr;
    return info ? static_cast<int>(info->maxLength) : -1;  // -1: no record
  };
  DWORD offset = 0;
  // Field handles count from 1 and the columns from 0, hence i + 1 in the engine calls.
  for (WORD i = 0; i < h->columnCount; ++i) {
    ZttColumn& z = h->columns[i];
    char name[26] = {}, type[10] = {};
    if (PdxShowError(PXFldName(in.table, static_cast<FIELDHANDLE>(i + 1), sizeof name, name)) ||
        PdxShowError(PXFldType(in.table, static_cast<FIELDHANDLE>(i + 1), sizeof type, type)))
      return fail();
    OemToAnsi(name, name);
    // The comparison ignores case, so a field "Date" becomes DATE_FIELD. Fetching goes by
    // position, so a changed or shortened name does no harm there.
    lstrcpyn(z.name, lstrcmpi(name, "DATE") == 0 ? "DATE_FIELD" : name, sizeof z.name);
    z.displayWidth = 1;
    switch (type[0]) {
      case '$': {
        int decimal = maxWidth(DBTYPE_DECIMAL);
        // With no answer from the server, -1 fails the test too and money is read as FLOAT.
        z.type = decimal >= 15 ? DBTYPE_DECIMAL : DBTYPE_FLOAT;
        // The text width is 15 digits plus 14 / 3 = 4, which makes 19.
        z.sourceWidth = 15, z.textWidth = 15 + 14 / 3, z.precision = 15, z.scale = 2;
        break;
      }
      case 'A': {
        int n = AlphaLength(type);
        // An A12 field gets a source width of 12 and a text width of 13, one byte being the
        // terminator.
        z.type = DBTYPE_CHAR;
        z.sourceWidth = static_cast<BYTE>(n);
        z.textWidth = static_cast<WORD>(n + 1);
        int most = maxWidth(DBTYPE_CHAR);
        // A server without an answer (-1) raises no question. With a limit of 254, an A255 field
        // asks and an A254 field does not.
        if (most >= 0 && most < n) {
          if (Box(nullptr, IDS_PDX_ERRORCAPTION, IDS_PDX_TOOLONG, MB_OKCANCEL | MB_ICONSTOP, z.name) == IDCANCEL)
            return fail();
          // Just the stated width shrinks, 255 to 254. The text width stays 256, so PdxFetchRow
          // still delivers the full 255 characters.
          z.sourceWidth = static_cast<BYTE>(n - 1);
        }
        break;
      }
      case 'D': {
        TblColumn date{};
        date.type = DBTYPE_DATE;
        // Dates arrive as yyyy-mm-dd: never narrower than that.
        z.type = DBTYPE_DATE;
        // A calculated width below 10 is raised to 10, giving a text width of 11 with the
        // terminator.
        z.textWidth = static_cast<WORD>(std::max(TBLCALCCOLUMNDATAWIDTH(serverType, &date), 10) + 1);
        z.sourceWidth = static_cast<BYTE>(z.textWidth - 1);
        break;
      }
      case 'N': {
        // Without a server's word on floats the column is still a number.
        int most = maxWidth(DBTYPE_FLOAT);
        // A server that states fewer than 15 digits makes the column undetermined. PdxFetchRow
        // then leaves its text empty and reports ZTT_STATUS_BADTYPE.
        z.type = most < 0 || most >= 15 ? DBTYPE_FLOAT : ZTT_TYPE_UNDETERMINED;
        z.sourceWidth = 15, z.textWidth = 60, z.precision = 15;
        break;
      }
      case 'S': {
        int most = maxWidth(DBTYPE_SMALLINT);
        // Five digits are needed for 32767. If the server states fewer or nothing the column is an
        // INTEGER, and PdxFetchRow reads it as a double instead of a short.
        z.type = most >= 5 ? DBTYPE_SMALLINT : DBTYPE_INTEGER;
        z.sourceWidth = 5, z.textWidth = 8;
        break;
      }
      // The text width keeps the zero of the fresh block here, so PdxFetchRow stops at such a
      // column with ZTT_STATUS_BUFFERTOOSMALL.
      default:
        z.type = ZTT_TYPE_UNDETERMINED;
        break;
    }
    // Each text starts where the one before ends: fields A12, S and $ take 13, 8 and 19 bytes and
    // so start at 0, 13 and 21.
    z.textOffset = static_cast<WORD>(offset);
    offset += z.textWidth;
  }
  // The size the caller must give the row memory; PdxFetchRow checks each column against it.
  h->rowWidth = static_cast<WORD>(offset);
  GlobalUnlock(block);
  return TRUE;
}

// Null means there is no block: no file name, a refused password, an engine error or no memory. A
// table that opens but cannot be described still returns its block, with a failed status. The
// caller frees the block.
HGLOBAL PdxOpenSource(HWND window, LPCSTR fileName, int serverType) {
  Locked in(window);
  if (!in || !fileName || !*fileName) return nullptr;
  lstrcpyn(in->common.file, fileName, DFF_PATH_MAX);
  if (!PdxCheckPassword(*in, fileName)) return nullptr;
  // A second source opened in the same window replaces the first, whose handle would otherwise be
  // lost.
  if (in->table) PXTblClose(in->table), in->table = 0;
  if (PdxShowError(PXTblOpen(fileName, &in->table, 0, 0))) return nullptr;
  int fields = 0;
  if (PdxShowError(PXRecNFlds(in->table, &fields))) return nullptr;
  // Zero-filled, because PdxDescribeColumns leaves some members untouched and later code relies on
  // their being 0.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 84u * static_cast<DWORD>(fields) + 26);
  if (!block) {
    Box(window, IDS_PDX_ERRORCAPTION, IDS_PDX_NOMEMORY, MB_ICONSTOP);
    return nullptr;
  }
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  h->columnCount = static_cast<WORD>(fields);
  // Set before the description, which changes it just on failure; the result of PdxDescribeColumns
  // can therefore be ignored below.
  h->status = ZTT_STATUS_OK;
  GlobalUnlock(block);
  PdxDescribeColumns(*in, block, serverType);
  return block;
}

void CloseRecord(PdxInstance& in) {
  // Clearing the handle makes a second call harmless, and tells PdxFetchRow that there is nothing
  // left to read.
  if (in.record) PXRecBufClose(in.record), in.record = 0;
}

// Returns 1 for a row, 0 for a failure and -1 past the last record. The first fetch passes advance
// = false, because the opened table already stands on its first record.
LRESULT PdxFetchRow(PdxInstance& in, HGLOBAL block, HGLOBAL row, bool advance) {
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  if (!h) return 0;
  h->status = ZTT_STATUS_OK;
  // A missing record buffer also counts as the end, so a fetch after a failed row answers -1
  // instead of using a closed handle.
  if (++in.counter > in.records || !in.record) {
    in.counter = in.records + 1;  // stays past the end however often it is asked
    h->status = ZTT_STATUS_NODATA;
    CloseRecord(in);
    GlobalUnlock(block);
    return -1;
  }
  // Move, empty, read: the first failing call stops the chain. Emptying comes before reading so
  // that nothing of the previous record stays in the buffer.
  bool ok = !(advance && PdxShowError(PXRecNext(in.table))) && !PdxShowError(PXRecBufEmpty(in.record)) &&
            !PdxShowError(PXRecGet(in.table, in.record));
  char* buffer = ok ? static_cast<char*>(GlobalLock(row)) : nullptr;
  DWORD size = buffer ? GlobalSize(row) : 0;
  if (ok && !buffer) h->status = ZTT_STATUS_BUFFERTOOSMALL, ok = false;
  for (WORD i = 0; ok && i < h->columnCount; ++i) {
    const ZttColumn& z = h->columns[i];
    FIELDHANDLE field = static_cast<FIELDHANDLE>(i + 1);
    // The whole text must fit, not just its start.
    if (size < static_cast<DWORD>(z.textOffset) + z.textWidth || !z.textWidth) {
      h->status = ZTT_STATUS_BUFFERTOOSMALL;
      ok = false;
      break;
    }
    char* text = buffer + z.textOffset;
    int blank = 0;
    // A blank field becomes an empty text, not a zero; PdxWriteRow turns an empty text back into a
    // blank.
    if ((ok = !PdxShowError(PXFldBlank(in.record, field, &blank))) && blank) {
      text[0] = 0;
      continue;
    }
    // Large enough for the longest alpha field, 255 characters and the terminator.
    char value[300] = {};
    switch (z.type) {
      // The column's type chooses the reader, not the field's: a Paradox short described as
      // INTEGER is read here as a double.
      case DBTYPE_INTEGER: case DBTYPE_FLOAT: case DBTYPE_DECIMAL: {
        double d = 0;
        if ((ok = !PdxShowError(PXGetDoub(in.record, field, &d)))) ToolsFormatDouble(d, value);
        break;
      }
      case DBTYPE_SMALLINT: {
        short s = 0;
        if ((ok = !PdxShowError(PXGetShort(in.record, field, &s)))) wsprintf(value, "%d", s);
        break;
      }
      case DBTYPE_VARCHAR: case DBTYPE_CHAR: {
        char type[10] = {};
        // The width is asked of the table again, because the block's source width may have been
        // lowered by one. A12 gives a buffer length of 13.
        ok = !PdxShowError(PXFldType(in.table, field, sizeof type, type)) &&
             !PdxShowError(PXGetAlpha(in.record, field, AlphaLength(type) + 1, value));
        if (ok) OemToAnsi(value, value);
        break;
      }
      case DBTYPE_DATE: case DBTYPE_DATETIME: {
        long date = 0;
        int month = 0, day = 0, year = 0;
        // The engine delivers a day number, which must be decoded before it can be written as a
        // text such as 1995-01-02.
        ok = !PdxShowError(PXGetDate(in.record, field, &date)) &&
             !PdxShowError(PXDateDecode(date, &month, &day, &year));
        if (ok) wsprintf(value, "%04d-%02d-%02d", year, month, day);
        break;
      }
      default:
        // Does not clear ok: the column gets an empty text, the remaining columns are still served
        // and the call returns 1.
        h->status = ZTT_STATUS_BADTYPE;
        break;
    }
    // Copies at most textWidth - 1 characters and ends the text, so it stays within the range
    // checked above.
    lstrcpyn(text, value, z.textWidth);
  }
  if (buffer) GlobalUnlock(row);
  // Keeps a more exact status, such as ZTT_STATUS_BUFFERTOOSMALL, if one was set.
  if (!ok && h->status == ZTT_STATUS_OK) h->status = ZTT_STATUS_FAILED;
  GlobalUnlock(block);
  if (!ok) CloseRecord(in);
  return ok ? 1 : 0;
}

// Needs a table opened by PdxOpenSource. Starts the count again and opens the record buffer that
// the following fetches share.
LRESULT PdxFetchFirstRow(HWND window, HGLOBAL block, HGLOBAL row) {
  Locked in(window);
  if (!in) return 0;
  if (!in->table) {
    DffSetStatus(block, ZTT_STATUS_FAILED);
    return 0;
  }
  CloseRecord(*in);
  in->counter = 0;
  if (PdxShowError(PXRecBufOpen(in->table, &in->record))) {
    // Leaves no doubtful handle behind for CloseRecord or PdxDestroy to close.
    in->record = 0;
    DffSetStatus(block, ZTT_STATUS_FAILED);
    return 0;
  }
  return PdxFetchRow(*in, block, row, false);
}

// Depends on the buffer opened by PdxFetchFirstRow; without it the answer is -1.
LRESULT PdxFetchNextRow(HWND window, HGLOBAL block, HGLOBAL row) {
  Locked in(window);
  if (!in) return 0;
  return PdxFetchRow(*in, block, row, true);
}

// ---- export ----

// The counted width of each column, or the status that refuses the block.
WORD PdxCheckColumns(HWND window, ZttBlock* h) {
  DWORD sum = 0;
  for (WORD i = 0; i < h->columnCount; ++i) {
    ZttColumn& z = h->columns[i];
    switch (z.type) {
      case DBTYPE_INTEGER: case DBTYPE_SMALLINT: case DBTYPE_FLOAT: case DBTYPE_DECIMAL:
        // Each number counts 15 toward the record, whatever width the caller stated, so 255
        // numbers make 3825 and pass.
        z.sourceWidth = 15, z.precision = 15;
        break;
      case DBTYPE_DATE:
        z.sourceWidth = 4;
        break;
      case DBTYPE_VARCHAR: case DBTYPE_CHAR:
        // A text of no stated width takes its row text's width.
        if (!z.sourceWidth) z.sourceWidth = static_cast<BYTE>(std::clamp<int>(z.textWidth - 1, 1, 255));
        break;
      default:
        Box(window, IDS_PDX_COPYCAPTION, IDS_PDX_BADTYPE, MB_ICONSTOP, z.name);
        return ZTT_STATUS_REFUSED;
    }
    sum += z.sourceWidth;
  }
  // Sixteen texts of 255 make 4080 and are refused; exactly 4000 still passes.
  if (sum > static_cast<DWORD>(kMaxRecord)) {
    Box(window, IDS_PDX_COPYCAPTION, IDS_PDX_TOOWIDE, MB_ICONSTOP);
    return ZTT_STATUS_TOOWIDE;
  }
  return ZTT_STATUS_OK;
}

void PdxCleanNames(ZttBlock* h) {
  for (WORD i = 0; i < h->columnCount; ++i) {
    // The length is bounded because a name may fill its whole array without a terminator.
    std::string name(h->columns[i].name, strnlen(h->columns[i].name, sizeof h->columns[i].name));
    // Cutting comes before trimming, so leading blanks use up part of the 25 characters: two
    // blanks in front of a long name leave 23.
    if (name.size() > 25) name.resize(25);
    // A name made of blanks becomes empty.
    name.erase(0, name.find_first_not_of(' ') == std::string::npos ? name.size() : name.find_first_not_of(' '));
    // The first mark of each kind: quote, square bracket, hash, round bracket.
    for (const char* kind : {"\"", "[]", "#", "()"}) {
      // Looks for either mark of a pair and replaces one: "Price (DM)" becomes "Price _DM)".
      size_t at = name.find_first_of(kind);
      if (at != std::string::npos) name[at] = '_';
    }
    lstrcpyn(h->columns[i].name, name.c_str(), sizeof h->columns[i].name);
  }
}

void PdxUniqueNames(ZttBlock* h) {
  // A raised first letter can meet another name, so passes repeat until one changes nothing. Qty,
  // Qty, Rty becomes Qty, Rty, Rty and then Qty, Rty, Sty.
  for (bool changed = true; changed;) {
    changed = false;
    for (WORD j = 0; j < h->columnCount; ++j)
      for (WORD k = static_cast<WORD>(j + 1); k < h->columnCount; ++k) {
        char* later = h->columns[k].name;
        // An empty name has no first letter to raise and is left alone.
        if (!later[0] || std::strcmp(later, h->columns[j].name) != 0) continue;
        later[0] = later[0] == 'Z' ? 'A' : static_cast<char>(later[0] + 1);
        changed = true;
      }
  }
}

// The columns are checked before any output exists, so a refused block leaves no file behind.
// Afterwards the table stays open in the instance for PdxWriteRow.
LRESULT PdxOpenExport(HWND window, HGLOBAL block, LPCSTR target) {
  Locked in(window);
  if (!in || !target || !*target) return FALSE;
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  if (!h) return FALSE;
  // Failure is assumed from the start, so later exits need no status of their own; success sets it
  // at the end.
  h->status = ZTT_STATUS_FAILED;
  auto done = [&](BOOL ok) {
    GlobalUnlock(block);
    return ok;
  };
  if (h->columnCount > kMaxFields) {
    Box(window, IDS_PDX_COPYCAPTION, IDS_PDX_TOOMANYFIELDS, MB_ICONSTOP);
    return done(FALSE);
  }
  // Relies on ZTT_STATUS_OK being zero: any other status enters the branch.
  if (WORD status = PdxCheckColumns(window, h)) {
    h->status = status;
    return done(FALSE);
  }
  // Cleaning comes first because it can make names equal: "A[" and "A(" both turn into "A_".
  PdxCleanNames(h);
  PdxUniqueNames(h);
  if (!DffCreateOutput(in->common, target, kCaption)) return done(FALSE);
  std::vector<std::string> names, types;
  for (WORD i = 0; i < h->columnCount; ++i) {
    const ZttColumn& z = h->columns[i];
    std::string name = z.name;
    // Converts a copy, in place and byte for byte; the block's own name stays ANSI.
    AnsiToOem(name.c_str(), name.data());
    names.push_back(name);
    switch (z.type) {
      case DBTYPE_SMALLINT: types.push_back("S"); break;
      case DBTYPE_DATE: types.push_back("D"); break;
      case DBTYPE_VARCHAR: case DBTYPE_CHAR: {
        char width[8];
        STRGINTTOSTR(z.sourceWidth, width);
        types.push_back(std::string("A") + width);
        break;
      }
      // INTEGER, FLOAT and DECIMAL all become Paradox numbers; types with no counterpart were
      // refused by PdxCheckColumns.
      default: types.push_back("N"); break;
    }
  }
  // The pointers are taken after both vectors are complete. A push_back in between could move the
  // strings and leave pointers to their old places.
  std::vector<LPSTR> namePointers, typePointers;
  for (auto& n : names) namePointers.push_back(n.data());
  for (auto& t : types) typePointers.push_back(t.data());
  if (PdxShowError(PxSetCreateMode(0)) ||
      PdxShowError(PXTblCreate(in->common.tempPath, h->columnCount, namePointers.data(), typePointers.data())))
    return done(FALSE);
  if (PdxShowError(PXTblOpen(in->common.tempPath, &in->table, 0, 0))) {
    // Keeps PdxWriteRow and PdxDestroy from using a table that did not open.
    in->table = 0;
    return done(FALSE);
  }
  h->status = ZTT_STATUS_OK;
  return done(TRUE);
}

// The date parts of a row's date text, by the column's picture when it has one.
BOOL PdxParseDate(const std::string& text, BYTE type, const std::string& picture, int* day, int* month, int* year) {
  ValueConvDesc d;
  ToolsConvInit(&d);
  d.lpszSource = text.c_str();
  d.wKind = type == DBTYPE_DATETIME ? TCK_DATETIME : TCK_DATE;
  bool ok = false;
  if (!picture.empty()) {
    d.lpszInPicture = picture.c_str();
    ok = ToolsParseDateTimePicture(&d);
  }
  // A text that does not fit its column's picture gets a second try without one.
  if (!ok) {
    d.lpszInPicture = nullptr;
    ok = ToolsParseDateTime(&d);
  }
  // A result without a year is no date, even if the parser accepted the text.
  if (!ok || !d.parts.year) return FALSE;
  *day = d.parts.day, *month = d.parts.month, *year = d.parts.year;
  return TRUE;
}

// Serves first and later rows alike, since the table is already open. Fields are collected in a
// record buffer and appended together, so a failing field adds no partial record.
LRESULT PdxWriteRow(HWND window, HGLOBAL block, HGLOBAL row) {
  Locked in(window);
  if (!in || !in->table) return FALSE;
  // Cleared first, so that an early return also counts as a failed write when PdxDestroy commits.
  in->common.committed = 0;
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  if (!h) return FALSE;
  const char* buffer = static_cast<const char*>(GlobalLock(row));
  DWORD size = buffer ? GlobalSize(row) : 0;
  RECORDHANDLE record = 0;
  bool ok = buffer && !PdxShowError(PXRecBufOpen(in->table, &record));
  // A buffer that was not opened must not be closed below.
  if (!ok) record = 0;
  ok = ok && !PdxShowError(PXRecBufEmpty(record));
  for (WORD i = 0; ok && i < h->columnCount; ++i) {
    const ZttColumn& z = h->columns[i];
    if (z.type < DBTYPE_INTEGER || z.type > DBTYPE_DATE || z.type == DBTYPE_LONGVARCHAR) continue;
    FIELDHANDLE field = static_cast<FIELDHANDLE>(i + 1);
    std::string text = DffColumnText(h, i, buffer, size);
    std::string picture = DffColumnPicture(block, h, i);
    if (text.empty()) {
      ok = !PdxShowError(PXPutBlank(record, field));
      continue;
    }
    switch (z.type) {
      case DBTYPE_SMALLINT: case DBTYPE_INTEGER: case DBTYPE_FLOAT: case DBTYPE_DECIMAL: {
        // A text that reads as no number fails the row rather than storing another value.
        std::string plain = DffPlainNumberText(text.c_str(), picture.c_str());
        char* end = nullptr;
        double value = plain.empty() ? 0 : std::strtod(plain.c_str(), &end);
        // The number must reach to the end of the text: "12abc" stops at the a and fails the row.
        if (plain.empty() || (end && *end)) {
          ok = false;
        } else if (z.type == DBTYPE_SMALLINT) {
          // -32768 is refused although a short could hold it, and 2.5 fails because its whole part
          // differs. The range is tested before the cast to long, which is undefined for values
          // that do not fit.
          ok = value >= -32767 && value <= 32767 && value == static_cast<double>(static_cast<long>(value)) &&
               !PdxShowError(PXPutShort(record, field, static_cast<short>(value)));
        } else {
          ok = !PdxShowError(PXPutDoub(record, field, value));
        }
        break;
      }
      case DBTYPE_VARCHAR: case DBTYPE_CHAR:
        AnsiToOem(text.c_str(), text.data());
        // A text longer than its field is not shortened: the engine reports an error and the row
        // fails.
        ok = !PdxShowError(PXPutAlpha(record, field, text.c_str()));
        break;
      case DBTYPE_DATE: {
        // A text that reads as no date fails the row rather than leaving the field blank.
        int day = 0, month = 0, year = 0;
        long date = 0;
        ok = PdxParseDate(text, z.type, picture, &day, &month, &year) &&
             !PdxShowError(PXDateEncode(month, day, year, &date)) && !PdxShowError(PXPutDate(record, field, date));
        break;
      }
    }
  }
  ok = ok && !PdxShowError(PXRecAppend(in->table, record));
  // The buffer lives for one row and is closed whether the append worked or not.
  if (record) PXRecBufClose(record);
  if (buffer) GlobalUnlock(row);
  h->status = ok ? ZTT_STATUS_OK : ZTT_STATUS_FAILED;
  GlobalUnlock(block);
  // Holds the outcome of the latest row.
  in->common.committed = ok ? 1 : 0;
  return ok ? TRUE : FALSE;
}

// The order matters: record buffer, table, commit, instance memory, engine. Each step needs what
// the later ones take away.
void PdxDestroy(HWND window) {
  // Copied out of the instance, because the memory is gone by the time PXExit is due. The inner
  // block ends the lock before DffFreeRecord.
  bool engine = false;
  {
    Locked in(window);
    if (!in) return;
    if (in->record) PXRecBufClose(in->record), in->record = 0;
    // Closing writes a created table out: only then can it be moved.
    if (in->table && PdxShowError(PXTblClose(in->table))) in->common.committed = 0;
    in->table = 0;
    DffCommit(in->common, kCaption);
    engine = in->engine != 0;
  }
  DffFreeRecord(window);
  // Skipped for a window whose PXWinInit failed, since there is no engine to end.
  if (engine) PXExit();
}

// The calls DffTransferProc makes for the kernel's messages. Both write entries share one
// function, because openExport has already created the table.
const DffTransferProcs kPdxProcs = {
    .openSource = PdxOpenSource,
    .fetchFirstRow = PdxFetchFirstRow,
    .fetchNextRow = PdxFetchNextRow,
    .openExport = PdxOpenExport,
    .writeFirstRow = PdxWriteRow,
    .writeNextRow = PdxWriteRow,
    .destroy = PdxDestroy,
};

}  // namespace

extern "C" {

BOOL CALLBACK DLGGETPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The buffer's address arrives with WM_INITDIALOG alone, so it is kept for the later OK. Being
  // static, it serves one dialog at a time.
  static LPSTR buffer = nullptr;
  switch (message) {
    case WM_INITDIALOG:
      buffer = reinterpret_cast<LPSTR>(lParam);
      SetDlgItemText(dialog, IDC_PDX_PASSWORD, buffer ? buffer : "");
      // PdxCheckPassword passes a cleared buffer, so OK starts disabled and EN_CHANGE enables it
      // once something is typed.
      EnableWindow(GetDlgItem(dialog, IDOK), buffer && buffer[0]);
      SetFocus(GetDlgItem(dialog, IDC_PDX_PASSWORD));
      // The 16-bit form of the message: start and end of the selection are packed into lParam.
      SendDlgItemMessage(dialog, IDC_PDX_PASSWORD, EM_SETSEL, 0, MAKELONG(0, 32767));
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_PDX_PASSWORD:
          // In 16-bit Windows the notification code of WM_COMMAND is in the high word of lParam.
          if (HIWORD(lParam) == EN_CHANGE)
            EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLength(GetDlgItem(dialog, IDC_PDX_PASSWORD)) > 0);
          return TRUE;
        case IDOK:
          if (buffer) GetDlgItemText(dialog, IDC_PDX_PASSWORD, buffer, 128);
          EndDialog(dialog, TRUE);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, FALSE);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

LRESULT CALLBACK DFFPDXWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case DFFM_SETOWNER: {
      Locked in(window);
      // Must arrive before the source is opened, since the password prompt appears during that
      // call. The message still goes on to the frame afterwards.
      if (in) in->owner = reinterpret_cast<HWND>(wParam);
      break;
    }
  }
  return DffTransferProc(kPdxProcs, window, message, wParam, lParam);
}

int LIBMAIN(HINSTANCE instance, WORD, WORD, LPSTR) { return DffStartLibrary(instance, DFFPDXWNDPROC, &g_module); }

int WEP(int) { return 1; }

HWND DFFINITIALIZE(HINSTANCE owner, LPCSTR) {
  bool recordFailed = false;
  HWND window = DffCreateWindow(g_module, owner, sizeof(PdxInstance), &recordFailed);
  if (!window) {
    // A box is shown when the instance memory was the cause; other window failures return null
    // quietly.
    if (recordFailed) Box(nullptr, IDS_PDX_ERRORCAPTION, IDS_PDX_NOMEMORY, MB_ICONSTOP);
    return nullptr;
  }
  // Set before the engine starts, so that an error of PXWinInit already has an owner for its box.
  g_lastWindow = window;
  char name[20] = {};
  LoadString(g_module, IDS_PDX_CLASS, name, sizeof name);
  if (PdxShowError(PXWinInit(name, 0))) {
    // The engine flag is not yet set, so PdxDestroy does not call PXExit for this window.
    DestroyWindow(window);
    return nullptr;
  }
  Locked(window)->engine = 1;
  return window;
}

}  // extern "C"

namespace {
// The buffer reaches the dialog as the lParam of WM_INITDIALOG; the result is the value given to
// EndDialog, or -1.
int PdxAskPassword(HWND owner, LPSTR buffer) {
  return DialogBoxParam(g_module, "GetPassword", owner, DLGGETPASSWORD, reinterpret_cast<LPARAM>(buffer));
}
}  // namespace

// Callers look these up by name through GetProcAddress, as the tests do with DFFINITIALIZE and
// PdxErrorText, so renaming one breaks them.
ORVEK_EXPORTS(
  ORVEK_EXPORT(LIBMAIN)
  ORVEK_EXPORT(WEP)
  ORVEK_EXPORT(DFFINITIALIZE)
  ORVEK_EXPORT(DFFPDXWNDPROC)
  ORVEK_EXPORT(DLGGETPASSWORD)
  ORVEK_EXPORT(PdxErrorText))
