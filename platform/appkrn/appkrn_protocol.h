// The protocol between the kernel and every document module: the records that cross
// the boundary, the kernel-to-document messages, the frame notification codes, the
// DDE server messages and the result-table callback slots.
//
// Records that hold only numbers, texts and handles have their exact byte layout
// (handles as 16-bit values). Records with far pointers keep their fields and order
// with native pointers.
#pragma once

#include <cstddef>

#include "platform/win/win.h"

// ---- Document-type codes and capability bits ----
// Bytes a file path from the kernel may take, the final NUL included. Buffers that receive
// paths are this size; a path that does not fit is refused, never cut (a cut path names
// another file).
#define KRN_MAX_PATH 260

#define DOCTYPE_TABLE 52
#define DOCTYPE_QUERY 54
#define DOCTYPE_FORM 55
#define DOCTYPE_CATALOG 56
#define DOCTYPE_SQL 58
#define DOCTYPE_GRAPH 59
// The kernel's own report document (report files opened in the designer).
#define DOCTYPE_REPORT 57

#define DOCCAP_SERVESDATA 0x0002L
#define DOCCAP_CREATETABLE 0x0004L
#define DOCCAP_STOREDQUERY 0x0200L

// ---- Kernel-to-document messages ----
#define KDM_GETDATABASE 1536
#define KDM_GETCAPS 1537
#define KDM_SAVEFILE 1538
#define KDM_SAVEAS 1539
#define KDM_GETTYPEINDEX 1540
#define KDM_INITMENU 1541
#define KDM_GETTYPE 1542
#define KDM_QUERYCLOSE 1543
#define KDM_CLOSE 1544
#define KDM_GETFILENAME 1547
#define KDM_REFRESH 1551
#define KDM_RELEASEEDITTOKEN 1552
#define KDM_USESTABLE 1553
#define KDM_GETLINKSTATE 1554
#define KDM_SETINIPATH 1555
#define KDM_GETCURSOR 1556
#define KDM_GETNATIVEDATA 1557
#define KDM_GETMETAFILE 1558
#define KDM_DOVERB 1559
#define KDM_SETTITLE 1561
#define KDM_GETDESCRIPTION 1562
#define KDM_SETDESCRIPTION 1563
#define KDM_RENDERFORMAT 1564
#define KDM_GETTABLESTYLE 1565
#define KDM_SETTABLESTYLE 1566
#define KDM_CURSOREVENT 1569
#define KDM_DATEFORMATCHANGED 1570
#define KDM_SETMODIFIED 1571
#define KDM_GETOLESTATE 1572
#define KDM_SETOLESTATE 1573
#define KDM_REEXECUTE 1574
#define KDM_SETROWSTATUS 1575
#define KDM_TABLECREATED 1576
#define KDM_TABLESDELETED 1578
#define KDM_VIEWCREATED 1582
#define KDM_SETPICTUREFORMAT 1585  // lParam: the picture format (SVPC_FORMAT_*)
#define KDM_SAVEPICTURE 1586       // lParam: the file name
#define KDM_VIEWSDELETED 1584
// lParam: a name (the system's text); the window that shows the document's object of
// that name, 0 when it has none (what scripts call `object:NAME`).
#define KDM_GETNAMEDWINDOW 1580
#define KDM_FIRST 1536
#define KDM_LAST 1587
#define KDM_HELP 0x83FF

// KDM_CURSOREVENT codes
#define KDM_CURSOREVENT_STOPFETCH 8
#define KDM_CURSOREVENT_EXECUTE 32

// ---- DOCNOTIFYFRAME codes ----
#define KFN_DOCCLOSING 1842
#define KFN_DOCCLOSED 1843
#define KFN_BEGINDBCHANGE 1845
#define KFN_ENDDBCHANGE 1847

