// The table window and table column classes: a table window object shows one table of the
// form in a window of the kernel's table control; its children, the table columns, are
// the control's columns. Their answers turn object messages into table-control messages,
// row-cache calls and statement calls; what is not listed goes to FOMDEFPROC.
//
// The value of a long text column is a descriptor {u16, u32 size, u16, far data} whose
// data is a kernel block; the current cell of the table control holds the same layout.
// Reading a cell never takes its block away; storing a new long value allocates the new
// block first, so that a value whose block cannot be had keeps the old one.
#include "form/core/cls_table.h"

#include <cstring>

#include "form/core/form_classes.h"
#include "form/core/form_dialogs.h"
#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/form_prefs.h"
#include "form/core/form_resource.h"
#include "form/core/frmobj.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/objlib/objlib.h"

namespace {

constexpr WORD kDefaultTableDisplay = 118;
constexpr WORD kColumnFormatFlags = 0x800F;
constexpr WORD kLongTextType = 6;
constexpr WORD kStoreText = 0, kStoreObject = 2, kStoreLong = 3;
constexpr WORD kChildNamed = 4;
constexpr WORD kRibbonEditState = 16, kRunRibbonRowState = 90;
constexpr WORD kTableDialog = 7244, kPropertiesCommand = 7248, kShowValuesCommand = 7252;
// Texts a value buffer holds at most (the statement's buffers are 255 bytes).
constexpr int kValueTextMax = 254;

// A condition entry as this class reads it.
constexpr int kConditionSize = 577;
constexpr int kConditionTable = 5, kConditionColumn = 135, kConditionValue = 200, kConditionMaster = 497;

WORD Low(LPARAM p) { return LOWORD(static_cast<DWORD>(p)); }

FormDocument* DocumentOf(FormObject* o) { return FrtGetObjectDocument(o); }

bool IsQbe(FormObject* o) {
  FormDocument* d = DocumentOf(o);
  return d && (d->flagsA & FORMA_QBE);
}

// The text of `size` bytes at `start`, ended at its NUL or the end.
void BoundedText(const BYTE* start, int size, char* out, int outSize) {
  int n = 0;
  while (n < size && n < outSize - 1 && start[n]) ++n;
  std::memcpy(out, start, static_cast<size_t>(n));
  out[n] = 0;
}

// Copies a text into an object's value buffer, cut to the column's length and the buffer.
LPSTR CopyToValue(FormObject* o, LPCSTR text) {
  auto* buffer = reinterpret_cast<LPSTR>(FomSendMessage(o, FOMM_GETVALUE, 0, 0));
  if (!buffer || !text) return buffer;
  int limit = o->columnLength ? o->columnLength : kValueTextMax;
  if (limit > kValueTextMax) limit = kValueTextMax;
  lstrcpyn(buffer, text, limit + 1);
  return buffer;
}

// The caption as the choices set theirs: the text given, else the stored caption, else
// the column's or the object's name; a caption that was not stored is stored.
void CaptionText(FormObject* o, LPCSTR given, char* text, int size) {
  BOOL stored = FALSE;
  if (given)
    lstrcpyn(text, given, size);
  else
    FomClsCaptionText(o, text, size, &stored);
  if (!stored) FomSetProp(o, FOMP_CAPTION, text, static_cast<SHORT>(std::strlen(text) + 1));
}

// ---- Condition entries ----

struct Conditions {
  BYTE* entries = nullptr;
  int count = 0;
};

Conditions ConditionsOf(FormObject* o) {
  void* data;
  WORD length;
  Conditions c;
  if (!FomGetPropPtr(o, FOMP_CONDITIONS, &data, &length) || length < 4) return c;
  auto* bytes = static_cast<BYTE*>(data);
  WORD size, count;
  std::memcpy(&size, bytes, 2);
  std::memcpy(&count, bytes + 2, 2);
  if (size != kConditionSize) return c;
  // A damaged array gives only the entries it holds whole.
  int whole = (length - 4) / kConditionSize;
  c.entries = bytes + 4;
  c.count = count < whole ? count : whole;
  return c;
}

// The master field's current value, 0 when there is none.
LPCSTR MasterValue(FormObject* form, const BYTE* entry) {
  char master[kConditionSize - kConditionMaster + 1];
  BoundedText(entry + kConditionMaster, kConditionSize - kConditionMaster, master, sizeof master);
  return master[0] ? FrtGetNamedValue(form, master) : nullptr;
}

// Stores a condition array as the object's property and lets its heap go.
void StoreConditions(FormObject* o, FormArray array) {
  DWORD info = FormArrayInfo(array);
  DWORD bytes = 4 + DWORD(LOWORD(info)) * HIWORD(info);
  FormHeap heap = FormHeapOf(array);
  FomSetProp(o, FOMP_CONDITIONS, array, static_cast<SHORT>(bytes));
  FormHeapDestroy(heap);
}

LRESULT CollectQuery(FormObject* o) {
  FormObject* form = FrtFindFormObject(o);
  if (!form) return 0;
  WORD apply = 0;
  FomGetProp(form, FOMP_QBEAPPLY, &apply, sizeof apply);
  Conditions existing = ConditionsOf(o);
  if (FomHasProp(form, FOMP_TABLE) && existing.count > 0) {
    FormArray parsed = apply ? QbeCollectConditions(o) : nullptr;
    for (int i = 0; i < existing.count; ++i) {
      BYTE* entry = existing.entries + i * kConditionSize;
      // The value text ends where the master field's name begins.
      if (LPCSTR value = MasterValue(form, entry))
        lstrcpyn(reinterpret_cast<LPSTR>(entry + kConditionValue), value, kConditionMaster - kConditionValue);
      if (!parsed) continue;
      FormArray grown = FormArrayInsert(parsed, 0);
      if (!grown) {
        FormHeapDestroy(FormHeapOf(parsed));
        return 0;
      }
      parsed = grown;
      std::memcpy(FormArrayAt(parsed, 0), entry, kConditionSize);
    }
    if (parsed) StoreConditions(o, parsed);
    return 1;
  }
  if (!apply) return 0;
  FormArray parsed = QbeCollectConditions(o);
  if (!parsed) return 0;
  StoreConditions(o, parsed);
  return 1;
}

void FillLinkValues(FormObject* o) {
  FormObject* form = FrtFindFormObject(o);
  Conditions c = ConditionsOf(o);
  for (int i = 0; form && i < c.count; ++i) {
    const BYTE* entry = c.entries + i * kConditionSize;
    LPCSTR value = MasterValue(form, entry);
    char table[kConditionColumn - kConditionTable + 1], column[kConditionValue - kConditionColumn + 1];
    BoundedText(entry + kConditionTable, kConditionColumn - kConditionTable, table, sizeof table);
    BoundedText(entry + kConditionColumn, kConditionValue - kConditionColumn, column, sizeof column);
    FormObject* target = FrtFindColumnObject(o, table, column);
    if (!target || !value) continue;
    CopyToValue(target, value);
    FomSendMessage(target, FOMM_SHOWVALUE, 0, 0);
    FrtSetFieldModified(target, TRUE);
  }
}

void FillLinkValuesAll(FormObject* o) {
  FormDocument* d = DocumentOf(o);
  if (!o->window) return;
  if (d && (d->flagsA & FORMA_DETAILROW)) {
    // Only rows inserted, not yet applied and not deleted.
    RowFlagSearch search{static_cast<SHORT>(TBL_APPENDROW), ROW_INSERTED, ROW_DELETED | ROW_APPLIED};
    SHORT last = -1;
    while (SendMessage(o->window, TBLM_FINDNEXTFLAGGED, 0, reinterpret_cast<LPARAM>(&search)) && search.row != last) {
      last = search.row;
      SendMessage(o->window, TBLM_SETCURROW, 0, search.row);
      FillLinkValues(o);
    }
    return;
  }
  LONG rows = static_cast<LONG>(FomSendMessage(o, FOMM_GETROWCOUNT, 0, 0));
  for (LONG row = 0; row < rows; ++row) {
    FomSendMessage(o, FOMM_SETROW, row, 0);
    FillLinkValues(o);
  }
}

// ---- Table window ----

LRESULT SetTableDisplay(FormObject* o, LPARAM record) {
  WORD display = kDefaultTableDisplay;
  if (record)
    std::memcpy(&display, reinterpret_cast<const void*>(record), sizeof display);
  else if (FomGetProp(o, FOMP_DISPLAY, &display, sizeof display) != sizeof display)
    display = kDefaultTableDisplay;
  FomSetProp(o, FOMP_DISPLAY, &display, sizeof display);
  if (o->window) FetTableRebuild(o, o->window);
  return 1;
}

void Requery(FormObject* o) {
  if (!o->window) return;
  // It comes right after the table's statement ran: rows pending now are the rows an apply
  // refused, which that run brought back at the user's word. They stay.
  if (WORD cache = CacheFromWindow(o->window); cache && !CacheHasPendingRows(cache)) {
    CacheClear(cache, 1);
    CacheRestart(cache);
  }
  for (UINT m : {TBLM_RESETPOSITION, TBLM_SETCURROW, TBLM_MOVETOROW, TBLM_RECOUNT, TBLM_REDRAW})
    SendMessage(o->window, m, 0, 0);
  InvalidateRect(o->window, nullptr, TRUE);
}

void RowStateChanged(FormObject* o) {
  FormDocument* d = DocumentOf(o);
  if (!d) return;
  FrtUpdateRunRibbon(d, kRibbonEditState);
  if (HWND control = d->runRibbon ? GetDlgItem(d->runRibbon, kRunRibbonRowState) : nullptr)
    InvalidateRect(control, nullptr, TRUE);
}

LRESULT TableCommand(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  WORD command = Low(p1);
  if (command == kPropertiesCommand || command == kShowValuesCommand) return 0;
  HWND owner;
  FormDocument* d;
  if (p2 == 0 && FomClsDesignTarget(o, &owner, &d)) {
    switch (command) {
      case FOMCMD_FONT: FormChooseMarkedFont(owner, d, FORMFONT_TABLE); break;
      case FOMCMD_DISPLAY: FetShowTableDisplayDialog(owner, d); break;
      case kTableDialog: FrtRunTableDialog(owner, d); break;
    }
  }
  return FOMDEFPROC(o, message, p1, p2);
}

// ---- Table column ----

HWND TableWindowOf(const FormObject* column) {
  return column->parent && column->parent->window ? column->parent->window
                                                  : (column->window ? GetParent(column->window) : nullptr);
}

WORD ControlId(const FormObject* column) { return FetColumnControlId(column->window); }

bool IsLongText(const FormObject* o) { return o->dataType == kLongTextType; }

// The current cell's long value without taking its block from the cell.
LongCell CurrentLongCell(const FormObject* o) {
  LongCell cell{};
  HWND table = TableWindowOf(o);
  if (!table || !o->window) return cell;
  CellAccess access{static_cast<SHORT>(SendMessage(table, TBLM_GETCURROW, 0, 0)), ControlId(o), &cell, sizeof cell};
  SendMessage(table, TBLM_GETROWLONGCELL, 0, reinterpret_cast<LPARAM>(&access));
  return cell;
}

void SetColumnCaption(FormObject* o, LPCSTR given) {
  char text[256];
  CaptionText(o, given, text, sizeof text);
  HWND table = TableWindowOf(o);
  if (!table || !o->window) return;
  int count = static_cast<int>(SendMessage(table, TBLM_GETCOLUMNCOUNT, 0, 0));
  for (int k = 0; k < count; ++k)
    if (reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, k, 0)) == o->window) {
      if (HWND heading = reinterpret_cast<HWND>(SendMessage(table, TBLM_GETCOLUMNWINDOW, k | 0x8000, 0)))
        SetWindowText(heading, text);
      InvalidateRect(table, nullptr, FALSE);
      return;
    }
}

