// The tool palette of design mode: a "JFPanel" with the pointer tools (150), the object
// tools (151), the table box (180) and column list (70) with which the user chooses the
// column the next drawn object is bound to, and the attribute list (71) showing which
// attributes the current object has (a double click opens their dialogs).
//
// There is one palette at a time, the active form document's: `g_palette.document` is
// that document while its palette window exists (FormDocument::toolPalette), 0 otherwise.
// The column choice is pending (FORMA_COLUMNCHOICE) from a tool's refresh until the hook
// that draws a child uses or refuses it. Table mode (a table window is drawn or shown)
// lets the column list take several columns; otherwise it behaves as a single-choice list.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/form_module.h"
#include "form/core/form_prefs.h"
#include "form/core/form_resource.h"
#include "form/core/frmobj.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/sqle_catalog.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/ctrllib/ctrllib.h"
#include "platform/win/invariant.h"

namespace {

// The tools of the two boxes in cell order; the pointer box's last cell acts at once.
constexpr WORD kPointerTools[] = {7411, 7413, 7412, 7284};
// Position matters: the index in this array is the cell number in the 3 by 4 object box and the
// value kept in `objectTool`, and `kByCell` in FetToolDefaultFont runs parallel to it. A new or
// moved tool changes all of these together.
constexpr WORD kObjectTools[] = {7392, 7393, 7391, 7406, 7396, 7395, 7402, 7403, 7400, 7397, 7405, 7404};
// These go into the high word of FetToolIndexOfCommand's result, so neither may be 0xFFFF, which
// there stands for an unknown command.
constexpr WORD kPointerBox = 1, kObjectBox = 0;
// `kMarker` and `kDataField` must stay the commands of cell 0 in their boxes, because ResetTool
// selects cell 0 and then issues one of these commands.
constexpr WORD kActsAtOnce = 7284, kMarker = 7411, kDataField = 7392, kTableTool = 7391, kRadioTool = 7395;
// An object tool's command minus this base is the type of the object it draws: 7391 - 7388 = 3 is
// `kTableWindowType`, 7395 - 7388 = 7 is `kRadioType`.
constexpr WORD kDrawItemBase = 7388;
constexpr int kLine = 90, kTableBox = 180, kColumnList = 70, kAttributeList = 71;
constexpr WORD kTableWindowType = 3, kColumnType = 13, kRadioType = 7, kCheckType = 8;
// Bytes reserved per table and column pair, and for a table without a chosen column. The first
// also sizes the text buffers here, so an entry of 128 or more characters is read as empty.
constexpr WORD kChoiceSize = 128, kEmptyTableChoice = 64;
constexpr int kLastColumnEntry = 256;
// FOMM_GETATTRIBCAPS bits the attribute items stand for.
constexpr DWORD kCapsShowValues = 0x20, kCapsFormula = 0x40, kCapsDisplay = 0x10000;
constexpr WORD kTableDialog = 7244, kColumnDialog = 7246, kShowValuesDialog = 7252, kNewFormula = 7254,
               kDisplayDialog = 7242;
// Ribbon font kinds of FormApplyDefaultFontToRibbon.
constexpr WORD kTableFont = 3, kDataFont = 1, kOtherFont = 2;

// A control of the palette and the window procedure it had before SubclassControl replaced it.
struct Subclass {
  HWND window;
  WNDPROC old;
};

// The subclass procedures receive only a window handle, so they and the drawing code find the
// palette's state here. WM_DESTROY of the palette clears the two pointers, while the `subclassed`
// entries go one by one as their controls are destroyed.
struct Palette {
  FormDocument* document = nullptr;
  bool tableMode = false;
  FormObject* attributeObject = nullptr;  // the attribute items' object (item data holds 32 bits only)
  std::vector<Subclass> subclassed;
} g_palette;

HWND Item(HWND palette, int id) { return GetDlgItem(palette, id); }

// Climbs from the document window through its parent, the client window, to the frame that carries
// the menu. Null at any step gives null, and FetSetToolMenuCheck then still records the tool but
// sets no menu checks.
HMENU FrameMenu(const FormDocument* d) {
  HWND client = d && d->documentWindow ? GetParent(d->documentWindow) : nullptr;
  HWND frame = client ? GetParent(client) : nullptr;
  return frame ? GetMenu(frame) : nullptr;
}

// Falls back to DefWindowProc for a window without an entry, so callers can pass the result on
// without testing it.
WNDPROC OldProc(HWND window) {
  for (const Subclass& s : g_palette.subclassed)
    if (s.window == window) return s.old;
  return DefWindowProc;
}

// Common exit of the three subclass procedures: hands the message to the control's former
// procedure.
LRESULT PassOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WNDPROC old = OldProc(window);
  if (message == WM_DESTROY) {
    // On destruction the former procedure goes back in and the entry is dropped before the message
    // is passed on. `old` was fetched first, since OldProc would find nothing afterwards. A stale
    // entry could otherwise match a later window that gets the same handle.
    SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    std::erase_if(g_palette.subclassed, [window](const Subclass& s) { return s.window == window; });
  }
  return CallWindowProc(old, window, message, wParam, lParam);
}

// The former procedure is recorded right after the exchange, as PassOn needs it for the messages
// that follow. A control missing from the dialog is skipped.
void SubclassControl(HWND palette, int id, WNDPROC procedure) {
  HWND control = Item(palette, id);
  if (!control) return;
  auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
  g_palette.subclassed.push_back({control, old});
}

int Border() { return GetSystemMetrics(SM_CYBORDER); }

// 0xFFFF means that no cell is selected; callers compare with it or rely on it being beyond the
// last cell.
WORD SelectedCell(HWND palette, int box) {
  return static_cast<WORD>(SendDlgItemMessage(palette, box, TBXM_GETSEL, 0, 0));
}

