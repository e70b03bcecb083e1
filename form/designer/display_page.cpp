// The display page (display_page.h): display records read into and written from the
// kind-independent summary, and the engine that fills a display dialog from one or all
// marked objects and applies it back.
#include "form/designer/display_page.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/core/form_strlist.h"
#include "form/designer/design_edit.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_formed.h"

namespace {

#pragma pack(push, 1)
// On-disk layouts of the display property, with no padding between members. The format array may
// be filled to its last byte without a terminating zero, which is why reading goes through
// CopyFormat.
struct FieldRecord {  // DPK_FIELD, DPK_TABLECOLUMN
  WORD alignment;
  WORD flags;
  char format[DP_FORMATSIZE];
};
// With default packing the DWORD would move from offset 2 to offset 4 and the record would grow
// from 6 to 8 bytes.
struct LineRecord {
  WORD thickness;
  DWORD style;
};
struct StaticRecord {
  WORD alignment;
  WORD secondAlignment;
};
struct ListRecord {
  WORD flags;
  char format[DP_FORMATSIZE];
};
struct FrameRecord {  // DPK_FRAME, DPK_PICTURE
  WORD flags;
  WORD thickness;
  DWORD style;
};
#pragma pack(pop)
// Reading compares the stored length with these sizes exactly, so a changed size makes existing
// records read as empty. The numbers also fix DP_FORMATSIZE at 40: 44 less two words, and 42 less
// one.
static_assert(sizeof(FieldRecord) == 44 && sizeof(LineRecord) == 6 && sizeof(StaticRecord) == 4 &&
              sizeof(ListRecord) == 42 && sizeof(FrameRecord) == 8);

// The record's size for the kind, 0 for an unknown kind.
int RecordSize(WORD kind) {
  // Both the read and the write take their length from here, so a new kind needs a case here as
  // well as in their own switches. Without one, reading gives a zeroed summary and writing returns
  // FALSE.
  switch (kind) {
    case DPK_TABLECOLUMN: case DPK_FIELD: return sizeof(FieldRecord);
    case DPK_LINE: return sizeof(LineRecord);
    case DPK_BUTTON: case DPK_TABLE: return sizeof(WORD);
    case DPK_STATIC: return sizeof(StaticRecord);
    case DPK_LIST: return sizeof(ListRecord);
    case DPK_FRAME: case DPK_PICTURE: return sizeof(FrameRecord);
  }
  return 0;
}

// The kinds whose class stores its record and shows it (FOMM_SETDISPLAY).
bool WrittenByClass(WORD kind) { return kind != DPK_FIELD && kind != DPK_STATIC && kind != DPK_LIST; }

// The target must hold DP_FORMATSIZE + 1 bytes, because the terminator goes behind the last copied
// byte. A source without a terminator therefore still gives a proper string.
void CopyFormat(char* to, const char* from) {
  std::memcpy(to, from, DP_FORMATSIZE);
  to[DP_FORMATSIZE] = 0;
}

}  // namespace

// The summary is cleared before anything can fail, so a null object, an unknown kind or a record
// of the wrong length leaves it zeroed. Fields that the kind's record lacks stay zero too. Callers
// get no failure result and can't tell an empty record from an absent one.
void FetReadDisplayRecord(const FormObject* object, WORD kind, DisplaySummary* s) {
  if (!s) return;
  std::memset(s, 0, sizeof *s);
  int size = RecordSize(kind);
  // The field record is the largest of the layouts, so its size serves for every kind. The packed
  // structs have an alignment of 1 and can be laid over the byte buffer.
  BYTE record[sizeof(FieldRecord)] = {};
  // A record shorter than its kind's (a damaged file) reads as none.
  if (!object || !size || FomGetProp(object, FOMP_DISPLAY, record, static_cast<SHORT>(size)) != size) return;
  switch (kind) {
    case DPK_TABLECOLUMN: case DPK_FIELD: {
      auto* r = reinterpret_cast<const FieldRecord*>(record);
      s->alignment = r->alignment;
      s->flags = r->flags;
      CopyFormat(s->format, r->format);
      break;
    }
    case DPK_LINE: {
      auto* r = reinterpret_cast<const LineRecord*>(record);
      s->thickness = r->thickness;
      s->style = r->style;
      break;
    }
    case DPK_BUTTON: case DPK_TABLE: std::memcpy(&s->flags, record, sizeof(WORD)); break;
    case DPK_STATIC: {
      auto* r = reinterpret_cast<const StaticRecord*>(record);
      s->alignment = r->alignment;
      s->secondAlignment = r->secondAlignment;
      break;
    }
    case DPK_LIST: {
      auto* r = reinterpret_cast<const ListRecord*>(record);
      s->flags = r->flags;
      CopyFormat(s->format, r->format);
      break;
    }
    case DPK_FRAME: case DPK_PICTURE: {
      auto* r = reinterpret_cast<const FrameRecord*>(record);
      s->flags = r->flags;
      s->thickness = r->thickness;
      s->style = r->style;
      break;
    }
  }
}

