// The data field ("Datenfeld") and the multi-line text field ("Mehrzeiliges Textfeld"):
// edit windows bound to a column. Both hand every message they do not answer to
// FOMDEFPROC. This file also holds what the field, choice and static classes share
// (form_classes.h).
//
// The pick list. At most one pick list is open in the module, for one data field:
//   closed --FOMM_OPENPICKLIST--> open (g_pickList is the list, g_pickListField its field)
//   open --FOMM_CLOSEPICKLIST / FOMM_DESTROYPICKLIST--> closed (the list destroyed)
//   open --FOMM_PICKLISTGONE (the list closed itself)--> closed (only forgotten)
// Invariant between calls: g_pickList and g_pickListField are both 0 or both set, and the
// list's owner is the field's window. Messages of another field leave the open list alone.
#include <cstring>
#include <string>

#include "form/core/form_classes.h"
#include "form/core/form_dialogs.h"
#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_prefs.h"
#include "form/core/form_resource.h"
#include "form/core/form_strlist.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_lists.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/win/invariant.h"

namespace {

HWND g_pickList = nullptr;
FormObject* g_pickListField = nullptr;
// A one-time mark shared by the field, button and list classes: the next focus hint is left out,
// and asking for the mark clears it.
bool g_suppressHint = false;

constexpr char kPickListTitle[] = "Select Data";
constexpr WORD kPickListLines = 8200, kPickListChars = 30;
constexpr WORD kDataFieldFormatFlags = 0x800B, kMultiLineFormatFlags = 0x000B;
constexpr WORD kPickListFromSql = 1;
constexpr WORD kInitCounter = 2;
constexpr BYTE kValidateOnFocus = 0x01;

WORD Low(LPARAM p) { return LOWORD(static_cast<DWORD>(p)); }
WORD High(LPARAM p) { return HIWORD(static_cast<DWORD>(p)); }

// True when the open list belongs to this field. The pick list messages ask this first, which
// keeps one field from closing the list of another.
bool PickListOpenFor(const FormObject* o) {
  ORVEK_INVARIANT((g_pickList == nullptr) == (g_pickListField == nullptr), "an open pick list has its field");
  return g_pickList && g_pickListField == o;
}

// Clears both variables together, as the invariant demands, but leaves the window alone;
// destroying it is the caller's job.
void ForgetPickList() {
  g_pickList = nullptr;
  g_pickListField = nullptr;
}

bool IsQbe(const FormDocument* d) { return d && (d->flagsA & FORMA_QBE); }

// A text ending before `end`, or 0.
LPCSTR TextWithin(const BYTE* start, const BYTE* end) {
  // `start` may equal `end` when the text before it filled the record exactly; then there is no
  // further text.
  if (start >= end) return nullptr;
  const void* nul = std::memchr(start, 0, static_cast<size_t>(end - start));
  return nul ? reinterpret_cast<LPCSTR>(start) : nullptr;
}

// A list of texts closed by an empty one, wholly before `end`, or 0.
LPCSTR ListWithin(const BYTE* start, const BYTE* end) {
  // For "A", "BC" and the closing empty text, 6 bytes in all, p goes 0, 2, 5 and finds the zero
  // there. An empty list is valid; a list whose closing text is missing gives 0.
  for (const BYTE* p = start; p < end;) {
    if (*p == 0) return reinterpret_cast<LPCSTR>(start);
    LPCSTR text = TextWithin(p, end);
    if (!text) return nullptr;
    p += std::strlen(text) + 1;
  }
  return nullptr;
}

// ---- The pick list ----

#pragma pack(push, 1)
struct PickListHead {
  // The head lies unaligned in the stored property, with the texts right behind it at byte 6, so
  // the packing must stay.
  WORD kind;
  WORD distinct, maximum;  // the kernel's list filler's
};
#pragma pack(pop)
static_assert(sizeof(PickListHead) == 6);

bool HasPickListFlag(const FormObject* o) {
  FomFormatRecord format;
  return FomGetProp(o, FOMP_FORMAT, &format, sizeof format) == sizeof format && (format.flags & FOMFMT_PICKLIST);
}

// Builds the list window for a field from its stored record and fills it from a query or from
// fixed values. The record is checked in full before the window is created, so a bad one leaves
// nothing to undo.
void OpenPickList(FormObject* o) {
  FormDocument* d = FrtGetObjectDocument(o);
  // An open list of whichever field blocks a new one. The request is dropped, not queued.
  if (!o->window || !d || (d->flagsA & FORMA_BROWSE) || !HasPickListFlag(o) || g_pickList) return;
  void* data;
  WORD length;
  // The record must hold at least one byte behind its head, or there is no text to read.
  if (!FomGetPropPtr(o, FOMP_PICKLIST, &data, &length) || length <= sizeof(PickListHead)) return;
  const BYTE* start = static_cast<const BYTE*>(data);
  const BYTE* end = start + length;
  PickListHead head;
  std::memcpy(&head, start, sizeof head);
  const BYTE* body = start + sizeof head;
  // A damaged record (texts not ended inside it) opens nothing.
  LPCSTR sql = nullptr, second = nullptr, values = nullptr;
  // A query record holds two texts in a row, and both must end inside it, though either may be
  // empty. Records of another kind are read as a value list.
  if (head.kind == kPickListFromSql) {
    sql = TextWithin(body, end);
    second = sql ? TextWithin(body + std::strlen(sql) + 1, end) : nullptr;
    if (!second) return;
  } else if (!(values = ListWithin(body, end))) {
    return;
  }
  HWND list = CREATEINFOWINDOW(o->window, kPickListTitle, FormModuleInstance(), kPickListLines, kPickListChars);
  if (!list) return;
  // Both variables are set before the list gets its first message, so a message reaching the field
  // while the list fills finds it registered.
  g_pickList = list;
  g_pickListField = o;
  SendMessage(list, WM_SETFONT, static_cast<WPARAM>(SendMessage(o->window, WM_GETFONT, 0, 0)), TRUE);
  if (sql)
    LISTLISTDATA(list, d->cursor, sql, second, 0, head.distinct, static_cast<SHORT>(head.maximum));
  else
    FormStrListFillControl(list, values, TRUE, FALSE);
  // Shown without taking the activation: the focus stays in the field, whose leaving
  // closes the list.
  ShowWindow(list, SW_SHOWNOACTIVATE);
}

// Closes this field's list. A nonzero `take` first copies the selected item into the field; a
// nonzero `next` moves on to the next control afterwards.
LRESULT ClosePickList(FormObject* o, LPARAM take, LPARAM next) {
  FomQueuedMessage queued;
  // Open requests still waiting are taken out of the queue, even if no list is open; otherwise one
  // could open the list again right after this close.
  while (FomTakeMessage(&queued, o, FOMM_OPENPICKLIST, FOMM_OPENPICKLIST, TRUE)) {
  }
  if (!PickListOpenFor(o)) return 1;
  HWND list = g_pickList;
  if (take) {
    LRESULT selected = SendMessage(list, LB_GETCURSEL, 0, 0);
    LRESULT length = selected == LB_ERR ? LB_ERR : SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(selected), 0);
    // Without a selection, LB_ERR is carried on and fails this test. An empty item fails it too,
    // so it does not clear the field.
    if (length > 0) {
      if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(length) + 1)) {
        auto* text = static_cast<LPSTR>(GlobalLock(block));
        LRESULT got = SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(text));
        // The text is used only if its real length fits the block, which has one byte more for the
        // terminator. On failure the field keeps its text, and the list closes all the same.
        if (got >= 0 && got <= length) {
          text[got] = 0;
          SetWindowText(o->window, text);
          FrtSetFieldModified(o, TRUE);
        }
        GlobalUnlock(block);
        GlobalFree(block);
      }
    }
  }
  // Forgetting comes before destroying: messages raised by the destruction then find no open list
  // and cannot close it a second time.
  ForgetPickList();
  DestroyWindow(list);
  SetFocus(o->window);
  // The move is posted, not sent, so it runs after this close has finished and the focus is back
  // in the field.
  if (next) PostMessage(GetParent(o->window), WM_NEXTDLGCTL, 0, 0);
  return 1;
}

