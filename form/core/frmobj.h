// The form object model: the tree of typed objects that holds a form, their property
// store, walks, classes and object messages.
//
// A FormObject lives in a FormHeap (form/core/form_heap.h). Roots and table windows own a
// heap of their own; every other node and every property block lives in the heap of its
// nearest owning ancestor, and goes when that heap is destroyed.
//
// Identities. Every node gets at allocation an identity, unique in the process and never
// 0. Its `self` field holds that identity, and a group reference holds the group's. After a
// load or a copy, `self` and `group` hold the identities the objects had when they were
// saved or copied, until FomRemapRecreated maps them to the objects that stand for them
// now; a group reference that no object stands for is then dropped.
//
// The first 44 bytes of a node are its fixed part, written to form files and the design
// clipboard as they are (packed, offsets asserted below); the rest is native.
//
// Invariants between calls:
//   - parent, first-child and sibling links agree (a child's previous sibling's next is the
//     child; the first child has no previous sibling);
//   - `propLength` is the number of bytes used in `props`, whose entries {u16 id, u16
//     length, data} tile it, ids unique and never 1-7 or 10-12;
//   - `identity` names the node in the process's identity map while the node is linked.
#pragma once

#include <cstddef>

#include "form/core/form_heap.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/win.h"

// ---- Object types ----
#define FOMT_GROUP 0
#define FOMT_ROOT 0
#define FOMT_FORM 1
#define FOMT_TABLE 3
#define FOMT_FIELD 4
#define FOMT_MULTILINE 5
#define FOMT_OPTION 7
#define FOMT_CHECKBOX 8
#define FOMT_GROUPBOX 9
#define FOMT_LABEL 12
#define FOMT_COLUMN 13
#define FOMT_LISTBOX 14
#define FOMT_COMBOBOX 15
#define FOMT_FRAME 16
#define FOMT_LINE 17
#define FOMT_PICTURE 18

// ---- Object flags ----
#define FOMF_MARKED 0x0001
#define FOMF_HIDDEN 0x0002
#define FOMF_NOSAVE 0x0008
#define FOMF_LINKCOLUMN 0x0010
#define FOMF_DROPBINDING 0x0020
#define FOMF_DELETEPENDING 0x0040
#define FOMF_READONLY 0x0080
#define FOMF_TEXTCURRENT 0x0100

// ---- Class flags ----
#define FOMCF_DATA 0x01
#define FOMCF_MULTI 0x02
#define FOMCF_RADIO 0x04
#define FOMCF_WINDOWED 0x08

// Tests of FomHasClassFlag / FomTypeHasClassFlag.
#define FOMCT_DATA 1
#define FOMCT_RADIO 2
#define FOMCT_MULTI 3
#define FOMCT_WINDOWED 4
#define FOMCT_TYPE 5

// ---- Properties ----
#define FOMP_WINDOW 1
#define FOMP_RECT 2
#define FOMP_FIXEDLONG3 3
#define FOMP_DATATYPE 4
#define FOMP_VALUE 5
#define FOMP_STATEMENT 6
#define FOMP_COLUMNLENGTH 7
#define FOMP_FIXEDLONG10 10
#define FOMP_CONNECTION 11
#define FOMP_DEPENDENTS 12
#define FOMP_CAPTION 50
#define FOMP_FONT 51
#define FOMP_BINDING 52
#define FOMP_FORMATLIST 53
#define FOMP_MASKLIST 54
#define FOMP_COLORS 59
#define FOMP_NAME 60
#define FOMP_TABLE 61
#define FOMP_QBEMODE 62
#define FOMP_QBEAPPLY 63
#define FOMP_QBETEXT 64
#define FOMP_EXPRESSION 65
#define FOMP_EXPRREGISTERED 67
#define FOMP_SORTLIST 68
#define FOMP_REPORTLIST 69
#define FOMP_DISPLAY 100
#define FOMP_QUERYDEF 150
#define FOMP_COLUMNLIST 151
#define FOMP_CONDITIONS 152
#define FOMP_TABLELEVELS 153
#define FOMP_SOURCE 154
#define FOMP_DOCUMENT 155
#define FOMP_FORMAT 201
#define FOMP_LOOKUP 202
#define FOMP_VALIDATION 203
#define FOMP_INITVALUE 204
#define FOMP_PICKLIST 205
#define FOMP_CHECKEDVALUE 206
#define FOMP_UNCHECKEDVALUE 207
#define FOMP_PICTUREASOBJECT 208
#define FOMP_PICTURESCALE 209
// A run's query lists and pointers: never written to a file, dropped when read.
#define FOMP_RUNPOINTERS 212

