// What the designer's editing files share among themselves (and with their tests): the
// undo recording, the design blocks of the clipboard, and the marking walks.
//
// Undo entries belong to a document window and name objects by identity, never by
// pointer: an object deleted since is simply not found, and objects re-created from a
// block take the identities of those they stand for through FetUndoRemapObject.
#pragma once

#include "form/core/frmobj.h"
#include "form/designer/fet_services.h"

struct FormDocument;


// ---- Undo actions (the entry's action code) ----
#define FET_UNDO_COPY 4098
#define FET_UNDO_CUT 4099
#define FET_UNDO_PASTE 4100
#define FET_UNDO_DELETE 8193
#define FET_UNDO_DUPLICATE 8196
#define FET_UNDO_MOVE 8208
#define FET_UNDO_SIZE 8224
#define FET_UNDO_CREATE 8452
// The most entries the list holds for all documents together.
#define FET_UNDO_CAPACITY 25

// FetUndoFindEntry modes.
#define FET_FIND_MASK 0x0001    // only actions whose bits all lie in the mask
#define FET_FIND_INDEX 0x0002   // the entry at the index
#define FET_FIND_NEWEST 0x0010  // the window's newest
#define FET_FIND_OLDEST 0x0020  // the window's oldest
#define FET_FIND_REMOVE 0x0100
#define FET_FIND_FREE 0x1000
#define FET_FIND_COPY 0x2000

struct FetUndoEntry {
  HWND window;
  WORD action;
  HGLOBAL data;
};

#pragma pack(push, 1)
// An object list's head and a position record. The list's identities: `count` objects
// in the room for `room`, then the `selected` of the selection before the action (the
// current object or 0, then the marked ones).
struct FetObjectList {
  WORD count;
  WORD room;
  WORD selected;
  DWORD identities[1];
};
struct FetPositionRecord {
  DWORD identity;
  FomRect rect;
};
#pragma pack(pop)
static_assert(sizeof(FetPositionRecord) == 12);

// Recording: idle --FetUndoBegin--> recording --FetUndoEnd--> idle (an entry stored when
// something was recorded). Nothing is recorded while undo is disabled or suspended.
BOOL FetUndoBegin(HWND window, WORD action);
// The object joins an object-list entry being recorded (create, duplicate, paste).
void FetUndoRecordObject(FormObject* object);
// The object and its present rectangle join a move or size entry being recorded.
void FetUndoRecordPosition(FormObject* object);
BOOL FetUndoEnd();
// Stores an entry at once (copy and cut save the clipboard's design data instead of
// `data`); FALSE when it could not be stored, `data` then freed.
BOOL FetUndoAddEntry(HWND window, WORD action, HGLOBAL data);
// The entry of a mode (FET_FIND_*): TRUE when found.
BOOL FetUndoFindEntry(HWND window, WORD mode, WORD indexOrMask, FetUndoEntry* out);
// Limits FetUndoRemapObject to the newest entry of the list.
void FetUndoSetRemapLastOnly(BOOL on);
// Sets the enabled flag (set again by every FetUndoEnd); the previous flag.
BOOL FetUndoEnable(BOOL on);
void FetUndoSuspend(BOOL on);
// An empty object list with room for `room` objects, keeping the document's selection
// of now (its current and marked objects) for the undo, and an object added to it.
HGLOBAL FetUndoNewObjectList(WORD room, const FormDocument* selectionOf);
void FetUndoListAppend(HGLOBAL list, FormObject* object);
// The Undo item's text for the window's newest entry, grayed when there is none.
void FetUndoMenuText(HWND window, HMENU menu, UINT item);

// ---- Design blocks ("Tabform-DesignTime") ----
// The registered format of design blocks, 0 before FetRegisterClipboardFormats.
UINT FetDesignFormat();
// A design block of the parent's marked windowed children (a table window with all its
// columns); `allOrNothing` fails the block at the first record that cannot be written.
// 0 when none could be made.
HGLOBAL FetMakeDesignBlock(FormObject* parent, BOOL allOrNothing);
// An empty design block (head only).
HGLOBAL FetMakeEmptyDesignBlock();
// Whether a block's head, records and property blocks lie inside it: the number of
// records that can be read whole (reading stops before the first that does not fit).
WORD FetCheckDesignBlock(const BYTE* block, DWORD size);
// FetPasteBlock options.
#define FET_PASTE_FOLLOWMOUSE 0x01
#define FET_PASTE_DROPBINDINGS 0x02
#define FET_PASTE_UNDO 0x04
#define FET_PASTE_ATPOINT 0x10
// Creates the objects of a block under the parent in the document's form window; TRUE
// when they follow the mouse.
BOOL FetPasteBlock(HWND documentWindow, FormDocument* document, HWND formWindow, FormObject* parent,
                   HGLOBAL block, WORD options, int x, int y);
// Re-creates the objects of a saved block where they were (the undo of a delete).
BOOL FetRecreateFromBlock(HWND documentWindow, FormDocument* document, HWND formWindow, FormObject* form,
                          HGLOBAL block);

// ---- Marking walks ----
BOOL FetToggleMark(HWND window);
BOOL FetMarkOnly(HWND window);
BOOL FetAnyMarked(HWND window, BOOL intoTables);
// The window whose children are marked: the form window or one of its table windows.
HWND FetMarkedParent(HWND formWindow);
