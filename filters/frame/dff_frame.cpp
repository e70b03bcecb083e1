/*
 * Ties a filter's hidden window to its instance record and its output file. Registration reserves
 * two extra window bytes, DffCreateWindow stores the record's local handle there, and the lock,
 * unlock and free helpers look it up again on each call, so a zero word means "no record" to them.
 * DffTransferProc hands transfer messages to the filter's own entries. An export passes through
 * DffCreateOutput and ends in DffCommit, and between the two DffCommon owns the temporary file.
 */
#include "filters/frame/dff_frame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cstring>
#include <memory>
#include <string>

#include "platform/appkrn/appkrn_services.h"

BOOL DffRegisterClass(HINSTANCE module, WNDPROC proc) {
  char name[20];
  if (LoadString(module, 1, name, sizeof name) <= 0) return FALSE;
  WNDCLASS there{};
  // The class is global and outlives this call, so a second registration under the same name would
  // fail; finding it already there counts as success.
  if (GetClassInfo(nullptr, name, &there)) return TRUE;
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  // Room for one WORD, the record's handle that SetWindowWord puts at offset 0.
  wc.cbWndExtra = 2;
  wc.hInstance = module;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1));
  wc.lpszClassName = name;
  return RegisterClass(&wc) != 0;
}

BOOL DffStartLibrary(HINSTANCE instance, WNDPROC proc, HINSTANCE* module) {
  if (*module) return TRUE;
  if (!DffRegisterClass(instance, proc)) return FALSE;
  *module = instance;
  return TRUE;
}

