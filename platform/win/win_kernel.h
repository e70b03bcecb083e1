// KERNEL: memory, atoms, strings, files, INI files, modules and the small system calls.
//
// Memory. Global and local blocks are reached through 16-bit handles (HandleTable), so
// records and window words that keep a handle in a WORD hold it literally.
//   - GlobalSize is the requested size rounded up to a multiple of 16; LocalSize rounds
//     up to a multiple of 4. The rounding never changes. A moveable block of 0 bytes is
//     a discarded one (GlobalLock answers NULL until it is reallocated); a local block
//     holds at most 0xFFF0 bytes, as a 64 KB data segment did.
//   - A block may grow in place only up to its rounded size. A reallocation without
//     GMEM_MOVEABLE (LMEM_MOVEABLE) of a fixed or locked block that would have to move
//     fails and leaves the block as it was; an unlocked moveable block may move (its
//     handle stays).
//   - Lock counts are kept for every block; GlobalFlags/LocalFlags answer them in the
//     low byte. GlobalUnlock/LocalUnlock answer TRUE while the block stays locked.
//   - A local block belongs to the module that allocated it (the shared object holding
//     the code that called LocalAlloc) and is freed when that module unloads. Local
//     handles are one 16-bit space for the process, so a handle names the same block
//     wherever it is used.
//   - With ORVEK_MOVE_BLOCKS=1 every reallocation of a moveable block that may move does
//     move, GlobalCompact/LocalCompact move every unlocked moveable block, and the bytes
//     of freed and abandoned copies are poisoned (0xDD) and kept out of reuse for a while,
//     so that a stale pointer reads poison instead of live data.
//   - A stale or foreign handle makes a call fail (NULL, 0 or FALSE), never crash.
//
// Text is Windows-1252 throughout. lstrcmp/lstrcmpi compare as the Windows ANSI
// collation does: base letters first (an umlaut beside its base letter, "ß" as "ss"),
// then accents, then case with the lower case first, so "a" < "A" < "ä" < "b" < "B".
// AnsiToOem/OemToAnsi use code page 858 (850 with the euro sign at 0xD5).
//
// Files. Paths use "\" or "/", may start with a drive letter, and are Windows-1252; on
// disk they are UTF-8. Drive X: is the folder named by $ORVEK_DRIVE_X, else by the key
// "X" of WIN.INI's section [Drives]; C: is "/" unless configured. A path without a drive
// is on the drive of the current directory. A component that does not exist in the exact
// case is looked up without regard to case (when opening, creating, deleting); a new leaf
// is created as given. HFILE values are the system's file descriptors. OpenFile's
// szPathName is the full path in Windows-1252 with the names' case on disk; a bare name
// is looked for in the current folder only (no search of other folders); share modes are
// accepted and not enforced (the host has no mandatory locks).
//
// INI files: WIN.INI and INI names without a folder live in the configuration folder
// ($ORVEK_CONFIG_HOME, else $XDG_CONFIG_HOME/orvek, else ~/.config/orvek), which is also
// the Windows directory. One cache serves the profile and the private-profile calls; every
// write goes to a temporary file that then replaces the INI file.
//
// Modules: LoadLibrary("NAME" or "NAME.DLL") loads libname.so from $ORVEK_LIB_PATH (a
// colon-separated list), else from ../lib beside the program, else from the program's
// folder. Instance handles are 16-bit values of 32 and above; values below 32 are errors.
#pragma once
#include <cerrno>
#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/win/win_types.h"

// ---- Global memory ----
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_NOTIFY 0x4000
#define GMEM_LOWER GMEM_NOT_BANKED
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
// GlobalFlags answers (the low byte is the lock count)
#define GMEM_DISCARDED 0x4000
#define GMEM_LOCKCOUNT 0x00FF

// ---- Local memory ----
#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_NOCOMPACT 0x0010
#define LMEM_NODISCARD 0x0020
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
#define LMEM_DISCARDABLE 0x0F00
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define NONZEROLHND LMEM_MOVEABLE
#define NONZEROLPTR LMEM_FIXED
#define LMEM_DISCARDED 0x4000
#define LMEM_LOCKCOUNT 0x00FF

// ---- Files ----
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_COMPAT 0x0000
#define OF_SHARE_EXCLUSIVE 0x0010
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_SHARE_DENY_READ 0x0030
#define OF_SHARE_DENY_NONE 0x0040
#define OF_PARSE 0x0100
#define OF_DELETE 0x0200
#define OF_VERIFY 0x0400
#define OF_SEARCH 0x0400
#define OF_CANCEL 0x0800
#define OF_CREATE 0x1000
#define OF_PROMPT 0x2000
#define OF_EXIST 0x4000
#define OF_REOPEN 0x8000
#define OFS_MAXPATHNAME 128