// The inverse of FetReadDisplayRecord: it stores the members that belong to the kind and ignores
// the rest of the summary. It replaces the whole record, so a caller who wants to change one
// member must read the summary first and pass it back modified.
BOOL FetWriteDisplayRecord(FormObject* object, WORD kind, const DisplaySummary* s) {
  int size = RecordSize(kind);
  if (!object || !s || !size) return FALSE;
  // Zeroing the buffer means the bytes behind a short format string are stored as zeros and not as
  // stack contents.
  BYTE record[sizeof(FieldRecord)] = {};
  switch (kind) {
    case DPK_TABLECOLUMN: case DPK_FIELD: {
      auto* r = reinterpret_cast<FieldRecord*>(record);
      r->alignment = s->alignment;
      r->flags = s->flags;
      // lstrcpyn counts the terminator in its limit, so at most 39 characters of the format are
      // stored. ReadControls applies the same limit when it takes a format from the combo.
      lstrcpyn(r->format, s->format, DP_FORMATSIZE);
      break;
    }
    case DPK_LINE: {
      auto* r = reinterpret_cast<LineRecord*>(record);
      r->thickness = s->thickness;
      r->style = s->style;
      break;
    }
    case DPK_BUTTON: case DPK_TABLE: std::memcpy(record, &s->flags, sizeof(WORD)); break;
    case DPK_STATIC: {
      auto* r = reinterpret_cast<StaticRecord*>(record);
      r->alignment = s->alignment;
      r->secondAlignment = s->secondAlignment;
      break;
    }
    case DPK_LIST: {
      auto* r = reinterpret_cast<ListRecord*>(record);
      r->flags = s->flags;
      lstrcpyn(r->format, s->format, DP_FORMATSIZE);
      break;
    }
    case DPK_FRAME: case DPK_PICTURE: {
      auto* r = reinterpret_cast<FrameRecord*>(record);
      r->flags = s->flags;
      r->thickness = s->thickness;
      r->style = s->style;
      break;
    }
  }
  // The class receives a pointer into this stack frame without a length. The pointer is valid only
  // during the call, and the class has to know the layout from its own kind.
  if (WrittenByClass(kind)) return FomSendMessage(object, FOMM_SETDISPLAY, reinterpret_cast<LPARAM>(record), 1) != 0;
  return FomSetProp(object, FOMP_DISPLAY, record, static_cast<SHORT>(size));
}

// ---- The engine ----

