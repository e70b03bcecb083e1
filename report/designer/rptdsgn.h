// The report designer's public interface: the design window class, the record a host
// creates it with, the messages a host sends it (RDXM_), the codes it sends its host
// (RDXN_) and the numbered designer commands a host maps its menu ids to.
//
// A host creates a window of the class "Orvek:Report:Design21" with a DesignCreateRecord
// as the creation parameter (null: an empty designer with its own engine and no host
// procedures). The window copies the record at creation and, when creation succeeds,
// copies it back, so that a host that passed engine window 0 learns the engine window
// the designer made. The designer then owns the engine window and destroys it with
// itself, whether it made it or was given it.
#pragma once

#include <cstddef>

#include "platform/win/win_kernel.h"
#include "platform/win/win_types.h"

#define RDX_CLASSNAME "Orvek:Report:Design21"

// ---- Host procedures ----
// Every notice to the host goes through the notify procedure; without one the parent
// gets WM_COMMAND(design window id, MAKELONG(design window, code)).
typedef LONG(CALLBACK* RdxNotifyProc)(HWND design, WORD code);
// Called when a report has been initiated (creation, New, Open); FALSE at creation or
// in New destroys the design window.
typedef BOOL(CALLBACK* RdxInitiateReportProc)(HWND design, HWND engine, WORD reportId);
// Called by the save path before the report is written.
typedef BOOL(CALLBACK* RdxBeforeSaveProc)(HWND design, HWND engine, WORD reportId);
// Nonzero when the host did the command itself.
typedef BOOL(CALLBACK* RdxCommandProc)(HWND design, HWND engine, WORD reportId, WORD hostCommand,
                                       DWORD userLong);
// Sets the window title for a changed report name.
typedef void(CALLBACK* RdxTitleProc)(HWND design, HWND engine, WORD reportId, DWORD userLong,
                                     LPCSTR reportName);
// Help: (command, 0, context), as WinHelp's HELP_CONTEXT (1), HELP_INDEX (3), HELP_HELPONHELP (4).
typedef void(CALLBACK* RdxHelpProc)(WORD command, WORD zero, DWORD data);
// The format hook (RDXM_SETHOOK type 6), asked when a field's expression changes to one
// that names an input: nonzero when it wrote the field's new format into `format`
// (80 bytes).
typedef LONG(CALLBACK* RdxExprHookProc)(HWND design, HWND engine, WORD reportId, DWORD userLong, WORD input,
                                        LPCSTR expressionText, LPSTR format);

// ---- The creation record (588 bytes) ----
// A procedure in this record is a far address the way a 16-bit host writes one: the
// procedure's export ordinal as the offset word and the instance handle of the module
// that exports it as the segment word (RdxFarProcOf). 0 is no procedure.
#define RDXCR_NEWREPORT 0x01      // start with a new report when no file is named
#define RDXCR_NOPRINTBUTTON 0x02  // preview option 2
#define RDXCR_NOCLOSEBUTTON 0x04  // preview option 1
#define RDXCR_NOBUTTONBAR 0x08    // preview option 4
#define RDXCR_DESIGNOPTION 0x10   // designer option bit 0, handed to printing
#define RDX_COMMANDMAPSIZE 128