LRESULT InitColumnDefaults(FormObject* o) {
  BYTE display[44] = {};
  FomRect rect{0, 0, 1000, 0};
  bool shown = FomSetProp(o, FOMP_DISPLAY, display, sizeof display) != FALSE;
  bool placed = FomSetProp(o, FOMP_RECT, &rect, sizeof rect) != FALSE;
  return shown && placed ? 1 : 0;
}

LRESULT ShowColumnValue(FormObject* o) {
  HWND table = TableWindowOf(o);
  if (o->flags & FOMF_TEXTCURRENT) {
    FomSetFlags(o, FOMF_TEXTCURRENT, FALSE);
  } else if (o->window && table) {
    if (!IsLongText(o)) {
      if (LPCSTR value = FomClsValueText(o)) {
        SendMessage(o->window, TBLM_SETCELLTEXT, 0, reinterpret_cast<LPARAM>(value));
        FrtApplyRuleColor(o, value);
      }
    } else if (auto* descriptor = static_cast<FomLongValue*>(o->value)) {
      // Only the mark: the block is the cell's already (the fetch gave it to its row, a
      // stored value went in through StoreLongValue).
      SendMessage(o->window, TBLM_SETCELLTEXT, 0, descriptor->size ? TBL_LONGHASVALUE : TBL_LONGNOVALUE);
    }
  }
  FormObject* form = FrtFindFormObject(o);
  FormRecalcDependents(form, 1, o);
  FormRecalcDependents(form, 3, o);
  return 1;
}

