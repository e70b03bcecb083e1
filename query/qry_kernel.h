// The services the query module calls by name beyond the kernel's headers: the
// result table's search and long-cell support, the DDE link texts, the OLE object's
// end and the object library's client registration. They are weak references, so the
// module loads into a host that lacks them; a missing one is left out where the
// document can do without it.
#pragma once

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/win.h"

#define QRY_WEAK __attribute__((weak))

extern "C" {
// Search support of the result table.
HGLOBAL TBLSEARCHINIT() QRY_WEAK;
void TBLSEARCHFINISH(HGLOBAL search) QRY_WEAK;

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
