// The designer's table pieces of the run time: dialog "Table", which chooses or removes the
// table a table window shows, and the generators that make a form's objects for the tables
// chosen in plan mode: data fields with their labels for the master table, a table window
// with one column per column for each dependent table.
//
// The generators' layout, in pixels of the form (stored in form coordinates): the master's
// fields fill two columns of ceil(n / 2) rows, each label right-aligned before its field;
// the table windows follow below them, one under the other. The rectangle passed between
// the generators is where the next table window goes.
//
// The dialog's state (module-wide while it runs, one modal dialog at a time): the document,
// its current object (the table window) and the name the window shows when it opened.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_classes.h"
#include "form/core/form_document.h"
#include "form/core/form_expr.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_prefs.h"
#include "form/core/form_resource.h"
#include "form/core/form_strlist.h"
#include "form/core/frmobj.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/win/exports.h"

extern "C" BOOL CALLBACK DLGTABLE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
ORVEK_EXPORTS(ORVEK_EXPORT(DLGTABLE))

namespace {

constexpr int kTableCombo = 180, kRemoveButton = 100;
constexpr int kTableNameLength = 64;
constexpr DWORD kHelpContext = 26681;
constexpr int kFieldWidth = 175;
constexpr int kFollowingTableWindowRows = 5;

// ---- The generators ----

// The table block's texts: the table, then the chosen columns.
std::vector<std::string> BlockTexts(const void* block) {
  std::vector<std::string> texts;
  if (!block) return texts;
  for (auto* p = static_cast<const char*>(block) + 2; *p; p += std::strlen(p) + 1) texts.emplace_back(p);
  return texts;
}

FormObject* MakeObject(FormObject* parent, WORD type) { return FomCreateObject(FOMCLASS_TYPE(type), parent, TRUE); }

// Bound to the column as the designer binds a dropped column: reference, type and length,
// the column's name, an expression item of the document.
bool BindToColumn(FormObject* o, FormDocument* d, const std::string& table, const std::string& column) {
  char ref[FOM_COLUMNREFSIZE];
  FrtMakeColumnRef(ref, table.c_str(), column.c_str());
  DWORD length = static_cast<DWORD>(table.size() + column.size() + 3);
  if (!ref[0] || !FomSetProp(o, FOMP_BINDING, ref, static_cast<SHORT>(length))) return false;
  FrtBindColumnType(o, table.c_str(), column.c_str());
  FomSendMessage(o, FOMM_SETNAME, reinterpret_cast<LPARAM>(column.c_str()), 0);
  FormAddExpressionItem(o, d);
  return true;
}

void StoreRect(FormObject* o, const RECT& pixels) { FomSetRectFromPixels(o, nullptr, &pixels); }

bool SetText(FormObject* o, WORD id, const std::string& text) {
  return FomSetProp(o, id, text.c_str(), static_cast<SHORT>(text.size() + 1));
}

RECT Rect(int left, int top, int right, int bottom) {
  return RECT{static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(right), static_cast<SHORT>(bottom)};
}

struct Generated {
  FormObject* field;
  FormObject* label;
  SIZE labelSize;
};

}  // namespace