// The command of the object box's selected cell, else of its recorded cell; 0 none.
WORD SelectedObjectTool(HWND palette, const FormDocument* d) {
  // While a pointer tool is active the object box may have no selected cell, and the document's
  // recorded cell then stands in. The range test below also turns 0xFFFF, or a recorded -1 cast to
  // WORD, into 0.
  WORD cell = SelectedCell(palette, PALC_OBJECTTOOLS);
  if (cell == 0xFFFF && d) cell = static_cast<WORD>(d->objectTool);
  return cell < std::size(kObjectTools) ? kObjectTools[cell] : 0;
}

// Gives an empty string for a negative index, an error, or a text that does not fit the buffer
// with its NUL: 127 characters pass, 128 do not. Nothing is cut short, as a truncated table name
// would name another table.
std::string Text(HWND combo, int index) {
  if (index < 0) return {};
  LRESULT length = SendMessage(combo, CB_GETLBTEXTLEN, index, 0);
  if (length < 0 || length >= kChoiceSize) return {};
  char text[kChoiceSize] = "";
  SendMessage(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
  return text;
}

std::string ListText(HWND list, int index) {
  LRESULT length = SendMessage(list, LB_GETTEXTLEN, index, 0);
  if (length < 0 || length >= kChoiceSize) return {};
  char text[kChoiceSize] = "";
  SendMessage(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text));
  return text;
}

std::string NoneText() {
  char none[40] = "";
  FormLoadString(IDS_FRT_NONE, none, sizeof none);
  return none;
}

// An absent object, a missing property and an empty name all come back as an empty string, which
// callers treat as "no table".
std::string TableOf(const FormObject* o) {
  char table[kChoiceSize] = "";
  if (!o || FomGetProp(o, FOMP_TABLE, table, sizeof table - 1) <= 0) table[0] = 0;
  return table;
}

// Splits a binding into its two NUL-closed texts without reading past `length`. For EMPLOYEES and
// LASTNAME, 19 bytes, the first NUL is at offset 9 and the second is sought in the remaining 9
// bytes, at offset 18. If either NUL is missing it returns false and leaves both outputs
// untouched.
bool BindingOf(const FormObject* o, std::string* table, std::string* column) {
  void* data;
  WORD length;
  if (!o || !FomGetPropPtr(o, FOMP_BINDING, &data, &length) || !length) return false;
  auto* p = static_cast<const char*>(data);
  auto* end = static_cast<const char*>(std::memchr(p, 0, length));
  auto* columnEnd = end ? static_cast<const char*>(std::memchr(end + 1, 0, length - (end + 1 - p))) : nullptr;
  if (!columnEnd) return false;
  table->assign(p, end);
  column->assign(end + 1, columnEnd);
  return true;
}

// Row numbers come in ascending order, so a chosen "Kein" (row 0) is at the front; callers test
// just the first element for it. The test for > 0 also leaves out LB_ERR.
std::vector<int> SelectedColumns(HWND list) {
  std::vector<int> selected;
  for (int i = 0, n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)); i < n; ++i)
    if (SendMessage(list, LB_GETSEL, i, 0) > 0) selected.push_back(i);
  return selected;
}

// Clears explicitly first, because in table mode PALLISTSUBPROC does not remove the earlier
// selection. A negative index leaves nothing selected.
void SelectOnly(HWND list, int index) {
  SendMessage(list, LB_SETSEL, FALSE, -1);
  if (index >= 0) SendMessage(list, LB_SETSEL, TRUE, index);
}

void SelectAllColumns(HWND list) {
  SendMessage(list, LB_SETSEL, FALSE, -1);
  // Starts at 1 so that "Kein" in row 0 stays unselected. Needs table mode to be meaningful, as
  // outside it the list stands for a single choice.
  SendMessage(list, LB_SELITEMRANGE, TRUE, MAKELONG(1, kLastColumnEntry));
}

// The chosen table's columns, "Kein" on top; only "Kein" without a table.
void FillColumns(const FormDocument* d, HWND list, const std::string& table) {
  // The list is never left without a row: when no table is given or its columns cannot be listed,
  // "Kein" alone remains, so selecting row 0 still works.
  if (table.empty() || !SqleFillColumnList(d->catalog, table.c_str(), list, TRUE, TRUE, 0)) {
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(NoneText().c_str()));
  }
}

// The form object "has a table": its own, or, without one, a table window as first child.
bool FormHasTable(FormObject* form) { return !TableOf(form).empty() || FrtHasTableChildOnly(form); }

void SetPending(FormDocument* d, bool pending) {
  if (pending)
    d->flagsA |= FORMA_COLUMNCHOICE;
  else
    d->flagsA &= ~FORMA_COLUMNCHOICE;
}

// The attribute list is invalidated even if its enabled state does not change, because its items
// are drawn from the current attribute object, which may have changed.
void EnableLists(HWND palette, bool on) {
  EnableWindow(Item(palette, kTableBox), on);
  EnableWindow(Item(palette, kColumnList), on);
  EnableWindow(Item(palette, kAttributeList), on);
  InvalidateRect(Item(palette, kAttributeList), nullptr, TRUE);
}

