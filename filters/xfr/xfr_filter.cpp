// XFRFLT: rows to and from Excel 2.x and Lotus 1-2-3 sheets through the spreadsheet
// library. The format name given to DFFINITIALIZE picks the library's file type; import
// refuses a password-protected sheet, serves its cells row by row as texts and leaves
// the columns' names and types to the kernel; export writes one row of cells per row
// into a temporary sheet beside the target, at most 32,000 rows, and moves it over the
// target when the window is destroyed after a successful last write. Lotus sheets hold
// OEM texts, Excel sheets ANSI texts, as they are written.
//
// Every library call goes through XfrCheck: a failing call shows the library's text and
// ends the operation. The library runs from DFFINITIALIZE to WM_DESTROY.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "filters/frame/dff_frame.h"
#include "filters/xfr/xfr_resource.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/dlwbc31/dlwbc31.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"

namespace {

HINSTANCE g_module = nullptr;
HWND g_lastWindow = nullptr;  // the window of the last DFFINITIALIZE: owner of the boxes

constexpr DWORD kRowLimit = 32000;
constexpr char kCaption[] = "XFR Filterfehler!";

struct XfrInstance {
  DffCommon common;  // the target (export) or source (import) and the commit flags
  DWORD file;        // the library's file object; 0: none
  DWORD counter;     // rows fetched or written so far
  DWORD rows;        // of the imported sheet
  char type[8];      // the library's file type
  WORD kind;         // 0 Excel, else a Lotus format
  WORD library;      // the library was started for this window
};

using Locked = DffLocked<XfrInstance>;

int Box(HWND owner, WORD caption, WORD text, UINT style, LPCSTR insert = nullptr) {
  return STRGWRITETEXT(owner, g_module, 5, insert, caption, text, style);
}

// TRUE (after the library's box) when a library call failed.
BOOL XfrCheck(DWORD result) {
  if (result) return FALSE;
  WORD code = 0;
  char text[82] = {};
  if (DSYSGETERRORCODE(&code) && DSYSGETERRORMSG(code, text, 81)) {
    Box(g_lastWindow, IDS_XFR_ERRORCAPTION, IDS_XFR_LIBRARYTEXT, MB_ICONSTOP, text);
  } else {
    char caption[40] = {};
    LoadString(g_module, IDS_XFR_ERRORCAPTION, caption, sizeof caption);
    MessageBox(g_lastWindow, caption, nullptr, MB_OK | MB_ICONSTOP);
  }
  DSYSERRCLEAR();
  return TRUE;
}

struct FileType {
  const char* format;
  const char* type;
  WORD kind;
  long probeAt;  // -1: no password probe
};
const FileType kTypes[] = {{"Excel", "XLS2", 0, 8},
                           {"Lotus 1-2-3 1.0", "WKS", 1, -1},
                           {"Lotus 1-2-3 2.0", "WK1", 2, 6},
                           {"Lotus 1-2-3 3.0", "WK3", 4, -1}};

// The file type of a format name, compared exactly; null for another name.
const FileType* XfrFileType(LPCSTR format) {
  for (const FileType& t : kTypes)
    if (format && std::strcmp(format, t.format) == 0) return &t;
  return nullptr;
}

const FileType* TypeOf(const XfrInstance& in) {
  for (const FileType& t : kTypes)
    if (std::strcmp(in.type, t.type) == 0) return &t;
  return nullptr;
}

// The password record right behind the first record: Excel's FILEPASS, 1-2-3's password.
BOOL XfrIsProtected(LPCSTR fileName, const XfrInstance& in) {
  const FileType* t = TypeOf(in);
  if (!t || t->probeAt < 0) return FALSE;
  std::ifstream file(win::HostPath(fileName), std::ios::binary);
  char probe[3] = {};
  if (!file.seekg(t->probeAt) || !file.read(probe, 3)) return FALSE;
  static const unsigned char excel[3] = {0x2F, 0x00, 0x04}, lotus[3] = {0x4B, 0x00, 0x02};
  return std::memcmp(probe, in.kind == 0 ? excel : lotus, 3) == 0;
}

BOOL XfrDescribeColumns(XfrInstance& in, HGLOBAL block) {
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  if (!h) return FALSE;
  h->status = ZTT_STATUS_FAILED;
  if (in.rows == 0 || h->columnCount == 0) {  // nothing to import; no box
    GlobalUnlock(block);
    return FALSE;
  }
  DWORD cell = DOBJECTNEW(DOBJ_CELL);
  bool ok = !XfrCheck(cell);
  DWORD offset = 0;
  for (WORD i = 0; ok && i < h->columnCount; ++i) {
    WORD width = 0;
    ok = !XfrCheck(DCELLGETWIDTH(cell, &width));
    ZttColumn& z = h->columns[i];
    z.textWidth = static_cast<WORD>(width + 1);
    z.textOffset = static_cast<WORD>(offset);
    z.displayWidth = 1;
    offset += z.textWidth;
  }
  if (cell && DOBJECTDELETE(cell)) XfrCheck(0), ok = false;
  if (ok && offset <= 0xFFFF) h->rowWidth = static_cast<WORD>(offset), h->status = ZTT_STATUS_OK;
  GlobalUnlock(block);
  return ok;
}

HGLOBAL XfrOpenSource(HWND window, LPCSTR fileName, int) {
  Locked in(window);
  if (!in || !fileName || !*fileName) return nullptr;
  lstrcpyn(in->common.file, fileName, DFF_PATH_MAX);
  if (XfrIsProtected(fileName, *in)) {
    Box(window, IDS_XFR_ERRORCAPTION, IDS_XFR_PROTECTED, MB_ICONSTOP);
    return nullptr;
  }
  if (in->file) DFILECLOSE(in->file), in->file = 0;
  in->file = DFILEOPENIMPORT(fileName, "", 0);
  if (XfrCheck(in->file)) return nullptr;
  WORD columns = 0;
  DWORD rows = 0;
  if (XfrCheck(DFILEGETSIZE(in->file, &rows, &columns))) return nullptr;
  in->rows = rows;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 84u * columns + 26);
  if (!block) {
    Box(window, IDS_XFR_ERRORCAPTION, IDS_XFR_NOMEMORY, MB_ICONSTOP);
    return nullptr;
  }
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  h->columnCount = columns;
  GlobalUnlock(block);
  XfrDescribeColumns(*in, block);
  return block;
}

