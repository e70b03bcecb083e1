// The object manager: embedded and linked objects held by documents and reports.
//
// An object is a picture (a BMP or PNG file, or a Windows metafile), drawn as itself, or
// any other file, embedded (its bytes kept in the object) or linked (its path kept),
// drawn as a page icon with its name. Objects and clients are 32-bit handles (never 0);
// a handle that names nothing is refused, so a stale one cannot do harm.
//
// Serialised form (OBXMGETOBJECTBYTES / OBXMCREATEOBJECT), little-endian:
//   "OBX1", u16 kind (1 picture, 2 file), u16 format (1 BMP, 2 PNG, 3 metafile, 0 other),
//   u16 linked (0/1), u16 reserved 0, u32 width, u32 height (hundredths of a millimetre),
//   u16 name length, name bytes (Windows-1252), u32 data length, data bytes,
//   u32 CRC-32 of everything before it.
// OBXMCREATEOBJECT also takes the bare bytes of a BMP, PNG or metafile (a picture value
// from a LONG column) and any other bytes as an embedded file named "Daten".
//
// Inserting (OBXMINSERTOBJECT) asks for a file in the open dialog "Objekt einfügen", whose
// check box "Verknüpfen" links the file instead of embedding it. Copying to a file
// (OBXMCOPYTO) writes the object's data, the bytes of the file it was made of (a linked
// object's file as it is now), through a replacement of the target: a target that may
// not be written is refused with a message naming it, and stays as it was.
//
// Opening an object (OBXMDOOBJECTVERB, verb 0) is only ever done on the user's command:
// the file (an embedded one copied to a private temporary file first) is handed to the
// desktop's opener, `xdg-open` or the program named by ORVEK_OBJECT_OPENER, as a single
// argument without a shell. A linked object opens only when its path names an existing
// regular file. Edits made to an embedded object's copy come back at OBXMQUERYSTATE.
#pragma once

#include "platform/win/win.h"

// Notification codes given to a client's procedure.
#define OBXN_CHANGED 0   // the object's data changed (an opened copy was edited)
#define OBXN_SAVED 1     // the object was saved back
#define OBXN_CLOSED 2    // the object is no longer open anywhere
#define OBXN_RELEASE 7   // the object left its server; never sent by this manager

// States answered by OBXMQUERYSTATE.
#define OBXS_INVALID (-1)
#define OBXS_LOADED 0
#define OBXS_OPEN 1

#define OBXK_PICTURE 1
#define OBXK_FILE 2
#define OBXF_OTHER 0
#define OBXF_BMP 1
#define OBXF_PNG 2
#define OBXF_METAFILE 3

// (value, object, code, instance) -> 1
typedef LONG(CALLBACK* OBXMNOTIFYPROC)(DWORD value, DWORD object, WORD code, LPVOID instance);

// The 308-byte client record. Its two far pointers (notification procedure at 298, its
// instance at 302) cannot hold native pointers; a client with a notification procedure
// gives it with OBXMSETNOTIFY after registering.
#pragma pack(push, 1)
struct OBXMCLIENTRECORD {
  char title[128];
  char appName[80];
  char classPrefix[40];
  char errorCaption[40];
  WORD window;            // HWND
  WORD firstVerbCommand;  // first of the verb commands in the Edit menu
  WORD editMenuPosition;
  WORD verbCount;
  WORD word296;
  DWORD notify298;
  DWORD instance302;
  WORD word306;
};
#pragma pack(pop)
static_assert(sizeof(OBXMCLIENTRECORD) == 308);