// Whether a property is a field of the node rather than an entry of the block.
inline bool FomIsNodeProp(WORD id) { return (id >= 1 && id <= 7) || (id >= 10 && id <= 12); }
// Whether a property belongs to a run only (query lists and pointers of a run).
inline bool FomIsRunOnlyProp(WORD id) { return (id >= 150 && id <= 155) || id == FOMP_RUNPOINTERS; }

#define FOM_NAMESIZE 41
// Every caller of FOMM_GETFORMAT passes a buffer of this size (the record and a NUL).
#define FOM_FORMATSIZE 83
// A column reference text (table or creator.table, a point, column) fits this buffer.
#define FOM_COLUMNREFSIZE 256
// The colour of an object that has none of its own.
#define FOM_NOCOLOR 0x30000000L

#pragma pack(push, 1)
// FOMP_RECT: left, top, right, bottom in form coordinates.
struct FomRect {
  SHORT left, top, right, bottom;
};
static_assert(sizeof(FomRect) == 8);

// FOMP_FONT.
struct FomFontRecord {
  WORD pointSize;
  char faceName[84];
  BYTE style;  // JFED_FONT_ bits: 0x02 italic, 0x04 underline, 0x08 bold, 0x10 strikeout
  BYTE unused;
};
static_assert(sizeof(FomFontRecord) == 88);
static_assert(offsetof(FomFontRecord, style) == 86);

// FOMP_COLORS.
struct FomColors {
  COLORREF text;
  COLORREF background;
};
static_assert(sizeof(FomColors) == 8);

// The common font of several objects.
struct FomFontSummary {
  WORD state;      // 0 empty (on input to FomApplyFont: start from the defaults), 1 merged
  WORD pointSize;  // 0 = mixed
  char faceName[80];
  LONG textColor;  // -1 = mixed
  DWORD secondColor;
  BYTE bold, italic, underline, strikeout;  // 0 or 1, 2 = mixed
};
static_assert(sizeof(FomFontSummary) == 96);

// The value of a long column: its size at offset 2, its data at offset 8.
struct FomLongValue {
  WORD kind;
  DWORD size;
  WORD reserved;
  void* data;
};
static_assert(offsetof(FomLongValue, size) == 2 && offsetof(FomLongValue, data) == 8);

// Head of an object record in a form file.
struct FomRecordHead {
  WORD type;
  DWORD length;  // 44 + the property block's length
};
static_assert(sizeof(FomRecordHead) == 6);
#pragma pack(pop)

struct FormObject;
typedef LRESULT(CALLBACK* FOMPROC)(FormObject* object, UINT message, LPARAM p1, LPARAM p2);
typedef LRESULT(CALLBACK* FOMENUMPROC)(FormObject* object, LPARAM p1, LPARAM p2);

#define FOM_FIXEDSIZE 44