#pragma pack(push, 1)
struct DesignCreateRecord {
  WORD engineWindow;      // 0: the designer creates one (written back)
  char reportFile[144];   // NUL-terminated; empty: no file
  OFSTRUCT fileInfo;      // as OpenFile filled it; szPathName is the full path
  WORD fileHandle;        // open for reading; the designer loads from it and closes it
  WORD options;           // RDXCR_ bits
  WORD hostWord286;       // not read by the designer
  WORD hostWord288;       // not read by the designer
  DWORD hostValue;        // kept and handed to every band window
  DWORD notifyProc;       // RdxNotifyProc
  DWORD initiateReportProc;
  DWORD beforeSaveProc;
  DWORD commandProc;      // 0: a procedure that always answers 0
  DWORD windowProc;       // messages the designer does not consume; 0: DefWindowProc
  DWORD titleProc;        // 0: the built-in title
  WORD linkDisplay;       // link display switch
  DWORD userLong;         // RDXM_GETUSERPTR / RDXM_SETUSERPTR
  WORD hostWords[4];      // edit pop-up position, object item position, first verb, verb count
  WORD commandMap[RDX_COMMANDMAPSIZE];  // entry n: the host's menu id of command n (0 none)
};
#pragma pack(pop)
static_assert(sizeof(DesignCreateRecord) == 588);
static_assert(offsetof(DesignCreateRecord, fileInfo) == 146 && offsetof(DesignCreateRecord, fileHandle) == 282);
static_assert(offsetof(DesignCreateRecord, options) == 284 && offsetof(DesignCreateRecord, hostValue) == 290);
static_assert(offsetof(DesignCreateRecord, notifyProc) == 294 && offsetof(DesignCreateRecord, titleProc) == 314);
static_assert(offsetof(DesignCreateRecord, linkDisplay) == 318 && offsetof(DesignCreateRecord, userLong) == 320);
static_assert(offsetof(DesignCreateRecord, hostWords) == 324 && offsetof(DesignCreateRecord, commandMap) == 332);

// The far address of a module's exported procedure: MAKELONG(export ordinal, instance).
inline DWORD RdxFarProcOf(HINSTANCE module, WORD ordinal) {
  return static_cast<DWORD>(MAKELONG(ordinal, HandleToWord(module)));
}

// The 12-byte print order of RDXM_PRINT: six words.
#pragma pack(push, 1)
struct RdxPrintOrder {
  WORD rangeMode;  // 1 all pages, 0 first to last
  WORD first;
  WORD last;
  WORD word3;      // goes to offset 8 of the engine's print record
  WORD copies;
  WORD word5;      // goes to offset 10
};
// The {message, wParam, lParam} record of RDXM_SENDTOBLOCKS and RDXM_SENDTOSELECTEDFIELDS.
struct RdxForwardRecord {
  WORD message;
  WORD wParam;
  LONG lParam;
};
// RDXM_READPREFERENCES out.
struct RdxPreferencesRecord {
  WORD defaultReport;
  WORD pageOutline;
  WORD initialPreview;
  WORD blockGaps;
};
#pragma pack(pop)
static_assert(sizeof(RdxPrintOrder) == 12 && sizeof(RdxForwardRecord) == 8 && sizeof(RdxPreferencesRecord) == 8);