BOOL FrtGenerateFields(HWND window, FormDocument* d, const void* tableBlock, RECT* out) {
  std::vector<std::string> texts = BlockTexts(tableBlock);
  if (!d || !d->form || texts.size() < 2) return FALSE;
  const std::string& table = texts[0];
  std::string list;
  for (size_t i = 1; i < texts.size(); ++i) list += (i > 1 ? "," : "") + texts[i];
  HGLOBAL select = DBTLBUILDSELECT(window, table.c_str(), list.c_str());
  if (!select) return FALSE;
  HTBLCOLARRAY columns = DBTLSELECTDESCRIBE(window, d->cursor, static_cast<LPCSTR>(GlobalLock(select)), 0);
  GlobalUnlock(select);
  GlobalFree(select);
  SetText(d->form, FOMP_TABLE, table);
  std::vector<Generated> made;
  SIZE widest{0, 0};
  for (size_t i = 1; columns && i < texts.size(); ++i) {
    auto* column = static_cast<TblColumn*>(FormFindTableColumn(columns, texts[i].c_str(), nullptr));
    if (!column) continue;
    FormObject* field = MakeObject(d->form, column->type == DBTYPE_LONGVARCHAR ? FOMT_MULTILINE : FOMT_FIELD);
    if (!field) break;
    if (!BindToColumn(field, d, table, texts[i])) {
      FomDestroyObject(field);
      break;
    }
    Generated g{field, MakeObject(d->form, FOMT_LABEL), {0, 0}};
    if (g.label) {
      std::string caption = texts[i] + ":";
      SetText(g.label, FOMP_CAPTION, caption);
      char name[FOM_NAMESIZE] = "";
      if (FomMakeDefaultName(g.label, name)) FomSendMessage(g.label, FOMM_SETNAME, reinterpret_cast<LPARAM>(name), 0);
      FomSetLabelDefaultFont(g.label);
      RECT size{};
      FetMeasureLabelText(d, caption.c_str(), &size);
      g.labelSize = {static_cast<SHORT>(size.right - size.left), static_cast<SHORT>(size.bottom - size.top)};
      widest.cx = std::max(widest.cx, g.labelSize.cx);
      widest.cy = std::max(widest.cy, g.labelSize.cy);
    }
    made.push_back(g);
  }
  if (columns) DBTLDUMPCOLUMNARRAY(columns);
  if (made.empty()) return FALSE;
  // Two columns of fields, the labels before them.
  int marginX = 2 * GetSystemMetrics(SM_CXVSCROLL), marginY = 2 * GetSystemMetrics(SM_CYHSCROLL);
  int height = 2 * GetSystemMetrics(SM_CYFRAME) + widest.cy, gap = height + GetSystemMetrics(SM_CYCAPTION);
  int rows = static_cast<int>((made.size() + 1) / 2);
  int firstX = marginX + widest.cx, secondX = 2 * firstX + kFieldWidth;
  int lowest = 0, rightmost = 0;
  for (size_t i = 0; i < made.size(); ++i) {
    int row = static_cast<int>(i) % rows;
    int x = static_cast<int>(i) < rows ? firstX : secondX, y = marginY + row * gap;
    RECT field = Rect(x, y, x + kFieldWidth, y + height);
    StoreRect(made[i].field, field);
    lowest = std::max(lowest, static_cast<int>(field.bottom));
    rightmost = std::max(rightmost, static_cast<int>(field.right));
    if (!made[i].label) continue;
    SIZE s = made[i].labelSize;
    int right = field.left - GetSystemMetrics(SM_CXDLGFRAME);
    int top = field.top + (height > s.cy ? (height - s.cy) / 2 : 0);
    StoreRect(made[i].label, Rect(right - s.cx, top, right, top + s.cy));
  }
  if (out) *out = Rect(marginX, lowest + marginY, rightmost, lowest + marginY + kFollowingTableWindowRows * height);
  return TRUE;
}

BOOL FrtGenerateTableWindow(HWND, FormDocument* d, const void* tableBlock, RECT* rect) {
  std::vector<std::string> texts = BlockTexts(tableBlock);
  if (!d || !d->form || texts.empty() || !rect) return FALSE;
  const std::string& table = texts[0];
  FormObject* window = MakeObject(d->form, FOMT_TABLE);
  if (!window) return FALSE;
  SetText(window, FOMP_TABLE, table);
  FomSendMessage(window, FOMM_SETNAME, reinterpret_cast<LPARAM>(table.c_str()), 0);
  FomSetTableDefaultFont(window);
  StoreRect(window, *rect);
  // The next table window goes below this one.
  int down = (rect->bottom - rect->top) + 2 * GetSystemMetrics(SM_CYCAPTION);
  rect->top = static_cast<SHORT>(rect->top + down);
  rect->bottom = static_cast<SHORT>(rect->bottom + down);
  int columns = 0;
  for (size_t i = 1; i < texts.size(); ++i) {
    FormObject* column = MakeObject(window, FOMT_COLUMN);
    if (!column) break;
    if (!BindToColumn(column, d, table, texts[i]) || !SetText(column, FOMP_CAPTION, texts[i])) {
      FomDestroyObject(column);
      break;
    }
    ++columns;
  }
  return columns > 0;
}

// ---- Dialog "Table" ----