namespace {

// These attributes share bit 0 of the record's flags word; which one is meant depends on the kind.
// A descriptor's mask should name no more than one of them, since applying writes them in turn to
// the same bit.
constexpr DWORD kFlagBit0Attrs = DPA_MASKED | DPA_VSCROLL | DPA_LABELLEFT | DPA_SORTED | DPA_CORNERS | DPA_OVERFLOW;
// Attributes shown as check boxes. Their value is 0 or 1, or 2 when the marked objects differ.
// DPA_CASE is handled apart, because it covers two boxes.
constexpr DWORD kCheckAttrs = DPA_HIDDEN | DPA_MASKED | DPA_VSCROLL | DPA_LABELLEFT | DPA_SORTED | DPA_SCALE |
                              DPA_ASOBJECT | DPA_TABLEOPTIONS | DPA_OVERFLOW;
constexpr DWORD kRadioAttrs = DPA_ALIGN | DPA_VALIGN | DPA_CORNERS;
// Attributes kept in the display record. A mask with none of them lets ReadObject return without
// reading the record.
constexpr DWORD kSummaryAttrs = DPA_ALIGN | DPA_VALIGN | DPA_THICKNESS | DPA_BORDERSTYLE | DPA_FORMAT | DPA_CASE |
                                kFlagBit0Attrs | DPA_TABLEOPTIONS;
// The bits that count as attributes when deciding whether a walk still has work to do. Height has
// a flag of its own, because DPA_POSITION in the flags stands for the width alone once several
// objects are merged.
constexpr DWORD kAttrFlags = 0x03FFFFFFL | DPS_HEIGHT;
// The table-option boxes of the descriptor stand for these flag bits, in order.
constexpr int kOptionBits[7] = {0, 3, 1, 2, 4, 5, 6};

// The argument must have exactly one bit set, as the result indexes the values array. For example,
// an attribute of 0x8 gives index 3.
int BitOf(DWORD attr) { return std::countr_zero(attr); }
WORD& Value(DisplayPageState* s, DWORD attr) { return s->values[BitOf(attr)]; }

// The check box of a check-box attribute.
WORD CheckId(const DisplayPageDesc& d, DWORD attr) {
  switch (attr) {
    case DPA_HIDDEN: return d.hiddenCheck;
    case DPA_MASKED: return d.maskedCheck;
    case DPA_VSCROLL: return d.vscrollCheck;
    case DPA_LABELLEFT: return d.labelLeftCheck;
    case DPA_SORTED: return d.sortedCheck;
    case DPA_SCALE: return d.scaleCheck;
    case DPA_ASOBJECT: return d.asObjectCheck;
    case DPA_OVERFLOW: return d.overflowCheck;
  }
  // Anything not caught above is taken for a table option. The table maps box to bit, so it is
  // searched backwards: bit 3 is found at index 1 and gives tableOptionChecks[1].
  int bit = BitOf(attr) - BitOf(DPA_TABLEOPTION0);
  for (int i = 0; i < 7; ++i)
    if (kOptionBits[i] == bit) return d.tableOptionChecks[i];
  return 0;
}

// The object's colours. One without colours of its own shows its class's defaults: read
// as zeros they would show (and OK would store) black on black.
FomColors ColorsOf(FormObject* o) {
  // The property must have exactly the size of FomColors to count as the object's own colours;
  // otherwise both colours come from the class, never one of each.
  FomColors colors{};
  if (FomGetProp(o, FOMP_COLORS, &colors, sizeof colors) == sizeof colors) return colors;
  return FomColors{static_cast<COLORREF>(FomSendMessage(o, FOMM_GETDEFTEXTCOLOR, 0, 0)),
                   static_cast<COLORREF>(FomSendMessage(o, FOMM_GETDEFBKCOLOR, 0, 0))};
}

// The object's value of every attribute of the mask.
void ReadObject(FormObject* o, DisplayPageState* v) {
  DWORD mask = v->mask;
  if (mask & DPA_POSITION) {
    FomRect r{};
    FomGetProp(o, FOMP_RECT, &r, sizeof r);
    v->top = r.top;
    v->left = r.left;
    v->width = static_cast<SHORT>(r.right - r.left);
    v->height = static_cast<SHORT>(r.bottom - r.top);
    // For a column, top carries its position in the table, or 0 without a window. Height repeats
    // the width, so that in Merge the height flag falls together with the width flag and the
    // rectangle's real height plays no part.
    if (v->kind == DPK_TABLECOLUMN) {
      v->top = o->window ? static_cast<SHORT>(SendMessage(o->window, TBLM_GETCOLUMNPOS, 0, 0)) : 0;
      v->height = v->width;
    }
  }
  if (mask & DPA_HIDDEN) Value(v, DPA_HIDDEN) = FomTestFlags(o, FOMF_HIDDEN) ? 1 : 0;
  if (mask & (DPA_FORECOLOR | DPA_BACKCOLOR)) {
    FomColors colors = ColorsOf(o);
    v->firstColor = colors.text;
    v->secondColor = colors.background;
  }
  for (DWORD attr : {DPA_SCALE, DPA_ASOBJECT}) {
    if (!(mask & attr)) continue;
    // The preset 1 stands when the object has no such property, so a picture without the setting
    // shows as checked. FetApplyDisplayAttrs presets the scale in the same way.
    WORD value = 1;
    FomGetProp(o, attr == DPA_SCALE ? FOMP_PICTURESCALE : FOMP_PICTUREASOBJECT, &value, sizeof value);
    Value(v, attr) = value ? 1 : 0;
  }
  if (!(mask & kSummaryAttrs)) return;
  DisplaySummary s;
  FetReadDisplayRecord(o, v->kind, &s);
  Value(v, DPA_ALIGN) = s.alignment;
  Value(v, DPA_VALIGN) = s.secondAlignment;
  Value(v, DPA_THICKNESS) = s.thickness;
  v->style = s.style;
  std::memcpy(v->format, s.format, sizeof v->format);
  Value(v, DPA_CASE) = (s.flags & DPF_UPPER) ? 1 : 0;
  v->lowerCase = (s.flags & DPF_LOWER) ? 1 : 0;
  // Every bit 0 attribute gets the same value here; the mask later picks the one that belongs to
  // the page.
  for (DWORD attr = DPA_MASKED; attr <= DPA_OVERFLOW; attr <<= 1)
    if (attr & kFlagBit0Attrs) Value(v, attr) = (s.flags & DPF_BIT0) ? 1 : 0;
  // Values are stored by flag bit, not by box order: flags of 0x0A set options 1 and 3 to 1 and
  // the others to 0. CheckId does the mapping to boxes.
  for (int bit = 0; bit < 7; ++bit) Value(v, DPA_TABLEOPTION0 << bit) = (s.flags >> bit) & 1;
}

// Leaves in `s` only what it shares with the object's values `v`.
void Merge(DisplayPageState* s, const DisplayPageState& v) {
  auto differ = [&](DWORD attr, bool differs) {
    if (!(s->mask & attr) || !differs) return;
    s->flags &= ~attr;
    if (attr & (kCheckAttrs | kRadioAttrs)) Value(s, attr) = 2;
  };
  // Only sizes are compared. Several objects never share a position on the page, so differing left
  // or top values don't matter.
  if ((s->mask & DPA_POSITION) && s->width != v.width) s->flags &= ~DPA_POSITION;
  if ((s->mask & DPA_POSITION) && s->height != v.height) s->flags &= ~DPS_HEIGHT;
  for (DWORD attr = DPA_HIDDEN; attr <= DPA_OVERFLOW; attr <<= 1)
    if (attr & (kCheckAttrs | kRadioAttrs | DPA_THICKNESS)) differ(attr, s->values[BitOf(attr)] != v.values[BitOf(attr)]);
  // Upper and lower case form one attribute: a difference in either makes both boxes mixed.
  if ((s->mask & DPA_CASE) && (Value(s, DPA_CASE) != v.values[BitOf(DPA_CASE)] || s->lowerCase != v.lowerCase)) {
    s->flags &= ~DPA_CASE;
    Value(s, DPA_CASE) = s->lowerCase = 2;
  }
  differ(DPA_FORECOLOR, s->firstColor != v.firstColor);
  differ(DPA_BACKCOLOR, s->secondColor != v.secondColor);
  differ(DPA_BORDERSTYLE, s->style != v.style);
  differ(DPA_FORMAT, std::strcmp(s->format, v.format) != 0);
}

// Zero initialisation matters to the callers: no flag is set, and the empty format is what
// ReadControls applies for the first combo entry. A negative count becomes 0, which makes the step
// functions refuse every object.
DisplayPageState NewState(const DisplayPageDesc& d, int marked) {
  DisplayPageState s{};
  s.objectsLeft = static_cast<WORD>(marked > 0 ? marked : 0);
  s.mask = d.mask;
  s.kind = d.kind;
  return s;
}

// Every marked windowed child of the form (and, for table columns, of its table windows).
void WalkMarked(FormObject* form, DisplayPageState* s, LRESULT (*step)(FormObject*, DisplayPageState*)) {
  // The enumeration takes a lambda without captures, so the step reaches it through this static. A
  // step must not start another walk, as that would replace the step of the walk in progress.
  static LRESULT (*g_step)(FormObject*, DisplayPageState*);
  g_step = step;
  // The walk ends as soon as a step returns 0. Both step functions use that when their object
  // count runs out or no attribute is left to handle.
  FomEnumObjects(
      form, nullptr, s->kind == DPK_TABLECOLUMN, [](FormObject* o, LPARAM p1, LPARAM) -> LRESULT {
        return g_step(o, reinterpret_cast<DisplayPageState*>(p1));
      },
      reinterpret_cast<LPARAM>(s), 0, FOME_MARKED | FOME_WINDOWED | FOME_STOPONZERO);
}

void Enable(HWND dialog, WORD id, bool on) {
  // An id of 0 or a control missing from the dialog is skipped, so a descriptor may leave out
  // labels and units.
  if (HWND w = id ? GetDlgItem(dialog, id) : nullptr) EnableWindow(w, on ? TRUE : FALSE);
}

void SetCoordText(HWND dialog, WORD id, int coord) {
  char text[16] = "";
  JFEDSTROFCOORD(coord, text, sizeof text);
  SetDlgItemText(dialog, id, text);
}

// The edit's text (at most `size` - 1 bytes), leading and trailing blanks dropped.
std::string EditText(HWND dialog, WORD id) {
  char text[120] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  std::string s = text;
  // For two blanks, "12" and a tab, first is 2 and last is 3, which gives the two characters "12".
  // Text of blanks alone finds no first character and becomes empty.
  size_t first = s.find_first_not_of(" \t"), last = s.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// A coordinate entry; false when it is not one.
bool ReadCoord(HWND dialog, WORD id, int* coord) {
  // An empty entry is a failure here. Callers that accept an empty entry must test EditText
  // themselves beforehand.
  std::string text = EditText(dialog, id);
  return !text.empty() && JFEDCOORDOFSTR(text.c_str(), coord);
}

// The negative control id is the error result passed up through FetApplyDisplayPage, while 0 means
// success. The mask decides only whether the focus also moves to the entry.
int Fail(HWND dialog, const DisplayPageDesc& d, WORD id) {
  if (d.mask & DPA_REPORTERRORS)
    if (HWND edit = GetDlgItem(dialog, id)) {
      SetFocus(edit);
      SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, -1));
    }
  return -static_cast<int>(id);
}

