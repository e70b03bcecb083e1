// Design hooks: the form editor's calls into the form in design mode. A drawn child
// becomes an object (bound to the column chosen in the tool palette, with an automatic
// label), marks, moves, sizes, texts edited in place and duplicates follow in the object
// tree, each recorded for undo, and the editor's permission questions are answered. The
// marking walks that the rest of the designer uses to find and visit marked children
// live here too.
//
// Marking invariant: all marked children share one parent (the form object, or one
// table window whose columns are marked); FETCANSHIFTMARKCHILD refuses what would break
// it. A window's marked state is its object's FOMF_MARKED.
#include <algorithm>
#include <cstring>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/form_expr.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_object_window.h"
#include "form/core/form_prefs.h"
#include "form/core/form_resource.h"
#include "form/core/form_strlist.h"
#include "form/designer/design_edit.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/win/exports.h"

namespace {

constexpr UINT kLineGetRect = 1033, kFrameGetRect = 1037;
constexpr UINT kRibbonEditHasFocus = 1035;
constexpr WORD kTableCommand = 7244, kColumnCommand = 7246;
constexpr WORD kLabelFontKind = 2;
constexpr int kChoiceSlack = 2;  // the choice block ends in two NULs whatever the palette wrote

// Each edge is cut to a signed 16-bit value, so later SHORT casts change nothing; an edge of 40000
// comes out as -25536.
RECT PixelRect(int left, int top, int right, int bottom) {
  return RECT{static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(right), static_cast<SHORT>(bottom)};
}

// An object that belongs to no document is passed over silently.
void MarkModified(FormObject* object) {
  if (FormDocument* d = FrtGetObjectDocument(object)) d->flagsA |= FORMA_MODIFIED;
}

// A marked child is unmarked; an unmarked one joins the marking when it may.
void ToggleMark(HWND window, FormObject* object) {
  // Only marking asks for permission. Taking a mark away can't leave marked children under two
  // parents, so it needs no check.
  if (object->flags & FOMF_MARKED)
    FrtMarkObject(window, object, 0);
  else if (FETCANSHIFTMARKCHILD(window))
    FrtMarkObject(window, object, 1);
}

// The children of a window's object that have windows, in child order (the order their
// windows were made in), with a table window's columns one level deep when asked.
template <class Visit>
bool WalkWindowed(FormObject* parent, BOOL intoTables, Visit visit) {
  // A null parent counts as nothing found, so callers pass FetGetWindowObject's answer on without
  // testing it.
  if (!parent) return false;
  for (FormObject* c = FomFirstChild(parent, 1); c;) {
    FormObject* next = FomNextSibling(c, 1);  // the visit may destroy c
    // Columns are visited before the table window that holds them, and even when the table itself
    // has no window. A visit that returns true ends the whole walk.
    if (intoTables && c->type == FOMT_TABLE) {
      for (FormObject* column = FomFirstChild(c, 1); column;) {
        FormObject* after = FomNextSibling(column, 1);
        if (column->window && visit(column)) return true;
        column = after;
      }
    }
    if (c->window && visit(c)) return true;
    c = next;
  }
  return false;
}

// The object whose children are marked under a form object: the form itself when one of
// its direct children is marked, or the table window one of whose columns is (the first
// hit wins); 0 when nothing is marked.
FormObject* MarkedParentObject(FormObject* form) {
  FormObject* found = nullptr;
  // The walk stays out of tables because the answer for a marked column is its table, not the
  // column; the visit therefore looks through the columns itself.
  WalkWindowed(form, FALSE, [&](FormObject* c) {
    if (c->flags & FOMF_MARKED) {
      found = form;
      return true;
    }
    if (c->type == FOMT_TABLE) {
      for (FormObject* column = FomFirstChild(c, 1); column; column = FomNextSibling(column, 1))
        if (column->window && (column->flags & FOMF_MARKED)) {
          found = c;
          return true;
        }
    }
    return false;
  });
  return found;
}

// The top-level form object above a child's object (the nearest of type form).
FormObject* TopFormOf(FormObject* object) {
  // The search starts at the object itself, so a form object is its own answer. FrtFindFormObject
  // is asked only when no object up the chain has the form type.
  for (FormObject* o = object; o; o = o->parent)
    if (o->type == FOMT_FORM) return o;
  return FrtFindFormObject(object);
}

// The stored handle can outlive its window, hence the IsWindow test as well as the null test.
bool PaletteAlive(const FormDocument* d) { return d->toolPalette && IsWindow(d->toolPalette); }

// The tool palette's column choice as a double-null list in the form's heap, 0 when the
// palette has none (or no memory).
LPSTR TakeChoice(FormDocument* d, FormObject* form, WORD* answered) {
  *answered = 0;
  // With the palette gone the flag stays set; it is cleared below only when a live palette answers
  // that it has no choice.
  if (!(d->flagsA & FORMA_COLUMNCHOICE) || !PaletteAlive(d)) return nullptr;
  SendMessage(d->toolPalette, PALM_HASCHOICE, 0, reinterpret_cast<LPARAM>(answered));
  if (!*answered) {
    d->flagsA &= ~FORMA_COLUMNCHOICE;
    return nullptr;
  }
  WORD size = 0;
  SendMessage(d->toolPalette, PALM_CHOICESIZE, 0, reinterpret_cast<LPARAM>(&size));
  // The size must still fit a WORD once the slack is added: 65533 gives 65535, while 65534 would
  // wrap to 0. A size left at 0 means the palette didn't answer.
  if (!size || size > 0xFFFF - kChoiceSlack) return nullptr;
  // The block is zeroed, so the two extra bytes end the list. The caller owns it and releases it
  // with FormHeapFree.
  auto* choice = static_cast<LPSTR>(FormHeapAllocZero(FomHeapOf(form), static_cast<WORD>(size + kChoiceSlack)));
  if (choice) SendMessage(d->toolPalette, PALM_GETCHOICE, 0, reinterpret_cast<LPARAM>(choice));
  return choice;
}

// Steps over the first string and its NUL: in "Orders\0Id\0\0" it skips 7 bytes and lands on "Id".
// The list must hold a first string.
LPCSTR SecondString(LPCSTR list) { return list + std::strlen(list) + 1; }

// A table window bound to the chosen table gets one column per chosen pair.
void BindTableWindow(HWND formWindow, FormDocument* d, FormObject* table, LPCSTR choice, bool* prompt) {
  // The in-use check runs only when the first check finds no conflict. Either one sends the choice
  // to the table command below instead of storing it directly.
  bool conflict = FrtCheckTableConflict(formWindow, d, choice, FALSE, TRUE, TRUE) ||
                  FrtCheckTableInUse(formWindow, d, choice, FALSE);
  if (!conflict) {
    FomSetProp(table, FOMP_TABLE, choice, static_cast<SHORT>(std::strlen(choice) + 1));
  } else {
    d->flagsB |= FORMB_TAKESELECTION;
    FomSendMessage(table, FOMM_COMMAND, kTableCommand, 0);
  }
  // The property tells whether the table window ended up with a table, whichever way was taken.
  // Without one no columns are made, the caller is told to prompt, and the column choice stays
  // pending.
  if (!FomHasProp(table, FOMP_TABLE)) {
    *prompt = true;
    return;
  }
  *prompt = false;
  d->flagsA &= ~FORMA_COLUMNCHOICE;
  // The list alternates table and column names, two strings to a pair, so four strings make two
  // columns.
  int pairs = FormStrListCount(choice) / 2;
  LPCSTR pair = choice;
  // Auto prompt alone gives columns the names of their data columns; a caption is set when either
  // auto prompt or auto labels is on.
  bool named = d->flagsA & FORMA_AUTOPROMPT, captioned = d->flagsA & (FORMA_AUTOPROMPT | FORMA_AUTOLABELS);
  for (int i = 0; i < pairs; ++i) {
    LPCSTR column = SecondString(pair);
    FormObject* c = FomAppendChild(table, FOMT_COLUMN);
    if (c && FomBindClass(c, FOMCLASS_TYPE(FOMT_COLUMN), TRUE)) {
      FomSendMessage(c, FOMM_SETNAME, named ? reinterpret_cast<LPARAM>(column) : 0, 0);
      // Only the first two strings from here are stored, which is this column's own pair and not
      // the pairs after it.
      FomSetProp(c, FOMP_BINDING, pair, static_cast<SHORT>(FormStrListPrefixSize(pair, 2)));
      FrtBindColumnType(c, pair, column);
      FormAddExpressionItem(c, d);
      if (captioned) FomSetProp(c, FOMP_CAPTION, column, static_cast<SHORT>(std::strlen(column) + 1));
    }
    // Steps past the column name onto the next pair, also when this column could not be made. In
    // "T\0A\0T\0B\0\0" the pair moves from offset 0 to offset 4.
    pair = column + std::strlen(column) + 1;
  }
  // The table window is rebuilt once, after the last column has been added, and painted at once.
  if (table->window) {
    FetTableRebuild(table, table->window);
    UpdateWindow(table->window);
  }
  d->currentObject = table;
}

// Any other child bound to the chosen (table, column).
void BindField(HWND formWindow, FormDocument* d, FormObject* object, LPCSTR choice, bool* prompt) {
  FormObject* form = d->form;
  // A form without a table takes the chosen one as its own, which must be settled before any
  // column can be bound.
  if (!FomHasProp(form, FOMP_TABLE)) {
    if (FrtCheckTableInUse(formWindow, d, choice, FALSE)) {
      d->flagsB |= FORMB_TAKESELECTION;
      FomSendMessage(form, FOMM_COMMAND, kTableCommand, 0);
    }
    // The check is repeated because the command just sent may have changed the situation. If the
    // table is still in use, the object stays unbound, the choice is dropped and no prompt
    // follows.
    if (FrtCheckTableInUse(formWindow, d, choice, FALSE)) {
      *prompt = false;
      d->flagsA &= ~FORMA_COLUMNCHOICE;
      return;
    }
    // Only the table name and its NUL are stored here, 7 bytes of "Orders\0Id\0\0"; the object's
    // binding further down takes the whole list.
    FomSetProp(form, FOMP_TABLE, choice, static_cast<SHORT>(std::strlen(choice) + 1));
  }
  // A column already in use binds nothing. The prompt flag makes FETCREATEFORMCHILD send the
  // column command instead, and the choice stays pending.
  if (FrtCheckColumnInUse(formWindow, d, choice, FALSE)) {
    *prompt = true;
    return;
  }
  *prompt = false;
  d->flagsA &= ~FORMA_COLUMNCHOICE;
  FomSetProp(object, FOMP_BINDING, choice, static_cast<SHORT>(FormStrListSize(choice)));
  LPCSTR column = SecondString(choice);
  FrtBindColumnType(object, choice, column);
  if (d->flagsA & FORMA_AUTOPROMPT) {
    char name[FOM_NAMESIZE];
    // lstrcpyn cuts a long column name to the buffer and keeps the NUL. The object is renamed only
    // if a unique name can be made from it, otherwise it keeps the name it has.
    lstrcpyn(name, column, sizeof name);
    if (FomMakeUniqueName(form, name)) FomSendMessage(object, FOMM_RENAME, reinterpret_cast<LPARAM>(name), 0);
  }
}

bool TakesLabel(WORD type) {
  return type == FOMT_FIELD || type == FOMT_MULTILINE || type == FOMT_LISTBOX || type == FOMT_COMBOBOX ||
         type == FOMT_PICTURE;
}

// The state FWIRCALLBACK shares with its caller. The rectangle is in client coordinates of the
// form window; `windows` may be null when only the number of hits matters, and otherwise needs
// room for `maximum` handles.
struct OverlapSearch {
  HWND form;
  RECT rect;
  int maximum;
  int found;
  HWND* windows;
};

}  // namespace

