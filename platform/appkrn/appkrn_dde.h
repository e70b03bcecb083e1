// The kernel's DDE server ("Orvek:DDEServer", a child of each serving document) and the
// link texts and descriptors that name documents to other programs and documents.
//
// Conversations follow the Windows DDE message rules between windows of the process:
// WM_DDE_INITIATE is sent, everything else posted; the sender of a posted message adds
// the atoms it passes and the receiver deletes them (a reply may pass a received atom
// on); a DDEDATA block with fRelease, and the commands of a positively acknowledged
// execute, belong to the receiver afterwards.
#pragma once

#include "platform/appkrn/appkrn_protocol.h"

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

// The block of a DDE poke (WM_DDE_POKE): the status word (the answer bit where a
// DDEDATA has it), the format, the data.
#pragma pack(push, 1)
struct DDEPOKE {
  WORD unused : 13, fRelease : 1, reserved : 1, fAckReq : 1;
  short cfFormat;
  BYTE Value[1];
};
#pragma pack(pop)
static_assert(sizeof(DDEPOKE) == 5);

// The item of the poke a server sends its clients when its document was saved under a
// new name; the data (CF_TEXT) is the new topic.
#define LINK_RENAME_ITEM "ZTTTopicName"

// The link block of LINKDOLINKDIALOG: the link's topic, item and application; a link
// that does not exist yet is all zero. The dialog's second block has the same first
// 384 bytes.
#pragma pack(push, 1)
struct GraphLinkBlock {
  char topic[128];
  char item[128];
  char application[128];
  WORD columnCount;  // of the column words that follow
  WORD columns[255];
};
#pragma pack(pop)
static_assert(sizeof(GraphLinkBlock) == 896 && offsetof(GraphLinkBlock, columnCount) == 384);

// LINKDOLINKDIALOG answers: what the user asked the caller to do.
#define LINKDLG_CANCEL 0
#define LINKDLG_ESTABLISH 2   // the block holds the new link
#define LINKDLG_CHANGE 3      // the second block holds the new link
#define LINKDLG_MATCH 4       // match the columns of the link
#define LINKDLG_CLOSESOURCE 5 // close the document that serves the link
#define LINKDLG_STATUS 6      // show the link's state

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

// ---- Links between documents ----
// A link names its source by application (the service, LINKGETDDETEXT(1)) and topic:
// the source's KDM_GETFILENAME text, a file path or a link descriptor.

// Dispatches the DDE messages already posted to `client`, so that nothing in flight is
// lost (or leaks its atoms and blocks) when the client then closes.
void DDEFLUSHQUEUE(HWND client);
// TRUE when `application` names this program's DDE service. Otherwise the user is told
// that the link belongs to another application, and the answer is FALSE.
BOOL LINKVERIFYDDEAPPNAME(LPCSTR application);
// TRUE when an open document has `topic` as its name (compared without case).
BOOL LINKISDOCUMENTOPEN(LPCSTR application, LPCSTR topic);
// TRUE when the topic can be opened: a descriptor of a registered document class, or an
// existing file (relative ones in `folder`, which may be null) of a registered type.
BOOL LINKCANOPENDOCUMENT(LPCSTR application, LPCSTR topic, LPCSTR folder);
// The open document of that name, else the document opened from the topic (as
// LINKCANOPENDOCUMENT finds it); 0 when there is none (the user has been told why,
// unless the document itself refused to open). `reserved` is 0.
HWND LINKOPENDOCUMENT(LPCSTR application, LPCSTR topic, LPCSTR folder, WORD reserved);
// The readable text of a topic for messages: a descriptor gives "TITLEDATABASE:TABLE"
// (":n" for an instance number above 1), as the source's caption shows it; a path
// stays as it is. Answers the length; `out` is cut to `size` with its NUL.
int LINKTEXTFROMDESCRIPTOR(LPCSTR topic, LPSTR out, int size);
// The link dialog: the current link of `block`, the open documents that serve data, a
// file, and the item. Answers LINKDLG_*; a new link goes into `block` (ESTABLISH, when
// the block had none) or into `changed` (CHANGE). `reserved1` and `mode` (2) are taken
// as callers pass them and not used.
WORD LINKDOLINKDIALOG(HWND owner, GraphLinkBlock* block, WORD reserved1, WORD mode,
                      GraphLinkBlock* changed, WORD reserved2);

}  // extern "C"

namespace appkrn {
// The two numbers of an executed "[Name(first,last)]", counted from 1, as rows counted
// from 0; false unless both are whole numbers and 1 <= first <= last.
bool DdeRowRange(const char* text, LONG* first, LONG* last);
}  // namespace appkrn