// Replaces the current cell's long value by a copy of a heap block; FALSE (and the old
// value kept) when the new block cannot be had.
bool StoreLongValue(FormObject* o, const void* block) {
  HWND table = TableWindowOf(o);
  if (!table || !o->window) return true;
  DWORD size = block ? FormHeapBlockSize(block) : 0;
  void* data = nullptr;
  if (size) {
    data = JMEMALLOC(size);
    if (!data) {
      STRGWRITETEXT(table, FormModuleInstance(), STRG_MESSAGEBOX5, nullptr, IDS_FORM_ERRORCAPTION, IDS_FORM_NOMEMORY,
                    MB_ICONSTOP);
      return false;
    }
    FormHugeMove(data, block, size);
  }
  // The old block leaves the cell and goes; the column's value may not go on naming it.
  LongCell old{};
  CellAccess access{0, ControlId(o), &old, sizeof old};
  SendMessage(table, TBLM_GETLONGCELL, 0, reinterpret_cast<LPARAM>(&access));
  auto* descriptor = static_cast<FomLongValue*>(o->value);
  if (descriptor && descriptor->data == old.data) {
    descriptor->data = nullptr;
    descriptor->size = 0;
  }
  JMEMFREE(old.data);
  LongCell cell{0, static_cast<LONG>(size), 0, data};
  TblLongCellArg arg{&cell, sizeof cell};
  SendMessage(table, TBLM_SETLONGCELL, ControlId(o), reinterpret_cast<LPARAM>(&arg));
  if (data) FomSendMessage(o, FOMM_SETVALUEPTR, reinterpret_cast<LPARAM>(data), 0);
  SendMessage(o->window, TBLM_SETCELLTEXT, 0, size ? TBL_LONGHASVALUE : TBL_LONGNOVALUE);
  return true;
}