#pragma pack(push, 1)
struct FormObject {
  // Fixed part (44 bytes).
  DWORD self;
  WORD type;
  WORD flags;
  BYTE dataType;
  WORD propLength;
  DWORD group;  // identity of the group that holds the object, 0 for none
  FomRect rect;
  BYTE columnLength;
  DWORD fixedLong3;
  BYTE reserved[16];
  // Native part.
  WORD classIndex;
  FormHeap ownHeap;
  FOMPROC classProc;
  FormObject* parent;
  FormObject* firstChild;
  FormObject* nextSibling;
  FormObject* previousSibling;
  HWND window;
  BYTE* props;
  void* dependents;
  void* value;
  void* statement;
  DWORD fixedLong10;
  WORD connection;
  DWORD identity;  // the node's own identity (self holds it outside a load or copy)
};
#pragma pack(pop)
static_assert(offsetof(FormObject, type) == 4);
static_assert(offsetof(FormObject, flags) == 6);
static_assert(offsetof(FormObject, dataType) == 8);
static_assert(offsetof(FormObject, propLength) == 9);
static_assert(offsetof(FormObject, group) == 11);
static_assert(offsetof(FormObject, rect) == 15);
static_assert(offsetof(FormObject, columnLength) == 23);
static_assert(offsetof(FormObject, fixedLong3) == 24);
static_assert(offsetof(FormObject, reserved) == 28);
static_assert(offsetof(FormObject, classIndex) == FOM_FIXEDSIZE);

// A class as registered.
struct FomClassRecord {
  char name[40];
  WORD type;
  WORD classFlags;
  FOMPROC proc;
};
// An entry of the registry; the class index is its position.
struct FomClassInfo {
  ATOM atom;
  WORD counter;  // running number of default object names
  FomClassRecord record;
};

// The record sent with FOMM_CREATE.
struct FomCreateInfo {
  LPCSTR className;  // a name, or a type number below 0x10000
  LPCSTR objectName;
  FormObject* parent;
  HWND parentWindow;
  SHORT left, top, right, bottom;  // pixels, relative to the parent window
  void* classData;
};

// A queued message as FomTakeMessage hands it out.
struct FomQueuedMessage {
  FormObject* object;
  UINT message;
  LPARAM p1;
  LPARAM p2;
};

// The identity map of FomRemapRecreated; FOMM_REMAP gets a pointer to `count`.
struct FomIdentityPair {
  DWORD oldIdentity;
  FormObject* object;
};
struct FomIdentityMap {
  HWND undoWindow;
  DWORD count;  // number of longs that follow: two per pair
  FomIdentityPair pairs[1];
};
// The object a map names for an old identity (reached from the count field), 0 if none.
FormObject* FomMapLookup(const DWORD* mapCount, DWORD oldIdentity);

