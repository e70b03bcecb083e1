// Table windows of a form: the kernel's table control, taken into the form editor, whose
// columns are the table window object's children. The create block is built from the
// object tree; the k-th child is bound to the k-th column window; after design changes
// the columns are rebuilt from the children. In design mode the control's column width
// and column order changes go back into the objects, and a new column can be inserted
// at a place the user chose. In run mode the control's hooks fetch and count the rows of
// the table window's statement, follow the current row and long values, and draw the
// row-state marks (deleted, inserted, updated) in the row headers.
//
// Invariant between calls: every child of a table window that has a window is bound to
// one column window of it (window long 0 names the child, the child's FOMP_WINDOW is the
// column window), in child order as the create block listed them.
#include "form/runtime/table_child.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "form/core/form_classes.h"
#include "form/core/form_document.h"
#include "form/core/form_hooks.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_object_window.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/exports.h"

ORVEK_EXPORTS(ORVEK_EXPORT(FETTABLEWNDPROCNOTIFY) ORVEK_EXPORT(FETTABLEFETCHROWPROC)
              ORVEK_EXPORT(FETTABLECOUNTROWSPROC) ORVEK_EXPORT(FETTABLEENDCELLTABPROC)
              ORVEK_EXPORT(FETTABLEDRAWROWHEADER) ORVEK_EXPORT(FETTABLEINSERTCOLUMNPROC))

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

BOOL FetTableSetHooks(HWND window) {
  bool design = !FormIsRunMode(window);
  JFEDSETTABLEHOOK(window, TBLPROC_YIELD, win::AsFarProc(&CACHEYIELDPROC));
  JFEDSETTABLEHOOK(window, TBLPROC_NOTIFY, win::AsFarProc(&FETTABLEWNDPROCNOTIFY));
  JFEDSETTABLEHOOK(window, TBLPROC_FETCHROW, win::AsFarProc(&FETTABLEFETCHROWPROC));
  JFEDSETTABLEHOOK(window, TBLPROC_COUNTROWS, win::AsFarProc(&FETTABLECOUNTROWSPROC));
  JFEDSETTABLEHOOK(window, TBLPROC_INSERTROW, win::AsFarProc(&FETTABLEENDCELLTABPROC));
  if (design) FetTableSetDesignHook(window);
  JFEDSETTABLEHOOK(window, TBLPROC_DRAWROWHEADER, win::AsFarProc(&FETTABLEDRAWROWHEADER));
  return TRUE;
}

void FetTableSetDesignHook(HWND window) {
  if (!FormIsRunMode(window)) JFEDSETTABLEHOOK(window, TBLPROC_INSERTCOLUMN, win::AsFarProc(&FETTABLEINSERTCOLUMNPROC));
}

void FetTableBindColumns(FormObject* object, HWND window) {
  if (!object || !window) return;
  bool run = FormIsRunMode(window);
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
}