// Brings the lists in line with the situation. Mode 0 shows the current object's binding; mode 1
// prepares a choice for the selected object tool; mode 2 prepares one for a column beside the
// current object, or in the form when there is none. Modes 1 and 2 leave the choice pending, mode
// 0 ends it.
void Refresh(HWND palette, WPARAM mode) {
  FormDocument* d = g_palette.document;
  if (!d || !d->form) return;
  FormObject* current = d->currentObject;
  WORD type = 0;
  bool enabled;
  if (mode == 1 || mode == 2) {
    // Example for mode 1: tool 7391 gives type 3, a table window, which switches table mode on; no
    // tool gives type 0 and disables the lists.
    WORD tool = SelectedObjectTool(palette, d);
    type = mode == 1 ? (tool ? static_cast<WORD>(tool - kDrawItemBase) : 0) : kColumnType;
    enabled = type && FomTypeHasClassFlag(type, FOMCT_DATA);
    g_palette.tableMode = type == kTableWindowType;
    // Check boxes and radio buttons can be bound to data but take the other font kind in the
    // ribbon, so they are excluded here and not from `enabled`.
    bool data = FomTypeHasClassFlag(type, FOMCT_DATA) && type != kCheckType && type != kRadioType;
    if (d->designRibbon)
      FormApplyDefaultFontToRibbon(d->designRibbon, type == kTableWindowType ? kTableFont : data ? kDataFont : kOtherFont);
  } else {
    enabled = current && FomHasClassFlag(current, FOMCT_DATA);
    if (enabled) type = current->type;
    g_palette.tableMode = enabled && type == kTableWindowType;
  }
  // Set only in mode 0: a tool that has not drawn anything yet has no object whose attributes
  // could be shown, so the items are drawn greyed.
  g_palette.attributeObject = mode == 0 && enabled ? current : nullptr;
  EnableLists(palette, enabled);
  // Done before the early return, so the pending flag follows the mode even when the tool or
  // object takes no data and the lists are disabled.
  SetPending(d, mode != 0);
  if (!enabled) return;

  FormObject* object = mode == 0 ? current : nullptr;
  // The parent matters for a column inside a table window: there the container is the table
  // window, not the form, and the table name and the unused column are looked up on it.
  FormObject* container = (object || mode == 2) && current ? current->parent : d->form;
  if (!container) return;
  // An existing object is limited to the main table when it lies directly in the form. A tool is
  // limited too, except for a column and for a table window on a form that already has a table.
  // When this is false, row 0 of the table box is not a table, which the code below takes into
  // account.
  bool mainOnly = object ? container == d->form
                         : !(type == kColumnType || (type == kTableWindowType && FormHasTable(d->form)));
  HWND box = Item(palette, kTableBox), list = Item(palette, kColumnList);
  FrtFillTableList(box, d->form, mainOnly, TRUE, !mainOnly, 1);

  std::string boundTable, boundColumn;
  bool bound = object && BindingOf(object, &boundTable, &boundColumn);
  std::string wanted;
  if (bound)
    wanted = boundTable;
  else if (object && object->type == kTableWindowType)
    wanted = TableOf(object);
  else if (object || mode == 2)
    wanted = TableOf(container);
  else if (LPCSTR unused = FrtFindUnusedTable(d->form))
    wanted = unused;
  // The preferred table comes, in this order, from the object's binding, a table window's own
  // table, the container's table, or for a new object a table not used yet. If it is empty or not
  // listed, row 0 is chosen.
  LRESULT index = wanted.empty() ? CB_ERR : SendMessage(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                        reinterpret_cast<LPARAM>(wanted.c_str()));
  if (index == CB_ERR) index = 0;
  SendMessage(box, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // Row 0 yields an empty name when the list is not limited to the main table, and FillColumns
  // then shows only "Kein".
  std::string table = (!mainOnly && index == 0) ? std::string() : Text(box, static_cast<int>(index));

  std::string remembered;
  // The column chosen so far has to be read before FillColumns replaces the rows. It serves the
  // radio button case below; "Kein" is not remembered.
  if (mode != 0) {
    std::vector<int> selected = SelectedColumns(list);
    if (!selected.empty() && selected[0] != 0) remembered = ListText(list, selected[0]);
  }
  FillColumns(d, list, table);

  int select = 0;
  if (bound) {
    LRESULT at = SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(boundColumn.c_str()));
    // A bound column that the table no longer lists falls back to row 0, "Kein".
    select = at == LB_ERR ? 0 : static_cast<int>(at);
  } else if (object && object->type == kTableWindowType) {
    select = 0;
  } else if (!object && mode == 1 && type == kTableWindowType) {
    // A new table window starts with all columns of its table chosen. The return keeps SelectOnly
    // from reducing them to one.
    SelectAllColumns(list);
    return;
  } else if (mode != 0) {
    WORD tool = SelectedObjectTool(palette, d);
    if (tool == kRadioTool && FrtIsCurrentColumn(remembered.c_str(), kRadioType, d, TRUE)) {
      // A radio button's own column stays chosen, so that its sibling takes the same.
      LRESULT at = SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(remembered.c_str()));
      select = at == LB_ERR ? 0 : static_cast<int>(at);
    } else {
      // The next drawn object is offered a column that is still unused in the container. Without a
      // table, or when none is left, the choice is "Kein".
      int unused = table.empty() ? -1 : FrtFindUnusedColumn(list, container, table.c_str(), TRUE, FALSE);
      select = unused < 0 ? 0 : unused;
    }
  }
  SelectOnly(list, select);
}

// Whether the palette holds a column choice a drawn child can be bound to.
bool HasChoice(HWND palette, WPARAM mode) {
  FormDocument* d = g_palette.document;
  // Both flags must be set, the pending choice and the automatic prompt, before a drawn child may
  // take its binding from the palette.
  if (!d || !(d->flagsA & FORMA_COLUMNCHOICE) || !(d->flagsA & FORMA_AUTOPROMPT)) return false;
  WORD tool = SelectedObjectTool(palette, d);
  // Mode 0 asks for the selected tool as well, so a tool for something that takes no data reports
  // no choice. Other modes skip this test.
  if (mode == 0 && !(tool && FomTypeHasClassFlag(static_cast<WORD>(tool - kDrawItemBase), FOMCT_DATA))) return false;
  LRESULT table = SendDlgItemMessage(palette, kTableBox, CB_GETCURSEL, 0, 0);
  // A table window needs only a table and may come without columns; the other tools need a real
  // column, not "Kein".
  if (tool == kTableTool) return table != CB_ERR;
  std::vector<int> columns = SelectedColumns(Item(palette, kColumnList));
  return table == 0 && !columns.empty() && columns[0] != 0;
}

// The buffer size GetChoice expects, so a caller asks for it first and must not change the
// selection in between. Three columns chosen for a table window give 3 * 128 = 384 bytes; from 512
// columns on, the result is held at 0xFFF0 to fit a WORD.
WORD ChoiceSize(HWND palette) {
  if (SelectedObjectTool(palette, g_palette.document) != kTableTool) return kChoiceSize;
  size_t columns = SelectedColumns(Item(palette, kColumnList)).size();
  return columns ? static_cast<WORD>(std::min<size_t>(kChoiceSize * columns, 0xFFF0)) : kEmptyTableChoice;
}