// The item data of the combo's selection; false without one.
bool SelectedData(HWND dialog, WORD id, DWORD* data) {
  HWND combo = id ? GetDlgItem(dialog, id) : nullptr;
  // A missing combo is treated like one without a selection, and `data` is then left untouched.
  LRESULT i = combo ? SendMessage(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (i < 0) return false;
  *data = static_cast<DWORD>(SendMessage(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
  return true;
}

// What the controls hold definitely: the apply flags and their values.
DisplayPageState ReadControls(HWND dialog, const DisplayPageDesc& d, int marked) {
  DisplayPageState s = NewState(d, marked);
  for (DWORD attr = DPA_HIDDEN; attr <= DPA_OVERFLOW; attr <<= 1) {
    if (!(d.mask & attr & kCheckAttrs)) continue;
    UINT state = IsDlgButtonChecked(dialog, CheckId(d, attr));
    // State 2 is the grey state that FetFillDisplayPage gives to boxes whose objects differ.
    // Leaving it out keeps an untouched mixed box from overwriting them.
    if (state > 1) continue;
    Value(&s, attr) = static_cast<WORD>(state);
    s.flags |= attr;
  }
  if (d.mask & DPA_CASE) {
    UINT upper = IsDlgButtonChecked(dialog, d.upperCheck), lower = IsDlgButtonChecked(dialog, d.lowerCheck);
    // Both boxes must be definite, because applying replaces both case bits together.
    if (upper <= 1 && lower <= 1) {
      Value(&s, DPA_CASE) = static_cast<WORD>(upper);
      s.lowerCase = static_cast<WORD>(lower);
      s.flags |= DPA_CASE;
    }
  }
  // The group's ids must run without gaps, since the value is the distance from the first. With
  // ids 201 to 203 and 202 checked, the value is 1. The fill side adds the same offset back.
  auto radio = [&](DWORD attr, WORD first, WORD last) {
    if (!(d.mask & attr) || !first || last < first) return;
    for (WORD id = first; id <= last; ++id)
      if (IsDlgButtonChecked(dialog, id) == 1) {
        Value(&s, attr) = static_cast<WORD>(id - first);
        s.flags |= attr;
        return;
      }
  };
  radio(DPA_ALIGN, d.alignFirst, d.alignLast);
  radio(DPA_VALIGN, d.valignFirst, d.valignLast);
  if (d.mask & DPA_CORNERS) {
    if (IsDlgButtonChecked(dialog, d.cornersRounded) == 1)
      Value(&s, DPA_CORNERS) = 1, s.flags |= DPA_CORNERS;
    else if (IsDlgButtonChecked(dialog, d.cornersSquare) == 1)
      Value(&s, DPA_CORNERS) = 0, s.flags |= DPA_CORNERS;
  }
  DWORD data = 0;
  if ((d.mask & DPA_THICKNESS) && SelectedData(dialog, d.thicknessCombo, &data))
    Value(&s, DPA_THICKNESS) = static_cast<WORD>(data), s.flags |= DPA_THICKNESS;
  if ((d.mask & DPA_FORECOLOR) && SelectedData(dialog, d.firstColorCombo, &data))
    s.firstColor = data, s.flags |= DPA_FORECOLOR;
  if ((d.mask & DPA_BACKCOLOR) && SelectedData(dialog, d.secondColorCombo, &data))
    s.secondColor = data, s.flags |= DPA_BACKCOLOR;
  if ((d.mask & DPA_BORDERSTYLE) && SelectedData(dialog, d.borderStyleCombo, &data))
    s.style = data, s.flags |= DPA_BORDERSTYLE;
  if (d.mask & DPA_FORMAT) {
    HWND combo = GetDlgItem(dialog, d.formatCombo);
    LRESULT i = combo ? SendMessage(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
    // Entry 0 is the "no input mask" text that FetFillFormatCombo adds first. Its wording is not
    // copied; the format stays empty, and the flag makes applying clear the stored one.
    if (i == 0) {
      s.flags |= DPA_FORMAT;
    } else if (i > 0 && SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) <= DP_FORMATSIZE - 1) {
      SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.format));
      s.flags |= DPA_FORMAT;
    }
  }
  return s;
}

// The pixel rectangle of form coordinates in the object's parent window, as its window
// is placed there.
RECT PixelsOf(const FormObject* o, int left, int top, int right, int bottom) {
  const JFEDCHARBOX* scale = FormScale();
  HWND parent = o->parent ? o->parent->window : nullptr;
  // Coordinates are converted first and the parent's origin is added in pixels afterwards. Without
  // a parent form window the origin is 0, 0.
  POINT origin = parent && JFEDISFEDWINDOW(parent) ? JFEDGETFORMPOINT(parent, 1) : POINT{0, 0};
  return RECT{static_cast<SHORT>(JFEDPIXELOFCOORD(left, JFED_AXIS_X, scale) + origin.x),
              static_cast<SHORT>(JFEDPIXELOFCOORD(top, JFED_AXIS_Y, scale) + origin.y),
              static_cast<SHORT>(JFEDPIXELOFCOORD(right, JFED_AXIS_X, scale) + origin.x),
              static_cast<SHORT>(JFEDPIXELOFCOORD(bottom, JFED_AXIS_Y, scale) + origin.y)};
}

// The object moved or sized to a rectangle of form coordinates: its window to the pixels
// of it, the object to exactly what was typed (pixels read back would round it).
void SetRect(FormObject* o, int left, int top, int right, int bottom) {
  RECT pixels = PixelsOf(o, left, top, right, bottom);
  // The order matters: the exact rectangle is written after the message, so it replaces whatever
  // the message stored from rounded pixels.
  FomSendMessage(o, FOMM_SETRECT, reinterpret_cast<LPARAM>(&pixels), 0);
  FomRect exact{static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(right), static_cast<SHORT>(bottom)};
  FomSetProp(o, FOMP_RECT, &exact, sizeof exact);
}

// A table column's width as its rectangle keeps it (from its left word to its right).
void StoreColumnWidth(FormObject* column, int width, WPARAM which) {
  FomRect r{};
  FomGetProp(column, FOMP_RECT, &r, sizeof r);
  // Only the right edge moves. A column with left 10 and a new width of 50 gets right 60, and its
  // top and bottom stay as read.
  r.right = static_cast<SHORT>(r.left + width);
  FomSetProp(column, FOMP_RECT, &r, sizeof r);
  if (column->window)
    SendMessage(column->window, TBLM_SETCOLUMNWIDTH, which, JFEDPIXELOFCOORD(width, JFED_AXIS_X, FormScale()));
}

// The single object's position entries, checked before anything is written: the column
// position and width of a table column, else the four coordinates.
int ApplyColumnPlace(HWND dialog, const DisplayPageDesc& d, FormObject* column) {
  std::string position = EditText(dialog, d.topEdit);
  // Digits alone are accepted, so there is no sign to handle, and the limit of five keeps the
  // number within what std::stoi can return.
  bool digits = !position.empty() && position.size() <= 5 &&
                position.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) return Fail(dialog, d, d.topEdit);
  int width = 0;
  if (!ReadCoord(dialog, d.widthEdit, &width) || width < 0) return Fail(dialog, d, d.widthEdit);
  HWND table = column->window ? GetParent(column->window) : nullptr;
  if (!table) return 0;
  int count = static_cast<int>(SendMessage(table, TBLM_GETCOLUMNCOUNT, 0, 0));
  // A position past the end means the last column: 12 in a table of 5 columns becomes 4. The inner
  // max keeps the upper bound from going below 0 when the count is 0.
  int to = std::clamp(std::stoi(position), 0, std::max(count - 1, 0));
  // The current position is needed to look up the id, so both are fetched before the column moves.
  auto from = static_cast<WPARAM>(SendMessage(column->window, TBLM_GETCOLUMNPOS, 0, 0));
  // The table answers the column's index; its id is one more.
  auto id = static_cast<WPARAM>(SendMessage(table, TBLM_GETCOLUMNATPOS, from, 0) + 1);
  FomRect r{};
  FomGetProp(column, FOMP_RECT, &r, sizeof r);
  if (width != r.right - r.left) StoreColumnWidth(column, width, id);
  if (static_cast<WPARAM>(to) != from) {
    SendMessage(table, TBLM_SETCOLUMNPOS, id, to);
    // The column's place among its table's children follows, as after a drag.
    FETTABLEWNDPROCNOTIFY(table, TBLN_COLUMNMOVED, static_cast<LPARAM>(id));
  }
  return 0;
}

