// The design clipboard: marked objects copied, cut and pasted (also between two form
// documents) and dragged from one form window into another, all through one block
// format, the design block, placed on the clipboard as "Tabform-DesignTime". The undo
// list keeps design blocks as the saved data of copy, cut and delete.
//
// A design block (shareable global memory, little-endian):
//   head (20 bytes): record count (2), allocated size (4), used size (4, the offset of
//     the next record), anchor left and top (2 + 2), right and bottom limit (2 + 2), 0;
//   records: length (4, = 52 + property block length), the parent's identity (4), the
//     object's 44-byte fixed part as a form file stores it, the property block.
// Identities are the 32-bit identities of the objects at copy time. The anchor is the
// top-left record (smallest top, then smallest left) and the limits are the group's
// real right and bottom edges (0x7FFF in a block without records): a paste that
// follows the mouse puts the anchor under the pointer. A table window's record is
// followed by the records of all its windowed children; a table column stores its
// position in its table window in place of its left edge.
//
// Reading a block from outside trusts nothing: FetCheckDesignBlock finds how many records
// lie whole inside the block (lengths, property blocks that tile into entries), and a
// paste stops at the first record that does not.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/form_expr.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_object_window.h"
#include "form/core/form_resource.h"
#include "form/designer/design_edit.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_services.h"

