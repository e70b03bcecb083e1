// Walks over an object's children with selection masks, lookups by name and column
// binding, unique names, logical fonts and the common font of marked objects.
//
// A walk takes each next child before it handles a child, so a callback may destroy the
// child it is given (never the next one).
#include <cstdio>
#include <cstring>

#include "form/core/form_internal.h"
#include "form/core/frmobj.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_formed.h"

namespace {

// Enumerates, finds, names and restyles the objects in a form's tree. FomEnumObjects fills one
// Walk record, which WalkChildren and HandleOne pass by reference through the recursion, so all
// levels share the count, the last answer and the stop flag. The lookups by name and the
// marked-font functions instead loop over two fixed levels of children. Font collection condenses
// several objects into one summary with special values for mixed attributes, and the apply
// functions merge such a summary back into the objects.
struct Walk {
  FormObject* excluded;
  bool recurse;
  FOMENUMPROC callback;
  LPARAM p1, p2;
  WORD flags;
  WORD filter;
  LRESULT last = 0;
  LRESULT count = 0;
  bool stopped = false;
};

// The result is the filter for FomFirstChild and FomNextSibling: 1 for windowed children, 2 for
// windowless ones. Setting both flags gives 0, the same as setting neither.
WORD ChildFilter(WORD flags) {
  bool windowed = flags & FOME_WINDOWED, unwindowed = flags & FOME_UNWINDOWED;
  if (windowed && !unwindowed) return 1;
  if (unwindowed && !windowed) return 2;
  return 0;
}

// The flags add up rather than narrow: FOME_MARKED with FOME_DATA also takes an unmarked data
// object. The excluded object is refused even under FOME_EVERY, and with no selecting flag nothing
// is taken.
bool Selected(const Walk& w, FormObject* child) {
  if (child == w.excluded) return false;
  WORD f = w.flags;
  if (f & FOME_EVERY) return true;
  if ((f & FOME_MARKED) && (child->flags & FOMF_MARKED)) return true;
  // Only children that pass the walk's own filter count here.
  if ((f & FOME_HASCHILDREN) && FomFirstChild(child, w.filter)) return true;
  bool data = FomHasClassFlag(child, FOMCT_DATA) != 0;
  if ((f & FOME_DATA) && data) return true;
  if ((f & FOME_NONDATA) && !data) return true;
  if ((f & FOME_NOTTABLE) && child->type != FOMT_TABLE) return true;
  return false;
}

void WalkChildren(Walk& w, FormObject* parent);

void HandleOne(Walk& w, FormObject* o) {
  // Counting takes precedence over setting flags, and both over the callback. Neither of the first
  // two can stop the walk.
  if (w.flags & FOME_COUNT) {
    ++w.count;
  } else if (w.flags & FOME_SETFLAGS) {
    FomSetFlags(o, static_cast<WORD>(w.p2), w.p1 != 0);
  } else if (w.callback) {
    // Here the object's subtree is handled before the object itself. If a callback below it stops
    // the walk, the object is not handled any more.
    if ((w.flags & FOME_CHILDRENFIRST) && w.recurse) WalkChildren(w, o);
    if (w.stopped) return;
    w.last = w.callback(o, w.p1, w.p2);
    if (((w.flags & FOME_STOPONZERO) && w.last == 0) || ((w.flags & FOME_STOPONNONZERO) && w.last != 0))
      w.stopped = true;
  }
}

void WalkChildren(Walk& w, FormObject* parent) {
  for (FormObject* child = FomFirstChild(parent, w.filter); child && !w.stopped;) {
    FormObject* next = FomNextSibling(child, w.filter);
    if (Selected(w, child)) HandleOne(w, child);
    // Parent-first descent goes on below objects that were not selected, so a marked grandchild is
    // found under an unmarked child.
    if (!w.stopped && w.recurse && !(w.flags & FOME_CHILDRENFIRST)) WalkChildren(w, child);
    child = next;
  }
}

bool NameIs(FormObject* o, LPCSTR name) {
  // Starts empty, so an object that writes no name compares as nameless.
  char buffer[FOM_NAMESIZE] = "";
  FomSendMessage(o, FOMM_GETNAME, reinterpret_cast<LPARAM>(buffer), 0);
  buffer[FOM_NAMESIZE - 1] = 0;
  // The system's case-sensitive comparison finds two texts equal only when their bytes are.
  return std::strcmp(buffer, name) == 0;
}

// The table and column of a binding, both ending inside it; false when it is damaged.
bool ReadBinding(const FormObject* o, const char** table, const char** column) {
  // The binding is one block entry: both texts must end inside it.
  void* data;
  WORD length;
  if (!FomGetPropPtr(o, FOMP_BINDING, &data, &length)) return false;
  auto* p = static_cast<const char*>(data);
  auto* end1 = static_cast<const char*>(std::memchr(p, 0, length));
  if (!end1) return false;
  // What is left behind the first NUL. For the six bytes of "T" and "COL" with their NULs it is 6
  // - 2 = 4, and the column's NUL must lie within these four.
  WORD rest = static_cast<WORD>(length - (end1 + 1 - p));
  if (!rest || !std::memchr(end1 + 1, 0, rest)) return false;
  *table = p;
  *column = end1 + 1;
  return true;
}

LPSTR ColumnRef(const FormObject* o, LPSTR buffer, bool qualified) {
  if (!buffer) return nullptr;
  buffer[0] = 0;
  const char *table, *column;
  // A binding with an empty column text counts as no reference.
  if (!o || !FomHasClassFlag(o, FOMCT_DATA) || !ReadBinding(o, &table, &column) || !*column) return nullptr;
  // Both calls get only the table pointer; the column text lies directly behind the table's NUL.
  // The buffer was emptied above, so an empty one afterwards is taken as failure.
  qualified ? FrtFullColumnName(buffer, table) : FrtColumnName(buffer, table);
  return buffer[0] ? buffer : nullptr;
}

// `base` cut so that it and the number fit a name field.
void NameWithNumber(LPSTR out, LPCSTR base, unsigned number) {
  char digits[12];
  int d = std::snprintf(digits, sizeof digits, "%u", number);
  // The number is kept whole and the base gives way: for 12, two digits, at most FOM_NAMESIZE - 3
  // characters of the base remain, plus the NUL.
  int room = FOM_NAMESIZE - 1 - d;
  int n = static_cast<int>(std::strlen(base));
  if (n > room) n = room;
  char name[FOM_NAMESIZE];
  std::memcpy(name, base, n);
  std::memcpy(name + n, digits, d + 1);
  // The whole field is copied, so `out` must have room for FOM_NAMESIZE bytes however short the
  // name is.
  std::memcpy(out, name, FOM_NAMESIZE);
}

bool ReadFontAndColors(FormObject* o, FomFontRecord* font, FomColors* colors) {
  // A property that does not come back with the full record size counts as a failed read.
  return FomGetProp(o, FOMP_FONT, font, sizeof *font) == sizeof *font &&
         FomGetProp(o, FOMP_COLORS, colors, sizeof *colors) == sizeof *colors;
}

// The marked windowed children of a form and theirs, two levels, in order; stops at the
// first false answer.
template <class F>
bool ForMarkedTwoLevels(FormObject* form, F&& each) {
  for (FormObject* c = FomFirstChild(form, 1); c; c = FomNextSibling(c, 1)) {
    if ((c->flags & FOMF_MARKED) && !each(c)) return false;
    // The second level is searched even when c itself is not marked.
    for (FormObject* g = FomFirstChild(c, 1); g; g = FomNextSibling(g, 1))
      if ((g->flags & FOMF_MARKED) && !each(g)) return false;
  }
  return true;
}

int CountMarked(FormObject* form) {
  // This recursion is not limited to the two levels that ForMarkedTwoLevels visits.
  return static_cast<int>(FomEnumObjects(form, nullptr, TRUE, nullptr, 0, 0, FOME_WINDOWED | FOME_COUNT | FOME_MARKED));
}

}  // namespace