// Returns 0 or the negative id of the entry that was refused. The four entries and the resulting
// edges are checked before the undo record is opened, so a refusal leaves neither a change nor an
// undo step.
int ApplyRectangle(HWND dialog, const DisplayPageDesc& d, FormObject* form, FormObject* o) {
  bool line = d.kind == DPK_LINE;
  int top = 0, left = 0, width = 0, height = 0;
  const WORD ids[4] = {d.topEdit, d.leftEdit, d.widthEdit, d.heightEdit};
  // The order must match ids: the loop pairs them by index and treats index 2 and up as sizes.
  int* values[4] = {&top, &left, &width, &height};
  for (int i = 0; i < 4; ++i) {
    // A line's end may lie left of or above its start; any other object has a size.
    if (!ReadCoord(dialog, ids[i], values[i]) || (!line && i >= 2 && *values[i] < 0)) return Fail(dialog, d, ids[i]);
  }
  // A line's X2 and Y2 are its right and bottom.
  int right = line ? width : left + width, bottom = line ? height : top + height;
  // FomRect keeps its edges as SHORT, so a larger sum would wrap to a negative edge. Left 32000
  // with width 1000 gives 33000 and is refused at the width entry.
  if (right > 0x7FFF || bottom > 0x7FFF) return Fail(dialog, d, right > 0x7FFF ? d.widthEdit : d.heightEdit);
  FomRect now{};
  FomGetProp(o, FOMP_RECT, &now, sizeof now);
  // An unchanged rectangle returns here, so pressing OK without an edit adds no undo step and
  // sends no message to the object.
  if (now.left == left && now.top == top && now.right == right && now.bottom == bottom) return 0;
  HWND formWindow = FomGetWindow(form);
  HWND holder = formWindow ? GetParent(formWindow) : nullptr;
  if (!holder) return 0;
  // A changed top or left counts as a move even when the size changes with it. The old position
  // has to be recorded before SetRect overwrites it.
  FetUndoBegin(holder, now.top == top && now.left == left ? FET_UNDO_SIZE : FET_UNDO_MOVE);
  FetUndoRecordPosition(o);
  FetUndoEnd();
  SetRect(o, left, top, right, bottom);
  return 0;
}

