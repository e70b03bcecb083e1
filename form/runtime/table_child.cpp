// Table windows of a form: the kernel's table control, taken into the form editor, whose
// columns are the table window object's children. The create block is built from the
// object tree; the k-th child is bound to the k-th column window; after design changes
// the columns are rebuilt from the children. In design mode the control's column width
// and column order changes go back into the objects. The rows of run mode (the row
// cache and the statement's hooks) are not part of this file yet: a table window shows
// no rows.
//
// Invariant between calls: every child of a table window that has a window is bound to
// one column window of it (window long 0 names the child, the child's FOMP_WINDOW is the
// column window), in child order as the create block listed them.
#include <cstring>

#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_object_window.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/exports.h"

ORVEK_EXPORTS(ORVEK_EXPORT(FETTABLEWNDPROCNOTIFY))

namespace {

constexpr int kTitleSize = 255;
constexpr WORD kInitTableReserved = 3;

// Bits of the table window's display word (byte 0), each passed on to a bit of the head.
constexpr BYTE kTableBit01 = 0x01, kTableBit02 = 0x02, kTableBit04 = 0x04, kTableBit08 = 0x08, kTableBit10 = 0x10,
               kTableBit20 = 0x20, kTableBit40 = 0x40;
// Bits of a column's display record.
constexpr BYTE kColumnRightAligned = 0x02, kColumnCentred = 0x01;

#pragma pack(push, 1)
struct ColumnDisplay {
  BYTE byte0, byte1, byte2, byte3;
  char format[40];
};
#pragma pack(pop)
static_assert(sizeof(ColumnDisplay) == 44);

WORD CountChildren(const FormObject* o) {
  WORD n = 0;
  for (const FormObject* c = o->firstChild; c; c = c->nextSibling) ++n;
  return n;
}

bool IsRun(const FormObject* o) { return FormIsRunMode(FrtGetObjectDocument(const_cast<FormObject*>(o))); }

void FillHead(TableCreateBlock* b, WORD columns, bool run, BYTE display) {
  b->columnCount = columns;
  b->rowLimit = 100;
  b->initialView = 1;
  BYTE s6 = 0;
  if (!run || (display & kTableBit02)) s6 |= 0x02;
  if (!run || (display & kTableBit04)) s6 |= 0x04;
  if (run) s6 |= 0x08;
  if (!run) s6 |= 0x20 | 0x40;
  if (display & kTableBit20) s6 |= 0x80;
  BYTE s7 = 0x01 | 0x08 | 0x20 | 0x40;
  if (display & kTableBit10) s7 |= 0x80;
  BYTE s8 = 0x08 | 0x10;
  if (display & kTableBit01) s8 |= 0x01;
  if (display & kTableBit08) s8 |= 0x02;
  b->style[0] = s6;
  b->style[1] = s7;
  b->style[2] = s8;
  b->style[3] = 0;
  b->word12 = (display & kTableBit40) ? 9 : 0;
  b->thumbWidth = static_cast<WORD>(GetSystemMetrics(SM_CXHTHUMB));
  b->reserved16[0] = b->reserved16[1] = 0xFF;
}

void FillColumn(TableCreateColumn* e, FormObject* c, bool run, char* title) {
  FomPixelRect r;
  FomGetPixelRect(c, &r, FormScale());
  e->pixelWidth = static_cast<WORD>(r.width > 0 ? r.width : 0);
  e->dataWidth = 100;
  ColumnDisplay display{};
  FomGetProp(c, FOMP_DISPLAY, &display, sizeof display);
  bool hidden = (c->flags & FOMF_HIDDEN) != 0;
  BYTE low = 0x02;
  if (!hidden) low |= 0x01;
  if (run && (display.byte0 & kColumnRightAligned)) low |= 0x80;
  BYTE high = 0;
  if (hidden && (c->flags & FOMF_NOSAVE)) high |= 0x20;
  if (run) {
    if ((display.byte0 & kColumnCentred) && !(display.byte0 & kColumnRightAligned)) high |= 0x01;
    if (display.byte2 & 0x01) high |= 0x10;
    if (display.byte2 & 0x02)
      high |= 0x04;
    else if (display.byte2 & 0x04)
      high |= 0x08;
  }
  e->flags = static_cast<WORD>(low | (high << 8));
  e->ordinary = 0;
  e->isLong = c->dataType == 6 ? 1 : 0;
  int n = FomGetProp(c, FOMP_CAPTION, title, kTitleSize);
  if (n <= 0 || !title[0]) lstrcpyn(title, "(Untitled)", kTitleSize);
  title[kTitleSize - 1] = 0;
  e->title = title;
}

// The child bound to the column window of a column id, 0 when none.
FormObject* ColumnObjectOfId(HWND table, WORD id) {
  int count = static_cast<int>(SendMessage(table, TBLM_GETCOLUMNCOUNT, 0, 0));
  for (int k = 0; k < count; ++k) {
    HWND column = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, k, 0));
    if (column && FetColumnControlId(column) == id) return FetGetWindowObject(column);
  }
  return nullptr;
}