// ---- Messages to the design window ----
#define RDXM_CLIENTTOREPORT 1025
#define RDXM_REPORTTOCLIENT 1026
#define RDXM_PIXELSTOREPORT 1027
#define RDXM_SETHOOK 1028
#define RDXM_SETLEVELSHOWN 1029
#define RDXM_SELECTOBJECT 1030
#define RDXM_GETENGINE 1031
#define RDXM_PRINT 1032
#define RDXM_GETFILENAME 1033
#define RDXM_GETUSERPTR 1034
#define RDXM_SETUSERPTR 1035
#define RDXM_FORMATBLOCK 1036
#define RDXM_SHOWBLOCK 1037
#define RDXM_SELECTTOOL 1040
#define RDXM_ISSELECTED 1041
#define RDXM_SENDTOSELECTEDFIELDS 1042
#define RDXM_SHOWPOSITION 1045
#define RDXM_SHOWWIDTH 1046
#define RDXM_MOVESELECTION 1047
#define RDXM_SENDTOBLOCKS 1048
#define RDXM_FORMATFIELDS 1049
#define RDXM_COMMAND 1050
#define RDXM_READPREFERENCES 1051
#define RDXM_SAVEAS 1052
#define RDXM_EXPRCHANGED 1053
#define RDXM_GETVERSION 1054
// The engine's result code of the last RDXM_PRINT (0 printed; RDX_NOPRINTYET before any).
#define RDXM_GETPRINTRESULT 1055
#define RDX_NOPRINTYET 0xFFFF
#define RDXM_GETRIBBONEDIT 1056
#define RDXM_SETACTIVEEDIT 1057
#define RDXM_CLEARACTIVEEDIT 1058
#define RDXM_GETACTIVEEDITDATA 1059
#define RDXM_GETACTIVEEDIT 1060
#define RDXM_FORMATLINE 1061
#define RDXM_FORMATBOX 1062
#define RDXM_GETSELECTNEW 1063
#define RDXM_SNAPTOGRID 1064
#define RDXM_TEMPSELECT 1065
#define RDXM_REFRESHRIBBON 1066
#define RDXM_UPDATERIBBONTEXT 1067
#define RDXM_SELECTBLOCKOBJECTS 1068
#define RDXM_SETFOCUS 1069
#define RDXM_QUERYSELECTION 1070
#define RDXM_GETPALETTE 1071
#define RDXM_SETOPTION 1072
#define RDXM_SETHELPPROC 1073
#define RDXM_BUSY 1074
#define RDXM_SETAUTORETURN 1075
#define RDXM_GETREPORTPATH 1076
#define RDXM_SETINIFILE 1077
#define RDXM_FORMATPICTURE 1078
#define RDXM_QUERYCLOSE 1079
#define RDXM_SETREDRAW 1080
#define RDXM_SETMAXSIZE 1081
#define RDXM_FORMATTEXT 1082
#define RDXM_SETDATEFORMAT 1083
#define RDXM_SETDATEFORMATSTOP 1084
#define RDXM_PLACEPALETTE 1085
#define RDXM_XTABDIALOG 1086
#define RDXM_XTABDIALOGS 1087
#define RDXM_SETTITLE 1088
#define RDXM_RERUNPREVIEW 1089
#ifndef RDXM_HELP
#define RDXM_HELP 0x83FF
#endif

// RDXM_SETHOOK types.
#define RDXHOOK_NOTIFY 1
#define RDXHOOK_INITIATEREPORT 2
#define RDXHOOK_BEFORESAVE 3
#define RDXHOOK_COMMAND 4
#define RDXHOOK_EXPRESSION 6

// Message an active edit control gets when it must end its edit (nonzero: accepted).
#define RDX_ENDEDIT 1124

// ---- Codes to the host ----
#define RDXN_LOWMEMORY 0x300
#define RDXN_PREVIEWSTARTED 0x400
#define RDXN_BEFORESAVE 0x401
#define RDXN_CREATED 0x500
#define RDXN_CLOSING 0x600
#define RDXN_DESTROYED 0x700
#define RDXN_PALETTECREATED 0x800
#define RDXN_PRINTBEGIN 0x900
#define RDXN_PRINTEND 0x901
#define RDXN_PAGEHEADER 0x902
#define RDXN_PAGEFOOTER 0x903
#define RDXN_REPORTHEADER 0x904
#define RDXN_REPORTFOOTER 0x905
#define RDXN_DETAIL 0x906
// Group levels 1 to 8: the level's decimal digits written as hexadecimal after 0x906
// (0x907 ... 0x909, 0x910 ... 0x914); footers 0x915 ... 0x922.
#define RDXN_GROUPHEADER1 0x907
#define RDXN_GROUPHEADER8 0x914
#define RDXN_GROUPFOOTER1 0x915
#define RDXN_GROUPFOOTER8 0x922
#define RDXN_QUERYMAXSIZE 0x923

// ---- Tools ----
#define RDXTOOL_TEXT 1
#define RDXTOOL_LINE 2
#define RDXTOOL_FIELD 3
#define RDXTOOL_SELECTOR 4
#define RDXTOOL_BOX 5
#define RDXTOOL_PICTURE 6

