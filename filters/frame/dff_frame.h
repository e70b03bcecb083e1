// The frame every data file filter stands on: the global window class registered at
// library start, DFFINITIALIZE's hidden filter window with its instance record in window
// word 0, the temporary file beside the target and the commit that replaces the target
// when the window is destroyed, and the plain number text of a row's number.
//
// A filter window's life (one transfer):
//   created (DFFINITIALIZE) -> import: DFFM_OPENSOURCE, DFFM_FETCHFIRSTROW,
//   DFFM_FETCHNEXTROW ... -1, DFFM_FETCHLONG per long column; or export: DFFM_OPENEXPORT
//   (DffCreateOutput: the temporary file exists, `output` set), DFFM_WRITEFIRSTROW,
//   DFFM_WRITENEXTROW ... (committed flag = the last write's success) -> destroyed
//   (WM_DESTROY, DffCommit): committed -> the temporary file is renamed over the target;
//   else it is removed. `output` is null again after the commit.
// So an export that failed or wrote no row leaves the target as it was. The temporary
// file is the program's one kind (win::FileReplacement): unique, created exclusively and
// never through a link, and written in place, so an export never holds its file in
// memory and a full disk needs room for it once. Every failure to write names the target
// and the system's reason in a box with the filter's caption.
#pragma once

#include <string>

#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/win.h"

#define DFF_PATH_MAX 260

// The fields every filter's instance record begins with.
struct DffCommon {
  char file[DFF_PATH_MAX];      // the caller's target (export) or source (import) file
  char tempPath[DFF_PATH_MAX];  // the temporary file (Windows path), for writers that take a path
  WORD created;                 // the temporary file exists
  WORD committed;               // the last row was written
  win::FileReplacement* output;  // the export's temporary file until the commit; null: none
};

// Library start: registers the filter's class (its name is string 1 of the module's
// string table) once; FALSE when it cannot be registered.
BOOL DffRegisterClass(HINSTANCE module, WNDPROC proc);
// A filter's LIBMAIN: the first start registers the class and keeps the instance in
// *module; later starts find it kept and answer TRUE.
BOOL DffStartLibrary(HINSTANCE instance, WNDPROC proc, HINSTANCE* module);

// The transfer messages a filter serves, with their parameters taken apart once here:
// wParam is the block, the high word of lParam the row buffer (a long value's request for
// DFFM_FETCHLONG, whose low word is the column), and a fetch goes to the window the block
// names as its server. A null entry leaves its message to DefWindowProc.
struct DffTransferProcs {
  HGLOBAL (*openSource)(HWND window, LPCSTR file, int serverType);
  LRESULT (*fetchFirstRow)(HWND server, HGLOBAL block, HGLOBAL row);
  LRESULT (*fetchNextRow)(HWND server, HGLOBAL block, HGLOBAL row);
  LRESULT (*fetchLong)(HWND server, HGLOBAL block, WORD column, HGLOBAL request);
  LRESULT (*openExport)(HWND window, HGLOBAL block, LPCSTR target);
  LRESULT (*writeFirstRow)(HWND window, HGLOBAL block, HGLOBAL row);
  LRESULT (*writeNextRow)(HWND window, HGLOBAL block, HGLOBAL row);
  void (*destroy)(HWND window);  // WM_DESTROY: close, commit, free the record
};
// The filter window procedure's body: one transfer message to its entry, anything else
// (and WM_DESTROY after the entry) to DefWindowProc.
LRESULT DffTransferProc(const DffTransferProcs& procs, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The filter window of one transfer, with a zero-filled instance record of recordSize
// bytes in window word 0; null when either cannot be made (the window is destroyed then).
HWND DffCreateWindow(HINSTANCE module, HINSTANCE owner, UINT recordSize, bool* recordFailed = nullptr);
// The window's instance record, locked (DffUnlockRecord), or null.
void* DffLockRecord(HWND window);
void DffUnlockRecord(HWND window);

// The window's instance record of type T, locked for the object's life.
template <class T>
class DffLocked {
 public:
  explicit DffLocked(HWND window) : window_(window), record_(static_cast<T*>(DffLockRecord(window))) {}
  ~DffLocked() {
    if (record_) DffUnlockRecord(window_);
  }
  DffLocked(const DffLocked&) = delete;
  DffLocked& operator=(const DffLocked&) = delete;
  T* operator->() { return record_; }
  T& operator*() { return *record_; }
  explicit operator bool() const { return record_ != nullptr; }

 private:
  HWND window_;
  T* record_;
};
// Frees the record (at WM_DESTROY).
void DffFreeRecord(HWND window);
// The filter window a block names as its server (word 14).
HWND DffServerOf(HGLOBAL block);
// Sets the block's status word.
void DffSetStatus(HGLOBAL block, WORD status);
// Export start: the temporary file that is to replace `target` (file, tempPath, created
// and output set). FALSE, after a box that names the target and the reason, when the
// target or its folder cannot be written.
BOOL DffCreateOutput(DffCommon& common, LPCSTR target, LPCSTR caption);
// A replacement of `target` (a Windows path) that a filter holds beside `output` (the
// dBASE memo file); null after the same box as DffCreateOutput's.
win::FileReplacement* DffCreateReplacement(LPCSTR target, LPCSTR caption);
// A descriptor of the temporary file for a writer that closes what it is given
// (_lclose); HFILE_ERROR when there is none.
HFILE DffOutputFile(const win::FileReplacement* output);
// The box of a target that cannot be written: "Die Datei "FILE" kann nicht geschrieben
// werden" and the reason for the errno value `error`.
void DffTellWriteFailure(LPCSTR file, int error, LPCSTR caption);
// The commit: the temporary file replaces the target when committed, else it is removed.
// FALSE when the replacement failed: the old target is kept and the user is told in a box
// with the filter's caption.
BOOL DffCommit(DffCommon& common, LPCSTR caption);
// The row's text of block column `column` in a locked row buffer: up to its NUL, never
// past its width; "" when the column lies outside the buffer.
std::string DffColumnText(const ZttBlock* block, WORD column, const char* row, DWORD rowSize);
// The picture of block column `column` (the text after the name in its source column
// record, word 8 of the block); "" when the block has no source columns or the column
// has no picture.
std::string DffColumnPicture(HGLOBAL block, const ZttBlock* locked, WORD column);

// A number text of a row (in the user's number format, by the column's picture when it
// has one) as a plain number text: '.' as the decimal point, no grouping. The result is a
// static buffer, overwritten by the next call; "" when the text is not a number.
LPSTR DffPlainNumberText(LPCSTR text, LPCSTR picture);