BOOL FetTableInit(FormObject* object, HWND window, WORD) {
  if (!object || !window) return FALSE;
  bool run = IsRun(object);
  if (!JFEDINITTABLE(window, run ? JFED_CP_RUNMODE : 0, (object->flags & FOMF_MARKED) ? TRUE : FALSE,
                     kInitTableReserved))
    return FALSE;
  FomAttachWindow(window, object);
  FetTableSetHooks(window);
  FetTableBindColumns(object, window);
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


RECT FetRowHeaderTarget(const RECT& header, int bitmapWidth, int bitmapHeight, int multiplier) {
  int width = bitmapWidth * std::max(multiplier, 1), height = bitmapHeight * std::max(multiplier, 1);
  int roomX = header.right - header.left, roomY = header.bottom - header.top;
  if (roomX <= 0 || roomY <= 0 || width <= 0 || height <= 0) return RECT{header.left, header.top, header.left, header.top};
  if (width > roomX || height > roomY) {
    double ratio = std::max(static_cast<double>(width) / roomX, static_cast<double>(height) / roomY);
    width = static_cast<int>(width / ratio);
    height = static_cast<int>(height / ratio);
  }
  RECT target;
  SetRect(&target, header.left + (roomX - width) / 2, header.top + (roomY - height) / 2, 0, 0);
  target.right = static_cast<decltype(target.right)>(target.left + width);
  target.bottom = static_cast<decltype(target.bottom)>(target.top + height);
  return target;
}

namespace {

constexpr WORD kAddDependentRow = 7224;
constexpr DWORD kRopBrushWhereBlack = 0x00B8074AL;

SqleStatement* StatementOf(const FormObject* o) { return o ? static_cast<SqleStatement*>(o->statement) : nullptr; }

// The long values a fetched row brought become the row's cells as they are: from then on
// the cells own the blocks (the row cache frees them with the rows), and the columns'
// values, the statement's buffers, only name them. A second column bound to the same
// value gets a copy of its own, so that no block has two cells.
void GiveLongValuesToRow(FormObject* object, SqleStatement* s, HWND table) {
  auto columns = reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0));
  if (!columns) return;
  std::vector<const void*> given;
  for (FormObject* c = object->firstChild; c; c = c->nextSibling) {
    char ref[FOM_COLUMNREFSIZE] = "";
    auto* column = c->window && c->dataType == DBTYPE_LONGVARCHAR && FomGetColumnRef(c, ref) && ref[0]
                       ? static_cast<const TblColumn*>(FormFindTableColumn(columns, ref, nullptr))
                       : nullptr;
    auto* value = column ? static_cast<const FomLongValue*>(c->value) : nullptr;
    if (!value || !value->data) continue;
    LongCell cell{0, static_cast<LONG>(value->size), 0, value->data};
    if (std::find(given.begin(), given.end(), value->data) != given.end()) {
      DWORD size = JMEMSIZE(value->data);
      cell.data = JMEMALLOC(size);
      if (!cell.data) continue;
      std::memcpy(cell.data, value->data, size);
    } else {
      given.push_back(value->data);
    }
    TblLongCellArg arg{&cell, sizeof cell};
    // Inside the fetch the cell is the fetched row's, not the current row's.
    SendMessage(table, TBLM_SETLONGCELL, FetColumnControlId(c->window), reinterpret_cast<LPARAM>(&arg));
  }
}

}  // namespace

WORD FetStatementColumnControlId(HWND table, const TblColumn* column) {
  FormObject* object = FetGetWindowObject(table);
  SqleStatement* s = StatementOf(object);
  auto columns = s ? reinterpret_cast<HTBLCOLARRAY>(SqleSend(s, SQLEM_GETCOLUMNS, 0, 0)) : nullptr;
  if (!columns || !column) return 0;
  for (FormObject* c = object->firstChild; c; c = c->nextSibling) {
    char ref[FOM_COLUMNREFSIZE] = "";
    auto* bound = c->window && FomGetColumnRef(c, ref) && ref[0]
                      ? static_cast<const TblColumn*>(FormFindTableColumn(columns, ref, nullptr))
                      : nullptr;
    if (bound && (bound == column || lstrcmpi(bound->name, column->name) == 0)) return FetColumnControlId(c->window);
  }
  return 0;
}

namespace {

FormDocument* DocumentOfTable(HWND table) {
  FormObject* o = FetGetWindowObject(table);
  return o ? FrtGetObjectDocument(o) : nullptr;
}

void RunNotify(HWND table, WORD code, LPARAM argument) {
  FormObject* object = FetGetWindowObject(table);
  switch (code) {
    case TBLN_BEGINEDIT: {
      if (!object) return;
      if (!(object->flags & FOMF_HIDDEN))
        if (FormObject* parent = FomGetParent(object))
          FomSendMessage(parent, FOMM_SETSOURCE, reinterpret_cast<LPARAM>(object), 0);
      if (WORD cache = CacheFromWindow(table)) {
        WORD out = 0;
        CacheDoCommand(cache, 10, &out, static_cast<WORD>(argument), TBLN_BEGINEDIT, 0);
      }
      return;
    }
    case TBLN_CELLEDITED: {
      // The condition row of query by example is never an edited row.
      FormDocument* document = object ? FrtGetObjectDocument(object) : nullptr;
      if (document && (document->flagsA & FORMA_QBE)) SendMessage(table, TBLM_SETROWFLAGS, ROW_UPDATED, 0);
      return;
    }
    case TBLN_ROWCHANGED:
    case TBLN_ROWCHANGING:
      if (SqleStatement* s = StatementOf(object))
        SQLEDEFCLASSPROC(s, SQLEM_SETROW, static_cast<LPARAM>(SendMessage(table, TBLM_GETMOVEROW, 0, 0)), 0);
      return;
    case TBLN_REPAINTPOS:
      if (SendMessage(table, TBLM_HASCURROW, 1, 0)) {
        TblCellPosition cell{};
        SendMessage(table, TBLM_GETCURCELL, 0, reinterpret_cast<LPARAM>(&cell));
        auto row = static_cast<WORD>(cell.row);
        SendMessage(table, TBLM_REDRAWROWHEADERS, 0, MAKELONG(row, row));
      }
      return;
    default: return;
  }
}

// The child a new column goes behind: none at position 0 (or with no children), else the
// child before the position, the last one when the position lies beyond them.
FormObject* InsertionPoint(FormObject* table, WORD position) {
  FormObject* after = position > 0 ? table->firstChild : nullptr;
  for (WORD k = 1; after && k < position && after->nextSibling; ++k) after = after->nextSibling;
  return after;
}

}  // namespace