// ---- Object messages ----
#define FOMM_SETRECT 1
#define FOMM_RUNINIT 3
#define FOMM_ISVISIBLE 4
#define FOMM_GETTYPE 5
#define FOMM_GETWINDOW 8
#define FOMM_GETNAME 9
#define FOMM_GETNAMELENGTH 10
#define FOMM_SETNAME 11
#define FOMM_GETDEFTEXTCOLOR 12
#define FOMM_GETDEFBKCOLOR 13
#define FOMM_SETCAPTION 14
#define FOMM_SAVE 16
#define FOMM_LOAD 17
#define FOMM_INITDEFAULTS 18
#define FOMM_SHOWVALUE 19
#define FOMM_PREPAREMODE 20
#define FOMM_COLLECTQUERY 21
#define FOMM_REQUERY 22
#define FOMM_SAVEEXTRA 23
#define FOMM_LOADEXTRA 24
#define FOMM_POSTLOAD 25
#define FOMM_FLAGSCHANGED 28
#define FOMM_GETCLASS 29
#define FOMM_GETCLASSNAME 30
#define FOMM_GETDATATYPE 31
#define FOMM_FILLLINKVALUES 32
#define FOMM_GETCOLUMNLENGTH 33
#define FOMM_GETCHECKVALUE 34
#define FOMM_GETCHECKVALUELENGTH 35
#define FOMM_CANHAVELABEL 36
#define FOMM_CREATE 37
#define FOMM_DESTROY 38
#define FOMM_SETGROUP 39
#define FOMM_CLEARGROUP 40
#define FOMM_GETGROUP 41
// Sent by FomCopyObject to a copy (the node, its properties and its children copied, its
// class-private `dependents` cleared) with p2 the source: the class takes its own copy of
// what the source keeps privately, and answers 0 when it cannot, then holding nothing of
// the source's. With p2 0 the copy is dropped before it became an object: the class lets
// go of what it took, telling nobody. FOMDEFPROC: nothing to copy, 1.
#define FOMM_COPYPRIVATE 42
#define FOMM_REMAP 46
#define FOMM_GETVALUE 47
#define FOMM_GETINPUTMASK 50
#define FOMM_GETCURSOR 51
#define FOMM_GETCONNECTION 52
#define FOMM_GETTYPEMASK 53
#define FOMM_GETFORMAT 54
#define FOMM_SETFORMAT 55
#define FOMM_OPENPICKLIST 56
#define FOMM_CLOSEPICKLIST 57
#define FOMM_DESTROYPICKLIST 64
#define FOMM_PICKLISTGONE 66
#define FOMM_GETPICKLIST 67
#define FOMM_SETVALUEPTR 69
#define FOMM_GETCATALOG 70
#define FOMM_PICTUREDISPLAYDONE 100
#define FOMM_SETFONT 256
#define FOMM_SETCOLORS 265
#define FOMM_GETSTYLE 267
#define FOMM_GETATTRIBCAPS 268
#define FOMM_GETDISPLAYFORMAT 269
#define FOMM_SETQBEMODE 270
#define FOMM_RUNQUERY 271
#define FOMM_ISQUERYABLE 272
#define FOMM_SETDISPLAY 273
#define FOMM_COLUMNCHANGED 274
#define FOMM_SETSOURCE 277
#define FOMM_GETLOOKUP 278
#define FOMM_STOREVALUE 279
#define FOMM_SELECT 280
#define FOMM_SETACTIVEFORM 281
#define FOMM_GETACTIVEFORM 282
#define FOMM_MODECHANGING 283
#define FOMM_MODECHANGED 284
#define FOMM_GETROWCOUNT 290
#define FOMM_SETROW 292
#define FOMM_GETVALUELENGTH 293
#define FOMM_GETVALUETEXT 294
#define FOMM_CLEARVALUE 295
#define FOMM_OBJECTNOTIFY 296
#define FOMM_GOTFOCUS 297
#define FOMM_LOSTFOCUS 298
#define FOMM_CREATEWINDOW 299
#define FOMM_BEGINEDIT 300
#define FOMM_ROWSTATECHANGED 301
#define FOMM_FILLLINKVALUESALL 302
#define FOMM_FORM_SETTABLES 1281
#define FOMM_GROUP_ADD 1281
#define FOMM_FORM_GETTABLES 1282
#define FOMM_GROUP_REMOVE 1282
#define FOMM_FORM_SETLINKS 1283
#define FOMM_GROUP_COUNT 1283
#define FOMM_FORM_GETLINKS 1284
#define FOMM_GROUP_CONTAINS 1284
#define FOMM_FORM_SETTABLELEVELS 1285
#define FOMM_GROUP_ENUM 1285
#define FOMM_FORM_GETTABLELEVELS 1286
#define FOMM_FORM_SETUPDATEKEYS 1287
#define FOMM_FORM_GETUPDATEKEYS 1288
#define FOMM_FORM_CHECKTABLES 1289
#define FOMM_CONTEXTMENU 2304
#define FOMM_DBLCLK 2306
#define FOMM_COMMAND 2307
#define FOMM_RUNMODE 2308
#define FOMM_DESIGNMODE 2309
#define FOMM_SELECTED 2310
#define FOMM_DESELECTED 2311
#define FOMM_RENAME 2312
#define FOMM_SETDOCUMENT 2313
#define FOMM_GETDOCUMENT 2320
#define FOMM_CHILDNOTIFY 11024

// FOMM_CHILDNOTIFY codes.
#define FOMCN_CURRENTCHANGED 1
#define FOMCN_NOCURRENT 2
#define FOMCN_RIBBONFONT 3
#define FOMCN_NAMECHANGED 4
#define FOMCN_WINDOWCREATED 5