// The text of a number cell: a date, a time or both by its format code, else the number.
std::string NumberText(DWORD cell, HGLOBAL block, const ZttBlock* h, WORD column, bool& ok) {
  WORD code = 0;
  double value = 0;
  ok = !XfrCheck(DCELLGETFORMATCODE(cell, &code)) && !XfrCheck(DCELLGETDOUBLE(cell, &value));
  if (!ok) return "";
  bool date = code & (0x00C0 | 0x0100), time = !date && (code & 0x0400), both = !date && !time && (code & 0x0200);
  char out[64] = {};
  if (!date && !time && !both) {
    ToolsFormatDouble(value, out);
    return out;
  }
  ValueConvDesc d;
  ToolsConvInit(&d);
  WORD y = 0, m = 0, dd = 0, hh = 0, mm = 0, ss = 0;
  if (date || both) ok = !XfrCheck(DDATEDECODE(&value, &y, &m, &dd));
  if (ok && (time || both)) ok = !XfrCheck(DTIMEDECODE(&value, &hh, &mm, &ss));
  if (!ok) return "";
  d.parts.year = y, d.parts.month = m, d.parts.day = dd, d.parts.hour = hh, d.parts.minute = mm, d.parts.second = ss;
  d.wKind = date ? TCK_DATE : time ? TCK_TIME : TCK_DATETIME;
  d.lpszDest = out;
  d.wDestSize = sizeof out;
  std::string picture = DffColumnPicture(block, h, column);
  if (!picture.empty()) {
    d.lpszOutPicture = picture.c_str();
    d.bFlags = static_cast<BYTE>((d.bFlags & ~TCF_MODEMASK) | TCF_MODEPICTURE);
  }
  if (!ToolsFormatDateTime(&d)) out[0] = 0;
  return out;
}