extern "C" LRESULT FETTABLEWNDPROCNOTIFY(HWND table, WORD code, LPARAM argument) {
  JFEDPASSTABLENOTIFICATION(table, code, argument);
  if (FormIsRunMode(table))
    RunNotify(table, code, argument);
  else
    DesignColumnNotify(table, code, argument);
  return 0;
}

extern "C" BOOL FETTABLEFETCHROWPROC(WORD, HWND table, LONG row) {
  FormObject* object = FetGetWindowObject(table);
  SqleStatement* s = StatementOf(object);
  if (!s) return FALSE;
  int error = 0;
  if (!SqleFetchCursorRow(s, table, row, &error, FALSE) || !SqleSaveFetchBuffers(s)) return FALSE;
  // Without a row cache the blocks stay the statement's (freed by its next read).
  if (s->cacheId) GiveLongValuesToRow(object, s, table);
  return SqleNotifyOwner(s, SQLEN_ROWCHANGED, 0, 0) != 0;
}

extern "C" LONG FETTABLECOUNTROWSPROC(HWND table) {
  SqleStatement* s = StatementOf(FetGetWindowObject(table));
  if (!s) return 0;
  // A cache counts its rows as it fetches them.
  if (s->cacheId) return -1;
  return SqleCountRows(s, table);
}

extern "C" BOOL FETTABLEENDCELLTABPROC(HWND table) {
  FormDocument* document = DocumentOfTable(table);
  if (document && document->documentWindow && SendMessage(table, TBLM_GETROWCOUNT, 0, 0) != 0)
    SendMessage(document->documentWindow, WM_COMMAND, kAddDependentRow, 0);
  return TRUE;
}

extern "C" BOOL FETTABLEDRAWROWHEADER(HWND table, HDC dc, WORD, WORD rowFlags, RECT* rect) {
  LPCSTR name = (rowFlags & ROW_DELETED)    ? "mondel"
                : (rowFlags & ROW_INSERTED) ? "monins"
                : (rowFlags & ROW_UPDATED)  ? "monupd"
                                            : nullptr;
  if (!name || !dc || !rect) return TRUE;
  HBITMAP bitmap = LoadBitmap(FormModuleInstance(), name);
  if (!bitmap) return TRUE;
  BITMAP size{};
  GetObject(bitmap, sizeof size, &size);
  HDC screen = GetDC(table);
  HDC memory = CreateCompatibleDC(screen);
  ReleaseDC(table, screen);
  if (!memory) {
    DeleteObject(bitmap);
    return TRUE;
  }
  HGDIOBJ previousBitmap = SelectObject(memory, bitmap);
  int saved = SaveDC(dc);
  HBRUSH brush = CreateSolidBrush(GetTextColor(dc));
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  bool raster = GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY;
  if (raster) SelectObject(dc, brush);
  RECT target = FetRowHeaderTarget(*rect, size.bmWidth, size.bmHeight, raster ? 1 : JFEDGETBITMAPMULTIPLIER(dc));
  StretchBlt(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, memory, 0, 0,
             size.bmWidth, size.bmHeight, raster ? kRopBrushWhereBlack : SRCCOPY);
  RestoreDC(dc, saved);
  SelectObject(memory, previousBitmap);
  DeleteDC(memory);
  DeleteObject(brush);
  DeleteObject(bitmap);
  return TRUE;
}

