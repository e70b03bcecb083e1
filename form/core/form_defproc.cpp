// The default object procedure: what every object answers when its class leaves a message
// to it. Answers that are pointers (the group, the document, the active form) are 0 when
// the object has none, never a success code.
//
// The object record of a form file: {u16 type, u32 length = 44 + block length}, the node's
// fixed part, the property block. A run's query lists and pointers are never written,
// nor its temporary objects; read, both are dropped (the entries, the temporary flag).
#include <cstdio>
#include <cstring>

#include "form/core/form_document.h"
#include "form/core/form_expr.h"
#include "form/core/form_internal.h"
#include "form/core/form_object_window.h"
#include "form/core/form_resource.h"
#include "form/core/frmobj.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/objlib/objlib.h"

namespace {

// Commands of FOMM_COMMAND.
constexpr WORD kLongValueCommands[] = {4770, 4771, 4789, 4790};
constexpr WORD kFirstRow = 7232, kPreviousRow = 7234, kNextRow = 7236, kLastRow = 7238;
constexpr WORD kDisplayDialog = 7242;
constexpr WORD kCacheLongValueCommand = 9;
// Second arguments of FrtUpdateRunRibbon, one sent after a query has run again, the other after a
// row command.
constexpr WORD kRunRibbonRequeried = 4, kRunRibbonRowMoved = 22;
constexpr UINT kDocumentChildNotify = 11024;
// WPARAM codes of kDocumentChildNotify; the object travels in LPARAM. FOMM_SELECTED sends
// kObjectSelected each time and kCurrentObjectChanged only when p1 is set.
constexpr WPARAM kCurrentObjectChanged = 1, kObjectSelected = 3;

WORD Low(LPARAM p) { return LOWORD(static_cast<DWORD>(p)); }

FormDocument* DocumentOf(FormObject* o) { return FrtGetObjectDocument(o); }

// The document window is the parent of the form object's window, so the result is null while the
// form has no window.
HWND DocumentWindowOf(FormObject* o) {
  FormObject* form = FrtFindFormObject(o);
  return form && form->window ? GetParent(form->window) : nullptr;
}

void ShowError(HWND owner, WORD text, LPCSTR insert) {
  STRGWRITETEXT(owner, FormModuleInstance(), STRG_MESSAGEBOX5, insert, IDS_FORM_ERRORCAPTION, text, MB_ICONSTOP);
}

// ---- Saving and loading ----

struct {
  // While a buffer is set here, Load writes the description of an unreadable record into it
  // instead of showing a message box. FomSetLoadErrorSink sets it, and a null buffer brings the
  // message box back. It is shared by all forms.
  char* buffer;
  int size;
} g_loadErrorSink;

bool WriteAll(HFILE file, const void* data, UINT size) {
  return size == 0 || _lwrite(file, static_cast<LPCSTR>(data), size) == size;
}

// Writes head, fixed part and property block in that order, the same order Load expects. An object
// flagged FOMF_NOSAVE reports success without writing a byte, so a temporary object does not stop
// the saving of the others.
LRESULT Save(FormObject* o, HFILE file) {
  if (o->flags & FOMF_NOSAVE) return 1;
  // The block as written: without the entries that belong to a run.
  BYTE* kept = nullptr;
  DWORD keptLength = 0;
  if (o->props) {
    // The filtered copy can only be shorter than the original, so the original length is enough.
    // At least one byte is requested, so that a null result means that memory is short and not
    // that the block is empty.
    kept = static_cast<BYTE*>(FormHeapAlloc(FomHeapOf(o), o->propLength ? o->propLength : 1));
    if (!kept) return 0;
    // Each entry is a 2-byte id, a 2-byte data length and the data. With a run-only entry of 2
    // data bytes (6 in all) and a kept one of 10 (14 in all), a 20-byte block shrinks to 14 and
    // the record head gets 44 + 14 = 58.
    for (DWORD pos = 0; pos + 4 <= o->propLength;) {
      WORD id, n;
      std::memcpy(&id, o->props + pos, 2);
      std::memcpy(&n, o->props + pos + 2, 2);
      if (!FomIsRunOnlyProp(id)) {
        std::memcpy(kept + keptLength, o->props + pos, 4 + DWORD(n));
        keptLength += 4 + DWORD(n);
      }
      pos += 4 + DWORD(n);
    }
  }
  FomRecordHead head{o->type, FOM_FIXEDSIZE + keptLength};
  BYTE fixed[FOM_FIXEDSIZE];
  std::memcpy(fixed, o, FOM_FIXEDSIZE);
  WORD length = static_cast<WORD>(keptLength);
  // The length inside the fixed part must be that of the filtered block, since Load rejects a
  // record whose head and fixed part disagree. It is changed in the copy only; the live object
  // keeps its full block.
  std::memcpy(fixed + offsetof(FormObject, propLength), &length, 2);
  bool ok = WriteAll(file, &head, sizeof head) && WriteAll(file, fixed, sizeof fixed) && WriteAll(file, kept, keptLength);
  if (kept) FormHeapFree(kept);
  return ok ? 1 : 0;
}

LRESULT Load(FormObject* o, const FomRecordHead* head, HFILE file) {
  // The caller has already read the head, so the record began that many bytes before the current
  // position. The value is used only in the error text.
  LONG start = _llseek(file, 0, 1) - static_cast<LONG>(sizeof(FomRecordHead));
  BYTE fixed[FOM_FIXEDSIZE];
  bool ok = _lread(file, fixed, sizeof fixed) == sizeof fixed;
  WORD length = 0;
  if (ok) {
    std::memcpy(&length, fixed + offsetof(FormObject, propLength), 2);
    // With a head, both lengths must agree: a property length of 20 needs a head length of 64. The
    // first comparison keeps the unsigned subtraction from wrapping on a head that is too short.
    // Without a head this check is skipped.
    ok = !head || (head->length >= FOM_FIXEDSIZE && head->length - FOM_FIXEDSIZE == length);
  }
  if (ok) {
    // The node keeps its links, class and heap: only its fixed part comes from the file,
    // and a record that cannot be read leaves the node as it was.
    BYTE before[FOM_FIXEDSIZE];
    std::memcpy(before, o, sizeof before);
    BYTE* oldProps = o->props;
    std::memcpy(o, fixed, sizeof fixed);
    // The type is the class's, chosen by the record's head: a fixed part naming another
    // type would have the object written back as a record nobody reads.
    std::memcpy(&o->type, before + offsetof(FormObject, type), sizeof o->type);
    // Nothing read is temporary: the flag would leave the object (the root: the whole
    // form) out of the next write and have it deleted as a run's own object.
    o->flags &= ~FOMF_NOSAVE;
    // The fixed part must be in place by now, because it holds the length of the block that
    // follows. The old block is kept until the read has succeeded, since the failure branch puts
    // it back.
    ok = FomReadPropBlock(o, file);
    if (ok) {
      if (oldProps) FormHeapFree(oldProps);
    } else {
      std::memcpy(o, before, sizeof before);
      o->props = oldProps;
    }
  }
  if (ok) return 1;
  FormObject* form = FrtFindFormObject(o);
  char record[64];
  std::snprintf(record, sizeof record, "Objekt vom Typ %u bei Byte %ld", head ? head->type : o->type,
                static_cast<long>(start));
  if (g_loadErrorSink.buffer)
    lstrcpyn(g_loadErrorSink.buffer, record, g_loadErrorSink.size);
  else
    ShowError(form ? form->window : nullptr, IDS_FORM_READERROR, record);
  return 0;
}

// ---- Naming ----

void StoreName(FormObject* o, const char* name) {
  char field[FOM_NAMESIZE] = {};
  lstrcpyn(field, name, sizeof field);
  FomSetProp(o, FOMP_NAME, field, sizeof field);
}

// A given name is altered if needed to be unique in the form; a null text asks for a default name
// instead. The property always gets the whole zero-filled field, not just the text.
void SetName(FormObject* o, LPCSTR text) {
  char field[FOM_NAMESIZE] = {};
  if (text) {
    lstrcpyn(field, text, sizeof field);
    FomMakeUniqueName(FrtFindFormObject(o), field);
  } else {
    FomMakeDefaultName(o, field);
  }
  FomSetProp(o, FOMP_NAME, field, sizeof field);
}

// Order matters here: the old name is read and the sort columns and expressions that use it are
// changed over before the new name replaces it in the object.
void Rename(FormObject* o, LPCSTR newName) {
  if (!newName) return;
  FormDocument* document = DocumentOf(o);
  FormObject* form = FrtFindFormObject(o);
  bool labelPage = document && document->formWindow && document->formWindow == document->labelPageWindow;
  // Names may repeat on a label page, so the check is skipped there. On a refusal the object is
  // selected again with p1 set, which also makes it the current object for the document window.
  if (document && document->formWindow && !labelPage && FomFindChildByName(form, newName)) {
    ShowError(GetActiveWindow(), IDS_FORM_NAMEINUSE, nullptr);
    FomSendMessage(o, FOMM_SELECTED, 1, 0);
    return;
  }
  char oldName[FOM_NAMESIZE] = "";
  FomGetProp(o, FOMP_NAME, oldName, sizeof oldName);
  // Only objects bound to a column or with a lookup can be named in a sort, so plain labels and
  // lines skip this step.
  if (FomHasProp(o, FOMP_BINDING) || FomSendMessage(o, FOMM_GETLOOKUP, 0, 0)) {
    FrtRenameSortColumn(o->parent, oldName, newName);
    if (o->window && document && document->expressionContext)
      XEVRENAMEEXPRESSIONITEM(document->expressionContext, 1, oldName, newName);
  }
  StoreName(o, newName);
  if (labelPage) {
    char caption[FOM_NAMESIZE] = "";
    lstrcpyn(caption, newName, sizeof caption);
    // On a label page the caption follows the name. The stored length counts the closing zero, so
    // the name Total is stored with 6 bytes.
    FomSetProp(o, FOMP_CAPTION, caption, static_cast<SHORT>(std::strlen(caption) + 1));
    if (o->window) SetWindowText(o->window, caption);
  }
}

// ---- Queries and commands ----

void RunQuery(FormObject* o, WORD apply) {
  FomSetProp(o, FOMP_QBEAPPLY, &apply, sizeof apply);
  WORD mode = 0;
  FomGetProp(o, FOMP_QBEMODE, &mode, sizeof mode);
  if (mode) return;
  FormObject* holder = nullptr;
  SqleStatement* statement = SqleGetObjectQuery(o, &holder);
  if (!statement) return;
  SqleRun(statement, SQLE_STEPS_RUN);
  // When the result is empty there is no row to fill the fields from, so they are cleared;
  // otherwise they would go on showing the values of the previous result.
  if (!SqleFetchFirst(statement)) FrtClearFields(holder ? holder : o);
  SqleBuildJoinConditions(o);
  FrtUpdateRunRibbon(DocumentOf(o), kRunRibbonRequeried);
}

void SetQbeMode(FormObject* o, WORD mode) {
  // The mode must be stored before the query is started below, because RunQuery returns early
  // while the property is nonzero.
  FomSetProp(o, FOMP_QBEMODE, &mode, sizeof mode);
  if (mode) {
    QbeEnterMode(o);
    return;
  }
  WORD apply = 0;
  FomGetProp(o, FOMP_QBEAPPLY, &apply, sizeof apply);
  QbeLeaveMode(o);
  // The default procedure is called directly, so the query runs through RunQuery here even if the
  // object's class handles FOMM_RUNQUERY itself.
  FOMDEFPROC(o, FOMM_RUNQUERY, apply, 0);
}

// Handles two groups of commands: those for long values go to the edit table found for the
// document window, and the four row commands move the object's statement. Any other command is
// ignored, kDisplayDialog included, so a class that wants a dialog must handle that one itself.
void Command(FormObject* o, WORD command, LPARAM p2) {
  FormDocument* document = DocumentOf(o);
  for (WORD c : kLongValueCommands) {
    if (c != command) continue;
    if (!document) return;
    WORD cache = FetFindLongEditTable(document->documentWindow, document);
    WORD out = 0;
    if (cache) CacheDoCommand(cache, kCacheLongValueCommand, &out, command, LOWORD(p2), HIWORD(p2));
    return;
  }
  if (command != kFirstRow && command != kPreviousRow && command != kNextRow && command != kLastRow) return;
  SqleStatement* statement = SqleGetObjectQuery(o, nullptr);
  if (!statement) return;
  FrtClearValueFlags(o);
  BOOL moved = FALSE;
  switch (command) {
    case kFirstRow:
      moved = SqleFetchFirst(statement);
      // Failing to reach a first row means that there are no rows, so the fields of the whole form
      // are cleared. The other three commands leave the fields alone when they cannot move, for
      // example Next on the last row.
      if (!moved) FrtClearFields(FrtFindFormObject(o));
      break;
    case kPreviousRow: moved = SqleFetchPrevious(statement); break;
    case kNextRow: moved = SqleFetchNext(statement); break;
    case kLastRow: moved = SqleFetchLast(statement); break;
  }
  // The detail tables follow the master row, the formulas the new values.
  if (moved || SqleGetInfo(statement, 5)) {
    FormRecalcDependents(FrtFindFormObject(o), FORM_RECALC_QUERIES, nullptr);
    FormRecalcDependents(FrtFindFormObject(o), FORM_RECALC_FORMULAS, nullptr);
  }
  FrtUpdateRunRibbon(document, kRunRibbonRowMoved);
}

void DoubleClick(FormObject* o) {
  // Objects whose attribute capabilities lack this bit ignore the double click. The dialog opens
  // for a single marked object, or for several if they share one type. The command goes through
  // FomSendMessage so that the object's class sees it first.
  if (!(FomSendMessage(o, FOMM_GETATTRIBCAPS, 0, 0) & 0x2)) return;
  FormObject* form = FrtFindFormObject(o);
  LRESULT marked = FomEnumObjects(form, nullptr, TRUE, nullptr, 0, 0, FOME_WINDOWED | FOME_COUNT | FOME_MARKED);
  if (marked == 1 || FrtSameTypeMarked(form, 0)) FomSendMessage(o, FOMM_COMMAND, kDisplayDialog, 0);
}

void ContextMenu(FormObject* o, LPARAM point) {
  FormObject* form = FrtFindFormObject(o);
  HWND documentWindow = DocumentWindowOf(o);
  if (!o->window || !form || !form->window || !documentWindow) return;
  // The point is packed as two signed 16-bit values relative to the document window; without the
  // SHORT casts a low word of 0xFFF6 would be 65526 and not -10.
  POINT pt{static_cast<SHORT>(LOWORD(static_cast<DWORD>(point))), static_cast<SHORT>(HIWORD(static_cast<DWORD>(point)))};
  ClientToScreen(documentWindow, &pt);
  HWND client = GetParent(documentWindow);
  HWND frame = client ? GetParent(client) : nullptr;
  HMENU menu = frame ? GetMenu(frame) : nullptr;
  if (!menu) return;
  // The document window updates the menu first, because the popup tracked below is a part of the
  // frame's own menu bar and shows its current state.
  SendMessage(documentWindow, KDM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  DWORD active = static_cast<DWORD>(SendMessage(client, WM_MDIGETACTIVE, 0, 0));
  // The high word of the reply tells whether the MDI child is maximized. A maximized child puts
  // its system menu at the front of the menu bar, which moves the wanted popup from position 5 to
  // 6.
  HMENU popup = GetSubMenu(menu, HIWORD(active) ? 6 : 5);
  if (popup) TrackPopupMenu(popup, TPM_LEFTBUTTON, pt.x, pt.y, 0, o->window, nullptr);
}

void StoreValue(FormObject* o, LPARAM value, WORD kind) {
  // Kinds 0 and 3 carry text: it is shown first, then committed if the object is bound to a
  // column, and the field counts as modified only when the commit returns 1. Null text shows as an
  // empty string but reaches the commit as null.
  if (kind == 0 || kind == 3) {
    auto text = reinterpret_cast<LPCSTR>(value);
    if (o->window) SetWindowText(o->window, text ? text : "");
    if (FomHasProp(o, FOMP_BINDING) && FrtCommitFieldText(o, text) == 1 && o->window) FrtSetFieldModified(o, TRUE);
  } else if (kind == 2) {
    // For kind 2 the value is an object handle, which is deleted here and not stored, so the
    // sender must not use it afterwards.
    OBXMDELETEOBJECT(static_cast<DWORD>(value));
  }
  FomSetFlags(o, FOMF_TEXTCURRENT, TRUE);
}

// Editing may start only if the object has a statement, the row flag test for 4 gives 0 and the
// child names a column. The statement is told about the column before success is reported, so a
// true result means that the change is already announced.
bool BeginEdit(FormObject* o, FormObject* child) {
  auto* statement = static_cast<SqleStatement*>(o->statement);
  if (!statement || SqleSend(statement, SQLEM_TESTROWFLAGS, 4, 0) != 0) return false;
  char ref[FOM_COLUMNREFSIZE];
  if (!child || !FomGetColumnRef(child, ref)) return false;
  SqleSend(statement, SQLEM_COLUMNCHANGED, reinterpret_cast<LPARAM>(ref), 0);
  return true;
}

// The object's window under its parent object's window (p2 low when the parent has
// none), made with the document's instance for edit data, marked with p1 low.
HWND CreateWindowOf(FormObject* o, LPARAM p1, LPARAM p2) {
  // Null covers a class without windows as well as a missing parent window; the caller sees no
  // difference.
  if (!FomHasClassFlag(o, FOMCT_WINDOWED)) return nullptr;
  HWND parent = o->parent && FomHasClassFlag(o->parent, FOMCT_WINDOWED) ? o->parent->window
                                                                         : WordToHandle<HWND>(Low(p2));
  if (!parent) return nullptr;
  FormDocument* document = DocumentOf(o);
  HWND window = FomCreateObjectWindow(o, parent, HIWORD(static_cast<DWORD>(p1)) != 0,
                                      document ? document->subHeapSegment : nullptr);
  if (window && Low(p1)) FrtMarkObject(window, o, 2);
  return window;
}

}  // namespace

// The font comes from the argument, else from the object's stored property, else it is 8 point MS
// Sans Serif. Anything not read from the property is written to it, the fallback included. If that
// write fails the window keeps its old font and FALSE is returned.
BOOL FomApplyWindowFont(HWND window, const FomFontRecord* font, BOOL redraw) {
  FormObject* o = FetGetWindowObject(window);
  if (!window) return FALSE;
  FomFontRecord record{};
  bool stored = false;
  if (font) {
    record = *font;
  } else if (o && FomGetProp(o, FOMP_FONT, &record, sizeof record) == sizeof record) {
    stored = true;
  } else {
    record.pointSize = 8;
    lstrcpyn(record.faceName, "MS Sans Serif", sizeof record.faceName);
  }
  if (!stored && o && !FomSetProp(o, FOMP_FONT, &record, sizeof record)) return FALSE;
  // A name filling the whole array may have no closing zero, and the window call takes it as a
  // string.
  record.faceName[sizeof record.faceName - 1] = 0;
  FormDocument* document = o ? FrtGetObjectDocument(o) : nullptr;
  bool runMode = FormIsRunMode(document);
  WORD kind = JFEDWINDOWTYPE(window);
  BOOL asDefault = !runMode && (kind == 0 || kind == JFED_KIND_FORM);
  JFEDSETWINDOWFONT(window, record.faceName, record.pointSize, record.style, redraw, asDefault);
  return TRUE;
}

// Takes colors in the same order as the font: the argument, the stored property, then the
// defaults. The defaults are asked from the object by message, so a class can supply its own; a
// window without an object gets FOM_NOCOLOR for both.
BOOL FomApplyColors(HWND window, const FomColors* colors, BOOL redraw) {
  FormObject* o = FetGetWindowObject(window);
  if (!window) return FALSE;
  FomColors pair{};
  bool stored = false;
  if (colors) {
    pair = *colors;
  } else if (o && FomGetProp(o, FOMP_COLORS, &pair, sizeof pair) == sizeof pair) {
    stored = true;
  } else if (o) {
    pair.text = static_cast<COLORREF>(FomSendMessage(o, FOMM_GETDEFTEXTCOLOR, 0, 0));
    pair.background = static_cast<COLORREF>(FomSendMessage(o, FOMM_GETDEFBKCOLOR, 0, 0));
  } else {
    pair = FomColors{FOM_NOCOLOR, FOM_NOCOLOR};
  }
  if (!stored && o && !FomSetProp(o, FOMP_COLORS, &pair, sizeof pair)) return FALSE;
  JFEDSETWINDOWCOLORS(window, pair.text, pair.background, redraw);
  return TRUE;
}

void FomSetLoadErrorSink(char* buffer, int size) { g_loadErrorSink = {buffer, size}; }

// The meaning of p1 and p2 depends on the message: a pointer, a number or a packed pair. A message
// not listed returns 1, so one whose answer is a pointer or a count needs its own case, or the
// sender would take 1 for a real value.
extern "C" LRESULT CALLBACK FOMDEFPROC(FormObject* o, UINT message, LPARAM p1, LPARAM p2) {
  if (!o) return 0;
  switch (message) {
    case FOMM_SETRECT: {
      auto* pixels = reinterpret_cast<const RECT*>(p1);
      if (!pixels) return 1;
      // The rectangle is stored on the object relative to its parent's window, then the window is
      // moved if there is one. The move takes width and height: left 10 and right 110 give a width
      // of 100.
      FomSetRectFromPixels(o, o->parent ? o->parent->window : nullptr, pixels);
      if (o->window)
        JFEDMOVECHILDWINDOWDESIGN(o->window, pixels->left, pixels->top, pixels->right - pixels->left,
                                  pixels->bottom - pixels->top, TRUE);
      return 1;
    }
    case FOMM_ISVISIBLE: return (o->flags & FOMF_HIDDEN) ? 0 : 1;
    case FOMM_GETTYPE: return o->type;
    case 6: case 21: case 26: case 34: case 35: case 50: case 51: case 52: case 53: case 257: case 266:
    case 267: case 268: case 269: case 278: case 289: case 1282: case 1284: case 1286: case 1288:
    case FOMM_GETACTIVEFORM: case FOMM_GETDOCUMENT:
      return 0;
    case FOMM_GETWINDOW: return static_cast<LRESULT>(reinterpret_cast<uintptr_t>(o->window));
    // The buffer in p1 must hold FOM_NAMESIZE bytes, as no size is passed with the message.
    case FOMM_GETNAME: return FomGetProp(o, FOMP_NAME, reinterpret_cast<void*>(p1), FOM_NAMESIZE);
    case FOMM_GETNAMELENGTH: return FomGetPropSize(o, FOMP_NAME);
    case FOMM_SETNAME: SetName(o, reinterpret_cast<LPCSTR>(p1)); return 1;
    case FOMM_GETDEFTEXTCOLOR:
    case FOMM_GETDEFBKCOLOR:
      return FOM_NOCOLOR;
    case FOMM_SETCAPTION: case FOMM_PREPAREMODE: case FOMM_GETROWCOUNT: case FOMM_SETROW:
      return 1;
    case FOMM_SAVE: return Save(o, static_cast<HFILE>(Low(p2)));
    case FOMM_LOAD: return Load(o, reinterpret_cast<const FomRecordHead*>(p1), static_cast<HFILE>(Low(p2)));
    case FOMM_FLAGSCHANGED:
      // Reacts only when FOMF_HIDDEN is the one flag in p1. The low word of p2 is the new state,
      // so nonzero hides the window.
      if (p1 == FOMF_HIDDEN && o->window) ShowWindow(o->window, Low(p2) ? SW_HIDE : SW_SHOW);
      return 1;
    case FOMM_GETCLASS: return o->classIndex;
    case FOMM_GETCLASSNAME: {
      auto* buffer = reinterpret_cast<LPSTR>(p2);
      char name[40] = "";
      // The result is 1 even when no name is found; the buffer is then left untouched, so the
      // sender should clear it beforehand.
      if (buffer && p1 > 0 && FomGetClassName(o->classIndex, name)) lstrcpyn(buffer, name, static_cast<int>(p1));
      return 1;
    }
    case FOMM_GETDATATYPE: return o->dataType;
    case FOMM_GETCOLUMNLENGTH: return o->columnLength;
    case FOMM_CANHAVELABEL:
      return (o->type == FOMT_LABEL || o->type == FOMT_FRAME || o->type == FOMT_LINE || o->type == FOMT_PICTURE) ? 0 : 1;
    case FOMM_SETGROUP: {
      auto* group = reinterpret_cast<FormObject*>(p2);
      // The group is kept as its identity, not as a pointer, with 0 for none; FOMM_GETGROUP turns
      // it back into an object.
      o->group = group ? group->identity : 0;
      return 1;
    }
    case FOMM_CLEARGROUP: o->group = 0; return 1;
    case FOMM_GETGROUP: return reinterpret_cast<LRESULT>(FomGroupOf(o));
    case FOMM_COPYPRIVATE: return 1;
    case FOMM_GETVALUE:
      // For data type 6 the value is a descriptor, and the sender gets the data it points to. For
      // other types the value pointer itself is the answer.
      if (o->dataType == 6 && o->value) return reinterpret_cast<LRESULT>(static_cast<FomLongValue*>(o->value)->data);
      return reinterpret_cast<LRESULT>(o->value);
    case FOMM_SETVALUEPTR:
      // For data type 6 the descriptor stays and only its data pointer and size change; the size
      // is taken from the memory block, so p1 must be one that JMEMSIZE can measure. A null p1
      // leaves it as it was. The previous data is not freed here.
      if (o->dataType == 6) {
        auto* descriptor = static_cast<FomLongValue*>(o->value);
        if (descriptor && p1) {
          descriptor->data = reinterpret_cast<void*>(p1);
          descriptor->size = JMEMSIZE(reinterpret_cast<void*>(p1));
        }
      } else {
        o->value = reinterpret_cast<void*>(p1);
      }
      return 1;
    case FOMM_GETCATALOG: {
      FormDocument* document = DocumentOf(o);
      return document ? reinterpret_cast<LRESULT>(document->catalog) : 0;
    }
    case FOMM_SETFONT:
      if (!o->window) return 1;
      return FomApplyWindowFont(o->window, reinterpret_cast<const FomFontRecord*>(p1), Low(p2));
    case FOMM_SETCOLORS:
      if (!o->window) return 1;
      return FomApplyColors(o->window, reinterpret_cast<const FomColors*>(p1), Low(p2));
    case FOMM_SETQBEMODE: SetQbeMode(o, Low(p1)); return 1;
    case FOMM_RUNQUERY: RunQuery(o, Low(p1)); return 1;
    case FOMM_ISQUERYABLE: {
      // The buffer is zeroed first, so a class that does not fill in a format leaves the flag
      // clear and the object counts as not queryable. Type 6 values are excluded even when bound.
      BYTE format[FOM_FORMATSIZE] = {};
      FomSendMessage(o, FOMM_GETFORMAT, reinterpret_cast<LPARAM>(format), 0);
      WORD flags;
      std::memcpy(&flags, format, 2);
      return (flags & 0x8000) && FomHasProp(o, FOMP_BINDING) && o->dataType != 6 ? 1 : 0;
    }
    case FOMM_COLUMNCHANGED: {
      char ref[FOM_COLUMNREFSIZE];
      auto* child = reinterpret_cast<FormObject*>(p1);
      if (o->statement && child && FomGetColumnRef(child, ref))
        SqleSend(static_cast<SqleStatement*>(o->statement), SQLEM_COLUMNCHANGED, reinterpret_cast<LPARAM>(ref), 0);
      return 1;
    }
    case FOMM_STOREVALUE: StoreValue(o, p1, Low(p2)); return 1;
    // The length does not count the closing zero, so a buffer for FOMM_GETVALUETEXT needs one byte
    // more.
    case FOMM_GETVALUELENGTH: return o->window ? GetWindowTextLength(o->window) : 0;
    case FOMM_GETVALUETEXT: {
      auto* buffer = reinterpret_cast<LPSTR>(p1);
      if (!o->window || !buffer || Low(p2) == 0) return 0;
      return GetWindowText(o->window, buffer, Low(p2));
    }
    case FOMM_CREATEWINDOW: return reinterpret_cast<LRESULT>(CreateWindowOf(o, p1, p2));
    case FOMM_BEGINEDIT: return BeginEdit(o, reinterpret_cast<FormObject*>(p1)) ? 1 : 0;
    case FOMM_CONTEXTMENU: ContextMenu(o, p1); return 1;
    case FOMM_DBLCLK: DoubleClick(o); return 1;
    case FOMM_COMMAND: Command(o, Low(p1), p2); return 1;
    case FOMM_SELECTED:
      // The form object itself sends no notice. For other objects the selection is reported before
      // the change of the current object, and without a document window both are dropped.
      if (o->type != FOMT_FORM) {
        if (HWND documentWindow = DocumentWindowOf(o)) {
          SendMessage(documentWindow, kDocumentChildNotify, kObjectSelected, reinterpret_cast<LPARAM>(o));
          if (p1) SendMessage(documentWindow, kDocumentChildNotify, kCurrentObjectChanged, reinterpret_cast<LPARAM>(o));
        }
      }
      return 1;
    case FOMM_RENAME: Rename(o, reinterpret_cast<LPCSTR>(p1)); return 1;
    default:
      return 1;
  }
}
