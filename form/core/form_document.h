// The form document record: the state of one form document window. It is allocated
// zero-filled when the document is created, filled from the preferences, the open record
// and the form file, and freed with the window (FormFreeDocument).
//
// Invariants:
//   - `form` is the root's first child, or 0 for a new form still without one;
//   - `designPassword` is all zero (no password, or the empty one) or the kernel's salted
//     hash, never text; FORMA_DESIGNPASSWORD (the design is protected) is set whenever it
//     is not all zero, and may be set with the empty password;
//   - `password` (the database login) is wiped before the record is freed;
//   - `description` is 0 or a global block holding a NUL-ended text.
#pragma once

#include "form/core/form_heap.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/exprlib/exprlib.h"
#include "platform/win/win.h"

struct FormCatalog;
struct FormObject;
struct SqleStatement;
struct WizardState;

// Flags A.
#define FORMA_DESIGN 0x0001
#define FORMA_GRID 0x0002
#define FORMA_PALETTE 0x0004
#define FORMA_DESIGNRIBBON 0x0008
#define FORMA_SNAP 0x0010
#define FORMA_RUNRIBBON 0x0020
#define FORMA_DESIGNPASSWORD 0x0040
#define FORMA_MODIFIED 0x0080
#define FORMA_COMMANDPENDING 0x0100
#define FORMA_KEEPTOOL 0x0200
#define FORMA_QBE 0x0400
#define FORMA_DETAILROW 0x0800
#define FORMA_BROWSE 0x1000
#define FORMA_AUTOPROMPT 0x2000
#define FORMA_AUTOLABELS 0x4000
#define FORMA_COLUMNCHOICE 0x8000  // a column chosen waits to be placed, or one is inserted into a table window

// Flags B.
#define FORMB_PLAN 0x0001
#define FORMB_LABELPAGE 0x0002
#define FORMB_AUTOGROUPLABELS 0x0004
#define FORMB_TEMPLATES 0x0008
#define FORMB_NOEDIT 0x0020
#define FORMB_EDITTOKEN 0x0040
#define FORMB_FLASH 0x0080
#define FORMB_AUTOAPPLY 0x0100
#define FORMB_TABLECREATOR 0x0200
#define FORMB_WIZARDPLAN 0x0400
#define FORMB_TAKESELECTION 0x0800  // the Table and Column dialogs start from the palette's choice
#define FORMB_DATAENTRY 0x1000
#define FORMB_STARTQBE 0x2000
#define FORMB_DESIGNBUTTON 0x4000
#define FORMB_REFRESHMODE 0x8000

#define FORM_NAMESIZE 65
#define FORM_FILESIZE 129
#define FORM_PASSWORDFIELD 9
#define FORM_TEARINGDOWN 2  // FormDocument::closing once a closing form lets go of what its run made

struct FormDocument {
  FormObject* form;
  WORD wizardResult;    // 0 none, 1 plan, 2 design
  WORD instanceNumber;  // among the windows on the same file, database and user
  WORD windowNumber;
  WORD runtimeWords[2];
  SHORT paletteX, paletteY;  // -1 until first placed
  SHORT modeTool;            // -1 none
  SHORT objectTool;
  WORD labelPlacement;
  WORD designerWords[2];
  WORD flagsA, flagsB;
  WORD switching;  // 1 while the form switches between run and design mode
  FormObject* currentObject;
  HWND editWindow;  // the current edit window (its parent keeps the undo entries); 0: the form window
  HWND documentWindow;
  HWND formWindow;
  HWND labelPageWindow;
  HWND planWindow;
  HWND designRibbon;
  HWND runRibbon;
  HWND toolPalette;
  LPCSTR conflictColumnRef;     // the column reference under test while "ColumnConflict" may ask
  SHORT windowRect[4];  // left, top, right, bottom of the normal window, relative to the MDI client
  WORD alignment;
  WORD runViewCommand;
  char database[FORM_NAMESIZE];
  char user[FORM_NAMESIZE];
  char password[FORM_NAMESIZE];
  char file[FORM_FILESIZE];  // upper case; empty for a new form
  BYTE designPassword[FORM_PASSWORDFIELD];
  DWORD objectClient;  // the object manager's client of the window, 0 before it is registered
  FormHeap heap;
  HWND ddeServer;
  SqleStatement* exchangeStatement;
  WORD noScroll, serverKind;  // connection properties 0 and 1
  HGLOBAL runTableLists[2];
  HGLOBAL tableSearch;  // the kernel's table search, held in run mode
  HGLOBAL tableListCache;
  WORD tableListCount;
  HGLOBAL linkListCache;
  WORD linkListCount;
  HGLOBAL renderCache;
  DBCURSOR cursor;
  WORD connection;
  HEXPRCTX expressionContext;
  HGLOBAL contextBlock;  // a context record read when no context could be made: written back as it came
  DWORD contextLength;
  HGLOBAL description;
  WORD closing;  // 1 while a close settles pending edits or goes on; FORM_TEARINGDOWN once the run's statements go
  WORD requeryPending;
  WORD toolCommand;
  FormCatalog* catalog;
  HANDLE subHeapSegment;  // instance handle of the object windows (their edit data)
  // The new-form wizard's state and its plan blocks (table list, levels, link list, update
  // keys), kept while FORMB_WIZARDPLAN waits for plan mode to take them.
  WizardState* wizard;
  HGLOBAL wizardBlocks[4];
};

inline bool FormIsRunMode(const FormDocument* document) {
  return document && !(document->flagsA & FORMA_DESIGN);
}

// Word 2 of a document window: the local handle of its FormDocument.
#define FORMDOC_WINDOWWORD 2