#pragma pack(push, 1)
struct OFSTRUCT {
  BYTE cBytes;      // 136
  BYTE fFixedDisk;  // nonzero: the file is not on a removable disk
  WORD nErrCode;    // DOS error code of the last failure
  BYTE reserved[4]; // DOS date and time of the file, as OF_VERIFY compares them
  char szPathName[OFS_MAXPATHNAME];  // the full path (drive letter, "\" separators)
};
#pragma pack(pop)
static_assert(sizeof(OFSTRUCT) == 136);
static_assert(offsetof(OFSTRUCT, nErrCode) == 2 && offsetof(OFSTRUCT, reserved) == 4 &&
              offsetof(OFSTRUCT, szPathName) == 8);
typedef OFSTRUCT* LPOFSTRUCT;

#define READ 0
#define WRITE 1
#define READ_WRITE 2
#define TF_FORCEDRIVE 0x80
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4

// DOS error codes left in OFSTRUCT.nErrCode
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_ACCESS 12
#define ERROR_READ_FAULT 30
#define ERROR_SHARING_VIOLATION 32
#define ERROR_FILE_EXISTS 80
#define ERROR_BUFFER_OVERFLOW 111

// ---- Misc ----
#define WF_PMODE 0x0001
#define WF_CPU286 0x0002
#define WF_CPU386 0x0004
#define WF_CPU486 0x0008
#define WF_STANDARD 0x0010
#define WF_WIN286 0x0010
#define WF_ENHANCED 0x0020
#define WF_WIN386 0x0020
#define WF_80x87 0x0400
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOGPFAULTERRORBOX 0x0002
#define SEM_NOOPENFILEERRORBOX 0x8000
#define WEP_SYSTEM_EXIT 1
#define WEP_FREE_DLL 0

extern "C" {
// The Windows version this layer answers as: 3.10 (low byte major, high byte minor).
DWORD GetVersion();
DWORD GetWinFlags();
HTASK GetCurrentTask();
void Yield();
DWORD GetFreeSpace(UINT flags);
void FatalAppExit(UINT action, LPCSTR message);
// Written to stderr (as UTF-8) only when $ORVEK_DEBUG is set and not "0".
void OutputDebugString(LPCSTR text);
UINT SetErrorMode(UINT mode);
// The data segment never moves here, so locking and unlocking it change nothing.
HGLOBAL LockSegment(UINT segment);
void UnlockSegment(UINT segment);
#define LockData(dummy) LockSegment((UINT)-1)
#define UnlockData(dummy) UnlockSegment((UINT)-1)

// ---- Global memory ----
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);  // NULL on success, the handle when it is not valid
DWORD GlobalSize(HGLOBAL block);    // 0 for an invalid handle
UINT GlobalFlags(HGLOBAL block);
// The block holding an address (its first byte or any byte inside it), else NULL.
HGLOBAL GlobalHandle(LPCVOID address);
DWORD GlobalCompact(DWORD wanted);
#define GlobalDiscard(h) GlobalReAlloc((h), 0L, GMEM_MOVEABLE)

// ---- Local memory ----
HLOCAL LocalAlloc(UINT flags, UINT bytes);
HLOCAL LocalReAlloc(HLOCAL block, UINT bytes, UINT flags);
void* LocalLock(HLOCAL block);
BOOL LocalUnlock(HLOCAL block);
HLOCAL LocalFree(HLOCAL block);
UINT LocalSize(HLOCAL block);
UINT LocalFlags(HLOCAL block);
HLOCAL LocalHandle(const void* address);
UINT LocalCompact(UINT wanted);
#define LocalDiscard(h) LocalReAlloc((h), 0, LMEM_MOVEABLE)

// ---- Atoms ----
// The local atom table and the global one are separate tables of the process. String atoms
// are 0xC000..0xFFFF and counted; integer atoms (MAKEINTATOM, "#123") are 1..0xBFFF.
ATOM AddAtom(LPCSTR name);
ATOM FindAtom(LPCSTR name);
ATOM DeleteAtom(ATOM atom);  // 0 on success, the atom otherwise
UINT GetAtomName(ATOM atom, LPSTR buffer, int size);
BOOL InitAtomTable(int size);
ATOM GlobalAddAtom(LPCSTR name);
ATOM GlobalFindAtom(LPCSTR name);
ATOM GlobalDeleteAtom(ATOM atom);
UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size);

