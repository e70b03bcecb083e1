// The display page (display_page.h): display records read into and written from the
// kind-independent summary.
#include "form/designer/display_page.h"

#include <cstring>

namespace {

#pragma pack(push, 1)
struct FieldRecord {  // DPK_FIELD, DPK_TABLECOLUMN
  WORD alignment;
  WORD flags;
  char format[DP_FORMATSIZE];
};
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
static_assert(sizeof(FieldRecord) == 44 && sizeof(LineRecord) == 6 && sizeof(StaticRecord) == 4 &&
              sizeof(ListRecord) == 42 && sizeof(FrameRecord) == 8);

// The record's size for the kind, 0 for an unknown kind.
int RecordSize(WORD kind) {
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

void CopyFormat(char* to, const char* from) {
  std::memcpy(to, from, DP_FORMATSIZE);
  to[DP_FORMATSIZE] = 0;
}

}  // namespace

void FetReadDisplayRecord(const FormObject* object, WORD kind, DisplaySummary* s) {
  if (!s) return;
  std::memset(s, 0, sizeof *s);
  int size = RecordSize(kind);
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

BOOL FetWriteDisplayRecord(FormObject* object, WORD kind, const DisplaySummary* s) {
  int size = RecordSize(kind);
  if (!object || !s || !size) return FALSE;
  BYTE record[sizeof(FieldRecord)] = {};
  switch (kind) {
    case DPK_TABLECOLUMN: case DPK_FIELD: {
      auto* r = reinterpret_cast<FieldRecord*>(record);
      r->alignment = s->alignment;
      r->flags = s->flags;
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
  if (WrittenByClass(kind)) return FomSendMessage(object, FOMM_SETDISPLAY, reinterpret_cast<LPARAM>(record), 1) != 0;
  return FomSetProp(object, FOMP_DISPLAY, record, static_cast<SHORT>(size));
}