LRESULT XfrFetchRow(XfrInstance& in, HGLOBAL block, HGLOBAL row) {
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  if (!h) return 0;
  h->status = ZTT_STATUS_OK;
  if (++in.counter > in.rows) {
    in.counter = in.rows + 1;  // stays past the end however often it is asked
    h->status = ZTT_STATUS_NODATA;
    GlobalUnlock(block);
    return -1;
  }
  DWORD cell = DOBJECTNEW(DOBJ_CELL);
  bool ok = !XfrCheck(cell);
  char* buffer = ok ? static_cast<char*>(GlobalLock(row)) : nullptr;
  DWORD size = buffer ? GlobalSize(row) : 0;
  if (ok && !buffer) h->status = ZTT_STATUS_BUFFERTOOSMALL, ok = false;
  for (WORD i = 0; ok && i < h->columnCount; ++i) {
    const ZttColumn& z = h->columns[i];
    // The whole text must fit, not just its start.
    if (!z.textWidth || static_cast<DWORD>(z.textOffset) + z.textWidth > size) {
      h->status = ZTT_STATUS_BUFFERTOOSMALL;
      ok = false;
      break;
    }
    char* text = buffer + z.textOffset;
    text[0] = 0;
    WORD type = 0;
    ok = !XfrCheck(DFILEIMPORTCELL(in.file, cell, in.counter - 1, i)) && !XfrCheck(DCELLGETTYPE(cell, &type));
    if (!ok) break;
    switch (type) {
      case DCELL_EMPTY: break;
      case DCELL_INTEGER: {
        short v = 0;
        if ((ok = !XfrCheck(DCELLGETSHORT(cell, &v)))) wsprintf(text, "%d", v);
        break;
      }
      case DCELL_NUMBER:
        // Made in the user's (ANSI) formats: no character set to convert.
        lstrcpyn(text, NumberText(cell, block, h, i, ok).c_str(), z.textWidth);
        break;
      case DCELL_TEXT:
        if ((ok = !XfrCheck(DCELLGETALPHA(cell, text, z.textWidth))) && in.kind != 0) OemToAnsi(text, text);
        break;
      default:
        h->status = ZTT_STATUS_BADTYPE;
        break;
    }
  }
  if (buffer) GlobalUnlock(row);
  if (cell && DOBJECTDELETE(cell)) XfrCheck(0), ok = false;
  if (!ok && h->status == ZTT_STATUS_OK) h->status = ZTT_STATUS_FAILED;
  GlobalUnlock(block);
  return ok ? 1 : 0;
}

LRESULT XfrFetchFirstRow(HWND window, HGLOBAL block, HGLOBAL row) {
  Locked in(window);
  if (!in) return 0;
  WORD flags = 0;
  in->counter = 0;
  if (!in->file || XfrCheck(DFILEGETFLAGS(in->file, &flags)) ||
      (!(flags & DFILE_IMPORTING) && XfrCheck(DFILEIMPORTSTART(in->file)))) {
    DffSetStatus(block, ZTT_STATUS_FAILED);
    return 0;
  }
  return XfrFetchRow(*in, block, row);
}

LRESULT XfrFetchNextRow(HWND window, HGLOBAL block, HGLOBAL row) {
  Locked in(window);
  if (!in || !in->file) return 0;
  return XfrFetchRow(*in, block, row);
}

// ---- export ----

LRESULT XfrOpenExport(HWND window, HGLOBAL block, LPCSTR target) {
  Locked in(window);
  if (!in || !target || !*target) return FALSE;
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  if (!h) return FALSE;
  auto done = [&](BOOL ok) {
    GlobalUnlock(block);
    return ok;
  };
  for (WORD i = 0; i < h->columnCount; ++i)
    if (h->columns[i].type == DBTYPE_LONGVARCHAR) {
      h->status = ZTT_STATUS_REFUSED;
      return done(FALSE);
    }
  if (h->rowCount > static_cast<LONG>(kRowLimit) &&
      STRGWRITETEXT(window, g_module, 5, nullptr, 0, IDS_XFR_TOOMANYROWS, MB_YESNO | MB_ICONQUESTION) == IDNO) {
    h->status = ZTT_STATUS_FAILED;
    return done(FALSE);
  }
  if (!DffCreateOutput(in->common, target, kCaption)) {
    h->status = ZTT_STATUS_FAILED;
    return done(FALSE);
  }
  in->file = DFILEOPENEXPORT(in->common.tempPath, in->type, 0);
  if (XfrCheck(in->file)) {
    h->status = ZTT_STATUS_FAILED;
    return done(FALSE);
  }
  h->status = ZTT_STATUS_OK;
  DWORD rows = h->rowCount > 0 ? std::min<DWORD>(static_cast<DWORD>(h->rowCount), kRowLimit) : 0;
  if (XfrCheck(DFILEPUTSIZE(in->file, rows, h->columnCount))) return done(FALSE);
  DWORD column = DOBJECTNEW(DOBJ_COLUMN);
  bool ok = !XfrCheck(column);
  for (WORD i = 0; ok && i < h->columnCount; ++i) {
    BYTE t = h->columns[i].type;
    bool wide = t == DBTYPE_FLOAT || t == DBTYPE_DATE || t == DBTYPE_TIME || t == DBTYPE_DATETIME;
    ok = !XfrCheck(DCOLPUTWIDTH(column, wide ? 25 : std::max<WORD>(h->columns[i].textWidth, 1))) &&
         !XfrCheck(DFILEPUTCOL(in->file, i, column));
  }
  if (column && DOBJECTDELETE(column)) XfrCheck(0), ok = false;
  return done(ok);
}