// ---- Placing a new table window ----

BOOL FetCheckTableWindowPlace(HWND window, FormDocument* document, WORD type) {
  // Types other than a table window pass without question. A table window needs auto prompt, a
  // live palette and a chosen table that FrtIsObjectTable does not report for the form; otherwise
  // the user gets a message and the answer is FALSE.
  if (type != FOMT_TABLE) return TRUE;
  bool placeable = false;
  if (document && (document->flagsA & FORMA_AUTOPROMPT) && PaletteAlive(document) && document->form) {
    WORD has = 0, size = 0;
    SendMessage(document->toolPalette, PALM_HASCHOICE, 1, reinterpret_cast<LPARAM>(&has));
    if (has) SendMessage(document->toolPalette, PALM_CHOICESIZE, 0, reinterpret_cast<LPARAM>(&size));
    if (has && size && size <= 0xFFFF - kChoiceSlack) {
      // The choice is only looked at here and freed with the vector; TakeChoice fetches it again
      // for the creation itself.
      std::vector<char> choice(size + kChoiceSlack, 0);
      SendMessage(document->toolPalette, PALM_GETCHOICE, 0, reinterpret_cast<LPARAM>(choice.data()));
      placeable = choice[0] && !FrtIsObjectTable(document->form, choice.data());
    }
  }
  if (!placeable)
    STRGWRITETEXT(window, FormModuleInstance(), STRG_MESSAGEBOX5, nullptr, IDS_FORM_ERRORCAPTION,
                  IDS_FORM_NOTOPLEVELTABLE, MB_ICONSTOP);
  return placeable;
}

