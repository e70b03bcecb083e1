// CSVFLT: rows to and from text files of separated values. Import reads the file line by
// line through the CSV reader and hands each field to the block column of its position
// (a CSV file describes no columns: the kernel gives the block its columns before the
// first fetch). Export writes one line per row, CR LF ended, fields separated by the list
// separator: texts, dates and times quoted with inner quotes doubled, numbers bare.
// No header line is written or expected.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "common/csv_reader.h"
#include "filters/csv/csv_resource.h"
#include "filters/frame/dff_frame.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/win/exports.h"

namespace {

HINSTANCE g_module = nullptr;

// The instance record (window word 0).
struct CsvInstance {
  DffCommon common;
  OFSTRUCT open;
  HFILE file;       // the import's source or the export's temporary file; HFILE_ERROR none
  BOOL fileOpen;
  HLOCAL reader;    // the reader of an import, the line collector of an export
};

WORD ImportKind(BYTE type) {
  switch (type) {
    case DBTYPE_INTEGER: case DBTYPE_SMALLINT: case DBTYPE_FLOAT: case DBTYPE_DECIMAL: return CSV_KIND_NUMBER;
    case DBTYPE_VARCHAR: case DBTYPE_CHAR: case DBTYPE_LONGVARCHAR: return CSV_KIND_TEXT;
    case DBTYPE_DATE: return CSV_KIND_DATE;
    case DBTYPE_TIME: return CSV_KIND_TIME;
    case DBTYPE_DATETIME: return CSV_KIND_DATETIME;
    default: return CSV_KIND_NONE;
  }
}

WORD ExportKind(BYTE type) {
  switch (type) {
    case DBTYPE_INTEGER: case DBTYPE_SMALLINT: case DBTYPE_FLOAT: case DBTYPE_DECIMAL:
    case DBTYPE_VARCHAR: case DBTYPE_CHAR: return CSV_KIND_TEXT;
    case DBTYPE_DATE: return CSV_KIND_DATE;
    case DBTYPE_TIME: return CSV_KIND_TIME;
    case DBTYPE_DATETIME: return CSV_KIND_DATETIME;
    default: return CSV_KIND_NONE;
  }
}

// Locks the record of the window that serves a block, for one message.
using Locked = DffLocked<CsvInstance>;

// The block's columns' kinds, one per column.
std::vector<WORD> Kinds(HGLOBAL block, WORD (*kind)(BYTE)) {
  std::vector<WORD> kinds;
  if (auto* h = static_cast<const ZttBlock*>(GlobalLock(block))) {
    for (WORD c = 0; c < h->columnCount; ++c) kinds.push_back(kind(h->columns[c].type));
    GlobalUnlock(block);
  }
  return kinds;
}

HGLOBAL CsvOpenSource(HWND window, LPCSTR fileName, int) {
  Locked in(window);
  if (!in || !fileName) return nullptr;
  HFILE f = OpenFile(fileName, &in->open, OF_READ);
  if (f == HFILE_ERROR) return nullptr;
  in->file = f;
  in->fileOpen = TRUE;
  lstrcpyn(in->common.file, fileName, DFF_PATH_MAX);
  return GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 110);
}

// Field n (from 1) of the reader's current line into out (at most size - 1 characters).
void CsvFieldText(HLOCAL reader, int n, char* out, int size) {
  const char* line = RpxCsvLockLine(reader);
  int len = 0;
  RpxCsvFindField(line ? line : "", out, size, n - 1, TRUE, &len);
  RpxCsvUnlockLine(reader);
}