// ---- Shared answers ----

LRESULT Style(const FormObject* o, bool multiLine) {
  FomFieldDisplay display;
  // A missing or incomplete display record adds no style bits.
  if (FomGetProp(o, FOMP_DISPLAY, &display, sizeof display) != sizeof display) return 0;
  LRESULT style = 0;
  // Alignment 1 centers and 2 aligns right; other values add nothing. A data field with alignment
  // 2 gets ES_RIGHT and ES_MULTILINE.
  if (display.alignment == 1 || display.alignment == 2) {
    style |= display.alignment == 1 ? ES_CENTER : ES_RIGHT;
    if (!multiLine) style |= ES_MULTILINE;  // an edit aligns only when it is multi-line
  }
  // The same flag means two things: hidden input in a data field, a vertical scroll bar in a
  // multi-line one.
  if (display.flags & FOMFD_PASSWORD) style |= multiLine ? WS_VSCROLL : ES_PASSWORD;
  if (display.flags & FOMFD_UPPER) style |= ES_UPPERCASE;
  if (display.flags & FOMFD_LOWER) style |= ES_LOWERCASE;
  return style;
}

// A new field takes the document's default alignment, or 0 without a document. The rest of the
// record starts as zero.
void InitDefaults(FormObject* o) {
  FomFieldDisplay display{};
  FormDocument* d = FrtGetObjectDocument(o);
  display.alignment = d ? d->alignment : 0;
  FomSetProp(o, FOMP_DISPLAY, &display, sizeof display);
}