// ---- Messages to the kernel's DDE server child ("Orvek:DDEServer") ----
#define DDSM_SETRENDERPROC 1025
#define DDSM_DATACHANGED 1026
#define DDSM_CLOSE 1027
#define DDSM_SETTOPIC 1028
#define DDSM_HASLINKS 1029
// Sent by the document while it handles an execute item's command that it cannot carry
// out: the client's execute is answered "not done" instead of done.
#define DDSM_REFUSEEXECUTE 1030
#define DDSM_RENDERPROC_CANRENDER 1
#define DDSM_RENDERPROC_RENDER 2
// WM_COMMAND code from the server: the document is asked to close itself.
#define DDSN_CLOSEDOCUMENT 1

// ---- Result-table callback slots (TBLM_SETPROC) ----
#define TBLM_SETPROC 1035
#define TBLPROC_YIELD 1
#define TBLPROC_CTLCOLOR 8
#define TBLPROC_FETCHROW 9
#define TBLPROC_VALIDATE 20
#define TBLPROC_DRAWROWHEADER 22
#define TBLPROC_INSERTROW 23
#define TBLPROC_COUNTROWS 24
#define TBLPROC_ISYIELDING 28

typedef BOOL (*TBLYIELDPROC)(LRESULT* result, HWND table, UINT message, WPARAM wParam,
                             LPARAM lParam);
typedef HBRUSH (*TBLCTLCOLORPROC)(HWND table, HDC dc);
typedef BOOL (*TBLFETCHROWPROC)(WORD unused, HWND table, LONG row);
typedef BOOL (*TBLVALIDATEPROC)(HWND table, WORD low, WORD high, LONG row);
typedef BOOL (*TBLDRAWROWHEADERPROC)(HWND table, HDC dc, WORD unused, WORD rowFlags,
                                     RECT* rect);
typedef BOOL (*TBLINSERTROWPROC)(HWND table);
typedef LONG (*TBLCOUNTROWSPROC)(HWND table);
typedef BOOL (*TBLISYIELDINGPROC)();

// Rows at and above this number are rows being inserted.
#define TBL_FIRSTINSERTROW 0x8000L

// ---- Transfer messages answered by documents that serve rows ----
#define DFFM_GETCONNECTION 0x3F7
#define DFFM_SETOWNER 0x3F8
#define DFFM_WRITENEXTROW 0x3F9
#define DFFM_WRITEFIRSTROW 0x3FA
#define DFFM_OPENEXPORT 0x3FB
#define DFFM_OPENSOURCE 0x3FC
#define DFFM_FETCHLONG 0x3FD
#define DFFM_FETCHNEXTROW 0x3FE
#define DFFM_FETCHFIRSTROW 0x3FF

// ---- Render procedures handed to the DDE server ----
// The first word is the DDE server window asking (its parent is the document window).
typedef BOOL (*CANRENDERFORMATPROC)(WORD server, UINT format);
typedef HGLOBAL (*RENDERFORMATPROC)(HWND server, UINT format);

#pragma pack(push, 1)

// Filled by the document in KRNREGISTERDOC; owned by the kernel.
struct DocTypeInfo {
  Handle16<HICON> icon;
  Handle16<HBITMAP> bitmap;
  WORD reserved4;
  WORD reserved6;
  WORD docType;
  BYTE reserved10[20];
  Handle16<HACCEL> accelerators;
  Handle16<HINSTANCE> instance;
  BYTE reserved34[6];
  DWORD capabilities;
  char fileFilter[7];
  char className[21];
  char versionLine[41];
  char openPrompt[81];
  char shortName[21];
  char fileTypeText[41];
  char templateFilter[7];
  char templateTypeText[41];
  BYTE reserved304[2];
  WORD reserved306;
  WORD reserved308;
  WORD reserved310;
  char newPrompt[81];
};
static_assert(sizeof(DocTypeInfo) == 393);
static_assert(offsetof(DocTypeInfo, docType) == 8 && offsetof(DocTypeInfo, accelerators) == 30 &&
              offsetof(DocTypeInfo, capabilities) == 40 && offsetof(DocTypeInfo, className) == 51 &&
              offsetof(DocTypeInfo, versionLine) == 72 && offsetof(DocTypeInfo, openPrompt) == 113 &&
              offsetof(DocTypeInfo, shortName) == 194 && offsetof(DocTypeInfo, fileTypeText) == 215 &&
              offsetof(DocTypeInfo, templateFilter) == 256 &&
              offsetof(DocTypeInfo, templateTypeText) == 263 &&
              offsetof(DocTypeInfo, reserved306) == 306 && offsetof(DocTypeInfo, newPrompt) == 312);

