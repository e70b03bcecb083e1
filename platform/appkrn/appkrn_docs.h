// The kernel's document registry and frame services: what document modules call to
// register activities, to tell the frame about closes and database changes, to share
// the per-database edit token, to reach other documents, and to install their menu,
// status indicators and modeless windows in the frame.
//
// Document type indices are 0-based in the order the types registered; -1 means none.
// The edit token answer is a dword: low word 1 granted, 2 refused (another window
// edits the database and would not give it up), high word 0.
#pragma once

#include "platform/appkrn/appkrn_protocol.h"
#include "platform/win/win.h"

// Kernel command ids of the frame's menus (documents' menus use the same ids for the
// kernel's commands; everything else goes to the active document).
#define IDM_KRN_NEW 4321
#define IDM_KRN_OPEN 4337
#define IDM_KRN_SAVE 4353
#define IDM_KRN_SAVEAS 4369
#define IDM_KRN_CLOSE 4385
#define IDM_KRN_PRINT 4417
#define IDM_KRN_PRINTSETUP 4433
#define IDM_KRN_EXIT 4449
#define IDM_KRN_UNDO 4609
#define IDM_KRN_CUT 4625
#define IDM_KRN_COPY 4641
#define IDM_KRN_PASTE 4657
#define IDM_KRN_DELETE 4673
#define IDM_KRN_CASCADE 5377
#define IDM_KRN_TILE 5393
#define IDM_KRN_ARRANGE 5409
#define IDM_KRN_CLOSEALL 5425
#define IDM_KRN_HELPINDEX 5633
#define IDM_KRN_HELPKEYS 5634
#define IDM_KRN_HELPCOMMANDS 5635
#define IDM_KRN_HELPPROCEDURES 5636
#define IDM_KRN_HELPUSING 5637
#define IDM_KRN_HELPGLOSSARY 5638
#define IDM_KRN_ABOUT 5729
// The first id of the Window menu's list of documents.
#define IDM_KRN_FIRSTCHILD 0x7F00

// DOCGETEDITTOKEN answers (low word).
#define EDITTOKEN_GRANTED 1
#define EDITTOKEN_REFUSED 2

// STATHANDLECONTROLS operations and indicator bits.
#define STAT_PREPARE 1
#define STAT_PREPARE2 2
#define STAT_SHOW 3
#define STAT_HIDE 4
#define STAT_ROWMODE 5
#define STAT_VALUES 6
#define STATIND_ROWS 0x01
#define STATIND_ROWCOUNT 0x02
#define STATIND_POSITION 0x04
#define STATIND_BACKFETCH 0x08
#define STATIND_LOCKSFREE 0x10
#define STATIND_OUTOFDATE 0x20
#define STATIND_ALL 0x3F

// Callback of DOCENUMDBSDOCUMENTS: (document window, the caller's data) -> FALSE stops.
typedef BOOL (*ENUMACTIVITYPROC)(HWND document, HWND data);

// The help callback that KDM_HELP carries in lParam: documents and dialogs call it with
// (1, 0, their help context) to open that topic.
typedef BOOL (*KRNHELPPROC)(WORD command, WORD reserved, DWORD context);
#define KRNHELP_CONTEXT 1
// Opens the topic `context` through the callback a KDM_HELP message carries (nothing
// without one); TRUE, the answer of a dialog that handled KDM_HELP.
inline BOOL KrnShowHelp(LPARAM helpProc, DWORD context) {
  if (auto help = reinterpret_cast<KRNHELPPROC>(helpProc)) help(KRNHELP_CONTEXT, 0, context);
  return TRUE;
}

// The block of DLLDOFILEDESCRIPTIONDLG.
struct FileDescriptionBlock {
  HWND owner;
  LPSTR text;        // in and out
  WORD size;         // of text, with its NUL (254)
  LPCSTR caption;
  LPCSTR filePath;   // null: no file yet
  LPCSTR label;
  LPCSTR nameFormat; // "%s/%s": the path's folder and file
  WORD reserved1;
  WORD helpContext;
  WORD reserved2;
};

