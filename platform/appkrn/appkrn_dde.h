// The kernel's DDE server ("Orvek:DDEServer", a child of each serving document) and the
// link texts and descriptors that name documents to other programs and documents.
//
// Conversations follow the Windows DDE message rules between windows of the process:
// WM_DDE_INITIATE is sent, everything else posted; the sender of a posted message adds
// the atoms it passes and the receiver deletes them (a reply may pass a received atom
// on); a DDEDATA block with fRelease, and the commands of a positively acknowledged
// execute, belong to the receiver afterwards.
#pragma once

#include "common/doc_protocol.h"

#pragma pack(push, 1)
// Windows DDE records (bit fields of the 16-bit status word as Windows 3.x lays them out).
struct DDEACK {
  WORD bAppReturnCode : 8, reserved : 6, fBusy : 1, fAck : 1;
};
struct DDEADVISE {
  WORD reserved : 14, fDeferUpd : 1, fAckReq : 1;
  short cfFormat;
};
struct DDEDATA {
  WORD unused : 12, fResponse : 1, fRelease : 1, reserved : 1, fAckReq : 1;
  short cfFormat;
  BYTE Value[1];
};
#pragma pack(pop)
static_assert(sizeof(DDEACK) == 2 && sizeof(DDEADVISE) == 4 && sizeof(DDEDATA) == 5);

#define DDE_FACK 0x8000
#define DDE_FBUSY 0x4000

// LINKGETDDETEXT kinds.
#define LINKTEXT_SERVICE 1
#define LINKTEXT_ITEM 2

extern "C" {

// Registers an execute string of the server: "[SelectRows(%d,%d)]"; "%d" matches a
// whole number, "%s" any text up to the pattern's next character. A matching execute
// sends WM_COMMAND(id, MAKELONG(server, handle of the executed text)) to the document
// (the handle is 0 for items without arguments, and valid only during the call).
BOOL DDEADDEXECITEM(HWND server, LPCSTR item, WORD commandId);
// The service ("Orvek") and item ("Table") names the kernel's servers answer to.
LPCSTR LINKGETDDETEXT(WORD kind);
// Fills the 256-byte server block (the service name, NUL-padded); answers its length.
WORD LINKGETDDESERVERBLOCK(LPBYTE block);
// Adds a reference to an atom before it is passed on in a posted DDE message.
ATOM DDEBUMPGLOBALATOM(ATOM atom);

// Link descriptors: "CLASS|DATABASE|USER|TABLE|TITLE[|IDENTIFIER|INSTANCE]" in at most
// 128 characters. FALSE when a field holds '|' or the text would not fit.
BOOL LINKBUILDDESCRIPTOR(LPSTR out, LPCSTR className, LPCSTR database, LPCSTR user,
                         LPCSTR table, LPCSTR title, LPCSTR identifier, WORD instance);
// Splits a descriptor; out buffers: class 21, database 65, user 65, table 81, title 81,
// identifier 9 (each may be null). FALSE for a text that is no descriptor.
BOOL LINKPARSEDESCRIPTOR(LPCSTR descriptor, LPSTR className, LPSTR database, LPSTR user,
                         LPSTR table, LPSTR title, LPSTR identifier, LPWORD instance);

}  // extern "C"
