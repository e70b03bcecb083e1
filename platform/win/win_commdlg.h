// COMMDLG: the common file dialogs, as dialogs of our own on the dialog manager.
//
// The records keep the Windows 3.x fields and order with native types. The dialogs
// use the standard control ids (edt1 file name, lst1 files, lst2 folders, cmb1 file
// types, cmb2 drives, stc1 the folder, chx1 read-only), so a custom template
// (OFN_ENABLETEMPLATE / OFN_ENABLETEMPLATEHANDLE) works when it carries them, and tests
// drive the dialogs through automation::AnswerDialog by their captions ("Open",
// "Save As", or lpstrTitle) and these ids.
//
// A hook (OFN_ENABLEHOOK) sees every message before the dialog does and takes it by
// answering TRUE; it gets WM_INITDIALOG after the dialog is set up, with lParam the
// OPENFILENAME, and the registered message FILEOKSTRING before a name is accepted
// (answering nonzero keeps the dialog open).
#pragma once

#include "platform/win/win_types.h"

typedef UINT(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;  // the template's module, or with OFN_ENABLETEMPLATEHANDLE the template
  LPCSTR lpstrFilter;   // pairs of description and pattern, each NUL-ended, then a NUL
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;   // 1-based
  LPSTR lpstrFile;
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  UINT nFileOffset;
  UINT nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
};
typedef OPENFILENAME* LPOPENFILENAME;

#define OFN_READONLY 0x00000001L
#define OFN_OVERWRITEPROMPT 0x00000002L
#define OFN_HIDEREADONLY 0x00000004L
#define OFN_NOCHANGEDIR 0x00000008L
#define OFN_SHOWHELP 0x00000010L
#define OFN_ENABLEHOOK 0x00000020L
#define OFN_ENABLETEMPLATE 0x00000040L
#define OFN_ENABLETEMPLATEHANDLE 0x00000080L
#define OFN_NOVALIDATE 0x00000100L
#define OFN_ALLOWMULTISELECT 0x00000200L
#define OFN_EXTENSIONDIFFERENT 0x00000400L
#define OFN_PATHMUSTEXIST 0x00000800L
#define OFN_FILEMUSTEXIST 0x00001000L
#define OFN_CREATEPROMPT 0x00002000L
#define OFN_SHAREAWARE 0x00004000L
#define OFN_NOREADONLYRETURN 0x00008000L
#define OFN_NOTESTFILECREATE 0x00010000L

#define FILEOKSTRING "commdlg_FileNameOK"
#define LBSELCHSTRING "commdlg_LBSelChangedNotify"
#define HELPMSGSTRING "commdlg_help"

// Control ids of the standard templates.
#define chx1 0x0410
#define psh15 0x040E
#define stc1 0x0440
#define stc2 0x0441
#define stc3 0x0442
#define stc4 0x0443
#define stc5 0x0444
#define lst1 0x0460
#define lst2 0x0461
#define cmb1 0x0470
#define cmb2 0x0471
#define edt1 0x0480

// CommDlgExtendedError
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHINSTANCE 0x0004
#define CDERR_FINDRESFAILURE 0x0006
#define CDERR_LOADRESFAILURE 0x0007
#define CDERR_NOHOOK 0x000B
#define FNERR_SUBCLASSFAILURE 0x3001
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

extern "C" {

// TRUE with the chosen file in lpstrFile (full path) and its offsets; FALSE when the
// user cancelled (CommDlgExtendedError 0) or on an error. A buffer too small gets the
// size needed in its first two bytes (FNERR_BUFFERTOOSMALL).
BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);
// The name part of a path into title (at most size bytes); 0, or the size needed when
// the buffer is too small, or -1 for an invalid name.
short GetFileTitle(LPCSTR file, LPSTR title, WORD size);
DWORD CommDlgExtendedError();

}  // extern "C"