extern "C" BOOL FETTABLEINSERTCOLUMNPROC(WORD, HWND table, WORD position) {
  JFEDCLOSEDESIGNEDIT();
  FETUNMARKALL(GetParent(table));
  FormObject* object = FetGetWindowObject(table);
  FormDocument* document = object ? FrtGetObjectDocument(object) : nullptr;
  if (!object || !document) return TRUE;
  // The column workspace that lends a chosen column reference is not built: a new column
  // starts unbound, and its column dialog opens when the user asked to be prompted. While
  // the column is being placed a column choice is pending.
  FormObject* column = FomAllocObject(object, InsertionPoint(object, position), FOMT_COLUMN);
  if (!column) return TRUE;
  if (!FomBindClass(column, FOMCLASS_TYPE(FOMT_COLUMN), TRUE)) {
    FomDestroyObject(column);
    return TRUE;
  }
  document->flagsA |= FORMA_COLUMNCHOICE;
  FomSendMessage(column, FOMM_SETNAME, 0, 0);
  JFEDSETMARKRECTEMPTY(GetParent(table));
  FetTableRebuild(object, table);
  FrtMarkObject(column->window, column, 2);
  bool prompt = (document->flagsA & FORMA_AUTOPROMPT) != 0;
  if (prompt) FomSendMessage(column, FOMM_COMMAND, FOMCMD_COLUMN, 0);
  document->flagsA &= ~FORMA_COLUMNCHOICE;
  FomColors colors{};
  if (column->window && FomGetProp(column, FOMP_COLORS, &colors, sizeof colors) == sizeof colors)
    FomApplyColors(column->window, &colors, FALSE);
  if (prompt || (document->flagsA & FORMA_AUTOLABELS)) {
    // A binding is the table name and the column name, one after the other.
    char name[FOM_COLUMNREFSIZE] = {};
    char binding[FOM_COLUMNREFSIZE] = {};
    if (FomGetProp(column, FOMP_BINDING, binding, sizeof binding - 1) > 0)
      lstrcpyn(name, binding + std::strlen(binding) + 1, sizeof name);
    if (!name[0]) FomGetProp(column, FOMP_NAME, name, sizeof name - 1);
    FomSendMessage(column, FOMM_SETCAPTION, reinterpret_cast<LPARAM>(name), 0);
    if (prompt && name[0] && FomMakeUniqueName(FrtFindFormObject(object), name))
      FomSendMessage(column, FOMM_RENAME, reinterpret_cast<LPARAM>(name), 0);
    JFEDINVALIDATEWINDOW(table);
  }
  JFEDAUTOSCROLLMARKRECT(table);
  return TRUE;
}

LRESULT FetSendUserEvent(HWND window, WORD intoTables, WORD event, WORD w1, WORD w2, WORD w3) {
  LRESULT answer = 0;
  if (!window) return answer;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    WORD kind = JFEDWINDOWTYPE(child);
    if (!kind) continue;
    // A table window's columns hear the event before the table does.
    if (intoTables && kind == JFED_KIND_TABLE)
      for (HWND column = GetWindow(child, GW_CHILD); column; column = GetWindow(column, GW_HWNDNEXT))
        if (JFEDWINDOWTYPE(column)) answer = FETUSEREVENTHANDLER(column, event, w1, MAKELONG(w2, w3));
    answer = FETUSEREVENTHANDLER(child, event, w1, MAKELONG(w2, w3));
  }
  return answer;
}

// The table control keeps its keyboard, mouse and paint handling in either mode: the
// bottom filter hands its windows here and lets every message through.
BOOL FetTableFilterRun(LRESULT* result, HWND, UINT, WPARAM, LPARAM) {
  if (result) *result = 0;
  return FALSE;
}

BOOL FetTableFilterDesign(LRESULT* result, HWND, UINT, WPARAM, LPARAM) {
  if (result) *result = 0;
  return FALSE;
}