#define DOCOPEN_DEFAULTPOS 0x8000
#define DOCOPEN_BROWSEONLY 0x0001
#define DOCOPEN_TEMPFILE 0x0002
#define DOCOPEN_FORMUSEONLY 0x0004

// The kernel's open and execute record (KRNCREATEDOC, KRNCREATEOLEDOC, KRNEXECUTE).
// The document may write back the database, user, password and file fields.
struct DocOpenInfo {
  WORD x, y, cx, cy;
  void* resultBuffer;
  WORD handleArg;  // KRNEXECUTE of the query document: a StoredQueryBlock
  BYTE reserved[2];
  char database[65];
  char user[65];
  char password[65];
  char fileName[129];
  WORD flags;
  BYTE reserved342[2];
};

// The kernel's record for KRNCREATEOLEDOC.
struct OleOpenInfo {
  WORD isNew;  // nonzero: a new object, connect to the DocOpenInfo's database
  Handle16<HGLOBAL> nativeData;
  const char* title;
  DWORD object;
  char linkedFile[128];
  WORD state;
};

// Built on the stack for REGACTIVITY.
struct ActivityRegInfo {
  const char* serverName;
  const char* description;
  WORD oleServer;
  const char* verbs;  // a locked StrBlock
  const char* extension;
  const char* openCommand;
  const char* printCommand;  // null when none
};

#define FDI_MODE_FILE 1
#define FDI_MODE_EXPORT 2

// The record of the kernel's file dialogs (SVASDODLGSAVEAS, OPENDODLGOPEN(TEMPLATE)).
struct FileDialogInfo {
  WORD mode;
  WORD typeIndex;  // in: document type index; after an export: the chosen export type
  DWORD flags;
  WORD reserved8;
  WORD reserved10;
  char caption[40];
  char fileName[129];
  char description[256];
};
static_assert(sizeof(FileDialogInfo) == 437 && offsetof(FileDialogInfo, caption) == 12 &&
              offsetof(FileDialogInfo, fileName) == 52 &&
              offsetof(FileDialogInfo, description) == 181);

// The handle argument of the query document's KRNEXECUTE (a moveable global block).
struct StoredQueryBlock {
  char queryFile[129];
  WORD hasConditions;
  // The blocks read from the query file, owned by the caller from then on.
  Handle16<HGLOBAL> selectText;           // the SELECT text
  Handle16<HGLOBAL> sortList;             // StrBlock of (column, "ASC"/"DESC")
  Handle16<HGLOBAL> columnTitles;         // StrBlock of (column, title)
  Handle16<HGLOBAL> selectedColumns;      // StrBlock; 0 = all columns
  Handle16<HGLOBAL> effectiveSelectList;  // StrBlock
};
static_assert(sizeof(StoredQueryBlock) == 141 && offsetof(StoredQueryBlock, hasConditions) == 129 &&
              offsetof(StoredQueryBlock, selectText) == 131 &&
              offsetof(StoredQueryBlock, effectiveSelectList) == 139);

// Create parameter of the DDE server child.
struct DdeServerCreateInfo {
  char topic[128];
  char item[128];
  char service[128];
  BYTE serverBlock[256];
  WORD serverBlockResult;
};
static_assert(sizeof(DdeServerCreateInfo) == 642 &&
              offsetof(DdeServerCreateInfo, serverBlock) == 384 &&
              offsetof(DdeServerCreateInfo, serverBlockResult) == 640);

