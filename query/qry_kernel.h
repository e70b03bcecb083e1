// The kernel's document, string, file-dialog, result-table, link and object-client
// services that the query module calls by name. They are weak references: the module
// loads into any program, and the program that hosts documents (the kernel) supplies
// them; a service the host lacks is left out where the document can do without it.
// The database services come from appkrn_db.h.
#pragma once

#include "common/doc_protocol.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/win/win.h"

#define QRY_WEAK __attribute__((weak))

// The help callback that KDM_HELP carries in lParam.
typedef BOOL (*QRYHELPPROC)(WORD command, WORD reserved, DWORD context);

extern "C" {
// Messages and the status line: kind 1 or 5 a message box with the text `textId` of
// `module`'s string table ("%%" filled by `insert`; id 0: the insert itself), kind 2 the
// status line. Answers the button pressed.
int STRGWRITETEXT(HWND window, HINSTANCE module, WORD kind, LPCSTR insert, WORD captionId, WORD textId,
                  UINT style) QRY_WEAK;
// Puts `insert` in place of the next "%%" of `text` (room for `size` bytes).
BOOL STRGMERGETEXT(HWND window, LPSTR text, LPCSTR insert, int size) QRY_WEAK;

// Registry, activities and frame.
BOOL REGACTIVITY(const ActivityRegInfo* info) QRY_WEAK;
BOOL JOLEREGISTERSERVERACTIVITY(LPCSTR serverName, WORD typeIndex) QRY_WEAK;
void DOCNOTIFYFRAME(HWND window, WORD code) QRY_WEAK;
HWND DLLOPENACTIVITY(HWND window, int typeIndex, LPCSTR fileName) QRY_WEAK;
void DLLGETVORNOINIPATH(LPSTR buffer) QRY_WEAK;  // 129 bytes
void FLTLGETHELPPATHNAME(LPSTR buffer, int size) QRY_WEAK;
BOOL OPENDODLGOPENTEMPLATE(FileDialogInfo* info) QRY_WEAK;
// The description dialog; `block` is a QryFileDescriptionBlock. Nonzero after OK.
BOOL DLLDOFILEDESCRIPTIONDLG(void* block) QRY_WEAK;

// Status-bar indicators: operation 1/2 prepare, 3 show mask bits, 4 hide (63 all).
void STATHANDLECONTROLS(HWND window, WORD operation, WORD mask, LONG a, LONG b) QRY_WEAK;

// Search and long-cell support of the result table.
WORD TBLSEARCHINIT() QRY_WEAK;
void TBLSEARCHFINISH(WORD search) QRY_WEAK;
void TBLLONGFINISH(WORD longCells) QRY_WEAK;

// DDE link texts: 1 the application (service) name, 2 the item name.
LPCSTR LINKGETDDETEXT(int which) QRY_WEAK;
WORD LINKGETDDESERVERBLOCK(LPBYTE block) QRY_WEAK;

// OLE: an embedded document is going away.
void JOLEDELETINGOBJECT(DWORD object) QRY_WEAK;

// Object library: registers a document as an object client (a 308-byte record).
DWORD OBXMREGISTERCLIENT(const void* record) QRY_WEAK;
}

#pragma pack(push, 1)
// The record of OBXMREGISTERCLIENT.
struct QryObjectClientRecord {
  char title[128];
  char ddeName[80];
  char classPrefix[40];
  char errorCaption[40];
  Handle16<HWND> window;
  WORD objectCommand;
  WORD objectMenuPosition;
  WORD word294;
  WORD word296;
  DWORD dword298;
  DWORD dword302;
  WORD word306;
};
#pragma pack(pop)
static_assert(sizeof(QryObjectClientRecord) == 308 && offsetof(QryObjectClientRecord, window) == 288 &&
              offsetof(QryObjectClientRecord, word306) == 306);

// The block of DLLDOFILEDESCRIPTIONDLG (it holds far pointers: native ones here).
struct QryFileDescriptionBlock {
  HWND window;
  LPSTR text;
  WORD textSize;
  LPCSTR caption;
  LPCSTR fileName;  // null for an untitled document
  LPCSTR label;
  LPCSTR labelText;
  WORD reserved1;
  WORD helpContext;
  WORD reserved2;
};