// ---- Strings (Windows-1252) ----
int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b);
LPSTR lstrcpy(LPSTR dest, LPCSTR src);
LPSTR lstrcpyn(LPSTR dest, LPCSTR src, int size);  // at most size-1 characters and a NUL
LPSTR lstrcat(LPSTR dest, LPCSTR src);
int lstrlen(LPCSTR text);
// %[-][0][#][width][.precision][l|h](s|d|i|u|x|X|c|%); no floating point. The output
// is cut at 1,023 characters and a NUL, as Windows does; the answer is its length.
int wsprintf(LPSTR out, LPCSTR format, ...);
int wvsprintf(LPSTR out, LPCSTR format, va_list args);
// A pointer below 0x10000 is a character in its low byte: the answer is that character
// converted, in the low byte of the pointer.
LPSTR AnsiUpper(LPSTR text);
LPSTR AnsiLower(LPSTR text);
UINT AnsiUpperBuff(LPSTR text, UINT length);
UINT AnsiLowerBuff(LPSTR text, UINT length);
LPSTR AnsiNext(LPCSTR current);
LPSTR AnsiPrev(LPCSTR start, LPCSTR current);
BOOL IsCharAlpha(char c);
BOOL IsCharAlphaNumeric(char c);
BOOL IsCharUpper(char c);
BOOL IsCharLower(char c);
BOOL IsDBCSLeadByte(BYTE c);  // FALSE: the code page is single-byte
void AnsiToOem(LPCSTR ansi, LPSTR oem);
void OemToAnsi(LPCSTR oem, LPSTR ansi);
void AnsiToOemBuff(LPCSTR ansi, LPSTR oem, UINT length);
void OemToAnsiBuff(LPCSTR oem, LPSTR ansi, UINT length);

// ---- Files ----
HFILE OpenFile(LPCSTR path, OFSTRUCT* info, UINT style);
HFILE _lopen(LPCSTR path, int mode);
HFILE _lcreat(LPCSTR path, int attribute);
UINT _lread(HFILE file, LPVOID buffer, UINT count);   // (UINT)HFILE_ERROR on failure
UINT _lwrite(HFILE file, LPCSTR buffer, UINT count);  // 0 bytes cut the file here
LONG _hread(HFILE file, LPVOID buffer, LONG count);
LONG _hwrite(HFILE file, LPCSTR buffer, LONG count);
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);
// drive: a letter (with TF_FORCEDRIVE) or 0 for the temporary folder ($TEMP, $TMPDIR or
// /tmp). Name: "<folder>\~<prefix, 3 characters><4 hex digits>.TMP". With unique 0 a
// number is chosen and the file created empty; the answer is the number used, 0 on failure.
UINT GetTempFileName(BYTE drive, LPCSTR prefix, UINT unique, LPSTR tempFile);
BYTE GetTempDrive(char drive);
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
UINT GetSystemDirectory(LPSTR buffer, UINT size);  // the folder the libraries load from
UINT GetDriveType(int drive);                      // 0 = A:; 0 when not mapped

// ---- INI files ----
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer, int size);
UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue);
BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value);
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer,
                            int size, LPCSTR file);
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR file);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
// Replaces every line of the section by the "key=value" texts of `entries` (each ended by
// NUL, the list by one more), in one write of the file; FALSE for an entry that is not
// "key=value" or holds a line break.
BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR entries, LPCSTR file);

// ---- Modules ----
HINSTANCE LoadLibrary(LPCSTR name);
void FreeLibrary(HINSTANCE module);
HMODULE GetModuleHandle(LPCSTR name);  // NULL: the program
int GetModuleUsage(HINSTANCE module);
int GetModuleFileName(HINSTANCE module, LPSTR buffer, int size);
FARPROC GetProcAddress(HINSTANCE module, LPCSTR name);  // name or MAKEINTRESOURCE(ordinal)
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance);
void FreeProcInstance(FARPROC proc);
}