void ApplyCaption(HWND dialog, const DisplayPageDesc& d, FormObject* o) {
  char caption[255] = "";
  GetDlgItemText(dialog, d.captionEdit, caption, sizeof caption);
  // An object without a caption gets none unless one was typed.
  if (!caption[0] && !FomHasProp(o, FOMP_CAPTION)) return;
  // The property is stored at its full 255 bytes whatever the caption's length, so the buffer is
  // zeroed to give the tail a fixed content.
  char entry[255] = {};
  lstrcpyn(entry, caption, sizeof entry);
  FomSetProp(o, FOMP_CAPTION, entry, sizeof entry);
  FomSendMessage(o, FOMM_SETCAPTION, reinterpret_cast<LPARAM>(caption), 0);
}

}  // namespace

// A null `selected` leaves the combo without a selection, which the page uses for differing
// formats and ReadControls takes as "don't change". An empty string selects entry 0, the one for
// no input mask.
void FetFillFormatCombo(HWND combo, FormObject* form, LPCSTR selected) {
  if (!combo) return;
  char unformatted[64] = "";
  FormLoadString(IDS_FORM_NOINPUTMASK, unformatted, sizeof unformatted);
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(unformatted));
  void* list;
  WORD length;
  // Only a list that ends inside its property is read.
  if (form && FomGetPropPtr(form, FOMP_FORMATLIST, &list, &length) && length >= 2 &&
      static_cast<const char*>(list)[length - 1] == 0 && static_cast<const char*>(list)[length - 2] == 0)
    FormStrListFillControl(combo, static_cast<LPCSTR>(list), FALSE, TRUE);
  if (!selected) return;
  int select = 0;
  auto count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
  // The search starts behind the no-mask entry, so a format that happens to have the same wording
  // is not confused with it. An empty `selected` skips the loop.
  for (int i = 1; i < count && !select && selected[0]; ++i) {
    char text[256] = "";
    // CB_GETLBTEXT takes no buffer size, so the length has to be checked first. It excludes the
    // terminator, hence 255 characters still fit and 256 are skipped.
    if (SendMessage(combo, CB_GETLBTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof text)) continue;
    SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    if (std::strcmp(text, selected) == 0) select = i;
  }
  SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

// Step function of the fill walk, also called directly for a single object. The first object
// replaces the state and the later ones are merged into it. The result is 0, ending the walk, once
// no attribute is shared any more or the expected number of objects has been seen.
LRESULT FetCollectDisplayAttrs(FormObject* object, DisplayPageState* s) {
  if (!object || !s || !s->objectsLeft) return 0;
  --s->objectsLeft;
  DisplayPageState v{};
  v.mask = s->mask;
  v.kind = s->kind;
  ReadObject(object, &v);
  if (s->flags & DPS_FIRST) {
    // Copying `v` over the state would lose the remaining count, so it is put back. The copy also
    // drops DPS_FIRST, and the flags then start with everything in the mask regarded as shared.
    DisplayPageState kept = *s;
    *s = v;
    s->objectsLeft = kept.objectsLeft;
    s->flags = (s->mask & kAttrFlags) | ((s->mask & DPA_POSITION) ? DPS_HEIGHT : 0);
  } else {
    Merge(s, v);
  }
  return (s->flags & kAttrFlags) && s->objectsLeft ? 1 : 0;
}

