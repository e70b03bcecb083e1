// The kernel's string, message, memory and file helpers that every document calls.
//
// Message texts come from the caller's string table (the module instance it passes);
// "%%" in a text marks where the insert goes. Memory helpers show the kernel's
// out-of-memory box and answer 0 when a block cannot be had.
#pragma once

#include "platform/win/win.h"

// STRGWRITETEXT kinds.
#define STRG_MESSAGEBOX 1
#define STRG_STATUS 2
#define STRG_MESSAGEBOX5 5
#define STRG_STATUSTEXT 8  // a literal text (or text id) to the status line, no caption

// STRGCOORDOFPIXEL / STRGPIXELOFCOORD axes.
#define STRG_AXIS_X 0
#define STRG_AXIS_Y 1

extern "C" {

// ---- Texts and messages ----
// kind 1 or 5: a message box with text `textId` of `instance` (0: the insert itself)
// whose "%%" is replaced by the insert, caption `captionId` (0: the program's name);
// answers the button. kind 2 or 8: the text goes to the status line; answers 0.
int STRGWRITETEXT(HWND owner, HINSTANCE instance, WORD kind, LPCSTR insert, WORD captionId,
                  WORD textId, UINT style);
// Replaces the first "%%" of `text` (a buffer of `size` bytes) by `insert`; FALSE when
// there is none or the result would not fit (the text is then left as it was).
BOOL STRGMERGETEXT(HWND window, LPSTR text, LPCSTR insert, int size);
// The same with the decimal text of a number.
BOOL STRGMERGEINT(HWND window, LPSTR text, LONG value, int size);
// Shows the text on the status line and clears it after `ms` milliseconds.
void STRGWRITESTATUSANDCLEAR(HWND window, LPCSTR text, UINT ms);
// The number of texts in a StrBlock (common/str_block.h).
int STRGCOUNTBLOCKSTRINGS(HGLOBAL block);
// TRUE when both StrBlocks hold the same texts in the same order (two empty handles too).
BOOL STRGAREBLOCKSEQUAL(HGLOBAL a, HGLOBAL b);
// "creator.table.column" -> "creator.table", "column" (split at the last dot; without a
// dot the whole text is the column and the table is empty).
void STRGEXTRACTTABLECOLUMN(LPCSTR name, LPSTR table, LPSTR column);
// "creator.table" -> "creator", "table" (split at the first dot; without one the
// creator is empty).
void STRGEXTRACTUSERTABLE(LPCSTR name, LPSTR creator, LPSTR table);
// creator + "." + table, or the table alone when the creator is empty.
void STRGCONCATUSERTABLE(LPCSTR creator, LPCSTR table, LPSTR out);
// Pixels of the screen <-> device-independent units (1/1000 inch).
LONG STRGCOORDOFPIXEL(int pixels, WORD axis);
int STRGPIXELOFCOORD(LONG units, WORD axis);
// An identifier of size-1 random upper-case letters and digits, starting with a letter.
void STRGGETRANDOMIDENTIFIER(LPSTR buffer, int size);
void STRGINTTOSTR(int value, LPSTR buffer);
void STRGLONGTOSTR(LONG value, LPSTR buffer);
// A letter or '_' (or '#', '@', '$') first, then letters, digits, '_', '#', '@', '$';
// at most 18 characters.
BOOL STRGISVALIDSQLIDENTIFIER(LPCSTR name);

// ---- Memory ----
HGLOBAL MEMGLOBALALLOC(HWND owner, UINT flags, DWORD size);
HGLOBAL MEMGLOBALREALLOC(HWND owner, HGLOBAL block, DWORD size, UINT flags);
// A moveable copy of the whole block.
HGLOBAL MEMCOPYSEGMENT(HWND owner, HGLOBAL block);
// A copy allocated with `flags` (GMEM_DDESHARE for the clipboard and DDE).
HGLOBAL MEMCOPYSEGMENTNF(HWND owner, HGLOBAL block, UINT flags);
// Blocks of the kernel's far heap; JMEMFREE(null) does nothing.
LPVOID JMEMALLOC(DWORD size);
void JMEMFREE(LPVOID block);
DWORD JMEMSIZE(LPVOID block);
// Grows or shrinks a block, keeping its bytes; new bytes are zero. Null (after the
// out-of-memory box) leaves the old block as it was; a null block is allocated.
LPVOID JMEMREALLOC(LPVOID block, DWORD size);

// ---- Files ----
// The kernel's help file, "APPKRN.HLP" in the help folder.
void FLTLGETHELPPATHNAME(LPSTR buffer, int size);
// 0 on success.
int FLTLREMOVE(LPCSTR path);
int FLTLRENAME(LPCSTR from, LPCSTR to);
// The file part of a path (after the last '\\', '/' or ':').
void FLTLSEPARATEPATHFILE(LPCSTR path, LPSTR file);

}  // extern "C"