// ---- Walk selection (FomEnumObjects) ----
#define FOME_EVERY 0x0001
#define FOME_MARKED 0x0002
#define FOME_HASCHILDREN 0x0004
#define FOME_DATA 0x0008
#define FOME_STOPONZERO 0x0010
#define FOME_STOPONNONZERO 0x0020
#define FOME_COUNT 0x0040
#define FOME_CHILDRENFIRST 0x0080
#define FOME_INCLUDESELF 0x0100
#define FOME_SETFLAGS 0x0200
#define FOME_NONDATA 0x0400
#define FOME_NOTTABLE 0x0800
#define FOME_WINDOWED 0x1000
#define FOME_UNWINDOWED 0x2000

// Broadcast stop flags.
#define FOMB_STOPONZERO 0x10
#define FOMB_STOPONNONZERO 0x20

// A class name given as a type number (below 0x10000).
#define FOMCLASS_TYPE(type) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(type)))

struct FormDocument;

extern "C" LRESULT CALLBACK FOMDEFPROC(FormObject* object, UINT message, LPARAM p1, LPARAM p2);

// ---- Allocation and links ----
FormObject* FomAllocObject(FormObject* parent, FormObject* after, WORD type);
FormObject* FomAllocRoot(WORD type);
FormObject* FomAppendChild(FormObject* parent, WORD type);
FormObject* FomInsertAfter(FormObject* object, WORD type);
BOOL FomMoveAfter(FormObject* object, FormObject* after);
void FomDestroyObject(FormObject* object);
FormObject* FomCopyObject(FormObject* newParent, FormObject* source);
HGLOBAL FomFree(void* block);
WORD FomGetType(const FormObject* object);
FormObject* FomGetParent(const FormObject* object);
FormObject* FomFirstChild(const FormObject* object, WORD filter);
FormObject* FomNextSibling(const FormObject* object, WORD filter);
FormObject* FomLastChild(const FormObject* object, WORD filter);
HWND FomGetWindow(const FormObject* object);
LRESULT FomSetFlags(FormObject* object, WORD bits, BOOL set);
BOOL FomTestFlags(const FormObject* object, WORD bits);
// The heap that holds the object's node and its property block.
FormHeap FomHeapOf(const FormObject* object);
// The object that stands for an identity now, 0 when none does.
FormObject* FomObjectOfIdentity(DWORD identity);
// The group that holds the object now, 0 when none (or only an identity not yet mapped).
FormObject* FomGroupOf(const FormObject* object);

// ---- Properties ----
BOOL FomSetProp(FormObject* object, WORD id, const void* data, SHORT length);
int FomGetProp(const FormObject* object, WORD id, void* buffer, SHORT size);
int FomGetPropSize(const FormObject* object, WORD id);
BOOL FomHasProp(const FormObject* object, WORD id);
BOOL FomGetPropPtr(const FormObject* object, WORD id, void** data, WORD* length);
BOOL FomDupProp(const FormObject* object, WORD id, void** copy, WORD* length);
BOOL FomDeleteProp(FormObject* object, WORD id);
BOOL FomSetPropBlock(FormObject* object, const void* block, WORD length);
// Reads a property block of the length in the node from a file into the object; the
// block must tile into unique entries of ids that belong to a block, whose name and
// caption end inside their data. Run-only entries are dropped. FALSE on a short read or
// a damaged block (the object then has no block).
BOOL FomReadPropBlock(FormObject* object, HFILE file);
// Whether a property block tiles into entries with unique block ids.
BOOL FomCheckPropBlock(const BYTE* block, WORD length);

// ---- Walks and queries ----
LRESULT FomEnumObjects(FormObject* object, FormObject* excluded, BOOL recurse, FOMENUMPROC callback,
                       LPARAM p1, LPARAM p2, WORD flags);