void ShowValue(FormObject* o, bool dataField) {
  if (dataField && (!o->window || !FrtGetObjectDocument(o))) return;
  // FOMF_TEXTCURRENT says that the window already shows the right text. It spares one rewrite and
  // is cleared here, so the next call writes again. A data field still has its dependents
  // recalculated.
  if (o->flags & FOMF_TEXTCURRENT) {
    FomSetFlags(o, FOMF_TEXTCURRENT, FALSE);
    if (!dataField) return;
  } else if (o->window) {
    LPCSTR value = FomClsValueText(o);
    // A missing value empties the window; otherwise the text of the record shown before would
    // stay.
    SetWindowText(o->window, value ? value : "");
    if (value) FrtApplyRuleColor(o, value);
  }
  if (dataField) FormRecalcDependents(FrtFindFormObject(o), 1, o);
}

#pragma pack(push, 1)
struct CounterRuleHead {
  WORD kind;
};
#pragma pack(pop)

// A counter's started word: it follows the rule's kind and two texts.
void ResetCounter(FormObject* o) {
  // Only a rule of the counter kind with two complete texts is touched. The word is cleared in
  // place through the property pointer, without a FomSetProp.
  void* data;
  WORD length;
  if (!FomGetPropPtr(o, FOMP_INITVALUE, &data, &length) || length < sizeof(CounterRuleHead)) return;
  auto* start = static_cast<BYTE*>(data);
  const BYTE* end = start + length;
  CounterRuleHead head;
  std::memcpy(&head, start, sizeof head);
  if (head.kind != kInitCounter) return;
  LPCSTR first = TextWithin(start + sizeof head, end);
  LPCSTR second = first ? TextWithin(reinterpret_cast<const BYTE*>(first) + std::strlen(first) + 1, end) : nullptr;
  if (!second) return;
  // With the texts "1" and "10", the first starts at byte 2 and the second at 4, so the word lies
  // at 4 + 2 + 1 = 7. The record needs 9 bytes; a shorter one stays unchanged.
  BYTE* word = start + (reinterpret_cast<const BYTE*>(second) - start) + std::strlen(second) + 1;
  if (word + 2 <= end) std::memset(word, 0, 2);
}

void FocusHint(FormObject* o, bool dataField, LPARAM documentRecord) {
  // A suppressed hint skips the whole function, including the marking of the field as modified
  // further down.
  if (FomClsTakeHintSuppression()) return;
  auto* d = reinterpret_cast<FormDocument*>(documentRecord);
  if (!d) d = FrtGetObjectDocument(o);
  if (dataField) {
    // In a query-by-example form a data field writes no hint. A multi-line field, handled below,
    // still writes one there if it has a format record.
    if (!IsQbe(d)) FomClsWriteHint(o);
    BYTE flags = 0;
    // Reads just the first byte of the validation record. With its flag set, entering the field
    // already counts as a modification, so the field is treated as changed even if the user types
    // nothing.
    if (o->window && FomGetProp(o, FOMP_VALIDATION, &flags, 1) == 1 && (flags & kValidateOnFocus))
      FrtSetFieldModified(o, TRUE);
  } else if (FomHasProp(o, FOMP_FORMAT) || !IsQbe(d)) {
    FomClsWriteHint(o);
  }
}