int FetFillDisplayPage(HWND dialog, FormObject* form, FormObject* current, int marked, const DisplayPageDesc* desc) {
  if (!dialog || !desc) return marked;
  const DisplayPageDesc& d = *desc;
  DisplayPageState s = NewState(d, marked);
  s.flags = DPS_FIRST;
  if (marked > 1) {
    // Several lines cannot share their ends: their coordinates are left alone.
    if (d.kind == DPK_LINE) s.mask &= ~DPA_POSITION;
    WalkMarked(form, &s, FetCollectDisplayAttrs);
    // The descriptor's mask is tested, not the state's: for several lines the state has lost
    // DPA_POSITION, but their entries must still be emptied and disabled.
    if (d.mask & DPA_POSITION) {
      bool line = d.kind == DPK_LINE;
      for (WORD id : {d.topEdit, d.leftEdit, d.topLabel, d.leftLabel, d.topUnit, d.leftUnit, d.positionGroup}) {
        if (id == d.topEdit || id == d.leftEdit) SetDlgItemText(dialog, id, "");
        Enable(dialog, id, false);
      }
      if (line) {
        for (WORD id : {d.widthEdit, d.heightEdit, d.widthLabel, d.heightLabel, d.widthUnit, d.heightUnit, d.sizeGroup}) {
          if (id == d.widthEdit || id == d.heightEdit) SetDlgItemText(dialog, id, "");
          Enable(dialog, id, false);
        }
      } else {
        if (s.flags & DPA_POSITION) SetCoordText(dialog, d.widthEdit, s.width); else SetDlgItemText(dialog, d.widthEdit, "");
        if (d.kind != DPK_TABLECOLUMN) {
          if (s.flags & DPS_HEIGHT) SetCoordText(dialog, d.heightEdit, s.height); else SetDlgItemText(dialog, d.heightEdit, "");
        }
      }
    }
    if (d.mask & DPA_CAPTION) {
      Enable(dialog, d.captionEdit, false);
      Enable(dialog, d.captionLabel, false);
    }
  } else {
    // The count passed in may be 0 while there is a current object; setting it to 1 lets the
    // collect step accept that object.
    s.objectsLeft = 1;
    if (current) FetCollectDisplayAttrs(current, &s);
    if (current && (d.mask & DPA_POSITION)) {
      if (d.kind == DPK_TABLECOLUMN) {
        SetDlgItemInt(dialog, d.topEdit, static_cast<WORD>(s.top), FALSE);
        SetCoordText(dialog, d.widthEdit, s.width);
      } else {
        bool line = d.kind == DPK_LINE;
        SetCoordText(dialog, d.topEdit, s.top);
        SetCoordText(dialog, d.leftEdit, s.left);
        // The state holds width and height, but a line shows its end point. Left 10 and width 40
        // appear as 50, which ApplyRectangle reads back as the right edge.
        SetCoordText(dialog, d.widthEdit, line ? s.left + s.width : s.width);
        SetCoordText(dialog, d.heightEdit, line ? s.top + s.height : s.height);
      }
    }
    if (current && (d.mask & DPA_CAPTION)) {
      // 254 characters and the terminator fill the 255-byte buffer with which ApplyCaption reads
      // the entry.
      SendDlgItemMessage(dialog, d.captionEdit, EM_LIMITTEXT, 254, 0);
      char caption[255] = "";
      if (FomGetProp(current, FOMP_CAPTION, caption, sizeof caption) <= 0) caption[0] = 0;
      caption[sizeof caption - 1] = 0;
      SetDlgItemText(dialog, d.captionEdit, caption);
    }
  }
  if (s.flags & DPS_FIRST) s.flags = 0;  // nothing visited: nothing shown
  for (DWORD attr = DPA_HIDDEN; attr <= DPA_OVERFLOW; attr <<= 1)
    if (d.mask & attr & kCheckAttrs) CheckDlgButton(dialog, CheckId(d, attr), (s.flags & attr) ? Value(&s, attr) : 2);
  if (d.mask & DPA_CASE) {
    bool shared = s.flags & DPA_CASE;
    CheckDlgButton(dialog, d.upperCheck, shared ? Value(&s, DPA_CASE) : 2);
    CheckDlgButton(dialog, d.lowerCheck, shared ? s.lowerCase : 2);
  }
  auto radio = [&](DWORD attr, WORD first, WORD last) {
    if (!(d.mask & attr) || !(s.flags & attr) || !first) return;
    int id = first + Value(&s, attr);
    // A stored value beyond the group's last button checks nothing. ReadControls then finds no
    // choice, and the stored value survives an OK.
    if (id <= last) CheckRadioButton(dialog, first, last, id);
  };
  radio(DPA_ALIGN, d.alignFirst, d.alignLast);
  radio(DPA_VALIGN, d.valignFirst, d.valignLast);
  if ((d.mask & DPA_CORNERS) && (s.flags & DPA_CORNERS)) {
    CheckDlgButton(dialog, d.cornersRounded, Value(&s, DPA_CORNERS) == 1 ? 1 : 0);
    CheckDlgButton(dialog, d.cornersSquare, Value(&s, DPA_CORNERS) == 0 ? 1 : 0);
  }
  // Without the select flag the lists are still filled, but no shared value is preselected.
  auto select = [&](DWORD attr) -> WORD { return (s.flags & attr) ? FETLIST_SELECT : 0; };
  if (d.mask & DPA_THICKNESS)
    FetFillThicknessList(GetDlgItem(dialog, d.thicknessCombo), Value(&s, DPA_THICKNESS), select(DPA_THICKNESS));
  if (d.mask & DPA_BORDERSTYLE) {
    HWND combo = GetDlgItem(dialog, d.borderStyleCombo);
    if (d.kind == DPK_FRAME || d.kind == DPK_PICTURE)
      FetFillFrameStyleList(combo, s.style, select(DPA_BORDERSTYLE));
    else
      FetFillLineStyleList(combo, s.style, select(DPA_BORDERSTYLE));
  }
  if (d.mask & DPA_FORECOLOR) FetFillColorList(GetDlgItem(dialog, d.firstColorCombo), s.firstColor, select(DPA_FORECOLOR));
  if (d.mask & DPA_BACKCOLOR)
    FetFillColorList(GetDlgItem(dialog, d.secondColorCombo), s.secondColor, select(DPA_BACKCOLOR));
  if (d.mask & DPA_FORMAT) {
    FetFillFormatCombo(GetDlgItem(dialog, d.formatCombo), form, (s.flags & DPA_FORMAT) ? s.format : nullptr);
    if (marked > 1 && d.formatButton) Enable(dialog, d.formatButton, false);
  }
  return marked;
}

// Returns 0 or the negative id of the entry that was refused. Controls are read once, position
// entries are checked next, and the attributes are written last, so a refused entry stops the
// apply before the caption and attributes are touched.
int FetApplyDisplayPage(HWND dialog, FormObject* form, FormObject* current, int marked, const DisplayPageDesc* desc) {
  if (!dialog || !desc) return 0;
  const DisplayPageDesc& d = *desc;
  DisplayPageState s = ReadControls(dialog, d, marked);
  if (marked > 1) {
    s.several = TRUE;
    if (d.kind == DPK_LINE) s.mask &= ~DPA_POSITION;
    if (s.mask & DPA_POSITION) {
      int coord = 0;
      // With several objects an empty size entry is not an error: it leaves each object its own
      // size. Width and height are both checked before the walk starts, so a bad height can't
      // leave some objects resized.
      if (!EditText(dialog, d.widthEdit).empty()) {
        if (!ReadCoord(dialog, d.widthEdit, &coord) || coord < 0) return Fail(dialog, d, d.widthEdit);
        s.enteredWidth = coord;
        s.flags |= DPA_POSITION;
      }
      if (d.kind != DPK_TABLECOLUMN && !EditText(dialog, d.heightEdit).empty()) {
        if (!ReadCoord(dialog, d.heightEdit, &coord) || coord < 0) return Fail(dialog, d, d.heightEdit);
        s.enteredHeight = coord;
        s.flags |= DPS_HEIGHT;
      }
    }
    if (s.flags & kAttrFlags) WalkMarked(form, &s, FetApplyDisplayAttrs);
    return 0;
  }
  if (!current) return 0;
  if (d.mask & DPA_POSITION) {
    int checked = d.kind == DPK_TABLECOLUMN ? ApplyColumnPlace(dialog, d, current) : ApplyRectangle(dialog, d, form, current);
    if (checked < 0) return checked;
  }
  if (d.mask & DPA_CAPTION) ApplyCaption(dialog, d, current);
  s.objectsLeft = 1;
  // ReadControls sets no position flag and `several` is zero here, so this call doesn't touch the
  // rectangle that was just applied.
  FetApplyDisplayAttrs(current, &s);
  return 0;
}