// Design mode: a column's new width or place among the columns goes into the objects.
void DesignColumnNotify(HWND table, WORD code, LPARAM argument) {
  FormObject* tableObject = FetGetWindowObject(table);
  FormObject* column = tableObject ? ColumnObjectOfId(table, static_cast<WORD>(argument)) : nullptr;
  if (!column || !column->window || column->parent != tableObject) return;
  if (code == TBLN_WIDTHCHANGED) {
    int pixels = static_cast<int>(SendMessage(column->window, TBLM_GETCOLUMNWIDTH, 0, 0));
    FomRect rect = column->rect;
    rect.right = static_cast<SHORT>(rect.left + JFEDCOORDOFPIXEL(pixels, JFED_AXIS_X, FormScale()));
    FomSetProp(column, FOMP_RECT, &rect, sizeof rect);
  } else if (code == TBLN_COLUMNMOVED) {
    int position = static_cast<int>(SendMessage(column->window, TBLM_GETCOLUMNPOS, 0, 0));
    FormObject* after = nullptr;
    int counted = 0;
    for (FormObject* c = tableObject->firstChild; c && counted < position; c = c->nextSibling)
      if (c != column) {
        after = c;
        ++counted;
      }
    FomMoveAfter(column, position <= 0 ? nullptr : after);
  }
}

}  // namespace

WORD FetColumnControlId(HWND columnWindow) { return columnWindow ? GetWindowWord(columnWindow, 0) : 0; }

HGLOBAL FetTableMakeCreateBlock(BOOL runMode, FormObject* object) {
  WORD display = 0;
  if (!object || FomGetProp(object, FOMP_DISPLAY, &display, sizeof display) != sizeof display) return nullptr;
  WORD n = CountChildren(object);
  DWORD entries = TableCreateBlockSize(static_cast<WORD>(n + 1));
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, entries + DWORD(kTitleSize) * n);
  if (!block) return nullptr;
  auto* b = static_cast<TableCreateBlock*>(GlobalLock(block));
  char* titles = reinterpret_cast<char*>(b) + entries;
  FillHead(b, n, runMode != FALSE, LOBYTE(display));
  WORD i = 0;
  for (FormObject* c = object->firstChild; c; c = c->nextSibling, ++i)
    FillColumn(&b->columns[i], c, runMode != FALSE, titles + i * kTitleSize);
  GlobalUnlock(block);
  return block;
}

BOOL FetTableInit(FormObject* object, HWND window, WORD) {
  if (!object || !window) return FALSE;
  bool run = IsRun(object);
  if (!JFEDINITTABLE(window, run ? JFED_CP_RUNMODE : 0, (object->flags & FOMF_MARKED) ? TRUE : FALSE,
                     kInitTableReserved))
    return FALSE;
  FomAttachWindow(window, object);
  JFEDSETTABLEHOOK(window, TBLPROC_NOTIFY, win::AsFarProc(&FETTABLEWNDPROCNOTIFY));
  // The k-th child is the k-th column.
  int k = 0;
  for (FormObject* c = object->firstChild; c; c = c->nextSibling, ++k) {
    HWND column = reinterpret_cast<HWND>(SendMessage(window, TBLM_GETCOLUMNWINDOW, k, 0));
    FetSetWindowObject(column, column ? c : nullptr);
    FetSetObjectWindow(c, column);
    if (column && !run && (c->flags & FOMF_MARKED)) {
      JFEDMARKWINDOW(column, TRUE);
      FomSendMessage(c, FOMM_SELECTED, 0, 0);
    }
  }
  return TRUE;
}

BOOL FetTableRebuild(FormObject* object, HWND window) {
  if (!object || !window) return FALSE;
  HFONT font = reinterpret_cast<HFONT>(SendMessage(window, WM_GETFONT, 0, 0));
  HGLOBAL block = FetTableMakeCreateBlock(IsRun(object), object);
  if (!block) return FALSE;
  HINSTANCE kernel = formModule.kernelInstance ? formModule.kernelInstance : FormModuleInstance();
  void* locked = GlobalLock(block);
  LRESULT built = SendMessage(window, TBLM_REBUILDCOLUMNS, reinterpret_cast<WPARAM>(kernel),
                              reinterpret_cast<LPARAM>(locked));
  GlobalUnlock(block);
  GlobalFree(block);
  if (!built) {
    // A refused rebuild may have taken the old columns: no child may go on naming one.
    for (FormObject* c = object->firstChild; c; c = c->nextSibling)
      if (c->window && !IsWindow(c->window)) FetSetObjectWindow(c, nullptr);
    return FALSE;
  }
  FetTableInit(object, window, 0);
  SendMessage(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  JFEDINVALIDATEWINDOW(window);
  return TRUE;
}

extern "C" LRESULT FETTABLEWNDPROCNOTIFY(HWND table, WORD code, LPARAM argument) {
  JFEDPASSTABLENOTIFICATION(table, code, argument);
  if (!FormIsRunMode(table)) DesignColumnNotify(table, code, argument);
  return 0;
}