void Command(FormObject* o, bool dataField, LPARAM p1, LPARAM p2) {
  WORD command = Low(p1);
  // A double click in the pick list arrives as a notification with the list's handle in the low
  // word of p2. It takes the selected item and closes the list. If the list belongs to another
  // field, the message is dropped here.
  if (dataField && High(p2) == LBN_DBLCLK && g_pickList && HandleToWord(g_pickList) == Low(p2)) {
    if (PickListOpenFor(o)) ClosePickList(o, 1, 0);
    return;
  }
  HWND owner;
  FormDocument* d;
  // A nonzero p2 is a control's notification, not a menu command. Odd command numbers are ignored
  // too.
  if (p2 != 0 || (command & 1) || !FomClsDesignTarget(o, &owner, &d)) return;
  if (FomClsBoundCommand(o, command, owner, d)) return;
  switch (command) {
    case FOMCMD_FONT: FormChooseMarkedFont(owner, d, FORMFONT_OBJECT); break;
    case FOMCMD_DISPLAY:
      if (dataField)
        FetShowEditDisplayDialog(owner, d);
      else
        FetShowMultiDisplayDialog(owner, d);
      break;
    case FOMCMD_PROPERTIES:
      if (dataField)
        FetShowEditPropDialog(owner, d);
      else
        FetShowMultiPropDialog(owner, d);
      break;
  }
}

// Works in three steps: messages common to both classes, then those of the multi-line field, which
// returns from its own block, then those of the data field. A new case must go where the right
// class reaches it.
LRESULT FieldProc(FormObject* o, UINT message, LPARAM p1, LPARAM p2, bool dataField) {
  switch (message) {
    case FOMM_GETDEFTEXTCOLOR: return FomClsDefaultFontColor(FORMFONT_OBJECT);
    case FOMM_GETDEFBKCOLOR: return FomClsDefaultStrokeColor();
    case FOMM_INITDEFAULTS: InitDefaults(o); return 1;
    case FOMM_SHOWVALUE: ShowValue(o, dataField); return 1;
    case FOMM_PREPAREMODE:
      FomClsSendColumnFormat(o, p1);
      // The counter starts anew on each change to run mode; other modes leave its word alone.
      if (dataField && Low(p1) == FOMM_RUNMODE) ResetCounter(o);
      return 1;
    case FOMM_GETFORMAT: return FomClsGetFormat(o, p1, dataField ? kDataFieldFormatFlags : kMultiLineFormatFlags);
    case FOMM_SETFORMAT: return FomClsSetFormat(o, p1, dataField);
    case FOMM_GETSTYLE: return Style(o, !dataField);
    case FOMM_GETDISPLAYFORMAT: return reinterpret_cast<LRESULT>(FomClsDisplayFormat(o, 4));
    case FOMM_GETLOOKUP: {
      void* data;
      WORD length;
      return FomGetPropPtr(o, FOMP_LOOKUP, &data, &length) ? reinterpret_cast<LRESULT>(data) : 0;
    }
    case FOMM_CLEARVALUE:
      // The mark must fall with the text, or the next FOMM_SHOWVALUE would take the emptied window
      // for current and not write the value.
      FomSetFlags(o, FOMF_TEXTCURRENT, FALSE);
      if (o->window) SetWindowText(o->window, "");
      return dataField ? 0 : 1;
    case FOMM_GOTFOCUS: FocusHint(o, dataField, p1); return 0;
    case FOMM_COMMAND:
      Command(o, dataField, p1, p2);
      return FOMDEFPROC(o, message, p1, p2);
  }
  if (!dataField) {
    switch (message) {
      case FOMM_GETTYPEMASK: return 127;
      case FOMM_GETATTRIBCAPS: return 127;
      case FOMM_CONTEXTMENU: FomClsTrackFrameMenu(o, p1); return 1;
    }
    return FOMDEFPROC(o, message, p1, p2);
  }
  switch (message) {
    case FOMM_GETINPUTMASK: {
      void* data;
      WORD length;
      // The mask follows two leading bytes, so 3 bytes are the least that can hold one, and then
      // it is empty. A mask that does not end inside the record gives 0.
      if (!FomGetPropPtr(o, FOMP_VALIDATION, &data, &length) || length < 3) return 0;
      const BYTE* start = static_cast<const BYTE*>(data);
      return reinterpret_cast<LRESULT>(TextWithin(start + 2, start + length));
    }
    case FOMM_GETTYPEMASK: return 0xB39F;
    case FOMM_OPENPICKLIST: OpenPickList(o); return 0;
    case FOMM_CLOSEPICKLIST: return ClosePickList(o, p1, p2);
    // Removes the list without taking an item or moving the focus, unlike FOMM_CLOSEPICKLIST.
    case FOMM_DESTROYPICKLIST:
      if (PickListOpenFor(o)) {
        HWND list = g_pickList;
        ForgetPickList();
        DestroyWindow(list);
      }
      return 1;
    case FOMM_PICKLISTGONE:
      // The handle in p1 must be that of the open list, so a late notice about an earlier list
      // does not make the field forget its current one.
      if (PickListOpenFor(o) && reinterpret_cast<HWND>(p1) == g_pickList) {
        ForgetPickList();
        if (p2 && o->window) SetFocus(o->window);
      }
      return 1;
    // Answers with the module's open list whichever field it belongs to, or with 0.
    case FOMM_GETPICKLIST: return static_cast<LRESULT>(reinterpret_cast<uintptr_t>(g_pickList));
    case FOMM_GETATTRIBCAPS: return 0x1007F;
    case FOMM_SELECT: return o->window ? SendMessage(o->window, EM_SETSEL, 0, p1) : 0;
    case FOMM_LOSTFOCUS:
      // Leaving the field closes the list with `take` 0, so an item merely selected is not put
      // into the field.
      if (PickListOpenFor(o)) FomSendMessage(o, FOMM_CLOSEPICKLIST, 0, 0);
      return 1;
    // Without this, g_pickListField would go on pointing to a destroyed object. The break then
    // lets FOMDEFPROC do its own part of the destruction.
    case FOMM_DESTROY:
      // A field going with its list open takes the list along.
      if (PickListOpenFor(o)) FieldProc(o, FOMM_DESTROYPICKLIST, 0, 0, true);
      break;
  }
  return FOMDEFPROC(o, message, p1, p2);
}

}  // namespace