LRESULT FomEnumObjects(FormObject* object, FormObject* excluded, BOOL recurse, FOMENUMPROC callback, LPARAM p1,
                       LPARAM p2, WORD flags) {
  if (!object) return 0;
  Walk w{excluded, recurse != 0, callback, p1, p2, flags, ChildFilter(flags)};
  // The start object is not put to Selected: a count of marked objects includes it even when it is
  // unmarked.
  if ((flags & FOME_INCLUDESELF) && object != excluded && FrtIsFormObject(object)) HandleOne(w, object);
  if (!w.stopped) WalkChildren(w, object);
  // Without counting, the result is the last callback's answer, or 0 when no callback ran.
  return (flags & FOME_COUNT) ? w.count : w.last;
}

// Tries each windowed child before that child's own children and returns the first match. Deeper
// objects are not searched, so the names made unique below are unique within these two levels
// only.
FormObject* FomFindChildByName(FormObject* object, LPCSTR name) {
  if (!object || !name) return nullptr;
  for (FormObject* c = FomFirstChild(object, 1); c; c = FomNextSibling(c, 1)) {
    if (NameIs(c, name)) return c;
    for (FormObject* g = FomFirstChild(c, 1); g; g = FomNextSibling(g, 1))
      if (NameIs(g, name)) return g;
  }
  return nullptr;
}