extern "C" {

// ---- Registration (called from KRNREGISTERDOC) ----
BOOL REGACTIVITY(const ActivityRegInfo* info);
BOOL JOLEREGISTERSERVERACTIVITY(LPCSTR serverName, WORD typeIndex);

// ---- Documents ----
// Closing brackets (KFN_DOCCLOSING, KFN_DOCCLOSED) and database changes
// (KFN_BEGINDBCHANGE, KFN_ENDDBCHANGE: the other documents on the database are told to
// let go of their read locks before, and to execute again after).
void DOCNOTIFYFRAME(HWND document, WORD code);
DWORD DOCGETEDITTOKEN(HWND document, LPCSTR database, WORD typeIndex, WORD docType);
// Calls the type's KRNEXECUTE with the caller's database and login; nonzero on success.
LRESULT DOCEXECUTE(HWND owner, int typeIndex, WORD flag, LPVOID result, WORD reserved,
                   WORD handleArg);
HWND DOCCREATEDOCUMENT(int typeIndex, WORD mode, DocOpenInfo* open);
// Calls `proc` for every document of type code `docType` (0: any) on the database.
void DOCENUMDBSDOCUMENTS(LPCSTR database, ENUMACTIVITYPROC proc, WORD docType, HWND data);
// Sends the message to every other document on the database.
void DOCSENDMSGTOTRANSDOCS(HWND sender, LPCSTR database, UINT message, WPARAM wParam,
                           LPARAM lParam);
// 1 when another document on the database uses creator.table (KDM_USESTABLE).
BOOL DOCISTABLEUSED(HWND asker, LPCSTR database, LPCSTR table);
// Sends the message to every open document; answers the last nonzero answer.
LRESULT DOCSENDMSGTODOCUMENTS(UINT message, WPARAM wParam, LPARAM lParam);

// ---- Types, paths and settings ----
// The first type index after `after` (-1: from the start) whose capabilities hold every
// bit of `mask`; -1 when none.
int DLLQUERYCAPABILITIES(int after, WORD reserved, DWORD mask);
HWND DLLOPENACTIVITY(HWND owner, int typeIndex, LPCSTR fileName);
// Save and Save As of any open document, as the File menu runs them for the active one
// (an untitled document is saved as). `owner` is the window that asks. TRUE when the
// document is saved and has a file afterwards.
BOOL DLLSAVEACTIVITY(HWND owner, HWND document);
BOOL DLLSAVEACTIVITYAS(HWND owner, HWND document);
// The program's settings file into `buffer` of `size` bytes (KRN_MAX_PATH holds any);
// FALSE and an empty buffer when the path does not fit.
BOOL DLLGETVORNOINIPATH(LPSTR buffer, int size);
// The folder for documents' working files, ending in a backslash, into `buffer` of `size`
// bytes (KRN_MAX_PATH holds any); FALSE, an empty buffer and a note in the log when the
// path does not fit.
BOOL DLLGETVORNOWORKINGPATH(LPSTR buffer, int size);
void DLLGETDEFAULTTABLESETTINGS(HWND window, TableStyle* style);
// The date (80 bytes) and time (40 bytes) display pictures; answers the date format type:
// 0 month first, 1 day first, 2 year first.
int DLLGETDATEFORMATTYPE(LPSTR dateFormat, LPSTR timeFormat);
void DLLFATALERRORMESSAGE();
// The type index of a file from its name: `documents` nonzero matches the types' document
// filters, 0 their template filters; -1 when no type matches.
int FLTLGETTYPEFROMEXT(LPCSTR fileName, WORD documents, WORD reserved);
// The kernel's variable-pitch font (the stock ANSI_VAR_FONT); never to be deleted.
HFONT DLLGETVORNOSYSVARPITCHFONT();
BOOL DLLDOFILEDESCRIPTIONDLG(FileDescriptionBlock* block);

// ---- Frame ----
// Activation: menuAndPosition = MAKELONG(menu, position of the Window pop-up); the menu
// belongs to the kernel from here on. Deactivation: the WM_MDIACTIVATE lParam.
void MENUSETMENU(BOOL activate, WORD typeIndex, LPARAM menuAndPosition);
void STATHANDLECONTROLS(HWND window, WORD operation, WORD mask, LONG a, LONG b);
void DGTLSETDOCMODELESS(HWND modeless, WORD typeIndex);
// The type's accelerators from now on (0: none); the table stays the document's.
void DOCCHANGEACCEL(WORD typeIndex, HACCEL accelerators);
void DGTLCENTERDIALOG(HWND dialog);
// The top-left point that centres a width x height box on the owner (or the screen).
DWORD DGTLGETSCREENCENTER(HWND owner, int width, int height);
void DGTLCHOPSTATICPATH(HWND control, LPCSTR path);
BOOL DGTLISEDITWINDOW(HWND window);
// The average character width of a font (0: the window's font, else the system font).
int DGTLGETAVECHARWIDTH(HWND window, HFONT font);
void SNAPSNAPWINDOW(const RECT* from, const RECT* to, WORD steps, WORD reserved);
// A pop-up list window owned by `owner`, placed right of it; when the user closes it the
// owner gets message 1025 with the window in wParam. The low byte of `lines` is the
// number of lines shown (0: 8; its high byte is the caller's and is ignored), `chars`
// the width in characters (0: 30). The window answers the LB_ messages of its list.
HWND CREATEINFOWINDOW(HWND owner, LPCSTR caption, HINSTANCE instance, WORD lines, WORD chars);

}  // extern "C"
