// Query-by-example mode: the fields of a form take conditions instead of showing data. The
// typed condition of a field is its property FOMP_QBETEXT (none: no condition); check
// boxes and option buttons stand for "AND = " and their checked value.
//
// States of a form: browsing or editing --QbeEnterMode--> taking conditions
// --QbeLeaveMode--> browsing or editing. While conditions are taken:
//   - every windowed data object shows its condition, and is enabled exactly when it takes
//     one; a table window shows one empty condition row (row 0), its cache emptied;
//   - check boxes, option buttons, list and combo boxes run one of the three subclasses
//     below, which keep the procedure they replaced (one per kind, module-wide) and give
//     it back on leaving; the right mouse button clears the condition;
//   - a field's condition is checked when it loses the focus (QBEVALIDATEUSEREDIT) and
//     kept only when it parses for the field's column type.
// Collecting (QbeCollectConditions) reads the conditions of an object's windowed data
// children into one array of condition entries for the statements; a condition that no
// longer parses is reported and left out.
#include <cstring>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_expr.h"
#include "form/core/form_internal.h"
#include "form/core/form_resource.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/qbe_parser.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/exports.h"

extern "C" {
LRESULT CALLBACK LISTBOXQBESUBCLASS(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CHKRADQBESUBCLASS(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK COMBOBOXQBESUBCLASS(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
}

ORVEK_EXPORTS(ORVEK_EXPORT(LISTBOXQBESUBCLASS) ORVEK_EXPORT(CHKRADQBESUBCLASS) ORVEK_EXPORT(COMBOBOXQBESUBCLASS))

namespace {

constexpr WORD kRunRibbonEdit = 118, kRunRibbonBrowse = 119;
constexpr WPARAM kRunRibbonId = 20001;
constexpr WORD kExecuteQueryButton = 103, kExecuteQueryCommand = 7218;
constexpr LPARAM kColumnReadOnlyFlag = 512;  // the column state bit of a read-only column
constexpr WORD kCacheLongEditorMode = 11;

// The procedures the subclasses replaced, one per kind.
WNDPROC g_buttonProc = nullptr, g_listProc = nullptr, g_comboProc = nullptr;
// The first object that takes a condition is still to get the focus.
bool g_focusFirst = false;

std::string ConditionText(FormObject* o) {
  void* data = nullptr;
  WORD length = 0;
  if (!FomGetPropPtr(o, FOMP_QBETEXT, &data, &length) || !data || !length) return {};
  const char* text = static_cast<const char*>(data);
  return std::string(text, strnlen(text, length));
}

void SetConditionText(FormObject* o, const std::string& text) {
  FomSetProp(o, FOMP_QBETEXT, text.c_str(), static_cast<SHORT>(text.size() + 1));
}

bool IsCharacter(BYTE type) { return type == DBTYPE_CHAR || type == DBTYPE_VARCHAR; }

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

// A list, combo box or table column entry on a character column is one text: quoted, its
// own quotes doubled, so that blanks, umlauts and quotes in it stay part of it.
std::string AsCondition(FormObject* o, const std::string& text) {
  bool entry = o->type == FOMT_LISTBOX || o->type == FOMT_COMBOBOX || o->type == FOMT_COLUMN;
  return entry && IsCharacter(o->dataType) ? Quoted(text) : text;
}

FormDocument* DocumentOfObject(FormObject* o) { return FrtGetObjectDocument(o); }

void Status(UINT textId) { STRGWRITETEXT(nullptr, FormModuleInstance(), STRG_STATUSTEXT, nullptr, 0, textId, 0); }

void EnableRunRibbonModes(FormObject* form, BOOL enable) {
  FormDocument* d = DocumentOfObject(form);
  if (!d || !d->runRibbon) return;
  for (WORD id : {kRunRibbonEdit, kRunRibbonBrowse})
    if (HWND control = GetDlgItem(d->runRibbon, id)) EnableWindow(control, enable);
}

WORD CacheOf(FormObject* table) { return table->window ? CacheFromWindow(table->window) : 0; }

// Installs the subclass of the window's kind, keeping the replaced procedure once.
void Subclass(HWND window, WNDPROC subclass, WNDPROC* kept) {
  auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtr(window, GWLP_WNDPROC));
  if (current == subclass) return;
  WNDPROC previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass)));
  if (!*kept) *kept = previous;
}

void Unsubclass(HWND window, WNDPROC subclass, WNDPROC kept) {
  if (kept && reinterpret_cast<WNDPROC>(GetWindowLongPtr(window, GWLP_WNDPROC)) == subclass)
    SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(kept));
}