// Every column's field of the current line into the row; the fields are taken in one
// walk along the line (field n is the one after n - 1 others, as a search from the line's
// start would find it).
void CsvFillRow(HLOCAL reader, HGLOBAL block, HGLOBAL row) {
  auto* h = static_cast<const ZttBlock*>(GlobalLock(block));
  char* buffer = static_cast<char*>(GlobalLock(row));
  DWORD size = GlobalSize(row);
  // The reader's record and line, locked once for the row.
  auto* r = static_cast<CsvReader*>(LocalLock(reader));
  const char* line = r ? static_cast<const char*>(GlobalLock(r->line)) : nullptr;
  const char* p = line ? line : "";
  if (h && buffer) {
    for (WORD c = 0; c < h->columnCount; ++c) {
      const ZttColumn& z = h->columns[c];
      bool fits = z.textWidth && static_cast<DWORD>(z.textOffset) + z.textWidth <= size;
      int len = 0;
      if (!*p) {
        if (fits) buffer[z.textOffset] = 0;
        continue;
      }
      if (fits && z.type != DBTYPE_LONGVARCHAR) {
        p = RpxCsvNextField(p, buffer + z.textOffset, z.textWidth, &len);
      } else {
        p = RpxCsvNextField(p, nullptr, 0, &len);
        if (fits) buffer[z.textOffset] = 0;
      }
    }
  }
  if (line) GlobalUnlock(r->line);
  if (r) LocalUnlock(reader);
  if (buffer) GlobalUnlock(row);
  if (h) GlobalUnlock(block);
}

LRESULT CsvFetchFirstRow(HWND window, HGLOBAL block, HGLOBAL row) {
  Locked in(window);
  if (!in || !in->fileOpen) return 0;
  std::vector<WORD> kinds = Kinds(block, ImportKind);
  if (in->reader) RpxCsvClose(in->reader), in->reader = nullptr;
  in->reader = RpxCsvOpen(in->file, static_cast<WORD>(kinds.size()), kinds.data(), TRUE);
  if (!in->reader) return 0;
  CsvFillRow(in->reader, block, row);
  return HandleToWord(in->reader);
}

LRESULT CsvFetchRow(HWND window, HGLOBAL block, HGLOBAL row) {
  Locked in(window);
  if (!in || !in->reader || !in->fileOpen) return -1;
  if (!RpxCsvNextRecord(in->reader, TRUE)) {
    _lclose(in->file);
    in->fileOpen = FALSE;
    return -1;
  }
  CsvFillRow(in->reader, block, row);
  return 1;
}

LRESULT CsvFetchLong(HWND window, HGLOBAL block, WORD column, HGLOBAL request) {
  Locked in(window);
  if (!in || !in->reader || !request) return FALSE;
  auto* v = static_cast<ZttLongValue*>(GlobalLock(request));
  if (!v) return FALSE;
  int n = column + 1;
  int size = RpxCsvFieldSize(in->reader, n);
  auto* value = static_cast<char*>(JMEMALLOC(static_cast<DWORD>(size) + 2));
  BOOL ok = FALSE;
  if (value) {
    CsvFieldText(in->reader, n, value, size + 1);
    v->value = value;
    v->length = static_cast<DWORD>(strlen(value));
    v->hasData = 1;
    ok = TRUE;
  }
  GlobalUnlock(request);
  return ok;
}

void CsvCaption(char (&caption)[40]) { LoadString(g_module, IDS_CSV_ERRORCAPTION, caption, sizeof caption); }

LRESULT CsvOpenExport(HWND window, HGLOBAL block, LPCSTR target) {
  Locked in(window);
  if (!in || !target) return FALSE;
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  if (!h) return FALSE;
  bool hasLong = false;
  for (WORD c = 0; c < h->columnCount; ++c) hasLong |= h->columns[c].type == DBTYPE_LONGVARCHAR;
  if (hasLong) {
    h->status = ZTT_STATUS_REFUSED;
    GlobalUnlock(block);
    return FALSE;
  }
  char caption[40];
  CsvCaption(caption);
  HFILE f = DffCreateOutput(in->common, target, caption) ? DffOutputFile(in->common.output) : HFILE_ERROR;
  if (f == HFILE_ERROR) {
    h->status = ZTT_STATUS_FAILED;
    GlobalUnlock(block);
    return FALSE;
  }
  in->file = f;
  in->fileOpen = TRUE;
  h->status = ZTT_STATUS_OK;
  GlobalUnlock(block);
  return TRUE;
}

bool CsvWriteLine(HFILE file, std::string& line) {
  line += "\r\n";
  return _lwrite(file, line.data(), static_cast<UINT>(line.size())) == line.size();
}