// Writes the choice into a zero-filled buffer of ChoiceSize bytes: table and column
// pairs, each text closed by its NUL; a pair that would not fit ends the list there.
void GetChoice(HWND palette, LPSTR buffer) {
  if (!buffer) return;
  // The buffer carries no length of its own. The size is computed again from the present
  // selection, and the limit below holds only if the buffer was allocated for that same selection.
  size_t size = ChoiceSize(palette), used = 0;
  std::string table = Text(Item(palette, kTableBox), static_cast<int>(SendDlgItemMessage(palette, kTableBox, CB_GETCURSEL, 0, 0)));
  HWND list = Item(palette, kColumnList);
  std::vector<int> columns = SelectedColumns(list);
  // "Kein" is no column and must not be written as one.
  std::erase(columns, 0);
  auto put = [&](const std::string& column) {
    // DEPARTMENTS with NAME needs 11 + 1 + 4 + 1 = 17 bytes. The strict limit below leaves at
    // least one zero byte after the last pair, which marks the end of the list.
    size_t need = table.size() + 1 + column.size() + 1;
    if (used + need >= size) return false;  // the final NUL stays free
    std::memcpy(buffer + used, table.c_str(), table.size() + 1);
    std::memcpy(buffer + used + table.size() + 1, column.c_str(), column.size() + 1);
    used += need;
    return true;
  };
  // Tools other than the table window bind to one column, so only the first chosen one is written.
  // With none chosen the buffer stays all zero.
  if (SelectedObjectTool(palette, g_palette.document) != kTableTool) {
    if (!columns.empty()) put(ListText(list, columns[0]));
    return;
  }
  // A table window without chosen columns still passes its table on, as the table name followed by
  // an empty column name.
  if (columns.empty()) {
    put(std::string());
    return;
  }
  for (int c : columns)
    if (!put(ListText(list, c))) break;
}

// Shows a table window's table and offers its next unused column, with `pending` telling whether
// that counts as a choice for the next drawn child.
void ShowObject(HWND palette, BOOL pending, FormObject* object) {
  FormDocument* d = g_palette.document;
  if (!d || !object) return;
  HWND box = Item(palette, kTableBox), list = Item(palette, kColumnList);
  std::string table = TableOf(object);
  // A choice already pending for the same table is kept, since refilling the lists would discard
  // the columns the user has selected. The names are compared without regard to case.
  if (!table.empty() && HasChoice(palette, 1) &&
      lstrcmpi(Text(box, static_cast<int>(SendMessage(box, CB_GETCURSEL, 0, 0))).c_str(), table.c_str()) == 0)
    return;
  g_palette.tableMode = true;
  EnableLists(palette, true);
  if (d->designRibbon) FormApplyDefaultFontToRibbon(d->designRibbon, kTableFont);
  g_palette.attributeObject = object;
  SetPending(d, pending != 0);
  bool mainOnly = !FormHasTable(d->form);
  FrtFillTableList(box, d->form, mainOnly, TRUE, !mainOnly, 1);
  LRESULT index = table.empty() ? CB_ERR
                                : SendMessage(box, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(table.c_str()));
  SendMessage(box, CB_SETCURSEL, index == CB_ERR ? 0 : static_cast<WPARAM>(index), 0);
  FillColumns(d, list, table);
  int unused = table.empty() ? -1 : FrtFindUnusedColumn(list, d->form, table.c_str(), TRUE, FALSE);
  SelectOnly(list, unused < 0 ? 0 : unused);
}

// The pointer box back to its first tool, or the object box to its first.
void ResetTool(HWND palette, bool pointer) {
  FormDocument* d = g_palette.document;
  int box = pointer ? PALC_POINTERTOOLS : PALC_OBJECTTOOLS, other = pointer ? PALC_OBJECTTOOLS : PALC_POINTERTOOLS;
  WORD otherCell = SelectedCell(palette, other);
  if (otherCell != 0xFFFF) SendDlgItemMessage(palette, other, TBXM_SELECT, otherCell, MAKELONG(0, 0));
  SendDlgItemMessage(palette, box, TBXM_SELECT, 0, MAKELONG(1, 0));
  // The recorded cell is reset before Refresh, because SelectedObjectTool falls back on it when
  // the object box has no selection.
  if (d) (pointer ? d->modeTool : d->objectTool) = 0;
  Refresh(palette, pointer ? 0 : 1);
  if (d) FetSelectToolCommand(d, pointer ? kMarker : kDataField);
}

// Keeps the two boxes exclusive by releasing the other box's cell, then issues the tool's command,
// moves the menu check and refreshes the lists for the new tool.
void ToolClicked(HWND palette, int box) {
  FormDocument* d = g_palette.document;
  int other = box == PALC_POINTERTOOLS ? PALC_OBJECTTOOLS : PALC_POINTERTOOLS;
  WORD otherCell = SelectedCell(palette, other);
  if (otherCell != 0xFFFF) SendDlgItemMessage(palette, other, TBXM_SELECT, otherCell, MAKELONG(0, 0));
  WORD cell = SelectedCell(palette, box);
  const WORD* tools = box == PALC_POINTERTOOLS ? kPointerTools : kObjectTools;
  size_t count = box == PALC_POINTERTOOLS ? std::size(kPointerTools) : std::size(kObjectTools);
  // An empty selection, 0xFFFF, is beyond either count and ends here too, before it could index
  // the tool array.
  if (!d || cell >= count) return;
  WORD command = tools[cell];
  FetSelectToolCommand(d, command);
  FetSetToolMenuCheck(d, FrameMenu(d), command);
  Refresh(palette, box == PALC_POINTERTOOLS ? 0 : 1);
}