LRESULT Pass(WNDPROC kept, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return kept ? CallWindowProc(kept, window, message, wParam, lParam) : DefWindowProc(window, message, wParam, lParam);
}

void SetColumnReadOnly(HWND column, bool queryable) {
  SendMessage(column, TBLM_SETCOLUMNSTATE, queryable ? 0 : 1, kColumnReadOnlyFlag);
}

LRESULT CALLBACK QbeEnterStep(FormObject* o, LPARAM, LPARAM) {
  HWND w = o->window;
  if (!w) return 1;
  bool queryable = FomSendMessage(o, FOMM_ISQUERYABLE, 0, 0) != 0;
  std::string text = ConditionText(o);
  bool has = FomHasProp(o, FOMP_QBETEXT);
  WORD type = o->type;
  if (has) {
    switch (type) {
      case FOMT_COLUMN:
        if (o->parent && o->parent->window)
          SendMessage(o->parent->window, TBLM_SETCELLTEXT, FetColumnControlId(w), reinterpret_cast<LPARAM>(text.c_str()));
        SetColumnReadOnly(w, queryable);
        if (o->dataType == DBTYPE_LONGVARCHAR && o->parent)
          if (WORD cache = CacheOf(o->parent)) CacheDoCommand(cache, kCacheLongEditorMode, nullptr, 1, 0, 0);
        break;
      case FOMT_COMBOBOX:
        Subclass(w, COMBOBOXQBESUBCLASS, &g_comboProc);
        SendMessage(w, CB_SETCURSEL, SendMessage(w, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                 reinterpret_cast<LPARAM>(text.c_str())), 0);
        break;
      case FOMT_LISTBOX:
        Subclass(w, LISTBOXQBESUBCLASS, &g_listProc);
        SendMessage(w, LB_SETCURSEL, SendMessage(w, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                 reinterpret_cast<LPARAM>(text.c_str())), 0);
        break;
      case FOMT_CHECKBOX:
      case FOMT_OPTION:
        Subclass(w, CHKRADQBESUBCLASS, &g_buttonProc);
        SendMessage(w, BM_SETCHECK, 1, 0);
        break;
      default:
        if (!text.empty()) SetWindowText(w, text.c_str());
        break;
    }
  } else {
    switch (type) {
      case FOMT_CHECKBOX:
      case FOMT_OPTION:
        Subclass(w, CHKRADQBESUBCLASS, &g_buttonProc);
        SendMessage(w, BM_SETCHECK, 0, 0);
        break;
      case FOMT_COLUMN:
        SendMessage(w, TBLM_SETCELLTEXT, 0, reinterpret_cast<LPARAM>(""));
        SetColumnReadOnly(w, queryable);
        if (o->dataType == DBTYPE_LONGVARCHAR && o->parent && o->parent->window) {
          TblFocusCell cell{};
          cell.row = 0;
          cell.columnWindow = HandleToWord(w);
          SendMessage(o->parent->window, TBLM_SETFOCUSCELL, 0, reinterpret_cast<LPARAM>(&cell));
          if (WORD cache = CacheOf(o->parent)) CacheDoCommand(cache, kCacheLongEditorMode, nullptr, 1, 0, 0);
        }
        break;
      case FOMT_LISTBOX:
        Subclass(w, LISTBOXQBESUBCLASS, &g_listProc);
        SendMessage(w, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        break;
      case FOMT_COMBOBOX:
        Subclass(w, COMBOBOXQBESUBCLASS, &g_comboProc);
        SendMessage(w, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        break;
      default:
        if (type < 6 || type > 18) SetWindowText(w, "");
        break;
    }
  }
  if (type == FOMT_TABLE) {
    if (WORD cache = CacheOf(o)) CacheClear(cache, 1);
    SendMessage(w, TBLM_SETLASTROW, 0, 0);
    SendMessage(w, TBLM_SETCURROW, 0, 0);
  }
  if (g_focusFirst && queryable) {
    SetFocus(w);
    g_focusFirst = false;
  }
  EnableWindow(w, queryable);
  return 1;
}

LRESULT CALLBACK QbeLeaveStep(FormObject* o, LPARAM, LPARAM) {
  HWND w = o->window;
  if (!w) return 1;
  switch (o->type) {
    case FOMT_TABLE:
      // Emptied and reset as the table window's requery leaves it.
      SendMessage(w, TBLM_CLEARROWS, 0, 0);
      InvalidateRect(w, nullptr, TRUE);
      SendMessage(w, TBLM_RESETFETCH, 0, 0);
      for (UINT m : {TBLM_RESETPOSITION, TBLM_SETCURROW, TBLM_MOVETOROW, TBLM_RECOUNT, TBLM_REDRAW}) SendMessage(w, m, 0, 0);
      break;
    case FOMT_CHECKBOX:
    case FOMT_OPTION: Unsubclass(w, CHKRADQBESUBCLASS, g_buttonProc); break;
    case FOMT_LISTBOX: Unsubclass(w, LISTBOXQBESUBCLASS, g_listProc); break;
    case FOMT_COMBOBOX: Unsubclass(w, COMBOBOXQBESUBCLASS, g_comboProc); break;
    default: break;
  }
  return 1;
}

// The entries of one field appended to the array (made in a heap of its own with the first).
LRESULT CALLBACK QbeCollectStep(FormObject* field, LPARAM arrayOut, LPARAM) {
  auto* array = reinterpret_cast<FormArray*>(arrayOut);
  std::string text = ConditionText(field);
  if (text.empty()) return 1;
  QbeError error{};
  QbeConditionList list = QbeParseCondition(AsCondition(field, text).c_str(), &error, field->dataType);
  if (!list) {
    QbeReportError(field, &error);
    return 1;
  }
  char ref[FOM_COLUMNREFSIZE] = "", table[FOM_COLUMNREFSIZE] = "", column[FOM_COLUMNREFSIZE] = "";
  FomGetQualifiedColumnRef(field, ref);
  STRGEXTRACTTABLECOLUMN(ref, table, column);
  SHORT count = static_cast<SHORT>(HIWORD(FormArrayInfo(list)));
  for (SHORT i = 0; i < count; ++i) {
    SqleCondition entry = *static_cast<SqleCondition*>(FormArrayAt(list, i));
    entry.origin = 2;
    entry.dataType = field->dataType;
    lstrcpyn(entry.table, table, sizeof entry.table);
    lstrcpyn(entry.column, column, sizeof entry.column);
    if (!*array) {
      FormHeap heap = FormHeapCreate(4 * sizeof(SqleCondition));
      *array = heap ? FormArrayCreate(heap, sizeof(SqleCondition), 0) : nullptr;
      if (!*array && heap) FormHeapDestroy(heap);
    }
    FormArray grown = *array ? FormArrayInsert(*array, -1) : nullptr;
    if (!grown) {
      error = {QBE_ERROR_MEMORY, 0, 0};
      QbeReportError(field, &error);
      break;
    }
    *array = grown;
    *static_cast<SqleCondition*>(FormArrayAt(grown, static_cast<SHORT>(HIWORD(FormArrayInfo(grown)) - 1))) = entry;
  }
  QbeFreeConditionList(list);
  return 1;
}

// Drops the field of the window's condition (the right mouse button).
void DropCondition(HWND window) {
  if (FormObject* o = FetGetWindowObject(window)) FomDeleteProp(o, FOMP_QBETEXT);
}

}  // namespace

BOOL QbeReportError(FormObject* field, const QbeError* error) {
  UINT text = error->code == QBE_ERROR_DATATYPE ? IDS_FRT_QBEDATATYPE
              : error->code == QBE_ERROR_SYNTAX ? IDS_FRT_QBESYNTAX
              : error->code == QBE_ERROR_MEMORY ? IDS_FRT_QBEMEMORY
              : error->code == QBE_ERROR_COMPLEX ? IDS_FRT_QBECOMPLEX
                                                 : IDS_FRT_QBEERROR;
  Status(text);
  FomSendMessage(field, FOMM_SELECT, MAKELONG(error->start, error->start + error->length), 0);
  return TRUE;
}

void QbeEnterMode(FormObject* form) {
  g_focusFirst = true;
  FomEnumObjects(form, nullptr, TRUE, QbeEnterStep, 0, 0,
                 FOME_WINDOWED | FOME_STOPONZERO | FOME_DATA | FOME_HASCHILDREN);
  FrtFocusFirstField(form);
  EnableRunRibbonModes(form, FALSE);
  Status(IDS_FRT_QBEENTER);
}

void QbeLeaveMode(FormObject* form) {
  WORD apply = 0;
  FomGetProp(form, FOMP_QBEAPPLY, &apply, sizeof apply);
  FomEnumObjects(form, nullptr, TRUE, QbeLeaveStep, 0, 0, FOME_WINDOWED | FOME_STOPONZERO | FOME_DATA);
  if (!apply) {
    FormObject* holder = nullptr;
    if (SqleStatement* s = SqleGetObjectQuery(form, &holder)) SqleNotifyOwner(s, SQLEN_ROWCHANGED, 0, 0);
    FormRecalcDependents(form, FORM_RECALC_QUERIES, nullptr);
    FrtFocusFirstField(form);
  }
  EnableRunRibbonModes(form, TRUE);
  Status(IDS_FORM_READY);
}

FormArray QbeCollectConditions(FormObject* object) {
  FormArray array = nullptr;
  FomEnumObjects(object, nullptr, FALSE, QbeCollectStep, reinterpret_cast<LPARAM>(&array), 0,
                 FOME_WINDOWED | FOME_STOPONZERO | FOME_DATA);
  return array;
}

BOOL QBEVALIDATEUSEREDIT(HWND window, WORD, LONG) {
  FormObject* o = FetGetWindowObject(window);
  if (!o) return TRUE;
  if (o->type == FOMT_CHECKBOX || o->type == FOMT_OPTION) {
    LRESULT check = SendMessage(window, BM_GETCHECK, 0, 0);
    bool checked = o->type == FOMT_CHECKBOX ? check != 0 : check == 1;
    if (!checked) {
      FomDeleteProp(o, FOMP_QBETEXT);
    } else {
      void* value = nullptr;
      WORD length = 0;
      if (FomGetPropPtr(o, FOMP_CHECKEDVALUE, &value, &length) && value && length)
      {
        // A checked value on a character column is one text, whatever it holds.
        std::string checked(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), length));
        SetConditionText(o, "AND = " + (IsCharacter(o->dataType) ? Quoted(checked) : checked));
      }
    }
    return TRUE;
  }
  LRESULT length = FomSendMessage(o, FOMM_GETVALUELENGTH, 0, 0);
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  if (length > 0) FomSendMessage(o, FOMM_GETVALUETEXT, reinterpret_cast<LPARAM>(text.data()), static_cast<LPARAM>(text.size()));
  text.resize(std::strlen(text.c_str()));
  if (text.empty()) {
    FomDeleteProp(o, FOMP_QBETEXT);
    return TRUE;
  }
  QbeError error{};
  QbeConditionList list = QbeParseCondition(AsCondition(o, text).c_str(), &error, o->dataType);
  if (!list) {
    // The focus stays (or comes back, when it was leaving) for the text to be mended.
    if (GetFocus() != window) SetFocus(window);
    QbeReportError(o, &error);
    return FALSE;
  }
  QbeFreeConditionList(list);
  SetConditionText(o, text);
  if (o->type == FOMT_COLUMN) SendMessage(window, TBLM_SETCELLTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  STRGWRITETEXT(nullptr, FormModuleInstance(), STRG_STATUSTEXT, "", 0, 0, 0);
  return TRUE;
}