namespace win {

// Windows-1252 <-> UTF-8 for the edges (drawing, database, terminal, file names), by the
// codec of win_cp1252.h. A character with no Windows-1252 form, or a broken UTF-8
// sequence, becomes '?'.
std::string Utf8FromAnsi(std::string_view ansi);
std::string AnsiFromUtf8(std::string_view utf8);

// Upper case of one Windows-1252 character (letters with accents included).
char AnsiUpperChar(char c);
char AnsiLowerChar(char c);

// The host (UTF-8) path for a Windows path. Each component that does not exist in the
// exact case is looked up without regard to case; one that matches nothing is kept as
// given (so a new file is created under the name asked for). Empty when the drive is not
// mapped or the path is empty.
std::string HostPath(std::string_view windowsPath);
// The Windows form of a host path ("C:\home\..."), using the mapped drive whose root is the
// longest prefix of the path; empty when no drive holds it.
std::string WindowsPath(std::string_view hostPath);
// Deletes a file (false when it cannot be deleted; true also when it did not exist).
bool DeleteFileAt(std::string_view windowsPath);
// Renames a file, replacing the target; moves across file systems by copying.
bool RenameFileAt(std::string_view fromWindowsPath, std::string_view toWindowsPath);
// The configuration folder (host path, without a trailing '/'), created on first use.
std::string ConfigFolder();

// False when the user may not write the file or folder, or it has no write bit at all
// (the read-only attribute, which binds the superuser as well).
bool IsWritable(std::string_view hostPath);

// A file replaced in one step (see kernel_replace.cpp): written to a temporary file in
// the folder of the file a link leads to, then renamed over it keeping its mode, owner
// and link. A target that may not be written is refused (error() EACCES) before any write.
// The temporary file's name is unique and created exclusively (never through a link); it
// is locked while its replacement lives, so the program's own temporary files that no
// live replacement holds are removed when the same target is replaced again.
class FileReplacement {
 public:
  // A `secret` file (logins) is only ever readable by its owner, whatever it was before.
  explicit FileReplacement(std::string_view hostPath, bool secret = false);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  bool ok() const { return fd_ >= 0 && !error_; }
  int error() const { return error_; }              // an errno value, 0 while all is well
  int descriptor() const { return fd_; }            // the temporary file, open for writing
  const std::string& temporaryPath() const { return temp_; }  // for writers that take a path
  const std::string& target() const { return target_; }       // the file replaced
  bool Write(std::string_view bytes);
  // Takes a failure of a writer that wrote through descriptor() or temporaryPath().
  void Fail(int error) {
    if (!error_) error_ = error ? error : EIO;
  }
  // Syncs, sets mode and owner, renames, syncs the folder; false (and no temporary) on failure.
  bool Commit();
  void Abandon();

 private:
  friend bool CommitTogether(FileReplacement* const* files, size_t count, size_t* failed);
  bool Prepare();  // synced, owner and mode set: ready to be renamed
  void Close();

  std::string target_, temp_;
  int fd_ = -1;
  int error_ = 0;
  bool existed_ = false;
  unsigned mode_ = 0;
  unsigned uid_ = 0, gid_ = 0;
};

// A new empty file for a document that exists only until another part of the program
// has read it (a generated report): "PREFIX" + six characters + ".EXTENSION" in the
// folder "temp" of the configuration folder, which only the user may enter (0700; a
// folder that is not the user's own, or a link, is refused). The file is created
// exclusively (never an existing name, never through a link) and private (0600); it is
// replaced in place by FileReplacement. Answers its host path, empty when it cannot be made.
std::string CreatePrivateTemporaryFile(std::string_view prefix, std::string_view extension);

// Replaces several files as one (a table and its memo file): every file is complete and
// synced before any target changes, and the last file's rename completes the group.
// Until then each earlier target's old file is kept beside it (".NAME.~XXXXXX", XXXXXX
// the ending of the last file's temporary name); a failure puts the old files back, so
// every target is as it was, and *failed (when given) is the index of the file whose step
// failed, with its error(). A group interrupted by a kill is put back or cleaned up by
// RecoverTogether on the same targets: while the last file's temporary file is still
// there, its target is the old one and the kept files go back; once it is gone, the new
// group is whole and they are removed.
bool CommitTogether(FileReplacement* const* files, size_t count, size_t* failed = nullptr);
void RecoverTogether(const std::string* hostPaths, size_t count);

// For tests of interrupted replacements: called before each step of a replacement that
// changes a target's folder ("keep" links an old file aside, "rename" moves a file into
// or back into place, "drop" removes a kept file) with the files it moves; false fails
// the step (EIO). Null: no hook.
using ReplacementStepHook = bool (*)(const char* step, const std::string& from, const std::string& to);
void SetReplacementStepHook(ReplacementStepHook hook);

// Why a file could not be written, for an errno value, in the program's language.
std::string WriteFailureReason(int error);
// Why a file could not be opened, for an OpenFile error code (OFSTRUCT.nErrCode), in the
// program's language.
std::string OpenFailureReason(WORD openError);
// Why the file at a program path cannot be opened for reading; empty when it can.
std::string ReadFailureReason(LPCSTR path);

// Replaces a whole file with `bytes` through a FileReplacement; `error` gets the errno.
bool ReplaceFileContents(std::string_view hostPath, std::string_view bytes, int* error = nullptr,
                         bool secret = false);

// The whole value of an INI key (no buffer to cut it); false when the key is not there.
bool ReadProfileValue(LPCSTR section, LPCSTR key, LPCSTR file, std::string* value);
// Why an INI file is not read ("PATH is not a regular file", "... is larger than ...",
// "... cannot be read: REASON"); empty when it is read, or does not exist.
std::string ProfileFileProblem(LPCSTR file);

// Forgets every cached INI file, so that the next call reads the files again.
void FlushProfileCache();

// Runs the exit procedures (WEP) of all loaded libraries in the reverse order of their
// loading and unloads them. Runs by itself at process exit if nobody calls it earlier.
void RunLibraryExits();

}  // namespace win