#define TCB_VIEW_TABLE 1
#define TCB_VIEW_FORM 2
#define TCB_COLFLAGS_ORDINARY 0x0203
#define TCB_COLFLAGS_SYSTEM 0x2000
#define TCB_COLFLAG_NUMERIC 0x0080
#define TCB_COLFLAG_SELECTED 0x0001

// One column entry of a TableCreateBlock.
struct TableCreateColumn {
  WORD pixelWidth;
  WORD dataWidth;  // characters
  WORD flags;
  WORD ordinary;   // 1 ordinary, 0 system column
  BYTE isLong;     // 1 for a long column
  const char* title;
  BYTE reserved[12];
};

// Create parameter of a result-table window: a moveable global block of the head
// followed by one TableCreateColumn per column, freed by the creator after CreateWindow.
struct TableCreateBlock {
  WORD columnCount;
  WORD rowLimit;  // 32753 query/table, 1000 SQL, 50 catalog browse table
  WORD initialView;
  BYTE style[4];
  Handle16<HFONT> font;
  WORD word12;  // 9
  WORD thumbWidth;
  BYTE reserved16[26];
  TableCreateColumn columns[1];
};
static_assert(offsetof(TableCreateBlock, font) == 10 && offsetof(TableCreateBlock, thumbWidth) == 14 &&
              offsetof(TableCreateBlock, columns) == 42);
inline DWORD TableCreateBlockSize(WORD columns) {
  return offsetof(TableCreateBlock, columns) + DWORD(columns) * sizeof(TableCreateColumn);
}

// The appearance of a result table, kept in each document record.
struct TableStyle {
  LOGFONT font;
  LOGBRUSH brush;
  COLORREF textColor;
  COLORREF backColor;
  BYTE kernel[64];
};
static_assert(sizeof(TableStyle) == 130 && offsetof(TableStyle, brush) == 50 &&
              offsetof(TableStyle, textColor) == 58 && offsetof(TableStyle, backColor) == 62);

// The block of the clipboard format "Orvek:QueryDef".
struct QueryDefClip {
  char database[9];
  char user[9];
  char password[19];
  Handle16<HGLOBAL> selectList;  // with its SELECT ALL / SELECT DISTINCT head
  Handle16<HGLOBAL> from;
  Handle16<HGLOBAL> where;
  Handle16<HGLOBAL> orderBy;
  Handle16<HGLOBAL> groupBy;
  Handle16<HGLOBAL> having;
  LOGFONT font;
  COLORREF textColor;
  COLORREF backColor;
  BYTE reserved107[4];
  WORD viewFlags;  // bit 0: form view
};
static_assert(sizeof(QueryDefClip) == 113 && offsetof(QueryDefClip, selectList) == 37 &&
              offsetof(QueryDefClip, having) == 47 && offsetof(QueryDefClip, font) == 49 &&
              offsetof(QueryDefClip, textColor) == 99 && offsetof(QueryDefClip, viewFlags) == 111);

#pragma pack(pop)

// ---- Entry points every document module exports ----
typedef BOOL (*KRNREGISTERDOCPROC)(DocTypeInfo* info, HINSTANCE kernel, WORD typeIndex);
typedef HWND (*KRNCREATEDOCPROC)(HWND mdiClient, WORD mode, DocOpenInfo* open,
                                 MDICREATESTRUCT* create);
typedef HWND (*KRNCREATEOLEDOCPROC)(HWND mdiClient, DocOpenInfo* open, MDICREATESTRUCT* create,
                                    OleOpenInfo* ole);
typedef LRESULT (*KRNEXECUTEPROC)(HWND window, WORD flag, DocOpenInfo* open);
typedef int (*KRNGETDOCFILEDESCPROC)(HWND window, LPCSTR fileName, LPSTR buffer, int size);
typedef BOOL (*KRNPARSECMDLINEPROC)(HWND owner, HWND activityWindow, LPCSTR tail);

#define KRNCREATEDOC_NEW 0
#define KRNCREATEDOC_OPEN 1
#define KRNCREATEDOC_SERVICE 2