int FomCountObjects(FormObject* object) {
  int n = 0;
  for (FormObject* c = FomFirstChild(object, 1); c; c = FomNextSibling(c, 1)) {
    ++n;
    for (FormObject* g = FomFirstChild(c, 1); g; g = FomNextSibling(g, 1)) ++n;
  }
  return n;
}

LPSTR FomGetColumnRef(const FormObject* object, LPSTR buffer) { return ColumnRef(object, buffer, false); }
LPSTR FomGetQualifiedColumnRef(const FormObject* object, LPSTR buffer) { return ColumnRef(object, buffer, true); }

BOOL FomSetValueForColumn(FormObject* parent, void* value, LPCSTR columnRef) {
  if (!parent || !columnRef) return FALSE;
  char ref[FOM_COLUMNREFSIZE];
  for (FormObject* c = FomFirstChild(parent, 1); c; c = FomNextSibling(c, 1)) {
    // Stores the pointer itself as the property, not the data behind it. Every direct child with
    // this column gets it; a failure ends the loop with the earlier ones already set, and no match
    // at all still gives TRUE.
    if (FomGetColumnRef(c, ref) && lstrcmp(ref, columnRef) == 0 && !FomSetProp(c, FOMP_VALUE, &value, sizeof value))
      return FALSE;
  }
  return TRUE;
}

BOOL FomGetLogFont(const FormObject* object, LOGFONT* font, const FomFontRecord* record) {
  if (!font) return FALSE;
  FomFontRecord own;
  if (object) {
    const FormObject* holder = object;
    // A column, known by its window's type or by its object type, is shown in its parent's font.
    if ((object->window && JFEDWINDOWTYPE(object->window) == JFED_KIND_COLUMN) || object->type == FOMT_COLUMN)
      holder = object->parent;
    if (FomGetProp(holder, FOMP_FONT, &own, sizeof own) != sizeof own) return FALSE;
    // The object's own font takes the place of the record passed in, which counts only without an
    // object.
    record = &own;
  }
  if (!record) return FALSE;
  std::memset(font, 0, sizeof *font);
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // A negative height asks for character height rather than cell height. 10 points at 96 dpi give
  // 96 * 10 / 72 = 13.3, rounded to -13.
  font->lfHeight = -MulDiv(dpi, record->pointSize, 72);
  font->lfWeight = (record->style & JFED_FONT_BOLD) ? 700 : 400;
  font->lfItalic = record->style & JFED_FONT_ITALIC;
  font->lfUnderline = record->style & JFED_FONT_UNDERLINE;
  font->lfStrikeOut = record->style & JFED_FONT_STRIKEOUT;
  lstrcpyn(font->lfFaceName, record->faceName, sizeof font->lfFaceName);
  return TRUE;
}

// The result points into the column array; `index` is written only on a match.
void* FormFindTableColumn(HTBLCOLARRAY columns, LPCSTR name, int* index) {
  if (!columns || !name) return nullptr;
  int n = TBLCOLARRAYSIZE(columns);
  for (int i = 0; i < n; ++i) {
    LPTBLCOLUMN c = TBLCOLARRAYDREF(columns, i);
    if (c && lstrcmp(c->name, name) == 0) {
      if (index) *index = i;
      return c;
    }
  }
  return nullptr;
}

WORD FormGetTableColumnId(HTBLCOLARRAY columns, LPCSTR name) {
  auto* c = static_cast<LPTBLCOLUMN>(FormFindTableColumn(columns, name, nullptr));
  return c ? c->flags : 0;
}

BOOL FomMakeUniqueName(FormObject* form, LPSTR name) {
  if (!name || !*name) return FALSE;
  char base[FOM_NAMESIZE];
  // The base is kept apart because `name` is overwritten with each attempt.
  lstrcpyn(base, name, sizeof base);
  if (form && FomFindChildByName(form, base)) {
    // If "Field" is taken, "Field0" is tried, then "Field1", until one is free. A name that is
    // free from the start is left as it is.
    for (unsigned n = 0;; ++n) {
      NameWithNumber(name, base, n);
      if (!FomFindChildByName(form, name)) break;
    }
  }
  return TRUE;
}

BOOL FomMakeDefaultName(FormObject* object, LPSTR name) {
  if (!object || !name) return FALSE;
  int classIndex = object->classIndex;
  char className[40] = "";
  FomGetClassName(classIndex, className);
  FormObject* form = FrtFindFormObject(object);
  unsigned number = FomGetClassNameCounter(classIndex);
  // The counter holds the last number given out: at 3 the first attempt is 4, and if that is taken
  // 5 is used and stored. Without a form the first attempt stands.
  do {
    NameWithNumber(name, className, ++number);
  } while (form && FomFindChildByName(form, name));
  FomSetClassNameCounter(classIndex, static_cast<WORD>(number));
  return TRUE;
}