// ---- The automatic label ----

void FetPlaceLabelRect(HWND child, RECT* rect, WORD position, BOOL centre) {
  // Only the size of the incoming rectangle counts; its position is replaced. Without a child, or
  // when the child's rectangle can't be read, it is left as it was.
  if (!rect) return;
  int width = rect->right - rect->left, height = rect->bottom - rect->top;
  RECT c{};
  if (!child || !JFEDGETWINDOWRECTINPARENT(child, &c)) return;
  int left, top;
  // Positions 0 to 3 are left, right, above and below the child, one dialog frame width or height
  // away. With a child at left 100, a label 40 wide and a frame of 3, position 0 gives a left edge
  // of 57.
  switch (position) {
    case 0:
      left = c.left - width - GetSystemMetrics(SM_CXDLGFRAME);
      top = c.top;
      break;
    case 1:
      left = c.right + GetSystemMetrics(SM_CXDLGFRAME);
      top = c.top;
      break;
    case 2:
      left = c.left;
      top = c.top - height - GetSystemMetrics(SM_CYDLGFRAME);
      break;
    case 3:
      left = c.left;
      top = c.bottom + GetSystemMetrics(SM_CYDLGFRAME);
      break;
    // Any other position puts the label at the parent's origin, keeping its size.
    default:
      *rect = PixelRect(0, 0, width, height);
      return;
  }
  // Centring applies only beside the child: a label 20 high next to a child 30 high moves down by
  // 5. A label higher than the child moves up, as the difference is then negative.
  if (centre && position <= 1) top += (static_cast<int>(c.bottom - c.top) - height) / 2;
  *rect = PixelRect(left, top, left + width, top + height);
}