// The command a double click on an attribute item sends its object, 0 for none.
WORD AttributeCommand(int item, FormObject* o) {
  if (!o) return 0;
  // The object itself reports which attribute dialogs apply to it. Items 0 and 1 depend on its
  // type instead: a table window opens the table dialog from item 0 and nothing from item 1, other
  // data objects open the column dialog from both.
  auto caps = static_cast<DWORD>(FomSendMessage(o, FOMM_GETATTRIBCAPS, 0, 0));
  bool data = FomHasClassFlag(o, FOMCT_DATA);
  switch (item) {
    case 0: return data ? (o->type == kTableWindowType ? kTableDialog : kColumnDialog) : 0;
    case 1: return data && o->type != kTableWindowType ? kColumnDialog : 0;
    case 2: return (caps & kCapsShowValues) ? kShowValuesDialog : 0;
    case 3: return (caps & kCapsFormula) && !FomHasProp(o, FOMP_BINDING) ? kNewFormula : 0;
    case 4: return (caps & kCapsDisplay) ? kDisplayDialog : 0;
    default: return 0;
  }
}

// Whether the item is offered for the object (drawn in the text colour), and checked.
void AttributeState(int item, FormObject* o, bool* offered, bool* checked) {
  *offered = *checked = false;
  // Without an object all items are drawn greyed and unchecked.
  if (!o) return;
  auto caps = static_cast<DWORD>(FomSendMessage(o, FOMM_GETATTRIBCAPS, 0, 0));
  switch (item) {
    case 0:
      *offered = true;
      *checked = FomHasProp(o, FOMP_TABLE) || FomHasProp(o, FOMP_BINDING);
      break;
    case 1:
      *offered = o->type != kTableWindowType;
      *checked = *offered && FomHasProp(o, FOMP_BINDING);
      break;
    case 2:
      *offered = caps & kCapsShowValues;
      *checked = *offered && FomHasProp(o, FOMP_LOOKUP);
      break;
    case 3:
      *offered = caps & kCapsFormula;
      *checked = *offered && FomHasProp(o, FOMP_EXPRESSION);
      break;
    case 4:
      *offered = caps & kCapsDisplay;
      *checked = *offered && FomSendMessage(o, FOMM_GETDISPLAYFORMAT, 0, 0) != 0;
      break;
    default: break;
  }
  // An item whose dialog cannot be opened now is not offered.
  FormDocument* d = g_palette.document;
  // A command of 0 does not withdraw the offer. A formula item on a bound object therefore keeps
  // its text colour, although a double click on it only beeps.
  WORD command = AttributeCommand(item, o);
  if (*offered && command && d && !FormCommandHandled(command, d)) *offered = false;
}

void AttributeDoubleClicked(HWND palette) {
  FormDocument* d = g_palette.document;
  int item = static_cast<int>(SendDlgItemMessage(palette, kAttributeList, LB_GETCURSEL, 0, 0));
  // While a column choice is pending the palette speaks for the next drawn object, so the
  // attribute dialogs of an existing one stay shut and the double click beeps.
  WORD command = d && !(d->flagsA & FORMA_COLUMNCHOICE) ? AttributeCommand(item, g_palette.attributeObject) : 0;
  if (!command || !FormCommandHandled(command, d)) {
    MessageBeep(0);
    return;
  }
  // Goes to the document window, the palette itself has no handling for these commands.
  SendMessage(d->documentWindow, WM_COMMAND, command, 0);
}

void TableChosen(HWND palette) {
  FormDocument* d = g_palette.document;
  // Only the table window tool picks its columns from whichever table is chosen here. For other
  // tools the column list stays as Refresh filled it.
  if (!d || SelectedObjectTool(palette, d) != kTableTool) return;
  HWND box = Item(palette, kTableBox), list = Item(palette, kColumnList);
  auto index = static_cast<int>(SendMessage(box, CB_GETCURSEL, 0, 0));
  if (index >= 0) {
    FillColumns(d, list, Text(box, index));
    SelectAllColumns(list);
  } else {
    SendMessage(list, LB_RESETCONTENT, 0, 0);
  }
  EnableWindow(list, index != 0);
}

// The bitmaps of the two boxes alternate in the resources, hence the step of 2: with first number
// n the pointer box loads n, n+2, n+4, n+6, and the object box, starting at n+1, loads n+1 to
// n+23. The cells are made square, with the height of the last bitmap that loaded.
void LoadToolBox(HWND palette, int box, WORD rows, WORD columns, int firstBitmap) {
  SendDlgItemMessage(palette, box, TBXM_SETGRID, 0, MAKELONG(rows, columns));
  int height = 0;
  for (int cell = 0; cell < rows * columns; ++cell) {
    HBITMAP bitmap = LoadBitmap(formModule.instance, MAKEINTRESOURCE(firstBitmap + 2 * cell));
    if (BITMAP bm{}; bitmap && GetObject(bitmap, sizeof bm, &bm)) height = bm.bmHeight;
    SendDlgItemMessage(palette, box, TBXM_SETBITMAP, cell, reinterpret_cast<LPARAM>(bitmap));
  }
  SendDlgItemMessage(palette, box, TBXM_GETSIZE, 0, MAKELONG(height, height));
}