LRESULT DffTransferProc(const DffTransferProcs& procs, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto block = reinterpret_cast<HGLOBAL>(wParam);
  // Taken apart for every message but meaningful only where a case uses it: for DFFM_OPENSOURCE
  // and DFFM_OPENEXPORT lParam is a path pointer and this value is ignored.
  HGLOBAL row = WordToHandle<HGLOBAL>(HIWORD(lParam));
  switch (message) {
    case DFFM_OPENSOURCE:
      if (procs.openSource)
        return reinterpret_cast<LRESULT>(procs.openSource(window, reinterpret_cast<LPCSTR>(lParam), static_cast<int>(wParam)));
      break;
    case DFFM_FETCHFIRSTROW:
      if (procs.fetchFirstRow) return procs.fetchFirstRow(DffServerOf(block), block, row);
      break;
    case DFFM_FETCHNEXTROW:
      if (procs.fetchNextRow) return procs.fetchNextRow(DffServerOf(block), block, row);
      break;
    case DFFM_FETCHLONG:
      if (procs.fetchLong) return procs.fetchLong(DffServerOf(block), block, LOWORD(lParam), row);
      break;
    case DFFM_OPENEXPORT:
      if (procs.openExport) return procs.openExport(window, block, reinterpret_cast<LPCSTR>(lParam));
      break;
    case DFFM_WRITEFIRSTROW:
      if (procs.writeFirstRow) return procs.writeFirstRow(window, block, row);
      break;
    case DFFM_WRITENEXTROW:
      if (procs.writeNextRow) return procs.writeNextRow(window, block, row);
      break;
    case WM_DESTROY:
      if (procs.destroy) procs.destroy(window);
      break;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

HWND DffCreateWindow(HINSTANCE module, HINSTANCE owner, UINT recordSize, bool* recordFailed) {
  if (recordFailed) *recordFailed = false;
  char name[20];
  if (LoadString(module, 1, name, sizeof name) <= 0) return nullptr;
  HWND window = CreateWindow(name, "", WS_POPUP, 10, 10, 10, 10, nullptr, nullptr, owner, nullptr);
  if (!window) return nullptr;
  HLOCAL record = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, recordSize);
  // The window word is still zero here, so the WM_DESTROY sent by DestroyWindow reaches the
  // filter's destroy entry with no record; that entry must cope with a null DffLockRecord.
  // *recordFailed lets the caller tell this case from a window that could not be made.
  if (!record) {
    if (recordFailed) *recordFailed = true;
    DestroyWindow(window);
    return nullptr;
  }
  SetWindowWord(window, 0, HandleToWord(record));
  return window;
}

void* DffLockRecord(HWND window) {
  HLOCAL record = WordToHandle<HLOCAL>(GetWindowWord(window, 0));
  return record ? LocalLock(record) : nullptr;
}

void DffUnlockRecord(HWND window) {
  if (HLOCAL record = WordToHandle<HLOCAL>(GetWindowWord(window, 0))) LocalUnlock(record);
}

void DffFreeRecord(HWND window) {
  if (HLOCAL record = WordToHandle<HLOCAL>(GetWindowWord(window, 0))) {
    // Cleared before the free, so a later lock or a second free finds no record instead of a stale
    // handle.
    SetWindowWord(window, 0, 0);
    LocalFree(record);
  }
}

HWND DffServerOf(HGLOBAL block) {
  auto* h = static_cast<const ZttBlock*>(GlobalLock(block));
  if (!h) return nullptr;
  HWND server = h->server;
  GlobalUnlock(block);
  return server;
}

void DffSetStatus(HGLOBAL block, WORD status) {
  if (auto* h = static_cast<ZttBlock*>(GlobalLock(block))) {
    h->status = status;
    GlobalUnlock(block);
  }
}

namespace {

// The fixed temporary names earlier versions wrote in the target's folder: a file of
// ours left under one of them by an interrupted export is removed (never a link).
void RemoveOldTemporaries(LPCSTR target) {
  static const char* const kNames[] = {"CSVTMPZZ.ZZT", "DBFTMPZZ.ZZT", "DBTTMPZZ.ZZT", "PDXTMPZZ.DB", "XFRTMPZZ.ZZT"};
  std::string host = win::HostPath(target);
  size_t slash = host.rfind('/');
  if (slash == std::string::npos) return;
  for (const char* name : kNames) {
    std::string path = host.substr(0, slash + 1) + name;
    struct stat st;
    // lstat looks at the name itself, so a symbolic link fails S_ISREG and stays, as does a file
    // of another user.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid()) unlink(path.c_str());
  }
}

}  // namespace

void DffTellWriteFailure(LPCSTR file, int error, LPCSTR caption) {
  std::string text = std::string("Die Datei \"") + (file ? file : "") + "\" kann nicht geschrieben werden:\n" +
                     win::WriteFailureReason(error) + ".";
  MessageBox(nullptr, text.c_str(), caption, MB_OK | MB_ICONSTOP);
}

// The caller owns the result. The errno value is read for the box before the failed object is
// deleted.
win::FileReplacement* DffCreateReplacement(LPCSTR target, LPCSTR caption) {
  auto* output = new win::FileReplacement(win::HostPath(target ? target : ""));
  if (!output->ok()) {
    DffTellWriteFailure(target, output->error(), caption);
    delete output;
    return nullptr;
  }
  return output;
}

BOOL DffCreateOutput(DffCommon& common, LPCSTR target, LPCSTR caption) {
  assert(!common.output);
  // Stored before anything can fail, because DffCommit later names the target from here. Both path
  // fields are cut to 259 characters plus the NUL, while the replacement itself works on the full
  // target.
  lstrcpyn(common.file, target ? target : "", DFF_PATH_MAX);
  if (target) RemoveOldTemporaries(target);
  common.output = DffCreateReplacement(target, caption);
  if (!common.output) return FALSE;
  lstrcpyn(common.tempPath, win::WindowsPath(common.output->temporaryPath()).c_str(), DFF_PATH_MAX);
  common.created = 1;
  return TRUE;
}

HFILE DffOutputFile(const win::FileReplacement* output) {
  if (!output || output->descriptor() < 0) return HFILE_ERROR;
  // A duplicate, so the writer's close leaves the replacement's own descriptor open for the
  // commit. Both share one file position.
  int fd = fcntl(output->descriptor(), F_DUPFD_CLOEXEC, 0);
  return fd < 0 ? HFILE_ERROR : fd;
}

// Ownership leaves the record first, so a second call finds no output and answers TRUE. TRUE
// therefore also covers an export that was dropped, not only a replaced target.
BOOL DffCommit(DffCommon& common, LPCSTR caption) {
  std::unique_ptr<win::FileReplacement> output(common.output);
  common.output = nullptr;
  common.created = 0;
  if (!output || !common.committed) return TRUE;  // the temporary file goes with `output`
  if (output->Commit()) return TRUE;
  // The export's rows are all written, but the target cannot take them: say so, since
  // the window's end is the only moment the failure is known.
  DffTellWriteFailure(common.file, output->error(), caption);
  return FALSE;
}

std::string DffColumnText(const ZttBlock* block, WORD column, const char* row, DWORD rowSize) {
  const ZttColumn& c = block->columns[column];
  // The sum is made in DWORD, so two large WORDs cannot wrap. Offset 10 with width 6 needs a
  // rowSize of at least 16; with 15 the result is "". The column index itself is not checked
  // against columnCount.
  if (!row || !c.textWidth || static_cast<DWORD>(c.textOffset) + c.textWidth > rowSize) return "";
  const char* text = row + c.textOffset;
  return std::string(text, strnlen(text, c.textWidth));
}

// `block` and `locked` must be the same block: the handle serves the column lookup, the pointer
// gives the source table.
std::string DffColumnPicture(HGLOBAL block, const ZttBlock* locked, WORD column) {
  if (!locked || !locked->source) return "";
  int source = ZTTDBTLCOLFROMZTT(block, column);
  const TblColumn* col = source >= 0 ? TBLCOLARRAYDREF(locked->source, source) : nullptr;
  if (!col) return "";
  size_t n = strnlen(col->name, sizeof col->name);
  // Name and picture share one array, split by the name's NUL: a 5-character name puts the picture
  // at index 6. A name that leaves no byte after its NUL has no picture.
  if (n + 1 >= sizeof col->name) return "";
  return std::string(col->name + n + 1, strnlen(col->name + n + 1, sizeof col->name - n - 1));
}