LRESULT StoreColumnValue(FormObject* o, LPARAM data, WORD kind) {
  if (kind == kStoreText) {
    auto text = reinterpret_cast<LPCSTR>(data);
    LPSTR buffer = CopyToValue(o, text);
    if (o->window) SendMessage(o->window, TBLM_SETCELLTEXT, 0, reinterpret_cast<LPARAM>(buffer ? buffer : text));
    FomSendMessage(o, FOMM_SHOWVALUE, 0, 0);
  } else if (kind == kStoreLong) {
    if (!StoreLongValue(o, reinterpret_cast<const void*>(data))) return 0;
  } else {
    if (kind == kStoreObject) OBXMDELETEOBJECT(static_cast<DWORD>(data));
    FomSetFlags(o, FOMF_TEXTCURRENT, TRUE);
    return 1;
  }
  if (FomHasProp(o, FOMP_BINDING)) FrtSetFieldModified(o, TRUE);
  if (o->window) InvalidateRect(o->window, nullptr, TRUE);
  FomSetFlags(o, FOMF_TEXTCURRENT, TRUE);
  return 1;
}

LRESULT ColumnValueLength(FormObject* o) {
  if (IsLongText(o)) return static_cast<LRESULT>(CurrentLongCell(o).length);
  HWND table = TableWindowOf(o);
  return table && o->window ? SendMessage(table, TBLM_GETCELLTEXTLENGTH, ControlId(o), 0) : 0;
}