// Order counts here: the fonts are set before the layout, because the controls' heights derive
// from their item height, and the controls are subclassed before WM_SIZE, because the subclass
// procedures answer the layout messages. FALSE tells the dialog manager not to set the focus.
BOOL InitPalette(HWND palette, FormDocument* d) {
  g_palette.document = d;
  g_palette.tableMode = false;
  g_palette.attributeObject = nullptr;
  if (d) d->toolPalette = palette;
  for (int id : {kColumnList, kAttributeList, kTableBox})
    SendDlgItemMessage(palette, id, WM_SETFONT, reinterpret_cast<WPARAM>(DLLGETVORNOSYSVARPITCHFONT()), FALSE);
  LoadToolBox(palette, PALC_POINTERTOOLS, 1, 4, IDB_FET_FIRSTTOOL);
  LoadToolBox(palette, PALC_OBJECTTOOLS, 3, 4, IDB_FET_FIRSTTOOL + 1);
  for (int i = 0; i < IDS_FET_ATTRIBUTECOUNT; ++i) {
    char text[40] = "";
    FormLoadString(IDS_FET_ATTRIBUTES + i, text, sizeof text);
    // Items are added in the order of the resource strings, and the item index is what
    // AttributeCommand and AttributeState switch on, so the list must stay unsorted and the
    // strings in that order.
    SendDlgItemMessage(palette, kAttributeList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  SubclassControl(palette, kLine, PALLINESUBPROC);
  SubclassControl(palette, kColumnList, PALLISTSUBPROC);
  SubclassControl(palette, kAttributeList, PALLISTSUBPROC);
  SubclassControl(palette, kTableBox, PALCOMBOSUBPROC);
  SendMessage(palette, WM_SIZE, 0, 0);
  return FALSE;
}

}  // namespace

// ---- Tool commands and the menu check ----

DWORD FetToolIndexOfCommand(WORD command) {
  // Packs the cell into the low word and the box into the high word: 7412 gives cell 2 of box 1,
  // 7395 gives cell 5 of box 0. A command of neither box gives 0xFFFF in both.
  for (WORD i = 0; i < std::size(kPointerTools); ++i)
    if (kPointerTools[i] == command) return MAKELONG(i, kPointerBox);
  for (WORD i = 0; i < std::size(kObjectTools); ++i)
    if (kObjectTools[i] == command) return MAKELONG(i, kObjectBox);
  return MAKELONG(0xFFFF, 0xFFFF);
}

// Measured on a screen DC with the list's font selected, so it needs no palette window. The former
// font is selected back before the DC is released.
int FetPaletteItemHeight() {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, DLLGETVORNOSYSVARPITCHFONT());
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm.tmHeight;
}

WORD FetToolDefaultFont(WORD command) {
  // Object-box cells: data field, multi-line text, list, combo and group box take the
  // object font; check box, option button and background text the label font.
  constexpr WORD kByCell[] = {FORMFONT_OBJECT, FORMFONT_OBJECT, 0, 0, FORMFONT_LABEL, FORMFONT_LABEL,
                              FORMFONT_OBJECT, FORMFONT_OBJECT, FORMFONT_LABEL, FORMFONT_OBJECT, 0, 0};
  // Stops the build when a tool is added without its font, since the table is indexed by cell
  // number.
  static_assert(std::size(kByCell) == std::size(kObjectTools));
  DWORD index = FetToolIndexOfCommand(command);
  // 7396 is cell 4 of the object box and gets the label font. Pointer tools and unknown commands
  // give 0, as do cells that have no default font.
  return HIWORD(index) == kObjectBox && LOWORD(index) < std::size(kByCell) ? kByCell[LOWORD(index)] : 0;
}

// Moves the menu check within one box's group and records the cell in the document. The old check
// is removed first, so choosing the same tool again ends with it checked.
void FetSetToolMenuCheck(FormDocument* d, HMENU menu, WORD command) {
  DWORD index = FetToolIndexOfCommand(command);
  if (!d || HIWORD(index) == 0xFFFF) return;
  bool pointer = HIWORD(index) == kPointerBox;
  // A reference, so that the assignment below updates the document's own field for the box
  // concerned.
  SHORT& recorded = pointer ? d->modeTool : d->objectTool;
  const WORD* tools = pointer ? kPointerTools : kObjectTools;
  size_t count = pointer ? std::size(kPointerTools) : std::size(kObjectTools);
  if (menu && recorded >= 0 && static_cast<size_t>(recorded) < count)
    CheckMenuItem(menu, tools[recorded], MF_BYCOMMAND | MF_UNCHECKED);
  if (menu) CheckMenuItem(menu, command, MF_BYCOMMAND | MF_CHECKED);
  if (recorded == static_cast<SHORT>(LOWORD(index))) return;
  recorded = static_cast<SHORT>(LOWORD(index));
  // Reached only when the recorded cell changes, so repeating the command does not post it again.
  // Posting lets the current message finish before the command runs.
  if (pointer && command == kActsAtOnce && d->documentWindow) PostMessage(d->documentWindow, WM_COMMAND, command, 0);
}

// ---- The palette window ----

