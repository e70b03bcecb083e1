// COMMDLG: the common file, colour, font and print dialogs, as dialogs of our own on
// the dialog manager.
//
// The records keep the Windows 3.x fields and order with native types. The dialogs
// use the standard control ids (edt1 file name, lst1 files, lst2 folders, cmb1 file
// types, cmb2 drives, stc1 the folder, chx1 read-only), so a custom template
// (OFN_ENABLETEMPLATE / OFN_ENABLETEMPLATEHANDLE) works when it carries them, and tests
// drive the dialogs through automation::AnswerDialog by their captions ("Öffnen",
// "Speichern unter", or lpstrTitle) and these ids. Every text comes from the window
// layer's string table (resources/win/win.rc).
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

// ChooseColor: 48 basic colours and 16 custom ones (the caller's array, kept across
// calls), the colour being chosen with its red, green and blue values to type, and "Farbe
// hinzufügen". Caption "Farbe". A hook works as for the file dialogs, with lParam
// of WM_INITDIALOG the CHOOSECOLOR.
typedef UINT(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSECOLOR {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;  // Windows 3.x keeps the template's module (or template) here
  COLORREF rgbResult;
  COLORREF* lpCustColors;  // 16 colours
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
};
typedef CHOOSECOLOR* LPCHOOSECOLOR;

#define CC_RGBINIT 0x00000001L
#define CC_FULLOPEN 0x00000002L
#define CC_PREVENTFULLOPEN 0x00000004L
#define CC_SHOWHELP 0x00000008L
#define CC_ENABLEHOOK 0x00000010L
#define CC_ENABLETEMPLATE 0x00000020L
#define CC_ENABLETEMPLATEHANDLE 0x00000040L

// Control ids of the colour dialog.
#define COLOR_RED 706
#define COLOR_GREEN 707
#define COLOR_BLUE 708
#define COLOR_CURRENT 709
#define COLOR_ADD 712
#define COLOR_BOX1 720     // the first basic colour; the others follow
#define COLOR_CUSTOM1 768  // the first custom colour; the others follow

// ChooseFont: faces of the screen (and of the printer DC in hDC with CF_PRINTERFONTS),
// styles, point sizes, effects and a sample. Caption "Schriftart". CF_NOFACESEL,
// CF_NOSTYLESEL and CF_NOSIZESEL leave a field empty for mixed values and that part of
// the LOGFONT as it was unless the user picks one; Apply (psh3, with CF_APPLY) reaches the
// hook as WM_COMMAND; WM_CHOOSEFONT_GETLOGFONT sent to the dialog fills a LOGFONT with
// what is chosen now.
struct LOGFONT;
typedef UINT(CALLBACK* LPCFHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSEFONT {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;
  LOGFONT* lpLogFont;
  int iPointSize;  // tenths of a point
  DWORD Flags;
  COLORREF rgbColors;
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  HINSTANCE hInstance;
  LPSTR lpszStyle;
  UINT nFontType;
  int nSizeMin;
  int nSizeMax;
};
typedef CHOOSEFONT* LPCHOOSEFONT;

#define CF_SCREENFONTS 0x00000001L
#define CF_PRINTERFONTS 0x00000002L
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_SHOWHELP 0x00000004L
#define CF_ENABLEHOOK 0x00000008L
#define CF_ENABLETEMPLATE 0x00000010L
#define CF_ENABLETEMPLATEHANDLE 0x00000020L
#define CF_INITTOLOGFONTSTRUCT 0x00000040L
#define CF_USESTYLE 0x00000080L
#define CF_EFFECTS 0x00000100L
#define CF_APPLY 0x00000200L
#define CF_ANSIONLY 0x00000400L
#define CF_NOVECTORFONTS 0x00000800L
#define CF_NOSIMULATIONS 0x00001000L
#define CF_LIMITSIZE 0x00002000L
#define CF_FIXEDPITCHONLY 0x00004000L
#define CF_WYSIWYG 0x00008000L
#define CF_FORCEFONTEXIST 0x00010000L
#define CF_SCALABLEONLY 0x00020000L
#define CF_TTONLY 0x00040000L
#define CF_NOFACESEL 0x00080000L
#define CF_NOSTYLESEL 0x00100000L
#define CF_NOSIZESEL 0x00200000L

#define BOLD_FONTTYPE 0x0100
#define ITALIC_FONTTYPE 0x0200
#define REGULAR_FONTTYPE 0x0400
#define SCREEN_FONTTYPE 0x2000
#define PRINTER_FONTTYPE 0x4000
#define SIMULATED_FONTTYPE 0x8000

#define WM_CHOOSEFONT_GETLOGFONT (WM_USER + 1)

#define chx2 0x0411
#define psh3 0x0402
#define grp1 0x0430
#define grp2 0x0431
#define cmb3 0x0472
#define cmb4 0x0473

// PrintDlg: the printers are WIN.INI's [devices] ("name=driver,port"), the default its
// [windows] device=. "Drucken" has the range, copies, collate and print-to-file;
// "Druckereinrichtung" (PD_PRINTSETUP or its Einrichten... button) the printer, the orientation, and the
// paper size and source the chosen printer offers (cmb2, cmb3).
// hDevMode and hDevNames are moveable blocks the caller frees; PD_RETURNDC/PD_RETURNIC
// give a DC or IC of the chosen printer.
typedef UINT(CALLBACK* LPPRINTHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT(CALLBACK* LPSETUPHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

struct PRINTDLG {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;
  DWORD Flags;
  UINT nFromPage;
  UINT nToPage;
  UINT nMinPage;
  UINT nMaxPage;
  UINT nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPPRINTHOOKPROC lpfnPrintHook;
  LPSETUPHOOKPROC lpfnSetupHook;
  LPCSTR lpPrintTemplateName;
  LPCSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
};
typedef PRINTDLG* LPPRINTDLG;

#pragma pack(push, 1)
struct DEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};
#pragma pack(pop)
static_assert(sizeof(DEVNAMES) == 8);
#define DN_DEFAULTPRN 0x0001

#define PD_ALLPAGES 0x00000000L
#define PD_SELECTION 0x00000001L
#define PD_PAGENUMS 0x00000002L
#define PD_NOSELECTION 0x00000004L
#define PD_NOPAGENUMS 0x00000008L
#define PD_COLLATE 0x00000010L
#define PD_PRINTTOFILE 0x00000020L
#define PD_PRINTSETUP 0x00000040L
#define PD_NOWARNING 0x00000080L
#define PD_RETURNDC 0x00000100L
#define PD_RETURNIC 0x00000200L
#define PD_RETURNDEFAULT 0x00000400L
#define PD_SHOWHELP 0x00000800L
#define PD_ENABLEPRINTHOOK 0x00001000L
#define PD_ENABLESETUPHOOK 0x00002000L
#define PD_ENABLEPRINTTEMPLATE 0x00004000L
#define PD_ENABLESETUPTEMPLATE 0x00008000L
#define PD_ENABLEPRINTTEMPLATEHANDLE 0x00010000L
#define PD_ENABLESETUPTEMPLATEHANDLE 0x00020000L
#define PD_USEDEVMODECOPIES 0x00040000L
#define PD_DISABLEPRINTTOFILE 0x00080000L
#define PD_HIDEPRINTTOFILE 0x00100000L

#define psh1 0x0400
#define grp3 0x0432
#define rad1 0x0420
#define rad2 0x0421
#define rad3 0x0422
#define rad4 0x0423
#define edt2 0x0481
#define edt3 0x0482

#define PDERR_SETUPFAILURE 0x1001
#define PDERR_NODEFAULTPRN 0x1008
#define PDERR_RETDEFFAILURE 0x1009
#define PDERR_CREATEICFAILURE 0x100A
#define PDERR_PRINTERNOTFOUND 0x100B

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
// TRUE with the colour in rgbResult (and the custom colours written back); FALSE when
// cancelled or on an error.
BOOL ChooseColor(CHOOSECOLOR* cc);
// TRUE with the LOGFONT, iPointSize, rgbColors and nFontType filled in.
BOOL ChooseFont(CHOOSEFONT* cf);
// TRUE with the printer and the choices filled in; FALSE when cancelled or on an error
// (PDERR_NODEFAULTPRN when no printer is set up).
BOOL PrintDlg(PRINTDLG* pd);
DWORD CommDlgExtendedError();

}  // extern "C"