extern "C" BOOL CALLBACK FWIRCALLBACK(HWND window, LPARAM lParam) {
  auto* search = reinterpret_cast<OverlapSearch*>(lParam);
  // This reads the window's own style bit, so children still count while the form around them is
  // hidden. IsWindowVisible would leave them out.
  if (!(GetWindowLong(window, GWL_STYLE) & WS_VISIBLE)) return TRUE;
  RECT screen, r, overlap;
  GetWindowRect(window, &screen);
  POINT a{screen.left, screen.top}, b{screen.right, screen.bottom};
  // GetWindowRect answers in screen coordinates, so both corners are converted before being
  // compared with the search rectangle.
  ScreenToClient(search->form, &a);
  ScreenToClient(search->form, &b);
  r = RECT{a.x, a.y, b.x, b.y};
  // Rectangles that merely touch along an edge have an empty intersection and do not count as
  // overlapping.
  if (!IntersectRect(&overlap, &r, &search->rect)) return TRUE;
  if (search->windows) search->windows[search->found] = window;
  // Returning FALSE ends the enumeration as soon as the maximum is reached, which also keeps the
  // write above inside the caller's array. With a maximum of 1 the first hit stops it.
  return ++search->found < search->maximum;
}

int FetFindOverlappingChildren(HWND window, const RECT* rect, int maximum, HWND* windows) {
  if (!window || !rect || maximum <= 0) return 0;
  OverlapSearch search{window, *rect, maximum, 0, windows};
  // EnumChildWindows also visits windows nested deeper, so the windows inside a child can be
  // reported as well as the child.
  EnumChildWindows(window, FWIRCALLBACK, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

FormObject* FetCreateAutoLabel(HWND documentWindow, FormObject* object) {
  FormDocument* d = FormDocOfWindow(documentWindow);
  if (!d || !d->form || !object || !object->window) return nullptr;
  HWND formWindow = GetParent(object->window);
  // The two extra characters leave room for the colon appended after a column name of full length.
  char text[FOM_COLUMNREFSIZE + 2] = "";
  void* binding;
  WORD length;
  if (FomGetPropPtr(object, FOMP_BINDING, &binding, &length) && length) {
    auto* list = static_cast<LPCSTR>(binding);
    // The binding holds table and column as two strings, and the search for the first NUL stays
    // inside the stored length. For "Orders\0Id\0\0", 11 bytes, `first` is 6 and at most 4 bytes
    // are copied from "Id", NUL included.
    size_t first = strnlen(list, length);
    if (first + 1 < length) lstrcpyn(text, list + first + 1, static_cast<int>(std::min<size_t>(length - first - 1, FOM_COLUMNREFSIZE)));
  } else {
    FomGetProp(object, FOMP_NAME, text, FOM_NAMESIZE);
  }
  lstrcat(text, ":");
  RECT rect;
  FetMeasureLabelText(d, text, &rect);
  FetPlaceLabelRect(object->window, &rect, d->labelPlacement, TRUE);
  // One hit is enough to ask, so no window array is passed. Any answer but OK gives up the label
  // only; the object it was meant for stays.
  if (FetFindOverlappingChildren(formWindow, &rect, 1, nullptr) &&
      FrtMessageBox(FormModuleInstance(), documentWindow, MAKEINTRESOURCE(IDS_FORM_LABELOVERLAPS),
                    MAKEINTRESOURCE(IDS_FORM_LABELCAPTION), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
    return nullptr;
  FormObject* label =
      FomCreateChildObject(FOMCLASS_TYPE(FOMT_LABEL), nullptr, d->form, formWindow, static_cast<SHORT>(rect.left),
                           static_cast<SHORT>(rect.top), static_cast<SHORT>(rect.right),
                           static_cast<SHORT>(rect.bottom), nullptr);
  if (!label) return nullptr;
  FomSetProp(label, FOMP_CAPTION, text, static_cast<SHORT>(std::strlen(text) + 1));
  FomSetLabelDefaultFont(label);
  HWND window = reinterpret_cast<HWND>(FomSendMessage(label, FOMM_CREATEWINDOW, MAKELONG(1, 0), 0));
  if (!window) {
    FomDestroyObject(label);
    return nullptr;
  }
  // The object is marked alone first and its label joined to it second: the toggle adds to the
  // marking, and is allowed because both have the same parent. Grouping comes after this, when the
  // pair is marked.
  FetMarkOnly(object->window);
  FetToggleMark(window);
  FomSendMessage(object, FOMM_SELECTED, 1, 0);
  if (d->flagsB & FORMB_AUTOGROUPLABELS) FomCreateGroup(d->form, TRUE);
  return label;
}

// ---- The hooks ----

extern "C" {

HWND FETCREATEFORMCHILD(HWND formWindow, WORD type, const RECT* pixels) {
  FormDocument* d = FormDocOfWindow(formWindow);
  HWND documentWindow = formWindow ? GetParent(formWindow) : nullptr;
  if (!d || !d->form || !pixels) return nullptr;
  // This comes before anything is allocated, created or recorded, so a refusal has nothing to
  // clean up.
  if (!FetCheckTableWindowPlace(formWindow, d, type)) return nullptr;
  FormObject* form = d->form;
  // Only a starting value: BindTableWindow and BindField overwrite it with what the binding still
  // leaves to ask.
  bool prompt = d->flagsA & FORMA_AUTOPROMPT;
  // Whether the palette was there at the start is kept, and its window is tested again near the
  // end, because the commands and message boxes in between can let it be closed.
  bool palette = type != FOMT_FORM && PaletteAlive(d);
  WORD answered = 0;
  LPSTR choice = type != FOMT_FORM ? TakeChoice(d, form, &answered) : nullptr;
  // The name points into the choice block, and the binding functions read that block too, so it is
  // freed only on the way out.
  LPCSTR name = type == FOMT_TABLE && choice && *choice ? choice : nullptr;
  FormObject* object = FomCreateChildObject(FOMCLASS_TYPE(type), name, form, formWindow,
                                            static_cast<SHORT>(pixels->left), static_cast<SHORT>(pixels->top),
                                            static_cast<SHORT>(pixels->right), static_cast<SHORT>(pixels->bottom),
                                            nullptr);
  if (!object) {
    if (choice) FormHeapFree(choice);
    return nullptr;
  }
  // Recording starts once the object exists, so a failed creation leaves no entry open. The
  // automatic label joins the same entry, making object and label one undo step.
  FetUndoBegin(documentWindow, FET_UNDO_CREATE);
  FetUndoRecordObject(object);
  // The new child is the marking alone, and so the current object.
  FETUNMARKALL(formWindow);
  HWND window = reinterpret_cast<HWND>(FomSendMessage(object, FOMM_CREATEWINDOW, MAKELONG(1, 0), 0));
  FormObject* label = nullptr;
  if (window && type != FOMT_FORM) {
    if (choice && *choice) {
      if (type == FOMT_TABLE) BindTableWindow(formWindow, d, object, choice, &prompt);
      else BindField(formWindow, d, object, choice, &prompt);
    } else if (choice) {
      d->flagsA &= ~FORMA_COLUMNCHOICE;
    }
    // With a palette open, the column command is sent only if the palette reported a choice;
    // without a palette, the prompt flag is enough. A palette showing nothing chosen therefore
    // causes no prompt.
    if (prompt && FomHasClassFlag(object, FOMCT_DATA) && d->currentObject && (!palette || answered))
      FomSendMessage(d->currentObject, FOMM_COMMAND, kColumnCommand, 0);
    // Table windows are left out because BindTableWindow adds an expression item for each column
    // it binds.
    if (type != FOMT_TABLE) FormAddExpressionItem(object, d);
    if ((d->flagsA & FORMA_AUTOLABELS) && TakesLabel(type)) {
      label = FetCreateAutoLabel(documentWindow, object);
      if (label) {
        FetUndoRecordObject(label);
        FomFlushMessages(label);
      }
    }
    FomFlushMessages(object);
    if (FomSendMessage(object, FOMM_ISVISIBLE, 0, 0)) ShowWindow(window, SW_SHOW);
    if (label && label->window && FomSendMessage(label, FOMM_ISVISIBLE, 0, 0)) ShowWindow(label->window, SW_SHOW);
    if (palette && PaletteAlive(d)) {
      if (d->flagsA & FORMA_KEEPTOOL)
        SendMessage(d->toolPalette, PALM_REFRESH, 1, 0);
      else
        SendDlgItemMessage(d->toolPalette, PALC_POINTERTOOLS, TBXM_SELECT, 0, MAKELONG(1, 1));
    }
  }
  if (!window) {
    // Nothing was made: the entry is dropped, not stored naming an object that is gone.
    FomDestroyObject(object);
    // The suspension covers just this one end of recording and is lifted at once, otherwise later
    // edits would go unrecorded.
    FetUndoSuspend(TRUE);
    FetUndoEnd();
    FetUndoSuspend(FALSE);
  } else {
    FetUndoEnd();
  }
  if (window) d->flagsA |= FORMA_MODIFIED;
  if (choice) FormHeapFree(choice);
  return window;
}

LRESULT FETDUPLICATEMARKEDCHILDREN(HWND window, int dx, int dy) {
  FormObject* parent = FetGetWindowObject(window);
  FormDocument* d = FormDocOfWindow(window);
  if (!parent || !d) return 0;
  const JFEDCHARBOX* scale = FormScale();
  // The mouse distance is in pixels while object rectangles are in form units, so it is converted
  // once and added to the edges of each copy.
  int offsetX = JFEDCOORDOFPIXEL(dx, JFED_AXIS_X, scale), offsetY = JFEDCOORDOFPIXEL(dy, JFED_AXIS_Y, scale);
  // The marked children first: their copies, marked too, join the same parent.
  std::vector<FormObject*> marked;
  for (FormObject* c = FomFirstChild(parent, 1); c; c = FomNextSibling(c, 1))
    if (c->flags & FOMF_MARKED) marked.push_back(c);
  FetUndoBegin(GetParent(window), FET_UNDO_DUPLICATE);
  for (FormObject* source : marked) {
    if (!source->window) break;  // a marked child without a window ends the duplication
    FormObject* copy = FomCopyObject(parent, source);
    // A copy that can't be made is skipped and the remaining marked children are still duplicated.
    if (!copy) continue;
    // The copy must not share the source's window handle. Being without a window also keeps it out
    // of FETUNMARKALL below, so it stays marked.
    FetSetObjectWindow(copy, nullptr);
    copy->rect.left = static_cast<SHORT>(copy->rect.left + offsetX);
    copy->rect.right = static_cast<SHORT>(copy->rect.right + offsetX);
    copy->rect.top = static_cast<SHORT>(copy->rect.top + offsetY);
    copy->rect.bottom = static_cast<SHORT>(copy->rect.bottom + offsetY);
    FomSendMessage(copy, FOMM_SETNAME, 0, 0);
    FetUndoRecordObject(copy);
  }
  FetUndoEnd();
  // The order matters: unmarking now reaches only the originals, as the copies have no windows
  // yet. The copies are then the marked objects for which windows are created.
  FETUNMARKALL(window);
  HWND formWindow = JFEDGETTOPLEVELFEDWINDOW(window);
  FomCreateWindowsForMarked(formWindow ? formWindow : window, d->subHeapSegment);
  // The remap is confined to the entry just stored for this duplication. The limit stays in force
  // until switched off, so it is lifted right afterwards.
  FetUndoSetRemapLastOnly(TRUE);
  FomRemapRecreated(parent, FOME_MARKED);
  FetUndoSetRemapLastOnly(FALSE);
  d->flagsA |= FORMA_MODIFIED;
  return 0;
}

BOOL FETCLOSEEXTDESIGNEDIT() { return TRUE; }

BOOL FETISWINDOWMARKED(HWND window) {
  FormObject* object = FetGetWindowObject(window);
  return object && (object->flags & FOMF_MARKED) ? TRUE : FALSE;
}

BOOL FETCANEDITWINDOW(HWND window, WORD kind) {
  switch (kind) {
    case 1:
    case 8:
    case 9:
      return FALSE;
    case 2:
    case 3:
    case 6:
      // These kinds are refused for the form window itself and allowed for its children.
      return JFEDWINDOWTYPE(window) != JFED_KIND_FORM;
    default:  // 4, the kinds 5 and 7 the editor does not ask, and any other
      return TRUE;
  }
}

}  // extern "C"

BOOL FomSetRectFromPixels(FormObject* object, HWND parentWindow, const RECT* pixels) {
  if (!object || !pixels) return FALSE;
  const JFEDCHARBOX* scale = FormScale();
  // A child's pixels are its form pixels plus the form's origin (the scroll turned
  // negative): the origin comes off before converting.
  POINT origin = parentWindow && JFEDISFEDWINDOW(parentWindow) ? JFEDGETFORMPOINT(parentWindow, 1) : POINT{0, 0};
  // With the form scrolled down by 50 pixels the origin's y is -50, so a child seen at pixel 10 is
  // converted from form pixel 60. A parent that isn't an editor window has the origin 0, 0.
  FomRect rect{static_cast<SHORT>(JFEDCOORDOFPIXEL(pixels->left - origin.x, JFED_AXIS_X, scale)),
               static_cast<SHORT>(JFEDCOORDOFPIXEL(pixels->top - origin.y, JFED_AXIS_Y, scale)),
               static_cast<SHORT>(JFEDCOORDOFPIXEL(pixels->right - origin.x, JFED_AXIS_X, scale)),
               static_cast<SHORT>(JFEDCOORDOFPIXEL(pixels->bottom - origin.y, JFED_AXIS_Y, scale))};
  return FomSetProp(object, FOMP_RECT, &rect, sizeof rect);
}

void FetMeasureLabelText(FormDocument*, LPCSTR text, RECT* rect) {
  // The result has its top left at 0, 0, so right and bottom are the width and height. No text
  // gives an empty rectangle.
  if (!rect) return;
  *rect = RECT{0, 0, 0, 0};
  if (!text) return;
  // The default label font, as a new label gets it.
  FomFontSummary defaults{};
  FomFontRecord record{};
  LOGFONT logical{};
  HFONT font = nullptr;
  // Each step feeds the next, and a failure in any of them leaves no font; the text is then
  // measured in the device context's own font.
  if (FormGetDefaultFont(kLabelFontKind, &defaults) && FrtMergeDisplayFont(&defaults, &record) &&
      FomGetLogFont(nullptr, &logical, &record))
    font = CreateFontIndirect(&logical);
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  DrawText(dc, text, -1, rect, DT_CALCRECT | DT_SINGLELINE);
  // The font has to be out of the device context before it is deleted, so the previous one is
  // selected back first.
  if (old) SelectObject(dc, old);
  ReleaseDC(desktop, dc);
  if (font) DeleteObject(font);
  rect->right = static_cast<SHORT>(rect->right - rect->left);
  rect->bottom = static_cast<SHORT>(rect->bottom - rect->top);
  rect->left = rect->top = 0;
}

LRESULT FETMARKHOOK(HWND window) {
  FormObject* object = FetGetWindowObject(window);
  if (!object) return 0;
  // An object in a group is marked together with the whole outermost group; one outside any group
  // is toggled alone.
  FormObject* top = FomGetTopGroup(object);
  if (!top) {
    ToggleMark(window, object);
    return 1;
  }
  // Every windowed member of the group, also of the groups nested in it.
  FormObject* form = FrtFindFormObject(object);
  FomEnumObjects(
      form ? form : object->parent, nullptr, TRUE,
      [](FormObject* o, LPARAM group, LPARAM) -> LRESULT {
        // The lambda captures nothing, as it is passed as a plain callback, so the group travels
        // through the LPARAM. Comparing outermost groups is what brings in the members of nested
        // groups.
        if (FomGetTopGroup(o) == reinterpret_cast<FormObject*>(group)) ToggleMark(o->window, o);
        return 1;
      },
      reinterpret_cast<LPARAM>(top), 0, FOME_WINDOWED | FOME_EVERY);
  return 1;
}

BOOL FETCHANGEDESIGNTEXT(HWND window, LPCSTR text, WORD) {
  WORD kind = JFEDWINDOWTYPE(window);
  FormObject* object = FetGetWindowObject(window);
  // Windows of other kinds have no caption to store, so the change is accepted and nothing is
  // written. FALSE is kept for text that is too long or could not be stored.
  if (!object || !text || !((kind >= 6 && kind <= 9) || kind == JFED_KIND_STATIC)) return TRUE;
  size_t length = std::strlen(text) + 1;
  // The size counts the NUL and is passed as a SHORT, so the longest text is 32766 characters.
  if (length > 0x7FFF || !FomSetProp(object, FOMP_CAPTION, text, static_cast<SHORT>(length))) return FALSE;
  MarkModified(object);
  return TRUE;
}

void FETSAVEFORMCHILDPOSITION(HWND window) {
  FormObject* object = FetGetWindowObject(window);
  if (!object) return;
  WORD kind = JFEDWINDOWTYPE(window);
  RECT r{};
  UINT ask = kind == JFED_KIND_LINE ? kLineGetRect
             : (kind == JFED_KIND_FRAME || kind == JFED_KIND_PICTURE) ? kFrameGetRect
                                                                     : 0;
  // Lines, frames and pictures are asked for their own rectangle first. The window's rectangle in
  // its parent is used for all other kinds, and when the answer is zero.
  if (!ask || !SendMessage(window, ask, 0, reinterpret_cast<LPARAM>(&r))) JFEDGETWINDOWRECTINPARENT(window, &r);
  // This must come before the new rectangle is set, since it records the one the object has now.
  // The entry is opened and closed by FetNotifyChild, kinds 12 and 13.
  FetUndoRecordPosition(object);
  if (FomSetRectFromPixels(object, GetParent(window), &r)) MarkModified(object);
}

LRESULT FETUNMARKALL(HWND window) {
  FormObject* object = FetGetWindowObject(window);
  // For a table window the enumeration starts at its parent, so marks on the table's siblings are
  // cleared and not just those on its columns.
  if (object && object->type == FOMT_TABLE && object->parent) object = object->parent;
  if (!object) return 0;
  FomEnumObjects(
      object, nullptr, TRUE,
      [](FormObject* o, LPARAM, LPARAM) -> LRESULT {
        // Children with windows only: copies not shown yet keep their mark.
        if (o->window) FrtMarkObject(o->window, o, 0);
        return 1;
      },
      0, 0, FOME_WINDOWED | FOME_MARKED);
  return 0;
}

BOOL FETCANSHIFTMARKCHILD(HWND window) {
  FormObject* object = FetGetWindowObject(window);
  if (!object) return FALSE;
  FormObject* markedParent = MarkedParentObject(TopFormOf(object));
  // With nothing marked any child may be; otherwise only siblings of the marked ones. While a
  // column is marked, other columns of that table may join, but a field on the form may not.
  return !markedParent || markedParent == object->parent;
}

// ---- Marking walks ----

BOOL FetToggleMark(HWND window) {
  FormObject* object = FetGetWindowObject(window);
  if (!object) return FALSE;
  // TRUE says only that the window has an object; the mark itself may have been refused.
  ToggleMark(window, object);
  return TRUE;
}

BOOL FetMarkOnly(HWND window) {
  FormObject* object = FetGetWindowObject(window);
  if (!object) return FALSE;
  // The other marks go first, columns included, so that ToggleMark's permission check finds no
  // marked child under another parent.
  WalkWindowed(TopFormOf(object), TRUE, [&](FormObject* o) {
    if (o != object && (o->flags & FOMF_MARKED)) FrtMarkObject(o->window, o, 0);
    return false;
  });
  // An object already marked is left alone, because toggling would unmark it.
  if (!(object->flags & FOMF_MARKED)) ToggleMark(window, object);
  return TRUE;
}

BOOL FetAnyMarked(HWND window, BOOL intoTables) {
  return FetFindMarkedChild(window, intoTables) != nullptr;
}

FormObject* FetFindMarkedChild(HWND window, BOOL intoTables) {
  FormObject* found = nullptr;
  // The first marked object in walk order wins, so with `intoTables` a marked column is found
  // before its table.
  WalkWindowed(FetGetWindowObject(window), intoTables, [&](FormObject* o) {
    if (o->flags & FOMF_MARKED) found = o;
    return found != nullptr;
  });
  return found;
}

int FetForEachMarked(HWND window, HWND excluded, BOOL intoTables, FETMARKEDPROC procedure) {
  if (!procedure) return 0;
  WalkWindowed(FetGetWindowObject(window), intoTables, [&](FormObject* o) {
    // The walk has fetched the next sibling before this call, so the procedure may destroy the
    // object it is given. No count is kept; the result is 0 in all cases.
    if ((o->flags & FOMF_MARKED) && o->window != excluded) procedure(o->window, o);
    return false;
  });
  return 0;
}

HWND FetMarkedParent(HWND formWindow) {
  // The answer is the window of the form or of the table whose columns are marked, and 0 when
  // nothing is marked.
  FormObject* parent = MarkedParentObject(FetGetWindowObject(formWindow));
  return parent ? parent->window : nullptr;
}

// ---- Notifications ----

void FetNotifyChild(HWND window, WORD kind, WORD flag, WORD code, WORD, WORD) {
  FormDocument* d = FormDocOfWindow(window);
  switch (kind) {
    case 4:
      // The focus goes back to the form only if the ribbon answers that its edit field has it;
      // focus held elsewhere is not disturbed.
      if (d && d->designRibbon && IsWindow(d->designRibbon) && SendMessage(d->designRibbon, kRibbonEditHasFocus, 0, 0)) {
        HWND edit = d->editWindow ? d->editWindow : d->formWindow;
        if (edit) SetFocus(edit);
      }
      return;
    case 5:
    case 6:
      STRGWRITETEXT(window, FormModuleInstance(), STRG_MESSAGEBOX5, nullptr, IDS_FORM_ERRORCAPTION, IDS_FORM_NOMEMORY,
                    MB_SYSTEMMODAL | MB_ICONSTOP);
      return;
    case 8: {
      FormObject* object = FetGetWindowObject(window);
      if (!d) return;
      HWND edit = d->editWindow && IsWindow(d->editWindow) ? d->editWindow : d->formWindow;
      // GetKeyState is negative while a key is down, so a right click during a left-button drag is
      // ignored.
      if (code == WM_RBUTTONDOWN && flag == 0 && GetKeyState(VK_LBUTTON) >= 0) {
        // A right click on a child makes it the only marked one before the context menu opens; a
        // click on the edit window itself leaves the marking as it is.
        if (window != edit) {
          if (edit) FETUNMARKALL(edit);
          FetToggleMark(window);
        }
        POINT p;
        GetCursorPos(&p);
        // The point is turned into client coordinates of the edit window, and the document window
        // and the object are both sent that same point.
        if (edit) ScreenToClient(edit, &p);
        if (d->documentWindow) SendMessage(d->documentWindow, WM_RBUTTONDOWN, 0, MAKELPARAM(p.x, p.y));
        if (object) FomSendMessage(object, FOMM_CONTEXTMENU, MAKELPARAM(p.x, p.y), 0);
      } else if (code == WM_LBUTTONDBLCLK && flag == 0 && object) {
        FomSendMessage(object, FOMM_DBLCLK, 0, 0);
      }
      d->flagsA |= FORMA_MODIFIED;
      return;
    }
    case 12:
      // Flag 1 is a move and flag 2 a sizing. The entry opened here takes the positions saved by
      // FETSAVEFORMCHILDPOSITION until kind 13 with the same flags ends it; other flags open and
      // close nothing.
      if (flag == 1 || flag == 2) FetUndoBegin(GetParent(window), flag == 1 ? FET_UNDO_MOVE : FET_UNDO_SIZE);
      return;
    case 13:
      if (flag == 1 || flag == 2) FetUndoEnd();
      return;
    default:  // 1, 2, 9, 10, 11 and what the editor may add
      return;
  }
}

void FetNotifyIgnore(HWND, WORD, WORD) {}

const FetHookEntry* FetDesignHooks() {
  // The table is static, so the returned pointer stays valid. The row with -1 and null pointers
  // marks its end and must stay last.
  static const FetHookEntry hooks[] = {
      {JFEDHOOK_CREATEFORMCHILD, "FETCREATEFORMCHILD", win::AsFarProc(&FETCREATEFORMCHILD)},
      {JFEDHOOK_CLOSEEXTDESIGNEDIT, "FETCLOSEEXTDESIGNEDIT", win::AsFarProc(&FETCLOSEEXTDESIGNEDIT)},
      {JFEDHOOK_MARK, "FETMARKHOOK", win::AsFarProc(&FETMARKHOOK)},
      {JFEDHOOK_UNMARKALL, "FETUNMARKALL", win::AsFarProc(&FETUNMARKALL)},
      {JFEDHOOK_CANSHIFTMARKCHILD, "FETCANSHIFTMARKCHILD", win::AsFarProc(&FETCANSHIFTMARKCHILD)},
      {JFEDHOOK_CHANGEDESIGNTEXT, "FETCHANGEDESIGNTEXT", win::AsFarProc(&FETCHANGEDESIGNTEXT)},
      {JFEDHOOK_SAVEFORMCHILDPOSITION, "FETSAVEFORMCHILDPOSITION", win::AsFarProc(&FETSAVEFORMCHILDPOSITION)},
      {JFEDHOOK_CANEDITWINDOW, "FETCANEDITWINDOW", win::AsFarProc(&FETCANEDITWINDOW)},
      {JFEDHOOK_DUPLICATEMARKEDCHILDREN, "FETDUPLICATEMARKEDCHILDREN", win::AsFarProc(&FETDUPLICATEMARKEDCHILDREN)},
      {JFEDHOOK_TABORDER, "FETTABORDERHANDLER", win::AsFarProc(&FETTABORDERHANDLER)},
      {-1, nullptr, nullptr}};
  return hooks;
}