void FetShowToolPalette(HWND documentWindow, FormDocument* d, BOOL flag) {
  if (!documentWindow || !d) return;
  bool created = false;
  // An existing palette is reused. The IsWindow test catches a handle whose window is already
  // gone.
  if (!d->toolPalette || !IsWindow(d->toolPalette)) {
    d->toolPalette = CreateDialogParam(formModule.instance, "ToolPalette", documentWindow, DLGTOOLPALETTE,
                                       reinterpret_cast<LPARAM>(d));
    if (!d->toolPalette) {
      FormMessage(documentWindow, IDS_FORM_NOMEMORY, IDS_FORM_ERRORCAPTION, MB_OK | MB_ICONSTOP);
      return;
    }
    created = true;
  }
  RECT palette, document;
  GetWindowRect(d->toolPalette, &palette);
  // Both coordinates at -1 mean that no position has been stored. The palette then goes to the
  // lower right of the document window, clear of the scroll bars and frame: a right edge of 800, a
  // width of 120 and 20 for bar and frame give x = 660. The lower limit of 1 keeps it from
  // starting off the left or top.
  if (d->paletteX == -1 && d->paletteY == -1) {
    GetWindowRect(documentWindow, &document);
    int x = document.right - (palette.right - palette.left) - (GetSystemMetrics(SM_CXVSCROLL) + GetSystemMetrics(SM_CXFRAME));
    int y = document.bottom - (palette.bottom - palette.top) - (GetSystemMetrics(SM_CYHSCROLL) + GetSystemMetrics(SM_CYFRAME));
    SetWindowPos(d->toolPalette, nullptr, std::max(x, 1), std::max(y, 1), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (created) {
    SetWindowPos(d->toolPalette, nullptr, d->paletteX, d->paletteY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // With `flag` set, the document's last tool is restored if it is an object tool; any other
  // command falls back to the first object tool. Without it the palette starts on the pointer.
  DWORD tool = FetToolIndexOfCommand(d->toolCommand);
  if (!flag) {
    SendMessage(d->toolPalette, PALM_RESETPOINTERTOOL, 0, 0);
  } else if (HIWORD(tool) == kObjectBox) {
    SendDlgItemMessage(d->toolPalette, PALC_OBJECTTOOLS, TBXM_SELECT, LOWORD(tool), MAKELONG(1, 1));
    SendMessage(d->toolPalette, PALM_REFRESH, 1, 0);
    FetSelectToolCommand(d, d->toolCommand);
  } else {
    SendMessage(d->toolPalette, PALM_RESETOBJECTTOOL, 0, 0);
  }
  // The palette is shown without activation and the frame is made active, so that keyboard input
  // stays with the document.
  ShowWindow(d->toolPalette, SW_SHOWNOACTIVATE);
  HWND client = GetParent(documentWindow);
  if (HWND frame = client ? GetParent(client) : nullptr) SetActiveWindow(frame);
}

void FetHideToolPalette(HWND, FormDocument* d) {
  if (!d || !d->toolPalette) return;
  HWND palette = d->toolPalette;
  if (IsWindow(palette)) {
    RECT r;
    // The position has to be read before the window is destroyed; FetShowToolPalette uses it when
    // it creates the next palette.
    GetWindowRect(palette, &r);
    d->paletteX = r.left;
    d->paletteY = r.top;
    DestroyWindow(palette);
  }
  // Also clears a handle whose window no longer exists, which the branch above skips.
  d->toolPalette = nullptr;
}

// Messages that arrive before WM_INITDIALOG find no document, as InitPalette is what sets it; the
// cases that use `d` test it for null or leave that to their helpers.
BOOL CALLBACK DLGTOOLPALETTE(HWND palette, UINT message, WPARAM wParam, LPARAM lParam) {
  FormDocument* d = g_palette.document;
  switch (message) {
    case WM_INITDIALOG: return InitPalette(palette, reinterpret_cast<FormDocument*>(lParam));
    case WM_MEASUREITEM:
      // Windows sends this before WM_INITDIALOG for a list with fixed item height, so the height
      // must not depend on the palette's state.
      if (auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)) m->itemHeight = static_cast<UINT>(FetPaletteItemHeight());
      return TRUE;
    case WM_CTLCOLOR:
      // Handles are 16-bit values, so the brush fits the dialog procedure's answer.
      if (WordToHandle<HWND>(LOWORD(lParam)) == Item(palette, kAttributeList) && formModule.faceBrush)
        return static_cast<BOOL>(reinterpret_cast<uintptr_t>(formModule.faceBrush));
      break;
    case CTLM_OWNERDRAW:
      FetDrawAttributeItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND: {
      // The control number is the whole of `wParam` and the notification code the high word of
      // `lParam`, unlike the Win32 layout of WM_COMMAND.
      WORD code = HIWORD(lParam);
      if ((wParam == PALC_POINTERTOOLS || wParam == PALC_OBJECTTOOLS) && code == TBXN_SELCHANGE) {
        // A change that leaves the box without a selected cell is ignored, as no tool has been
        // picked.
        if (SelectedCell(palette, static_cast<int>(wParam)) != 0xFFFF) ToolClicked(palette, static_cast<int>(wParam));
        return TRUE;
      }
      if (wParam == kTableBox && code == CBN_SELCHANGE) {
        TableChosen(palette);
        return TRUE;
      }
      if (wParam == kAttributeList && code == LBN_DBLCLK) {
        AttributeDoubleClicked(palette);
        return TRUE;
      }
      break;
    }
    case WM_CLOSE:
      if (d) {
        // Closing by the user also clears the document's palette flag, while FetHideToolPalette
        // alone leaves it set.
        d->flagsA &= ~FORMA_PALETTE;
        FetHideToolPalette(d->documentWindow, d);
      } else {
        DestroyWindow(palette);
      }
      return TRUE;
    case WM_DESTROY:
      // The document is detached before the global pointer is cleared, and its pending choice is
      // dropped, because with the palette gone there are no lists to read it from.
      if (d && d->toolPalette == palette) d->toolPalette = nullptr;
      if (d) SetPending(d, false);
      g_palette.document = nullptr;
      g_palette.attributeObject = nullptr;
      break;
    case PALM_REFRESH:
      Refresh(palette, wParam);
      return TRUE;
    case PALM_HASCHOICE:
      // The answers of PALM_HASCHOICE and PALM_CHOICESIZE go through the pointer in `lParam`; the
      // return value TRUE says only that the message was handled.
      if (auto* out = reinterpret_cast<WORD*>(lParam)) *out = HasChoice(palette, wParam) ? 1 : 0;
      return TRUE;
    case PALM_GETCHOICE:
      GetChoice(palette, reinterpret_cast<LPSTR>(lParam));
      return TRUE;
    case PALM_CHOICESIZE:
      if (auto* out = reinterpret_cast<WORD*>(lParam)) *out = ChoiceSize(palette);
      return TRUE;
    case PALM_REDRAWCATEGORIES:
      InvalidateRect(Item(palette, kAttributeList), nullptr, TRUE);
      return TRUE;
    case PALM_RESETPOINTERTOOL:
      ResetTool(palette, true);
      return TRUE;
    case PALM_RESETOBJECTTOOL:
      ResetTool(palette, false);
      return TRUE;
    case PALM_SHOWOBJECT:
      ShowObject(palette, static_cast<BOOL>(wParam), reinterpret_cast<FormObject*>(lParam));
      return TRUE;
    default: break;
  }
  return CtrlDefDlgProc(palette, message, wParam, lParam);
}

void FetDrawAttributeItem(const DRAWITEMSTRUCT* item) {
  // An item number of -1 comes when an empty list gets the focus; there is no row to draw then.
  if (!item || item->itemID == static_cast<UINT>(-1)) return;
  HDC dc = item->hDC;
  bool disabled = !IsWindowEnabled(item->hwndItem);
  bool offered, checked;
  // A disabled list is drawn as if it had no object, so its items show grey and without check
  // marks.
  AttributeState(static_cast<int>(item->itemID), disabled ? nullptr : g_palette.attributeObject, &offered, &checked);
  bool selected = item->itemState & ODS_SELECTED;
  RECT r = item->rcItem;
  FillRect(dc, &r, selected && !disabled ? GetSysColorBrush(COLOR_HIGHLIGHT) : formModule.faceBrush);
  InflateRect(&r, -3, -3);
  HBITMAP mark = checked ? LoadBitmap(nullptr, MAKEINTRESOURCE(OBM_CHECK)) : nullptr;
  BITMAP bm{};
  if (mark) GetObject(mark, sizeof bm, &bm);
  // The menu check mark's width: the system check bitmap's.
  int checkWidth = bm.bmWidth ? bm.bmWidth : GetSystemMetrics(SM_CXVSCROLL);
  RECT box = r;
  box.right = static_cast<SHORT>(r.left + checkWidth);
  RECT text = r;
  text.left = static_cast<SHORT>(box.right + 3);
  char label[40] = "";
  SendMessage(item->hwndItem, LB_GETTEXT, item->itemID, reinterpret_cast<LPARAM>(label));
  SetBkMode(dc, TRANSPARENT);
  COLORREF color = !offered || disabled ? GetSysColor(COLOR_BTNSHADOW)
                   : selected           ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                        : GetSysColor(COLOR_BTNTEXT);
  SetTextColor(dc, color);
  DrawText(dc, label, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  if (mark) {
    {
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, mark);
      // The check bitmap is monochrome, so BitBlt paints it with the DC's text and background
      // colours. The text colour set above therefore colours the mark as well, and the background
      // is matched to the row here.
      SetBkColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHT) : GetSysColor(COLOR_BTNFACE));
      BitBlt(dc, box.left + (checkWidth - bm.bmWidth) / 2, box.top + (box.bottom - box.top - bm.bmHeight) / 2,
             bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
    }
    // The bitmap is deselected from the memory DC first, as a selected bitmap cannot be deleted.
    DeleteObject(mark);
  }
  // Drawn last and on the full item rectangle, since the fill at the start would cover it.
  if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &item->rcItem);
}

// ---- The subclassed controls: their part of the panel's layout ----

LRESULT CALLBACK PALLINESUBPROC(HWND line, UINT message, WPARAM wParam, LPARAM lParam) {
  int b = Border();
  // The panel asks for a control's size with PNLM_GETSIZE and places it with PNLM_LAYOUT, where
  // `wParam` is the top and `lParam` the width available. The answer to the layout is the height
  // used.
  if (message == PNLM_GETSIZE) return MAKELONG(0, 3 * b);
  if (message == PNLM_LAYOUT) {
    MoveWindow(line, b, static_cast<int>(wParam), static_cast<int>(lParam) - 2 * b, 3 * b, TRUE);
    return 3 * b;
  }
  return PassOn(line, message, wParam, lParam);
}

LRESULT CALLBACK PALCOMBOSUBPROC(HWND combo, UINT message, WPARAM wParam, LPARAM lParam) {
  int b = Border();
  // Asks the former procedure directly for the item height, so the question does not come back
  // through this procedure.
  int preferred = 2 * b + static_cast<int>(CallWindowProc(OldProc(combo), combo, CB_GETITEMHEIGHT, 0, 0));
  if (message == PNLM_GETSIZE) return MAKELONG(0, preferred);
  if (message == PNLM_LAYOUT) {
    // A drop-down combo box counts its opened list in the window height, hence four times the
    // preferred height.
    MoveWindow(combo, 4 * b, static_cast<int>(wParam), static_cast<int>(lParam) - 6 * b, 4 * preferred, TRUE);
    RECT r;
    GetWindowRect(combo, &r);
    // GetWindowRect gives the closed box, and this height, not the one with the list, is what the
    // panel reserves.
    return std::min<int>(r.bottom - r.top, preferred);
  }
  return PassOn(combo, message, wParam, lParam);
}

LRESULT CALLBACK PALLISTSUBPROC(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  int b = Border();
  if (message == PNLM_GETSIZE || message == PNLM_LAYOUT) {
    // Room for four rows and the borders: rows of 16 pixels and a border of 1 give 4 * 16 + 2 =
    // 66.
    int preferred = 4 * static_cast<int>(CallWindowProc(OldProc(list), list, LB_GETITEMHEIGHT, 0, 0)) + 2 * b;
    if (message == PNLM_GETSIZE) return MAKELONG(0, preferred);
    MoveWindow(list, 4 * b, static_cast<int>(wParam), static_cast<int>(lParam) - 6 * b, preferred, TRUE);
    return preferred;
  }
  // Outside table mode the column list takes one column: Shift and Control do not count,
  // and a row selected by message replaces the one chosen before.
  if (GetDlgCtrlID(list) == kColumnList && !g_palette.tableMode) {
    // Clears through PassOn, which goes straight to the former procedure. Only selecting a single
    // row is affected; deselecting and the index -1, which means all rows, pass unchanged.
    if (message == LB_SETSEL && wParam && static_cast<int>(lParam) >= 0) PassOn(list, LB_SETSEL, FALSE, -1);
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_LBUTTONUP || message == WM_MOUSEMOVE)
      wParam &= ~static_cast<WPARAM>(MK_SHIFT | MK_CONTROL);
    if (message == WM_KEYDOWN) {
      BYTE keys[256];
      GetKeyboardState(keys);
      BYTE shift = keys[VK_SHIFT], control = keys[VK_CONTROL];
      // For key messages the list reads Shift and Control from the keyboard state rather than from
      // the message, so both are cleared for the duration of the call.
      keys[VK_SHIFT] = keys[VK_CONTROL] = 0;
      SetKeyboardState(keys);
      LRESULT result = PassOn(list, message, wParam, lParam);
      // The state is read again and only the two keys are put back, so other changes made during
      // the call are kept.
      GetKeyboardState(keys);
      keys[VK_SHIFT] = shift;
      keys[VK_CONTROL] = control;
      SetKeyboardState(keys);
      return result;
    }
  }
  return PassOn(list, message, wParam, lParam);
}