void FomDeleteTemporaryObjects(FormObject* object) {
  if (!object) return;
  // Follows the plain links instead of a filtered walk, so children without a window are reached
  // as well.
  for (FormObject* c = object->firstChild; c;) {
    FormObject* next = c->nextSibling;
    // Goes down first, so temporary objects below a kept object are removed too, and those below a
    // temporary one go before it.
    FomDeleteTemporaryObjects(c);
    // A temporary object without a window (a table window's hidden column) goes too, or
    // every switch to run mode would add another.
    if (c->flags & FOMF_NOSAVE) {
      if (c->window)
        FrtDeleteObjectWindow(c->window, 0);
      else
        FomDestroyObject(c);
    }
    c = next;
  }
}

BOOL FomCollectFont(FormObject* object, FomFontSummary* summary) {
  FomFontRecord font;
  FomColors colors;
  if (!object || !summary || !ReadFontAndColors(object, &font, &colors)) return FALSE;
  // Reduced to 0 or 1 and paired by index with the summary's fields, so that 2 is free to mean
  // mixed.
  BYTE styles[4] = {BYTE((font.style & JFED_FONT_BOLD) != 0), BYTE((font.style & JFED_FONT_ITALIC) != 0),
                    BYTE((font.style & JFED_FONT_UNDERLINE) != 0), BYTE((font.style & JFED_FONT_STRIKEOUT) != 0)};
  BYTE* merged[4] = {&summary->bold, &summary->italic, &summary->underline, &summary->strikeout};
  font.faceName[sizeof font.faceName - 1] = 0;
  // State 0 marks an empty summary: the first object's values are taken over as they are, and
  // later objects are only compared with them.
  if (summary->state == 0) {
    summary->pointSize = font.pointSize;
    lstrcpyn(summary->faceName, font.faceName, sizeof summary->faceName);
    summary->textColor = static_cast<LONG>(colors.text);
    for (int i = 0; i < 4; ++i) *merged[i] = styles[i];
    summary->state = 1;
    return TRUE;
  }
  // A difference turns the value into its mixed mark: size 0, empty face name, colour -1, style 2.
  // The marks last: after 10 and 12 points the size is 0, and another 10 does not bring it back.
  if (summary->pointSize != font.pointSize) summary->pointSize = 0;
  if (summary->faceName[0] && lstrcmp(summary->faceName, font.faceName) != 0) summary->faceName[0] = 0;
  if (summary->textColor != static_cast<LONG>(colors.text)) summary->textColor = -1;
  for (int i = 0; i < 4; ++i)
    if (*merged[i] != styles[i]) *merged[i] = 2;
  return TRUE;
}

BOOL FomCollectMarkedFont(FormObject* form, FormObject* single, FomFontSummary* summary) {
  if (!form || !summary) return FALSE;
  // Zeroing sets state 0, so the first object read fills the summary; with nothing marked it stays
  // that way and the result is TRUE.
  std::memset(summary, 0, sizeof *summary);
  // With exactly one marked object the caller's `single` is read directly, without a check that it
  // is the marked one.
  if (single && CountMarked(form) == 1) return FomCollectFont(single, summary);
  return ForMarkedTwoLevels(form, [&](FormObject* o) { return FomCollectFont(o, summary) != 0; });
}

BOOL FomApplyFont(FormObject* object, const FomFontSummary* summary) {
  if (!object || !summary) return FALSE;
  FomFontRecord font{};
  FomColors colors{};
  // An empty summary starts the merge from the object's default colours and a zeroed font;
  // otherwise it starts from the object's present font and colours.
  if (summary->state == 0) {
    colors.text = static_cast<COLORREF>(FomSendMessage(object, FOMM_GETDEFTEXTCOLOR, 0, 0));
    colors.background = static_cast<COLORREF>(FomSendMessage(object, FOMM_GETDEFBKCOLOR, 0, 0));
  } else if (!ReadFontAndColors(object, &font, &colors)) {
    return FALSE;
  }
  FrtMergeDisplayFont(summary, &font);
  FrtMergeDisplayColor(summary, &colors);
  FomSendMessage(object, FOMM_SETCOLORS, reinterpret_cast<LPARAM>(&colors), 0);
  FomSendMessage(object, FOMM_SETFONT, reinterpret_cast<LPARAM>(&font), 1);
  return TRUE;
}

BOOL FomApplyMarkedFont(FormObject* form, FormObject* single, const FomFontSummary* summary) {
  if (!form || !summary) return FALSE;
  if (single && CountMarked(form) == 1) return FomApplyFont(single, summary);
  // Stops at the first object that fails; those before it keep the new font.
  return ForMarkedTwoLevels(form, [&](FormObject* o) { return FomApplyFont(o, summary) != 0; });
}