// ---- Designer commands ----
#define RDXC_ALIGNCENTERS 1
#define RDXC_ALIGNLEFT 2
#define RDXC_ALIGNRIGHT 3
#define RDXC_CLEAR 4
#define RDXC_CLOSE 5
#define RDXC_COLLAPSEALL 6
#define RDXC_COPY 7
#define RDXC_CUT 8
#define RDXC_QUICKREPORT 9
#define RDXC_FORMATBLOCK 10
#define RDXC_FORMATBOX 11
#define RDXC_GROUPS 12
#define RDXC_INPUTS 13
#define RDXC_FORMATFIELDS 14
#define RDXC_FORMATLINE 15
#define RDXC_EXIT 16
#define RDXC_EXPANDALL 17
#define RDXC_INSERTLINE 18
#define RDXC_LINKFIELDS 19
#define RDXC_DESIGN 20
#define RDXC_PREVIEW 21
#define RDXC_OPEN 22
#define RDXC_FIRSTPAGE 23
#define RDXC_LASTPAGE 24
#define RDXC_PAGESETUP 25
#define RDXC_NEXTPAGE 26
#define RDXC_PASTE 27
#define RDXC_NEWPREFERENCES 28
#define RDXC_PRINT 29
#define RDXC_NEW 30
#define RDXC_SAVE 31
#define RDXC_SAVEAS 32
#define RDXC_SELECTALL 33
#define RDXC_VIEWGROUPS 34
#define RDXC_RULER 35
#define RDXC_ACTUALSIZE 36
#define RDXC_FITINWINDOW 37
#define RDXC_TOOLBOX 38
#define RDXC_TOOLFIELD 39
#define RDXC_TOOLLINE 40
#define RDXC_TOOLSELECTOR 41
#define RDXC_UNDO 42
#define RDXC_PRINTALL 43
#define RDXC_BOLD 47
#define RDXC_CLOSEDESTROY 48
#define RDXC_ITALIC 49
#define RDXC_UNDERLINE 50
#define RDXC_STRIKEOUT 51
#define RDXC_ALIGNCENTERBUTTON 52
#define RDXC_ALIGNLEFTBUTTON 53
#define RDXC_ALIGNRIGHTBUTTON 54
#define RDXC_EXPRESSIONEDITOR 55
#define RDXC_LINK 56
#define RDXC_TESTDATA 57
#define RDXC_ALIGNTOGRID 58
#define RDXC_ABOUT 59
#define RDXC_RULERORIGIN 60
#define RDXC_QUICKREPORTNOASK 61
#define RDXC_PRINTERSETUP 62
#define RDXC_GRID 63
#define RDXC_FOCUSFONT 65
#define RDXC_FOCUSPOINTS 66
#define RDXC_FOCUSPOSITION 67
#define RDXC_FOCUSWIDTH 68
#define RDXC_FOCUSFORMAT 69
#define RDXC_FOCUSCONTENT 70
#define RDXC_HELPINDEX 71
#define RDXC_HELPONHELP 72
#define RDXC_UNLINKFIELDS 73
#define RDXC_PREFERENCES 74
#define RDXC_SAVEPAGES 75
#define RDXC_COPYPAGES 76
#define RDXC_PALETTE 77
#define RDXC_AUTOSELECTOR 78
#define RDXC_VARIABLES 79
#define RDXC_FORMATPICTURE 80
#define RDXC_TOOLPICTURE 81
#define RDXC_INSERTOBJECT 82
#define RDXC_OBJECTLINKS 83
#define RDXC_PASTELINK 84
#define RDXC_OBJECTVERB 85  // 85: verb 0; 86 to 95: verb n - 86
#define RDXC_OBJECTVERBLAST 95
#define RDXC_PASTEFROM 96
#define RDXC_TOTALS 97
#define RDXC_PREVIOUSPAGE 98
#define RDXC_CROSSTABS 99
#define RDXC_PASTETABS 100
#define RDXC_TOOLTEXT 101
#define RDXC_FORMATTEXT 102
#define RDXC_TABS 103
#define RDXC_BORDERS 104
#define RDXC_GOTOPAGE 105
#define RDXC_HELPTUTORIAL 106
#define RDXC_HELPKEYBOARD 107
#define RDXC_HELPCOMMANDS 108
#define RDXC_HELPPROCEDURES 109
#define RDXC_HELPGLOSSARY 110
#define RDXC_TABRULER 111
#define RDXC_COLORS 112
#define RDXC_LAST 112

extern "C" {
LRESULT CALLBACK RDXWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
}