namespace {

constexpr DWORD kHeadSize = 20;
constexpr DWORD kRecordFixed = 52;  // length, parent, the node's fixed part
constexpr DWORD kSizeSlack = 73;
constexpr SHORT kNoCoordinate = 0x7FFF;
constexpr UINT kShared = GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE;
constexpr WORD kDeleteCommand = 4673;

UINT designFormat = 0, runFormat = 0;

#pragma pack(push, 1)
struct BlockHead {
  WORD count;
  DWORD allocated;
  DWORD used;
  SHORT anchorLeft, anchorTop, rightLimit, bottomLimit;
  WORD zero;
};
struct RecordHead {
  DWORD length;
  DWORD parent;
  BYTE node[FOM_FIXEDSIZE];
};
#pragma pack(pop)
static_assert(sizeof(BlockHead) == kHeadSize);
static_assert(sizeof(RecordHead) == kRecordFixed);

// Record offsets inside the 44-byte node part (as FormObject lays it out).
constexpr size_t kNodeSelf = offsetof(FormObject, self), kNodeType = offsetof(FormObject, type),
                 kNodeFlags = offsetof(FormObject, flags), kNodePropLength = offsetof(FormObject, propLength),
                 kNodeRect = offsetof(FormObject, rect);

POINT Point(int x, int y) { return POINT{static_cast<SHORT>(x), static_cast<SHORT>(y)}; }

template <class T>
T Read(const BYTE* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The objects a block is made of: the marked windowed children of the parent, each table
// window followed by its windowed children.
std::vector<FormObject*> BlockObjects(FormObject* parent) {
  std::vector<FormObject*> out;
  for (FormObject* c = parent ? FomFirstChild(parent, 1) : nullptr; c; c = FomNextSibling(c, 1)) {
    if (!(c->flags & FOMF_MARKED) || !FomHasClassFlag(c, FOMCT_WINDOWED)) continue;
    out.push_back(c);
    if (c->type == FOMT_TABLE)
      for (FormObject* column = FomFirstChild(c, 1); column; column = FomNextSibling(column, 1))
        if (FomHasClassFlag(column, FOMCT_WINDOWED)) out.push_back(column);
  }
  return out;
}

DWORD MeasureRecord(const FormObject* o) { return kRecordFixed + o->propLength; }

// The column's place among its table window's windowed children, from 0.
SHORT ColumnPosition(const FormObject* column) {
  SHORT position = 0;
  for (FormObject* c = column->parent ? FomFirstChild(column->parent, 1) : nullptr; c && c != column;
       c = FomNextSibling(c, 1))
    if (FomHasClassFlag(c, FOMCT_WINDOWED)) ++position;
  return position;
}

// Appends the object's record; false when it does not fit.
bool WriteRecord(BYTE* block, DWORD size, const FormObject* o, bool* anchorSet) {
  auto* head = reinterpret_cast<BlockHead*>(block);
  DWORD length = MeasureRecord(o);
  if (head->used > size || length > size - head->used || length > 0xFFFF) return false;
  RecordHead record{};
  record.length = length;
  record.parent = o->parent ? o->parent->identity : 0;
  std::memcpy(record.node, o, FOM_FIXEDSIZE);
  // The identities of now, not those a load left in the fields.
  std::memcpy(record.node + kNodeSelf, &o->identity, 4);
  FomRect rect = o->rect;
  FomGetProp(o, FOMP_RECT, &rect, sizeof rect);
  if (o->type == FOMT_COLUMN) rect.left = ColumnPosition(o);
  std::memcpy(record.node + kNodeRect, &rect, sizeof rect);
  BYTE* at = block + head->used;
  std::memcpy(at, &record, sizeof record);
  if (o->propLength) std::memcpy(at + kRecordFixed, o->props, o->propLength);
  head->used += length;
  ++head->count;
  if (o->type != FOMT_COLUMN) {
    if (!*anchorSet || rect.top < head->anchorTop || (rect.top == head->anchorTop && rect.left < head->anchorLeft)) {
      head->anchorTop = rect.top;
      head->anchorLeft = rect.left;
    }
    head->rightLimit = *anchorSet ? std::max(head->rightLimit, rect.right) : rect.right;
    head->bottomLimit = *anchorSet ? std::max(head->bottomLimit, rect.bottom) : rect.bottom;
    *anchorSet = true;
  }
  return true;
}

HGLOBAL NewBlock(DWORD size) {
  HGLOBAL block = GlobalAlloc(kShared, size);
  auto* head = block ? static_cast<BlockHead*>(GlobalLock(block)) : nullptr;
  if (!head) {
    if (block) GlobalFree(block);
    return nullptr;
  }
  *head = BlockHead{0, size, kHeadSize, kNoCoordinate, kNoCoordinate, kNoCoordinate, kNoCoordinate, 0};
  GlobalUnlock(block);
  return block;
}

HWND FormWindowOfDocument(const FormDocument* d) {
  return d && d->formWindow && IsWindow(d->formWindow) ? d->formWindow : nullptr;
}

POINT FormCoordinates(HWND formWindow, POINT client) {
  POINT origin = formWindow && JFEDISFEDWINDOW(formWindow) ? JFEDGETFORMPOINT(formWindow, 1) : POINT{0, 0};
  const JFEDCHARBOX* scale = FormScale();
  return Point(JFEDCOORDOFPIXEL(client.x - origin.x, JFED_AXIS_X, scale),
               JFEDCOORDOFPIXEL(client.y - origin.y, JFED_AXIS_Y, scale));
}

// The new object of a column record: at its stored position in its table window.
FormObject* NewColumn(FormObject* table, SHORT position) {
  FormObject* last = nullptr;
  int seen = 0;
  for (FormObject* c = FomFirstChild(table, 1); c; c = FomNextSibling(c, 1)) {
    if (!FomHasClassFlag(c, FOMCT_WINDOWED)) continue;
    last = c;
    if (++seen == position) break;
  }
  if (!last) return FomAppendChild(table, FOMT_COLUMN);
  if (position <= 0) return FomAllocObject(table, nullptr, FOMT_COLUMN);
  return FomInsertAfter(last, FOMT_COLUMN);
}

void ReparseFormula(FormObject* o, FormDocument* d) {
  void* text;
  WORD length;
  if (!FomGetPropPtr(o, FOMP_FORMULATEXT, &text, &length)) return;
  std::string formula(static_cast<const char*>(text), strnlen(static_cast<const char*>(text), length));
  FomDeleteProp(o, FOMP_FORMULAORDINAL);
  EXPRERROR error{};
  WORD type = 0;
  HEXPR e = d && d->expressionContext ? XEVPARSESTRING(d->expressionContext, formula.c_str(), nullptr, &error, &type)
                                      : nullptr;
  if (!e) {
    FomDeleteProp(o, FOMP_FORMULATEXT);
    return;
  }
  WORD handle = HandleToWord(e), registered = 1;
  FomSetProp(o, FOMP_EXPRESSION, &handle, sizeof handle);
  FomSetProp(o, FOMP_EXPRREGISTERED, &registered, sizeof registered);
}

// How a block is pasted.
struct PasteMode {
  WORD options;
  bool into;        // moved or copied in from another form
  POINT shift;      // taken off every rectangle
  POINT at;         // added to every rectangle (form coordinates)
  bool remapAll;    // the re-created objects stand for the saved ones in every entry
};

// Creates the objects of a block; the anchor object (0 when none) and the new objects.
FormObject* CreateFromBlock(FormDocument* d, FormObject* form, FormObject* parent, const BYTE* bytes, DWORD size,
                            const PasteMode& mode, HGLOBAL undoList, std::vector<FormObject*>* created) {
  WORD records = FetCheckDesignBlock(bytes, size);
  const auto* head = reinterpret_cast<const BlockHead*>(bytes);
  FormObject* anchor = nullptr;
  FormObject* newTable = nullptr;  // the table window pasted last, for the columns behind it
  DWORD tableIdentity = 0;
  DWORD at = kHeadSize;
  for (WORD i = 0; i < records; ++i) {
    const BYTE* record = bytes + at;
    DWORD length = Read<WORD>(record);
    at += length;
    DWORD parentIdentity = Read<DWORD>(record + 4);
    const BYTE* node = record + 8;
    WORD type = Read<WORD>(node + kNodeType);
    FomRect rect = Read<FomRect>(node + kNodeRect);
    FormObject* o = nullptr;
    bool columnOfNewTable = false;
    if (type == FOMT_COLUMN) {
      FormObject* table = nullptr;
      if (newTable && parentIdentity == tableIdentity) {
        table = newTable;
        columnOfNewTable = true;
      } else {
        table = FomObjectOfIdentity(parentIdentity);
      }
      // A column whose table window is gone, or lies in another form, is skipped.
      if (!table || table->type != FOMT_TABLE || FrtFindFormObject(table) != form) continue;
      o = NewColumn(table, rect.left);
    } else {
      if (type == FOMT_FORM || type == FOMT_ROOT) continue;
      o = FomAppendChild(parent, type);
    }
    if (!o) continue;
    if (!FomBindClass(o, FOMCLASS_TYPE(type), TRUE)) {
      FomDestroyObject(o);
      continue;
    }
    // The node's fixed part as copied; its tree links and property block stay its own.
    WORD propLength = o->propLength;
    std::memcpy(o, node, FOM_FIXEDSIZE);
    o->propLength = propLength;
    o->type = type;
    if (columnOfNewTable)
      o->flags &= ~FOMF_MARKED;  // the marked one is its table window
    else
      o->flags |= FOMF_MARKED;
    if (type != FOMT_COLUMN) {
      auto move = [](SHORT v, LONG by) { return static_cast<SHORT>(std::clamp<LONG>(v + by, -0x8000, 0x7FFF)); };
      rect = FomRect{move(rect.left, mode.at.x - mode.shift.x), move(rect.top, mode.at.y - mode.shift.y),
                     move(rect.right, mode.at.x - mode.shift.x), move(rect.bottom, mode.at.y - mode.shift.y)};
    }
    o->rect = rect;
    WORD blockLength = Read<WORD>(node + kNodePropLength);
    if (blockLength && !FomSetPropBlock(o, record + kRecordFixed, blockLength)) {
      FomDestroyObject(o);
      continue;
    }
    FomSetProp(o, FOMP_RECT, &rect, sizeof rect);
    FetUndoListAppend(undoList, o);
    created->push_back(o);
    if (type == FOMT_TABLE) {
      newTable = o;
      tableIdentity = Read<DWORD>(node + kNodeSelf);
    }
    if (mode.options & FET_PASTE_DROPBINDINGS) {
      FomDeleteProp(o, FOMP_BINDING);
      FomDeleteProp(o, FOMP_TABLE);
      if (!mode.into) {
        FomDeleteProp(o, FOMP_EXPRESSION);
        FomDeleteProp(o, FOMP_EXPRREGISTERED);
        ReparseFormula(o, d);
      }
    }
    char name[FOM_NAMESIZE] = "";
    bool named = FomGetProp(o, FOMP_NAME, name, sizeof name) > 0 && name[0];
    FomDeleteProp(o, FOMP_NAME);
    if (!mode.into && named && !FomFindChildByName(form, name))
      FomSendMessage(o, FOMM_SETNAME, reinterpret_cast<LPARAM>(name), 0);
    else
      FomSendMessage(o, FOMM_SETNAME, 0, 0);
    if (type != FOMT_TABLE && FomHasClassFlag(o, FOMCT_DATA)) {
      FomDeleteProp(o, FOMP_EXPRREGISTERED);
      FormAddExpressionItem(o, d);
    }
    if (type == FOMT_COLUMN && o->parent->window) FetTableRebuild(o->parent, o->parent->window);
    if (FomHasClassFlag(o, FOMCT_WINDOWED) && type != FOMT_COLUMN &&
        (!anchor || (rect.left == head->anchorLeft - mode.shift.x + mode.at.x &&
                     rect.top == head->anchorTop - mode.shift.y + mode.at.y)))
      anchor = o;
  }
  return anchor;
}

// Windows for the new objects, and the copies' old identities mapped to them.
void Finish(FormDocument* d, HWND formWindow, FormObject* form, const std::vector<FormObject*>& created,
            bool remapAll) {
  if (formWindow) FomCreateWindowsForMarked(formWindow, d ? d->subHeapSegment : nullptr);
  FetUndoSetRemapLastOnly(!remapAll);
  FomRemapRecreated(form, FOME_MARKED);
  // The unmarked columns of a pasted table window are not in the marked walk.
  HWND undoWindow = d ? d->documentWindow : nullptr;
  for (FormObject* o : created) {
    if (o->self == o->identity) continue;
    if (undoWindow) FetUndoRemapObject(undoWindow, o->self, o);
    o->self = o->identity;
  }
  FetUndoSetRemapLastOnly(FALSE);
  if (formWindow) {
    FomRelayoutTableWindows(formWindow);
    JFEDERASEPAGELINES(formWindow);
  }
}

// The smallest left and top of the block's non-column records.
POINT GroupCorner(const BYTE* bytes, DWORD size) {
  WORD records = FetCheckDesignBlock(bytes, size);
  POINT corner{kNoCoordinate, kNoCoordinate};
  DWORD at = kHeadSize;
  for (WORD i = 0; i < records; ++i) {
    const BYTE* node = bytes + at + 8;
    at += Read<WORD>(bytes + at);
    if (Read<WORD>(node + kNodeType) == FOMT_COLUMN) continue;
    FomRect r = Read<FomRect>(node + kNodeRect);
    corner.x = std::min<LONG>(corner.x, r.left);
    corner.y = std::min<LONG>(corner.y, r.top);
  }
  return corner;
}

// A locked view of a block, unlocked when it goes.
struct LockedBlock {
  HGLOBAL handle;
  const BYTE* bytes;
  DWORD size;
  explicit LockedBlock(HGLOBAL h) : handle(h), bytes(h ? static_cast<const BYTE*>(GlobalLock(h)) : nullptr), size(h ? GlobalSize(h) : 0) {}
  ~LockedBlock() {
    if (bytes) GlobalUnlock(handle);
  }
};

BOOL PasteInto(HWND target, HWND formWindow, FormDocument* d, FormObject* parent, HGLOBAL block, WORD options,
               POINT point) {
  LockedBlock b(block);
  if (!b.bytes || !FetCheckDesignBlock(b.bytes, b.size)) return FALSE;
  JFEDCLOSEDESIGNEDIT();
  const auto* head = reinterpret_cast<const BlockHead*>(b.bytes);
  HGLOBAL list = FetUndoNewObjectList(head->count, d);  // before the marks go
  if (formWindow) FETUNMARKALL(formWindow);
  PasteMode mode{options, true, {0, 0}, {0, 0}, false};
  if (options & FET_PASTE_ATPOINT) {
    // The objects keep their place relative to the pointer: the group's corner at it.
    mode.at = FormCoordinates(formWindow, point);
    mode.shift = GroupCorner(b.bytes, b.size);
  }
  if ((options & FET_PASTE_UNDO) && list && !FetUndoAddEntry(GetParent(formWindow ? formWindow : target), FET_UNDO_CREATE, list))
    list = nullptr;
  std::vector<FormObject*> created;
  FormObject* anchor = CreateFromBlock(d, d->form, parent, b.bytes, b.size, mode, list, &created);
  if (!(options & FET_PASTE_UNDO) && list) GlobalFree(list);
  Finish(d, formWindow, d->form, created, false);
  if (!created.empty()) d->flagsA |= FORMA_MODIFIED;
  if ((options & FET_PASTE_FOLLOWMOUSE) && anchor && anchor->window) {
    FrtPostButtonDown(anchor->window, TRUE);
    FetUndoEnable(FALSE);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

// ---- Formats and blocks ----

void FetRegisterClipboardFormats() {
  designFormat = RegisterClipboardFormat("Tabform-DesignTime");
  runFormat = RegisterClipboardFormat("Tabform-RunTime");
}

UINT FetDesignFormat() { return designFormat; }

WORD FetCheckDesignBlock(const BYTE* block, DWORD size) {
  if (!block || size < kHeadSize) return 0;
  WORD count = Read<WORD>(block);
  DWORD at = kHeadSize;
  WORD whole = 0;
  for (; whole < count; ++whole) {
    if (at > size || size - at < kRecordFixed) break;
    DWORD length = Read<WORD>(block + at);  // readers step by the low word
    WORD propLength = Read<WORD>(block + at + 8 + kNodePropLength);
    if (length != kRecordFixed + propLength || length > size - at) break;
    if (propLength && !FomCheckPropBlock(block + at + kRecordFixed, propLength)) break;
    at += length;
  }
  return whole;
}

HGLOBAL FetMakeEmptyDesignBlock() { return NewBlock(kHeadSize + kSizeSlack); }

HGLOBAL FetMakeDesignBlock(FormObject* parent, BOOL allOrNothing) {
  std::vector<FormObject*> objects = BlockObjects(parent);
  if (objects.empty()) return nullptr;
  DWORD total = 0;
  for (FormObject* o : objects) total += MeasureRecord(o);
  HGLOBAL block = NewBlock(total + kSizeSlack);
  auto* bytes = block ? static_cast<BYTE*>(GlobalLock(block)) : nullptr;
  if (!bytes) {
    if (block) GlobalFree(block);
    return nullptr;
  }
  DWORD size = GlobalSize(block);
  bool anchorSet = false, complete = true;
  for (FormObject* o : objects) {
    if (WriteRecord(bytes, size, o, &anchorSet)) continue;
    complete = false;
    if (allOrNothing) break;
  }
  WORD count = reinterpret_cast<BlockHead*>(bytes)->count;
  GlobalUnlock(block);
  if ((allOrNothing && !complete) || !count) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

BOOL FetCanPaste(HWND window, BOOL flag) {
  if (!flag || !designFormat || !IsClipboardFormatAvailable(designFormat) || !OpenClipboard(window)) return FALSE;
  HGLOBAL data = static_cast<HGLOBAL>(GetClipboardData(designFormat));
  BOOL any = FALSE;
  if (data) {
    LockedBlock b(data);
    any = b.bytes && FetCheckDesignBlock(b.bytes, b.size) > 0;
  }
  CloseClipboard();
  return any;
}

// ---- Copy, cut, paste ----

void FetCopyMarked(HWND documentWindow, FormDocument* d, BOOL cut) {
  if (!d || !d->form) return;
  FormObject* first = FrtFindFirstMarked(d->form);
  if (!first || !first->parent) return;
  FormStoreFormulaTexts(d);  // a pasted formula is parsed again from its text
  HGLOBAL block = FetMakeDesignBlock(first->parent, TRUE);
  if (!block) {
    STRGWRITETEXT(documentWindow, FormModuleInstance(), STRG_MESSAGEBOX5, nullptr, IDS_FORM_ERRORCAPTION,
                  IDS_FORM_NOCOPY, MB_ICONEXCLAMATION);
    return;
  }
  // The entry keeps what the clipboard holds now; it goes again when the copy fails.
  BOOL recorded = FetUndoAddEntry(documentWindow, cut ? FET_UNDO_CUT : FET_UNDO_COPY, nullptr);
  if (!designFormat || !OpenClipboard(documentWindow)) {
    GlobalFree(block);
    if (recorded) FetUndoFindEntry(documentWindow, FET_FIND_FREE | FET_FIND_REMOVE | FET_FIND_NEWEST, 0, nullptr);
    return;
  }
  SetClipboardData(designFormat, block);  // the clipboard owns it now
  CloseClipboard();
  if (cut) {
    BOOL previous = FetUndoEnable(FALSE);
    SendMessage(documentWindow, WM_COMMAND, kDeleteCommand, 0);
    FetUndoEnable(previous);
  }
}

BOOL FetPasteBlock(HWND documentWindow, FormDocument* d, HWND formWindow, FormObject* parent, HGLOBAL block,
                   WORD options, int x, int y) {
  if (!d || !d->form || !parent) return FALSE;
  LockedBlock b(block);
  if (!b.bytes || !FetCheckDesignBlock(b.bytes, b.size)) return FALSE;
  JFEDCLOSEDESIGNEDIT();
  const auto* head = reinterpret_cast<const BlockHead*>(b.bytes);
  HGLOBAL list = FetUndoNewObjectList(head->count, d);  // before the marks go
  if (formWindow) FETUNMARKALL(formWindow);
  PasteMode mode{options, false, {0, 0}, {0, 0}, false};
  if ((options & FET_PASTE_FOLLOWMOUSE) && formWindow) {
    POINT cursor;
    GetCursorPos(&cursor);
    SetCursorPos(cursor.x + 2, cursor.y + 2);
    ScreenToClient(formWindow, &cursor);
    POINT point = FormCoordinates(formWindow, cursor);
    // The anchor goes under the pointer.
    mode.shift = Point(head->anchorLeft - point.x, head->anchorTop - point.y);
  }
  if (options & FET_PASTE_ATPOINT) mode.at = FormCoordinates(formWindow, Point(x, y));
  if ((options & FET_PASTE_UNDO) && list && !FetUndoAddEntry(documentWindow, FET_UNDO_PASTE, list)) list = nullptr;
  std::vector<FormObject*> created;
  FormObject* anchor = CreateFromBlock(d, d->form, parent, b.bytes, b.size, mode, list, &created);
  if (!(options & FET_PASTE_UNDO) && list) GlobalFree(list);
  Finish(d, formWindow, d->form, created, false);
  if (!created.empty()) d->flagsA |= FORMA_MODIFIED;
  if ((options & FET_PASTE_FOLLOWMOUSE) && anchor && anchor->window) {
    FrtPostButtonDown(anchor->window, TRUE);
    FetUndoEnable(FALSE);  // the drag that follows is the paste's, not a move
    return TRUE;
  }
  return FALSE;
}

BOOL FetRecreateFromBlock(HWND, FormDocument* d, HWND formWindow, FormObject* form, HGLOBAL block) {
  if (!d || !form) return FALSE;
  LockedBlock b(block);
  if (!b.bytes || !FetCheckDesignBlock(b.bytes, b.size)) return FALSE;
  JFEDCLOSEDESIGNEDIT();
  if (formWindow) FETUNMARKALL(formWindow);
  // The first record's parent is the object the deleted ones lay in, when it is still there.
  FormObject* parent = FomObjectOfIdentity(Read<DWORD>(b.bytes + kHeadSize + 4));
  if (!parent || FrtFindFormObject(parent) != form || parent->type == FOMT_TABLE) parent = form;
  PasteMode mode{0, false, {0, 0}, {0, 0}, true};
  std::vector<FormObject*> created;
  CreateFromBlock(d, form, parent, b.bytes, b.size, mode, nullptr, &created);
  Finish(d, formWindow, form, created, true);
  return !created.empty();
}

void FetPaste(HWND documentWindow, FormDocument* d) {
  if (!d || !d->form || !designFormat || !OpenClipboard(documentWindow)) return;
  HGLOBAL block = FrtCopyGlobal(static_cast<HGLOBAL>(GetClipboardData(designFormat)));
  CloseClipboard();
  if (!block) return;
  BOOL follows = FetPasteBlock(documentWindow, d, FormWindowOfDocument(d), d->form, block,
                               FET_PASTE_FOLLOWMOUSE | FET_PASTE_DROPBINDINGS | FET_PASTE_UNDO, 0, 0);
  GlobalFree(block);
  if (!follows) return;
  // The objects follow the pointer: the first press is the simulated one that starts the
  // drag, the second drops them and is not passed on.
  MSG msg;
  int presses = 0;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    if (msg.message == WM_LBUTTONDOWN && ++presses == 2) return;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  PostQuitMessage(static_cast<int>(msg.wParam));  // the program's own loop ends too
}

void FetMoveMarkedTo(BOOL move, int screenX, int screenY, int offsetX, int offsetY, HWND target, HWND source) {
  FormDocument* from = FormDocOfWindow(source);
  FormDocument* to = FormDocOfWindow(target);
  if (!from || !from->form || !to || !to->form) return;
  FormObject* first = FrtFindFirstMarked(from->form);
  if (!first || !first->parent) return;
  FormStoreFormulaTexts(from);
  HGLOBAL block = FetMakeDesignBlock(first->parent, FALSE);
  if (!block) return;
  HWND formWindow = FormWindowOfDocument(to);
  POINT point = Point(screenX - offsetX, screenY - offsetY);
  if (formWindow) ScreenToClient(formWindow, &point);
  PasteInto(target, formWindow, to, to->form, block,
            FET_PASTE_DROPBINDINGS | FET_PASTE_UNDO | FET_PASTE_ATPOINT, point);
  GlobalFree(block);
  if (move && source && GetParent(target) != GetParent(source) && from->documentWindow) {
    BOOL previous = FetUndoEnable(FALSE);
    SendMessage(from->documentWindow, WM_COMMAND, kDeleteCommand, 0);
    FetUndoEnable(previous);
  }
}