FormObject* FomFindChildByName(FormObject* object, LPCSTR name);
int FomCountObjects(FormObject* object);
LPSTR FomGetColumnRef(const FormObject* object, LPSTR buffer);
LPSTR FomGetQualifiedColumnRef(const FormObject* object, LPSTR buffer);
BOOL FomSetValueForColumn(FormObject* parent, void* value, LPCSTR columnRef);
BOOL FomGetLogFont(const FormObject* object, LOGFONT* font, const FomFontRecord* record);
void* FormFindTableColumn(HTBLCOLARRAY columns, LPCSTR name, int* index);
WORD FormGetTableColumnId(HTBLCOLARRAY columns, LPCSTR name);
BOOL FomMakeUniqueName(FormObject* form, LPSTR name);
BOOL FomMakeDefaultName(FormObject* object, LPSTR name);
void FomDeleteTemporaryObjects(FormObject* object);
BOOL FomCollectFont(FormObject* object, FomFontSummary* summary);
BOOL FomCollectMarkedFont(FormObject* form, FormObject* single, FomFontSummary* summary);
BOOL FomApplyFont(FormObject* object, const FomFontSummary* summary);
BOOL FomApplyMarkedFont(FormObject* form, FormObject* single, const FomFontSummary* summary);

// ---- Classes ----
BOOL FomRegisterClass(const FomClassRecord* record);
int FomFindClass(LPCSTR nameOrType);
BOOL FomGetClassName(int classIndex, LPSTR buffer);
WORD FomGetClassNameCounter(int classIndex);
void FomSetClassNameCounter(int classIndex, WORD number);
WORD FomTypeHasClassFlag(WORD type, WORD test);
WORD FomHasClassFlag(const FormObject* object, WORD test);
BOOL FomBindClass(FormObject* object, LPCSTR nameOrType, BOOL sendDefaults);
FormObject* FomCreateObject(LPCSTR nameOrType, FormObject* parent, BOOL sendDefaults);
FormObject* FomCreateChildObject(LPCSTR nameOrType, LPCSTR name, FormObject* parent, HWND parentWindow,
                                 SHORT left, SHORT top, SHORT right, SHORT bottom, void* classData);
LRESULT FomSendParentStatement(FormObject* object, WORD id, UINT message, void* argument, WORD w1, WORD w2);
void FomFreeClassRegistry();

// ---- Messages ----
LRESULT FomSendMessage(FormObject* object, UINT message, LPARAM p1, LPARAM p2);
LRESULT FomSendFormMessage(FormObject* object, UINT message, LPARAM p1, LPARAM p2);
LRESULT FomBroadcast(FormObject* object, UINT message, LPARAM p1, LPARAM p2, WORD flags);
BOOL FomPostMessage(FormObject* object, UINT message, LPARAM p1, LPARAM p2);
void FomFlushMessages(FormObject* object);
void FomDiscardMessages(FormObject* object);
BOOL FomTakeMessage(FomQueuedMessage* out, FormObject* object, UINT lowest, UINT highest, BOOL free);
BOOL FomDeliverMessage(WPARAM index);
BOOL FomRemapRecreated(FormObject* object, WORD selection);
void FomFreeMessageQueue();
// Number of messages waiting in the queue.
int FomPendingMessageCount();

// ---- Groups ----
FormObject* FomGetTopGroup(FormObject* object);
FormObject* FomGetMarkedGroup(FormObject* form);
FormObject* FomCreateGroup(FormObject* object, BOOL groupMarked);
void FomUngroupMarked(FormObject* form);

// ---- Formulas (form_expr.h has the whole expression link) ----
// The expression builder for a new formula of the object; TRUE when it got one.
BOOL FormDefineFormula(FormObject* object, FormDocument* document);
// The list of the form's formulas (dialog "EXPUSE"); 1 chosen or removed, 0 cancelled.
int FormShowExpressionUse(FormObject* object, FormDocument* document);
// Brings the dependents of a kind (0 table windows, 1 lookups, 2 and 3 formulas) up to
// date after `changed` changed.
void FormRecalcDependents(FormObject* form, WORD kind, FormObject* changed);

// ---- Default procedure helpers ----
BOOL FomApplyWindowFont(HWND window, const FomFontRecord* font, BOOL redraw);
BOOL FomApplyColors(HWND window, const FomColors* colors, BOOL redraw);