// ---- What the classes share ----

LRESULT FomClsGetFormat(const FormObject* o, LPARAM buffer, WORD defaultFlags) {
  // The buffer must have room for a whole format record. An object without a complete one gets the
  // default flags and an empty text, and the last byte is set to 0 so that the text always ends.
  auto* out = reinterpret_cast<BYTE*>(buffer);
  if (!out) return 0;
  FomFormatRecord format{};
  if (FomGetProp(o, FOMP_FORMAT, &format, sizeof format) != sizeof format) format = FomFormatRecord{defaultFlags, {}};
  std::memcpy(out, &format, sizeof format);
  out[FOM_FORMATSIZE - 1] = 0;
  return 1;
}

LRESULT FomClsSetFormat(FormObject* o, LPARAM record, BOOL dropPickList) {
  auto* format = reinterpret_cast<const FomFormatRecord*>(record);
  if (!format) return 0;
  // A picture's record goes on with the name of its file: that part stays.
  void* stored;
  WORD length;
  if (FomGetPropPtr(o, FOMP_FORMAT, &stored, &length) && length > sizeof *format) {
    // The work is done on a copy because `stored` points into the very property that FomSetProp
    // then replaces. The new record overwrites the front, and the length stays the same.
    std::string whole(static_cast<const char*>(stored), length);
    std::memcpy(whole.data(), format, sizeof *format);
    FomSetProp(o, FOMP_FORMAT, whole.data(), static_cast<SHORT>(whole.size()));
  } else {
    FomSetProp(o, FOMP_FORMAT, format, sizeof *format);
  }
  // The value list goes when the caller allows it and the new format no longer asks for a pick
  // list; left behind, it would still count as one for FomHasProp.
  if (dropPickList && !(format->flags & FOMFMT_PICKLIST)) FomDeleteProp(o, FOMP_PICKLIST);
  return 1;
}

// The format record's text serves as the status line hint. Without a complete record an empty text
// is written, which replaces the hint of the object before.
void FomClsWriteHint(const FormObject* o) {
  FomFormatRecord format{};
  if (FomGetProp(o, FOMP_FORMAT, &format, sizeof format) != sizeof format) format.text[0] = 0;
  format.text[sizeof format.text - 1] = 0;
  STRGWRITETEXT(o->window, FormModuleInstance(), STRG_STATUS, format.text, 0, 0, 0);
}

BOOL FomClsTakeHintSuppression() {
  bool was = g_suppressHint;
  g_suppressHint = false;
  return was ? TRUE : FALSE;
}