// The date and time parts of a row's text, by the column's picture when it has one.
BOOL XfrParseDate(NumDateParts* parts, const std::string& text, BYTE type, const std::string& picture) {
  if (text.empty()) return FALSE;
  ValueConvDesc d;
  ToolsConvInit(&d);
  d.lpszSource = text.c_str();
  d.wKind = type == DBTYPE_DATE ? TCK_DATE : type == DBTYPE_TIME ? TCK_TIME : TCK_DATETIME;
  bool ok = false;
  if (!picture.empty()) {
    d.lpszInPicture = picture.c_str();
    ok = ToolsParseDateTimePicture(&d);
  }
  if (!ok) {
    d.lpszInPicture = nullptr;
    ok = ToolsParseDateTime(&d);
  }
  if (!ok || (type != DBTYPE_TIME && !d.parts.year)) return FALSE;
  *parts = d.parts;
  return TRUE;
}

LRESULT XfrWriteRow(HWND window, HGLOBAL block, HGLOBAL row) {
  Locked in(window);
  if (!in || !in->file) return 0;
  in->common.committed = 0;
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  if (!h) return 0;
  if (in->counter >= kRowLimit) {  // past the limit: nothing written, and no failure
    ++in->counter;
    in->common.committed = 1;
    h->status = ZTT_STATUS_OK;
    GlobalUnlock(block);
    return -1;
  }
  const char* buffer = static_cast<const char*>(GlobalLock(row));
  DWORD size = buffer ? GlobalSize(row) : 0;
  DWORD cell = buffer ? DOBJECTNEW(DOBJ_CELL) : 0;
  bool ok = buffer && !XfrCheck(cell);
  for (WORD i = 0; ok && i < h->columnCount; ++i) {
    const ZttColumn& z = h->columns[i];
    ok = !XfrCheck(DCELLPUTPOSITION(cell, in->counter, i));
    std::string text = DffColumnText(h, i, buffer, size);
    std::string picture = DffColumnPicture(block, h, i);
    WORD width = 0;
    BYTE type = text.empty() ? DBTYPE_CHAR : z.type;  // an empty text is an empty text cell
    switch (ok ? type : 0) {
      case DBTYPE_SMALLINT: case DBTYPE_INTEGER: case DBTYPE_FLOAT: case DBTYPE_DECIMAL: {
        // A text that reads as no number fails the row rather than storing another value.
        std::string plain = DffPlainNumberText(text.c_str(), picture.c_str());
        char* end = nullptr;
        double value = plain.empty() ? 0 : std::strtod(plain.c_str(), &end);
        if (plain.empty() || (end && *end)) {
          ok = false;
          break;
        }
        if (type == DBTYPE_SMALLINT && value > -32768 && value <= 32767 && value == std::floor(value)) {
          ok = !XfrCheck(DCELLPUTTYPE(cell, DCELL_INTEGER)) && !XfrCheck(DCELLPUTFORMATCODE(cell, DFMT_NUMBER)) &&
               !XfrCheck(DCELLPUTSHORT(cell, static_cast<short>(value)));
          width = 5;
        } else {
          ok = !XfrCheck(DCELLPUTTYPE(cell, DCELL_NUMBER)) && !XfrCheck(DCELLPUTFORMATCODE(cell, DFMT_NUMBER)) &&
               !XfrCheck(DCELLPUTDOUBLE(cell, &value));
          width = static_cast<WORD>(z.textWidth ? z.textWidth - 1 : 0);
        }
        break;
      }
      case DBTYPE_VARCHAR: case DBTYPE_CHAR:
        if (in->kind != 0) AnsiToOem(text.c_str(), text.data());
        ok = !XfrCheck(DCELLPUTTYPE(cell, DCELL_TEXT)) && !XfrCheck(DCELLPUTFORMATCODE(cell, DFMT_TEXT)) &&
             !XfrCheck(DCELLPUTALPHA(cell, text.c_str()));
        width = static_cast<WORD>(text.size());
        break;
      case DBTYPE_DATE: case DBTYPE_TIME: case DBTYPE_DATETIME: {
        NumDateParts parts{};
        double serial = 0;
        if (!XfrParseDate(&parts, text, type, picture)) {
          ok = false;
          break;
        }
        if (type != DBTYPE_TIME) ok = !XfrCheck(DDATEENCODE(parts.year, parts.month, parts.day, &serial));
        if (ok && type != DBTYPE_DATE) ok = !XfrCheck(DTIMEENCODE(parts.hour, parts.minute, parts.second, &serial));
        WORD code = type == DBTYPE_DATE ? DFMT_DATE : type == DBTYPE_TIME ? DFMT_TIME : DFMT_DATETIME;
        ok = ok && !XfrCheck(DCELLPUTTYPE(cell, DCELL_NUMBER)) && !XfrCheck(DCELLPUTFORMATCODE(cell, code)) &&
             !XfrCheck(DCELLPUTDOUBLE(cell, &serial));
        width = 8;
        break;
      }
      default:
        continue;  // a long value or an unknown type: no cell
    }
    ok = ok && !XfrCheck(DCELLPUTWIDTH(cell, width)) && !XfrCheck(DFILEEXPORTCELL(in->file, cell, in->counter, i));
  }
  if (buffer) GlobalUnlock(row);
  if (cell && DOBJECTDELETE(cell)) XfrCheck(0), ok = false;
  if (ok) ++in->counter;
  in->common.committed = ok ? 1 : 0;
  h->status = ok ? ZTT_STATUS_OK : ZTT_STATUS_FAILED;
  GlobalUnlock(block);
  return ok ? 1 : 0;
}