namespace {

struct TableDialog {
  FormDocument* document = nullptr;
  FormObject* table = nullptr;  // the table window whose table is chosen
};
TableDialog g_dialog;

std::string SelectedEntry(HWND combo) {
  LRESULT index = SendMessage(combo, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR) return {};
  LRESULT length = SendMessage(combo, CB_GETLBTEXTLEN, index, 0);
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessage(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

// OK only for a text that is one of the listed tables.
void UpdateOk(HWND dialog, const std::string& text) {
  HWND combo = GetDlgItem(dialog, kTableCombo);
  bool listed = !text.empty() && text.size() <= kTableNameLength &&
                SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())) != CB_ERR;
  EnableWindow(GetDlgItem(dialog, IDOK), listed);
}

bool IsNone(const std::string& text) {
  char none[32] = "";
  FormLoadString(IDS_FRT_NONE, none, sizeof none);
  return lstrcmpi(text.c_str(), none) == 0;
}

// Asks first; every column loses its binding with the table.
void RemoveTable(HWND dialog) {
  char caption[80] = "", text[200] = "";
  FormLoadString(IDS_FORM_WARNINGCAPTION, caption, sizeof caption);
  FormLoadString(IDS_FRT_REMOVETABLE, text, sizeof text);
  if (MessageBox(dialog, text, caption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  FrtUnbindChildren(g_dialog.table, nullptr);
  EndDialog(dialog, FomDeleteProp(g_dialog.table, FOMP_TABLE));
}

BOOL InitDialog(HWND dialog, FormDocument* d) {
  g_dialog = {d, d ? d->currentObject : nullptr};
  if (!d || !d->form || !g_dialog.table) {
    EndDialog(dialog, 0);
    return TRUE;
  }
  char name[kTableNameLength + 1] = "";
  FomGetProp(g_dialog.table, FOMP_TABLE, name, sizeof name);
  EnableWindow(GetDlgItem(dialog, kRemoveButton), name[0] != 0);
  HWND combo = GetDlgItem(dialog, kTableCombo);
  SendMessage(combo, CB_LIMITTEXT, kTableNameLength, 0);
  FrtFillTableList(combo, d->form, FALSE, FALSE, TRUE, 1);
  LPCSTR wanted = name[0] ? name : FrtFindUnusedTable(d->form);
  LRESULT index = wanted ? SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(wanted))
                         : CB_ERR;
  SendMessage(combo, CB_SETCURSEL, index == CB_ERR ? 0 : index, 0);
  SendMessage(dialog, WM_COMMAND, kTableCombo, MAKELONG(HandleToWord(combo), CBN_SELCHANGE));
  FrtSetDialogCaption(dialog, nullptr, g_dialog.table);
  DGTLCENTERDIALOG(dialog);
  return TRUE;
}

void Ok(HWND dialog) {
  if (!IsWindowEnabled(GetDlgItem(dialog, IDOK))) return;
  std::string table = SelectedEntry(GetDlgItem(dialog, kTableCombo));
  // "Kein" is no table: the same as removing it.
  if (IsNone(table)) return RemoveTable(dialog);
  FormDocument* d = g_dialog.document;
  if (FrtCheckTableConflict(dialog, d, table.c_str(), TRUE, TRUE, TRUE) || FrtCheckTableInUse(dialog, d, table.c_str(), TRUE))
    return;
  SetText(g_dialog.table, FOMP_TABLE, table);
  EndDialog(dialog, 1);
}

}  // namespace

extern "C" BOOL CALLBACK DLGTABLE(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: return InitDialog(dialog, reinterpret_cast<FormDocument*>(lParam));
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kTableCombo: {
          HWND combo = GetDlgItem(dialog, kTableCombo);
          WORD code = HIWORD(lParam);
          if (code == CBN_SELCHANGE) {
            UpdateOk(dialog, SelectedEntry(combo));
          } else if (code == CBN_EDITCHANGE) {
            FormComboAutoComplete(combo);
            char text[kTableNameLength + 1] = "";
            GetWindowText(combo, text, sizeof text);
            UpdateOk(dialog, text);
          }
          return TRUE;
        }
        case IDOK: Ok(dialog); return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case kRemoveButton: RemoveTable(dialog); return TRUE;
        default: return FALSE;
      }
    case KDM_HELP:
      KrnShowHelp(lParam, kHelpContext);
      return TRUE;
    default: return FALSE;
  }
}

int FrtRunTableDialog(HWND owner, FormDocument* document) {
  int result = static_cast<int>(
      DialogBoxParam(FormModuleInstance(), "TABLE", owner, DLGTABLE, reinterpret_cast<LPARAM>(document)));
  if (result == -1) FormMessage(owner, IDS_FORM_NOMEMORY, IDS_FORM_ERRORCAPTION, MB_ICONSTOP);
  if (owner) UpdateWindow(owner);
  g_dialog = {};
  return result;
}