void FomClsSuppressNextHint() { g_suppressHint = true; }

// Withdraws a suppression that no focus change has used up, so it cannot swallow a later hint.
void FomClsEndHintSuppression() { g_suppressHint = false; }

// The owner for dialogs is the window two levels above the object's own. The outputs are set only
// on success, so callers must not use them after FALSE.
BOOL FomClsDesignTarget(FormObject* o, HWND* owner, FormDocument** document) {
  HWND above = o->window ? GetParent(o->window) : nullptr;
  above = above ? GetParent(above) : nullptr;
  FormDocument* d = FrtGetObjectDocument(o);
  if (!above || !d) return FALSE;
  *owner = above;
  *document = d;
  return TRUE;
}

// Handles the commands common to fields, buttons and lists. TRUE means that the command is done;
// on FALSE the caller goes on to its own switch.
BOOL FomClsBoundCommand(FormObject* o, WORD command, HWND owner, FormDocument* d) {
  switch (command) {
    case FOMCMD_COLUMN: FetShowColumnDialog(owner, d, FOMP_BINDING); return TRUE;
    case FOMCMD_VALIDATION: FetShowVerifyDialog(owner, d, 55, 56); return TRUE;
    case FOMCMD_LOOKUP: FetShowLookupDialog(owner, d); return TRUE;
    case FOMCMD_NEWFORMULA: FormDefineFormula(o, d); return TRUE;
    case FOMCMD_FORMULAS: FormShowExpressionUse(o, d); return TRUE;
  }
  return FALSE;
}

LRESULT FomClsDefaultFontColor(WORD kind) {
  FomFontSummary font{};
  // A default font without a face name counts as not set, so its colour is not used either.
  if (!FormGetDefaultFont(kind, &font) || !font.faceName[0]) return FOM_NOCOLOR;
  return static_cast<DWORD>(font.textColor);
}

LRESULT FomClsDefaultStrokeColor() {
  FormStrokeDefault stroke{};
  FormGetDefaultStroke(&stroke);
  return static_cast<DWORD>(stroke.color);
}

// Finds a caption in falling order: the stored caption, the bound column's name, the object's
// name, a fixed text for unnamed objects. `stored` becomes TRUE for the first source alone, which
// SetCaption relies on. The buffer needs at least one byte.
void FomClsCaptionText(const FormObject* o, LPSTR buffer, int size, BOOL* stored) {
  *stored = FALSE;
  buffer[0] = 0;
  void* data;
  WORD length;
  // A stored caption that is just a terminator still counts: it gives an empty text and does not
  // fall back to the column name.
  if (FomGetPropPtr(o, FOMP_CAPTION, &data, &length) && length > 0) {
    const BYTE* start = static_cast<const BYTE*>(data);
    int n = static_cast<int>(length);
    const void* nul = std::memchr(start, 0, length);
    // A caption without a terminator is taken in its full length, then cut to the buffer.
    if (nul) n = static_cast<int>(static_cast<const BYTE*>(nul) - start);
    n = n < size - 1 ? n : size - 1;
    std::memcpy(buffer, start, static_cast<size_t>(n));
    buffer[n] = 0;
    *stored = TRUE;
    return;
  }
  if (FomGetPropPtr(o, FOMP_BINDING, &data, &length) && length > 0) {
    const BYTE* start = static_cast<const BYTE*>(data);
    const BYTE* end = start + length;
    // The binding holds the table name and then the column name. From "ORDERS" and "CITY" the
    // caption becomes "CITY"; an empty or unfinished column name falls through to the object's
    // name.
    LPCSTR table = TextWithin(start, end);
    LPCSTR column = table ? TextWithin(start + std::strlen(table) + 1, end) : nullptr;
    if (column && *column) {
      lstrcpyn(buffer, column, size);
      return;
    }
  }
  char name[FOM_NAMESIZE] = "";
  FomGetProp(o, FOMP_NAME, name, sizeof name);
  name[sizeof name - 1] = 0;
  if (name[0]) {
    lstrcpyn(buffer, name, size);
    return;
  }
  FormLoadString(IDS_FORM_UNNAMED, buffer, size);
}