LRESULT XfrWriteFirstRow(HWND window, HGLOBAL block, HGLOBAL row) {
  {
    Locked in(window);
    if (!in || !in->file) return 0;
    if (XfrCheck(DFILEEXPORTSTART(in->file))) {
      DffSetStatus(block, ZTT_STATUS_FAILED);
      return 0;
    }
  }
  return XfrWriteRow(window, block, row);
}

void XfrDestroy(HWND window) {
  bool library = false;
  {
    Locked in(window);
    if (!in) return;
    if (in->file) {
      WORD flags = 0;
      bool ok = !XfrCheck(DFILEGETFLAGS(in->file, &flags));
      if (ok && (flags & DFILE_IMPORTING)) XfrCheck(DFILEIMPORTSTOP(in->file));
      else if (ok && (flags & DFILE_EXPORTING)) ok = !XfrCheck(DFILEEXPORTSTOP(in->file));
      ok = !XfrCheck(DFILECLOSE(in->file)) && ok;
      // A sheet that could not be finished is not moved over the target.
      if (!ok) in->common.committed = 0;
      in->file = 0;
    }
    DffCommit(in->common, kCaption);
    library = in->library != 0;
  }
  DffFreeRecord(window);
  if (library) DSYSEXIT(0, 0);
}

const DffTransferProcs kXfrProcs = {
    .openSource = XfrOpenSource,
    .fetchFirstRow = XfrFetchFirstRow,
    .fetchNextRow = XfrFetchNextRow,
    .openExport = XfrOpenExport,
    .writeFirstRow = XfrWriteFirstRow,
    .writeNextRow = XfrWriteRow,
    .destroy = XfrDestroy,
};

}  // namespace

extern "C" {

LRESULT CALLBACK DFFXFRWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DffTransferProc(kXfrProcs, window, message, wParam, lParam);
}

int LIBMAIN(HINSTANCE instance, WORD, WORD, LPSTR) { return DffStartLibrary(instance, DFFXFRWNDPROC, &g_module); }

int WEP(int) { return 1; }

HWND DFFINITIALIZE(HINSTANCE owner, LPCSTR formatName) {
  bool recordFailed = false;
  HWND window = DffCreateWindow(g_module, owner, sizeof(XfrInstance), &recordFailed);
  if (!window) {
    if (recordFailed) Box(nullptr, IDS_XFR_ERRORCAPTION, IDS_XFR_NOMEMORY, MB_ICONSTOP);
    return nullptr;
  }
  g_lastWindow = window;
  const FileType* type = XfrFileType(formatName);
  if (!type) {
    Box(window, IDS_XFR_ERRORCAPTION, IDS_XFR_NOFILTER, MB_ICONSTOP);
    DestroyWindow(window);
    return nullptr;
  }
  {
    Locked in(window);
    lstrcpyn(in->type, type->type, sizeof in->type);
    in->kind = type->kind;
  }
  if (XfrCheck(DSYSINIT(0, 0))) {
    DestroyWindow(window);
    return nullptr;
  }
  Locked(window)->library = 1;
  return window;
}

}  // extern "C"

ORVEK_EXPORTS(
  ORVEK_EXPORT(LIBMAIN)
  ORVEK_EXPORT(WEP)
  ORVEK_EXPORT(DFFINITIALIZE)
  ORVEK_EXPORT(DFFXFRWNDPROC))