// Step function of the apply walk, also called directly for a single object. What is written
// depends on the flags, not on the mask. Like the collect step it counts objects down and returns
// 0 to end the walk.
LRESULT FetApplyDisplayAttrs(FormObject* o, DisplayPageState* s) {
  if (!o || !s || !s->objectsLeft) return 0;
  --s->objectsLeft;
  DWORD applied = s->flags;
  if (s->several && (applied & (DPA_POSITION | DPS_HEIGHT))) {
    FomRect r{};
    FomGetProp(o, FOMP_RECT, &r, sizeof r);
    int width = r.right - r.left, height = r.bottom - r.top;
    if (s->kind == DPK_TABLECOLUMN) {
      if ((applied & DPA_POSITION) && s->enteredWidth != width)
        StoreColumnWidth(o, s->enteredWidth,
                         o->window ? static_cast<WPARAM>(SendMessage(o->window, TBLM_GETCOLUMNPOS, 0, 0)) : 0);
    } else {
      // A dimension without its flag keeps the object's own value, so entering just a width leaves
      // differing heights alone.
      int w = (applied & DPA_POSITION) ? s->enteredWidth : width;
      int h = (applied & DPS_HEIGHT) ? s->enteredHeight : height;
      // An object whose new right or bottom edge would exceed the SHORT range keeps its size,
      // while the walk goes on to the others.
      if ((w != width || h != height) && r.left + w <= 0x7FFF && r.top + h <= 0x7FFF) {
        SetRect(o, r.left, r.top, r.left + w, r.top + h);
      }
    }
  }
  if (applied & DPA_HIDDEN) FomSetFlags(o, FOMF_HIDDEN, Value(s, DPA_HIDDEN) ? TRUE : FALSE);
  if (applied & (DPA_SCALE | DPA_ASOBJECT)) {
    WORD asObject = Value(s, DPA_ASOBJECT), scale = Value(s, DPA_SCALE);
    if (applied & DPA_ASOBJECT) FomSetProp(o, FOMP_PICTUREASOBJECT, &asObject, sizeof asObject);
    if (applied & DPA_SCALE) {
      FomSetProp(o, FOMP_PICTURESCALE, &scale, sizeof scale);
    } else {
      // The window message below always carries the scaling, so when only the other box was
      // applied the stored scaling is fetched for it.
      scale = 1;
      FomGetProp(o, FOMP_PICTURESCALE, &scale, sizeof scale);
    }
    if (o->window) SendMessage(o->window, JFEDPM_SETDISPLAY, scale ? JFED_PICTURE_FIT : JFED_PICTURE_OWNSIZE, 0);
  }
  DisplaySummary summary;
  // The record is read, changed and written back whole. Members without an apply flag thus go back
  // as they were read, which keeps differing values apart across several objects.
  FetReadDisplayRecord(o, s->kind, &summary);
  if (applied & DPA_ALIGN) summary.alignment = Value(s, DPA_ALIGN);
  if (applied & DPA_VALIGN) summary.secondAlignment = Value(s, DPA_VALIGN);
  if (applied & DPA_THICKNESS) summary.thickness = Value(s, DPA_THICKNESS);
  if (applied & DPA_BORDERSTYLE) summary.style = s->style;
  if (applied & DPA_FORMAT) std::memcpy(summary.format, s->format, sizeof summary.format);
  if (applied & DPA_CASE) {
    // Both bits are cleared first, so that switching from upper to lower case, or to neither,
    // leaves no old bit behind.
    summary.flags = static_cast<WORD>(summary.flags & ~(DPF_UPPER | DPF_LOWER));
    if (Value(s, DPA_CASE) == 1) summary.flags |= DPF_UPPER;
    if (s->lowerCase == 1) summary.flags |= DPF_LOWER;
  }
  for (DWORD attr = DPA_MASKED; attr <= DPA_OVERFLOW; attr <<= 1)
    if ((attr & kFlagBit0Attrs) && (applied & attr))
      summary.flags = static_cast<WORD>(Value(s, attr) ? summary.flags | DPF_BIT0 : summary.flags & ~DPF_BIT0);
  // One bit changes at a time and the others are kept: flags of 0x11 with option 3 checked become
  // 0x19, and unchecking option 0 then gives 0x18.
  for (int bit = 0; bit < 7; ++bit) {
    DWORD attr = DPA_TABLEOPTION0 << bit;
    if (applied & attr)
      summary.flags = static_cast<WORD>(Value(s, attr) ? summary.flags | (1u << bit) : summary.flags & ~(1u << bit));
  }
  FetWriteDisplayRecord(o, s->kind, &summary);
  if (applied & (DPA_FORECOLOR | DPA_BACKCOLOR)) {
    // Starting from the effective colours fills in the one that was not chosen. If the object had
    // no colours of its own, the class default for the other colour is stored along with the new
    // one.
    FomColors colors = ColorsOf(o);
    if (applied & DPA_FORECOLOR) colors.text = s->firstColor;
    if (applied & DPA_BACKCOLOR) colors.background = s->secondColor;
    // Stored here too: an object without a window keeps them as well.
    FomSetProp(o, FOMP_COLORS, &colors, sizeof colors);
    FomSendMessage(o, FOMM_SETCOLORS, reinterpret_cast<LPARAM>(&colors), 1);
  }
  // The column's parent window is invalidated as well, without erasing its background, so that the
  // table repaints with the new settings.
  if (s->kind == DPK_TABLECOLUMN && o->window && GetParent(o->window)) InvalidateRect(GetParent(o->window), nullptr, FALSE);
  return (applied & kAttrFlags) && s->objectsLeft ? 1 : 0;
}