void FomClsTrackFrameMenu(FormObject* o, LPARAM point) {
  HWND above = o->window ? GetParent(o->window) : nullptr;
  above = above ? GetParent(above) : nullptr;
  if (!above) return;
  HWND client = GetParent(above);
  HWND frame = client ? GetParent(client) : nullptr;
  HMENU menu = frame ? GetMenu(frame) : nullptr;
  if (!menu) return;
  // The halves go through SHORT to keep their sign, as a point left of or above the window has
  // negative coordinates.
  POINT pt{static_cast<SHORT>(Low(point)), static_cast<SHORT>(High(point))};
  ClientToScreen(above, &pt);
  // The document window gets to bring the menu up to date before it pops up outside the menu bar.
  SendMessage(above, KDM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  DWORD active = static_cast<DWORD>(SendMessage(client, WM_MDIGETACTIVE, 0, 0));
  // A nonzero high word means that the active child is maximized. Its system menu then stands
  // first in the menu bar and shifts the others by one, so position 5 becomes 6.
  if (HMENU popup = GetSubMenu(menu, HIWORD(active) ? 6 : 5))
    TrackPopupMenu(popup, TPM_LEFTBUTTON, pt.x, pt.y, 0, o->window, nullptr);
}

// Gives the format text that follows `offset` bytes of display settings, or 0 if it is empty or
// does not end inside the record. The result points into the property.
LPCSTR FomClsDisplayFormat(const FormObject* o, WORD offset) {
  void* data;
  WORD length;
  if (!FomGetPropPtr(o, FOMP_DISPLAY, &data, &length) || length <= offset) return nullptr;
  const BYTE* start = static_cast<const BYTE*>(data);
  LPCSTR text = TextWithin(start + offset, start + length);
  return text && *text ? text : nullptr;
}

void FomClsSendColumnFormat(FormObject* o, LPARAM mode) {
  // Modes other than run mode send nothing, so both classes can pass on each FOMM_PREPAREMODE
  // untested.
  if (Low(mode) != FOMM_RUNMODE) return;
  auto format = reinterpret_cast<LPCSTR>(FomSendMessage(o, FOMM_GETDISPLAYFORMAT, 0, 0));
  char ref[FOM_COLUMNREFSIZE];
  if (!format || !FomGetColumnRef(o, ref) || !ref[0]) return;
  // The statement takes the column reference and its format as one list of two texts.
  char both[FOM_COLUMNREFSIZE + 44];
  size_t r = std::strlen(ref), f = std::strlen(format);
  // Two terminators come on top of the texts. For lengths 3 and 2 that makes 7 bytes, with the
  // format starting at byte 4. A pair that does not fit is not sent at all, since a cut format
  // would be a different one.
  if (r + f + 2 > sizeof both) return;
  std::memcpy(both, ref, r + 1);
  std::memcpy(both + r + 1, format, f + 1);
  FomSendParentStatement(o, FOMP_STATEMENT, SQLEM_SETCOLUMNFORMAT, both, 0, 0);
}

// Asks the object itself through FOMM_GETVALUE. Callers must expect 0, which they treat as no
// value.
LPCSTR FomClsValueText(FormObject* o) { return reinterpret_cast<LPCSTR>(FomSendMessage(o, FOMM_GETVALUE, 0, 0)); }

BOOL FormHasDateFormats(HWND documentWindow) {
  FormDocument* d = FormDocumentOf(documentWindow);
  if (!d || !d->form) return FALSE;
  // The walk stops at the first field or column with a data type from 8 to 10 and a display format
  // that is not empty, and that object's 1 makes the result TRUE.
  return FomEnumObjects(
             d->form, nullptr, TRUE,
             [](FormObject* o, LPARAM, LPARAM) -> LRESULT {
               if (o->type != FOMT_FIELD && o->type != FOMT_COLUMN) return 0;
               if (o->dataType < 8 || o->dataType > 10) return 0;
               auto format = reinterpret_cast<LPCSTR>(FomSendMessage(o, FOMM_GETDISPLAYFORMAT, 0, 0));
               return format && *format ? 1 : 0;
             },
             0, 0, FOME_EVERY | FOME_STOPONNONZERO) != 0;
}

// The last argument is what separates the two classes: TRUE here opens the way to the pick list,
// input mask and counter, which a multi-line field does not have.
extern "C" LRESULT CALLBACK FormDataField(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  if (!o) return 0;
  return FieldProc(o, message, p1, p2, true);
}

extern "C" LRESULT CALLBACK FormMultiLineField(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  if (!o) return 0;
  return FieldProc(o, message, p1, p2, false);
}