LRESULT ColumnValueText(FormObject* o, LPARAM buffer, WORD size) {
  if (IsLongText(o)) {
    LongCell cell = CurrentLongCell(o);
    if (buffer && cell.data && cell.length >= 0 && static_cast<DWORD>(cell.length) <= size)
      FormHugeMove(reinterpret_cast<void*>(buffer), cell.data, static_cast<DWORD>(cell.length));
    return cell.length;
  }
  HWND table = TableWindowOf(o);
  if (!table || !o->window || !buffer) return 0;
  CellAccess access{static_cast<SHORT>(SendMessage(table, TBLM_GETCURROW, 0, 0)), ControlId(o),
                    reinterpret_cast<void*>(buffer), size};
  return SendMessage(table, TBLM_GETROWCELLTEXT, 0, reinterpret_cast<LPARAM>(&access));
}

LRESULT ColumnQueryable(FormObject* o) {
  BYTE format[FOM_FORMATSIZE];
  FomClsGetFormat(o, reinterpret_cast<LPARAM>(format), kColumnFormatFlags);
  WORD flags;
  std::memcpy(&flags, format, sizeof flags);
  return (flags & FOMFMT_QBE) && FomHasProp(o, FOMP_BINDING) && !IsLongText(o) && !(o->flags & FOMF_LINKCOLUMN) ? 1
                                                                                                                : 0;
}

}  // namespace

extern "C" LRESULT CALLBACK FormTableWindow(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  switch (message) {
    case FOMM_GETDEFTEXTCOLOR: return FomClsDefaultFontColor(FORMFONT_TABLE);
    case FOMM_GETDEFBKCOLOR: return static_cast<LRESULT>(FormGetTableStyleColor());
    case FOMM_SETCAPTION: {
      char text[256];
      CaptionText(o, reinterpret_cast<LPCSTR>(p1), text, sizeof text);
      if (o->window) SetWindowText(o->window, text);
      return 1;
    }
    case FOMM_INITDEFAULTS: {
      WORD display = kDefaultTableDisplay;
      FomSetProp(o, FOMP_DISPLAY, &display, sizeof display);
      return 1;
    }
    case FOMM_COLLECTQUERY: return CollectQuery(o);
    case FOMM_REQUERY: Requery(o); return 1;
    case FOMM_FILLLINKVALUES: FillLinkValues(o); return 1;
    case FOMM_DESTROY: {
      FormObject* form = FrtFindFormObject(o);
      LPARAM source = 0;
      if (form && FomGetProp(form, FOMP_SOURCE, &source, sizeof source) == sizeof source &&
          source == reinterpret_cast<LPARAM>(o))
        FomDeleteProp(form, FOMP_SOURCE);
      break;
    }
    case FOMM_GETATTRIBCAPS: return 131;
    case FOMM_ISQUERYABLE: return 1;
    case FOMM_SETDISPLAY: return SetTableDisplay(o, p1);
    case FOMM_GETROWCOUNT:
      // The rows the control holds: the number of its last row + 1.
      return o->window ? SendMessage(o->window, TBLM_GETROWCOUNT, 0, 0) : 0;
    case FOMM_SETROW:
      if (o->window) SendMessage(o->window, TBLM_SETCURROW, 0, p1);
      return 1;
    case FOMM_CLEARVALUE:
      if (o->window) {
        SendMessage(o->window, TBLM_CLEARROWS, 0, 0);
        SendMessage(o->window, TBLM_SETCURROW, 0, 0);
        InvalidateRect(o->window, nullptr, FALSE);
      }
      return 1;
    case FOMM_ROWSTATECHANGED: RowStateChanged(o); return 1;
    case FOMM_FILLLINKVALUESALL: FillLinkValuesAll(o); return 1;
    case FOMM_FORM_GETUPDATEKEYS: {
      FormDocument* d = DocumentOf(o);
      return d && d->form ? FomSendMessage(d->form, message, p1, 0) : 0;
    }
    case FOMM_COMMAND: return TableCommand(o, message, p1, p2);
    case FOMM_CHILDNOTIFY: {
      LRESULT answer = FOMDEFPROC(o, message, p1, p2);
      if (Low(p1) == kChildNamed && o->parent) FomSendMessage(o->parent, message, p1, p2);
      return answer;
    }
  }
  return FOMDEFPROC(o, message, p1, p2);
}