extern "C" {

DWORD OBXMREGISTERCLIENT(const OBXMCLIENTRECORD* record);
void OBXMUNREGISTERCLIENT(DWORD client);  // deletes the objects the client still holds
BOOL OBXMSETNOTIFY(DWORD client, OBXMNOTIFYPROC proc, LPVOID instance);

// Objects from a file (null name: the user picks one), the clipboard, bytes.
DWORD OBXMPASTEFROM(HWND owner, DWORD client, LPCSTR fileName);
BOOL OBXMBROWSEFILES(HWND owner, LPCSTR filterText, LPSTR fileName, int size);
BOOL OBXMCANPASTEEMBEDDEDOBJECT(DWORD client);
DWORD OBXMPASTEOBJECT(DWORD client);
BOOL OBXMCANPASTELINKEDOBJECT(DWORD client);
DWORD OBXMPASTELINKEDOBJECT(DWORD client);
DWORD OBXMCREATEOBJECT(DWORD client, const void* bytes, DWORD size, WORD flag);
// A new object of a file: `fileName` null or empty asks for it (and for the link); with a
// name, `link` nonzero links it. `excludedNames` lists servers a caller leaves out; this
// manager's objects are files and pictures, served by none, so it removes nothing.
// 0 when cancelled or the file cannot be read.
DWORD OBXMINSERTOBJECT(HWND owner, DWORD client, LPCSTR fileName, WORD link, LPCSTR excludedNames);
DWORD OBXMCLONEOBJECT(DWORD object);
void OBXMDELETEOBJECT(DWORD object);
BOOL OBXMCOPY(DWORD object);  // to the clipboard, in the manager's format and as a picture
// Whether the object has data to copy to a file: an embedded one with bytes, a linked one
// whose file can be read.
BOOL OBXMCANCOPYTO(DWORD object);
// Writes the object's data to `fileName` (null or empty: asked in the save dialog "Kopieren
// nach", on the object's own name). TRUE when the file holds them; on failure the message
// box (the client's error caption, owned by `owner`) says why, and the target is as it was.
BOOL OBXMCOPYTO(HWND owner, DWORD object, LPCSTR fileName);

// Serialising.
DWORD OBXMGETOBJECTSIZE(DWORD object);
DWORD OBXMGETOBJECTBYTES(DWORD object, void* buffer, DWORD size);  // bytes written, 0 when it does not fit

// Looking at objects.
BOOL OBXMQUERYBOUNDS(DWORD object, RECT* bounds);  // (0, 0, width, height) in 0.01 mm
int OBXMQUERYSTATE(DWORD object);
int OBXMGETOBJECTDESCRIPTION(DWORD object, LPSTR buffer, int size);
BOOL OBXMISOBJECTOLE(DWORD object);  // objects with verbs: files
BOOL OBXMHASLINKEDOBJECTS(DWORD client);
// The links dialog ("OBXLINKS"): the client's objects listed, a linked one's file read
// again (update) or its bytes taken in (break link, the object then embedded); the
// client is notified (OBXN_CHANGED) of each. Nonzero when an object changed.
BOOL OBXMLINKPROPERTIES(HWND owner, DWORD client);
BOOL OBXMDRAWOBJECT(DWORD object, HDC hdc, const RECT* rect, DWORD, DWORD, DWORD);
// A metafile picture of the object for export: a METAFILEPICT block (MM_ANISOTROPIC,
// extents in 0.01 mm), or 0.
HGLOBAL OBXMGETDATA(DWORD object, UINT format);
HGLOBAL OBXMGETDIBOBJECTDATA(DWORD object, UINT format, HDC reference);

// Verbs: 0 opens the object with the desktop's opener. Nonzero when it was handed on.
BOOL OBXMDOOBJECTVERB(DWORD object, int verb, BOOL, BOOL, HWND window, const RECT* rect, DWORD);
// The object entry of an Edit menu (at `position`): "O&bjekt öffnen" enabled with
// command `firstCommand` (verb 0) for an object with verbs, else "O&bjekt" greyed.
BOOL OBXMSETMENUSTATE(HMENU editMenu, DWORD client, DWORD object, int position, UINT firstCommand,
                      int verbCount);

}  // extern "C"