void QbeSetTextFromDde(FormDocument* document, LPCSTR item) {
  if (!document) return;
  std::string name, condition;
  if (document->form && QbeSplitDdeItem(item, &name, &condition)) {
    if (FormObject* field = FomFindChildByName(document->form, name.c_str())) {
      QbeError error{};
      if (QbeConditionList list = QbeParseCondition(AsCondition(field, condition).c_str(), &error, field->dataType)) {
        QbeFreeConditionList(list);
        SetConditionText(field, condition);
      }
    }
  }
  // The run ribbon's button 103 runs the query; without the ribbon its command does.
  if (!document->documentWindow) return;
  if (document->runRibbon)
    PostMessage(document->documentWindow, WM_COMMAND, kRunRibbonId,
                MAKELONG(HandleToWord(document->runRibbon), kExecuteQueryButton));
  else
    PostMessage(document->documentWindow, WM_COMMAND, kExecuteQueryCommand, 0);
}

extern "C" LRESULT CALLBACK LISTBOXQBESUBCLASS(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_RBUTTONDOWN) return Pass(g_listProc, window, message, wParam, lParam);
  CallWindowProc(g_listProc, window, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  DropCondition(window);
  return 0;
}

extern "C" LRESULT CALLBACK CHKRADQBESUBCLASS(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_RBUTTONDOWN) return Pass(g_buttonProc, window, message, wParam, lParam);
  DropCondition(window);
  CallWindowProc(g_buttonProc, window, BM_SETCHECK, 0, 0);
  return 0;
}

extern "C" LRESULT CALLBACK COMBOBOXQBESUBCLASS(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_RBUTTONDOWN) return Pass(g_comboProc, window, message, wParam, lParam);
  DropCondition(window);
  CallWindowProc(g_comboProc, window, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  SetWindowText(window, "");
  return 0;
}