extern "C" LRESULT CALLBACK FormTableColumn(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  switch (message) {
    case FOMM_SETCAPTION: SetColumnCaption(o, reinterpret_cast<LPCSTR>(p1)); return 1;
    case FOMM_INITDEFAULTS: return InitColumnDefaults(o);
    case FOMM_SHOWVALUE: return ShowColumnValue(o);
    case FOMM_PREPAREMODE: return FormDataField(o, message, p1, p2);
    case FOMM_FLAGSCHANGED:
      // The column follows the object's hidden flag also when other flags changed with it.
      if ((Low(p1) & FOMF_HIDDEN) && o->window)
        SendMessage(o->window, TBLM_SETCOLUMNSTATE, (o->flags & FOMF_HIDDEN) ? 1 : 0, TBLCOL_HIDDEN);
      return FOMDEFPROC(o, message, p1, p2);
    case FOMM_GETTYPEMASK: return 0xB39F;
    case FOMM_GETFORMAT: return FomClsGetFormat(o, p1, kColumnFormatFlags);
    case FOMM_SETFORMAT: return FomClsSetFormat(o, p1, TRUE);
    case FOMM_GETATTRIBCAPS: return 0x1007E;
    case FOMM_GETDISPLAYFORMAT: return reinterpret_cast<LRESULT>(FomClsDisplayFormat(o, 4));
    case FOMM_ISQUERYABLE: return ColumnQueryable(o);
    case FOMM_SETDISPLAY: return FetSetColumnDisplay(o, reinterpret_cast<const void*>(p1), static_cast<BOOL>(p2));
    case FOMM_GETLOOKUP: {
      void* data;
      WORD length;
      return FomGetPropPtr(o, FOMP_LOOKUP, &data, &length) ? reinterpret_cast<LRESULT>(data) : 0;
    }
    case FOMM_STOREVALUE: return StoreColumnValue(o, p1, Low(p2));
    case FOMM_GETROWCOUNT: {
      auto* statement = o->parent ? static_cast<SqleStatement*>(o->parent->statement) : nullptr;
      return statement ? SqleCountRows(statement, 0) : 0;
    }
    case FOMM_SETROW:
      if (HWND table = TableWindowOf(o)) SendMessage(table, TBLM_SETCURROW, 0, p1);
      return 1;
    case FOMM_GETVALUELENGTH: return ColumnValueLength(o);
    case FOMM_GETVALUETEXT: return ColumnValueText(o, p1, Low(p2));
    case FOMM_GOTFOCUS:
      if (!FomClsTakeHintSuppression() && !IsQbe(o))
        STRGWRITETEXT(o->window, FormModuleInstance(), STRG_STATUS, "", 0, 0, 0);
      return 0;
    case FOMM_COMMAND: return FetObjectCommandProc(o, message, p1, p2);
  }
  return FOMDEFPROC(o, message, p1, p2);
}