LRESULT CsvWriteRow(HWND window, HGLOBAL block, HGLOBAL row) {
  Locked in(window);
  if (!in || !in->reader || !in->fileOpen) return FALSE;
  in->common.committed = 0;
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  const char* buffer = static_cast<const char*>(GlobalLock(row));
  DWORD size = row ? GlobalSize(row) : 0;
  auto* r = static_cast<CsvReader*>(LocalLock(in->reader));
  char separator[3];
  RpxCsvListSeparator(separator);
  std::string line;
  for (WORD c = 0; h && r && c < h->columnCount; ++c) {
    std::string text = DffColumnText(h, c, buffer, size);
    switch (c < r->columns ? r->kinds[c] : CSV_KIND_NONE) {
      case CSV_KIND_TEXT: case CSV_KIND_DATETIME: case CSV_KIND_DATE: case CSV_KIND_TIME:
        line += '"';
        for (char ch : text) {
          if (ch == '"') line += '"';
          line += ch;
        }
        line += '"';
        break;
      case CSV_KIND_NUMBER:
        line += text;
        break;
      default:
        break;
    }
    if (c + 1 < h->columnCount) line += separator;
  }
  if (r) LocalUnlock(in->reader);
  if (buffer) GlobalUnlock(row);
  errno = 0;
  bool ok = h && CsvWriteLine(in->file, line);
  int error = errno ? errno : ENOSPC;
  if (h) {
    h->status = ok ? ZTT_STATUS_OK : ZTT_STATUS_FAILED;
    GlobalUnlock(block);
  }
  in->common.committed = ok ? 1 : 0;
  if (!ok) {
    if (in->common.output) in->common.output->Fail(error);
    char caption[40];
    CsvCaption(caption);
    DffTellWriteFailure(in->common.file, error, caption);
  }
  return ok;
}

LRESULT CsvWriteFirstRow(HWND window, HGLOBAL block, HGLOBAL row) {
  {
    Locked in(window);
    if (!in || !in->fileOpen) return FALSE;
    std::vector<WORD> kinds = Kinds(block, ExportKind);
    if (!in->reader) in->reader = RpxCsvOpen(in->file, static_cast<WORD>(kinds.size()), kinds.data(), FALSE);
    if (!in->reader) return FALSE;
  }
  return CsvWriteRow(window, block, row);
}

void CsvDestroy(HWND window) {
  {
    Locked in(window);
    if (!in) return;
    if (in->fileOpen) _lclose(in->file), in->fileOpen = FALSE;
    char caption[40];
    CsvCaption(caption);
    DffCommit(in->common, caption);
    if (in->reader) RpxCsvClose(in->reader), in->reader = nullptr;
  }
  DffFreeRecord(window);
}

const DffTransferProcs kCsvProcs = {
    .openSource = CsvOpenSource,
    .fetchFirstRow = CsvFetchFirstRow,
    .fetchNextRow = CsvFetchRow,
    .fetchLong = CsvFetchLong,
    .openExport = CsvOpenExport,
    .writeFirstRow = CsvWriteFirstRow,
    .writeNextRow = CsvWriteRow,
    .destroy = CsvDestroy,
};

}  // namespace

extern "C" {

LRESULT CALLBACK DFFCSVWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DffTransferProc(kCsvProcs, window, message, wParam, lParam);
}

int LIBMAIN(HINSTANCE instance, WORD, WORD, LPSTR) { return DffStartLibrary(instance, DFFCSVWNDPROC, &g_module); }

int WEP(int) { return 1; }

HWND DFFINITIALIZE(HINSTANCE owner, LPCSTR) {
  bool recordFailed = false;
  HWND window = DffCreateWindow(g_module, owner, sizeof(CsvInstance), &recordFailed);
  if (!window && recordFailed)
    STRGWRITETEXT(nullptr, g_module, 5, nullptr, IDS_CSV_ERRORCAPTION, IDS_CSV_NOMEMORY, MB_ICONSTOP);
  return window;
}

}  // extern "C"

ORVEK_EXPORTS(
  ORVEK_EXPORT(LIBMAIN)
  ORVEK_EXPORT(WEP)
  ORVEK_EXPORT(DFFINITIALIZE)
  ORVEK_EXPORT(DFFCSVWNDPROC))
