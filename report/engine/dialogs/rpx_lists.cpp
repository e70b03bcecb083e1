// List fillers: the report's names put into list and combo boxes for the dialogs of
// the engine and of its clients, always in the same order (inputs in input order,
// other items in chain order), and the alignment combo box.
#include <cstring>
#include <string>

#include "platform/win/win.h"
#include "report/engine/dialogs/rpx_dialogs.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/rpx_resource.h"

namespace {

// The index is the alignment value: 0 left, 1 centre, 2 right. Filling, reading and selecting
// share this table, so a new order would change the meaning of stored alignments.
constexpr UINT kAlignTexts[3] = {IDS_RPX_ALIGNLEFT, IDS_RPX_ALIGNCENTRE, IDS_RPX_ALIGNRIGHT};

// Holds at most 63 characters and the terminator; a string that can't be loaded comes back empty.
std::string String(UINT id) {
  char text[64] = {};
  LoadString(RpxEngineModule(), id, text, sizeof text);
  return text;
}

void Add(HWND control, bool combo, const char* text) {
  SendMessage(control, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// Follows the inputs from firstInput through their next ids until id 0. An onlyType of 0 takes
// inputs of every type. If a record can't be read the walk ends, and the names added so far stay
// in the box.
void AddInputs(ReportInstance* inst, HWND control, bool combo, WORD onlyType) {
  RpxReportInfo info{};
  if (!RpxSendSelf(inst, RPXM_GETREPORTINFO, inst->reportId, reinterpret_cast<LPARAM>(&info))) return;
  for (WORD id = info.firstInput; id;) {
    RpxInputRecord r{};
    if (!RpxSendSelf(inst, RPXM_GETINPUT, id, reinterpret_cast<LPARAM>(&r))) break;
    if (!onlyType || r.type == onlyType) Add(control, combo, r.name);
    id = r.next;
  }
}

// Offers only names of the type RPXTYPE_OBJECT; the flags choose inputs, variables or both, with
// the inputs first.
LRESULT FillObjectInputs(ReportInstance* inst, HWND combo, WORD flags) {
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  if (flags & RPXK_INPUT) AddInputs(inst, combo, true, RPXTYPE_OBJECT);
  if (flags & RPXK_VARIABLE) {
    // A chain link packs the record's handle into the low word and the heap into the high word.
    // The look-up needs only the low word, and a link of 0 ends the chain.
    for (DWORD at = inst->firstVariable ? MAKELONG(inst->firstVariable, inst->objectHeap) : 0; at;) {
      auto* v = RpxRecord<RpxVariablePrefix>(inst, LOWORD(at), RPXK_VARIABLE);
      if (!v) break;
      if (v->type == RPXTYPE_OBJECT) Add(combo, true, v->name);
      at = v->next;
    }
  }
  return 1;
}

// Callback for RpxForEachField; the control travels in the LPARAM. A field without an expression,
// or a report without an expression context, adds nothing, but the answer is still TRUE.
BOOL AddFieldExpression(ReportInstance* inst, void* record, LPARAM control) {
  auto* f = static_cast<FieldBody*>(record);
  if (!f->expr || !inst->exprContext) return TRUE;
  char text[256] = {};
  XEVGETEXPRESSIONTEXT(RpxExprContext(inst), RpxExpr(f->expr), sizeof text, text);
  Add(reinterpret_cast<HWND>(control), true, text);
  return TRUE;
}

// Adds one entry per field without looking for duplicates, so two fields in the same font give the
// same name twice.
BOOL AddFieldFont(ReportInstance* inst, void* record, LPARAM control) {
  RpxFieldInfo info{};
  RpxSendSelf(inst, RPXM_GETFIELDINFO, static_cast<FieldBody*>(record)->id, reinterpret_cast<LPARAM>(&info));
  Add(reinterpret_cast<HWND>(control), true, info.font.lfFaceName);
  return TRUE;
}

// What AddFieldFormat needs besides the field. It lives on the stack of FillFormats and is passed
// by address, so it is valid only during that walk.
struct FormatWalk {
  HWND control;
  bool combo;
  WORD type;
};

BOOL AddFieldFormat(ReportInstance* inst, void* record, LPARAM user) {
  auto* walk = reinterpret_cast<FormatWalk*>(user);
  auto* f = static_cast<FieldBody*>(record);
  if (!f->format[0] || !f->expr || !inst->exprContext) return TRUE;
  // The expression's data type decides, not the picture's text: a picture is offered only if its
  // field yields the type asked for.
  if (XEVGETEXPRESSIONDATATYPE(RpxExprContext(inst), RpxExpr(f->expr)) != walk->type) return TRUE;
  char format[65] = {};
  // A picture that fills all 64 bytes may have no terminator. The copy stops at 64, and the 65th
  // byte of the cleared buffer ends the text.
  std::memcpy(format, f->format, strnlen(f->format, 64));
  Add(walk->control, walk->combo, format);
  return TRUE;
}

// The pictures of the fields of a type, then (numbers) the crosstabs' and the
// predefined number pictures, (dates) the predefined date pictures.
LRESULT FillFormats(ReportInstance* inst, HWND control, bool combo, WORD type) {
  SendMessage(control, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
  FormatWalk walk{control, combo, type};
  RpxForEachField(inst, AddFieldFormat, reinterpret_cast<LPARAM>(&walk));
  if (type == XEV_NUMBER) {
    for (DWORD at = inst->firstCrosstab ? MAKELONG(inst->firstCrosstab, inst->objectHeap) : 0; at;) {
      auto* x = RpxRecord<RpxCrosstabPrefix>(inst, LOWORD(at), RPXK_CROSSTAB);
      if (!x) break;
      for (const auto& picture : x->pictures)
        if (picture[0]) Add(control, combo, picture);
      at = x->next;
    }
  }
  if (type == XEV_NUMBER || type == XEV_DATE) {
    // The predefined pictures have consecutive string ids, and the loop runs until one can't be
    // loaded. The id after the last picture of a group must therefore stay unused, or its text
    // would appear as a picture.
    for (UINT id = type == XEV_NUMBER ? IDS_RPX_NUMBERPICTURES : IDS_RPX_DATEPICTURES;; ++id) {
      char picture[65] = {};
      if (!LoadString(RpxEngineModule(), id, picture, sizeof picture)) break;
      if (type == XEV_NUMBER) RpxCheckNumberPicture(picture);
      Add(control, combo, picture);
    }
  }
  return 1;
}

// Turns the selected entry back into 0, 1 or 2 by its text, so the order of entries in the box
// doesn't matter. Without a selection, or with a text that is not in kAlignTexts, the answer is
// -1.
LRESULT ReadAlign(HWND combo) {
  LRESULT at = SendMessage(combo, CB_GETCURSEL, 0, 0);
  if (at < 0) return -1;
  char text[64] = {};
  // CB_GETLBTEXT takes no buffer size, so the length is checked first. With 64 bytes, a text of 63
  // characters just fits with its terminator.
  if (SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) >= static_cast<LRESULT>(sizeof text)) return -1;
  SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
  for (int a = 0; a < 3; ++a)
    if (String(kAlignTexts[a]) == text) return a;
  return -1;
}

}  // namespace

// Finds an entry equal to the text in full and in case, unlike CB_FINDSTRING, which accepts a
// matching beginning and ignores case. An empty or null text gives -1.
int RpxFindComboText(HWND combo, const char* text) {
  if (!text || !*text) return -1;
  LRESULT count = SendMessage(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT length = SendMessage(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length <= 0) return -1;  // an empty entry ends the search
    std::string entry(static_cast<size_t>(length) + 1, '\0');
    SendMessage(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry.data()));
    // Cuts off the extra byte reserved for the terminator; with it the entry would be longer than
    // the text and never compare equal.
    entry.resize(std::strlen(entry.c_str()));
    if (entry == text) return static_cast<int>(i);
  }
  return -1;
}

// Handles the list messages, most of which carry the control in wParam. The result 0 alone does
// not mean the message was foreign: a failed fill also returns 0, but with handled left true.
LRESULT RpxListMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  HWND control = reinterpret_cast<HWND>(wParam);
  switch (message) {
    case RPXM_FILLINPUTCOMBO:
    case RPXM_FILLINPUTLIST: {
      bool combo = message == RPXM_FILLINPUTCOMBO;
      SendMessage(control, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
      AddInputs(inst, control, combo, 0);
      return 1;
    }
    case RPXM_FILLFUNCTIONLIST:
      SendMessage(control, CB_RESETCONTENT, 0, 0);
      for (int slot = 1; slot <= 25; ++slot) Add(control, true, RpxFunctionName(slot));
      return 1;
    case RPXM_EXPRCOMBO:
      // Here wParam is the number of the operation and not a window, and lParam points to the
      // caller's condition record.
      return RpxExprComboMessage(inst, wParam, reinterpret_cast<RpxExprComboRecord*>(lParam));
    case RPXM_FILLNAMELIST:
      if (!IsWindow(control)) return 0;
      SendMessage(control, CB_RESETCONTENT, 0, 0);
      // A nonzero lParam puts the inputs in front of the field expressions.
      if (lParam) AddInputs(inst, control, true, 0);
      RpxForEachField(inst, AddFieldExpression, reinterpret_cast<LPARAM>(control));
      return 1;
    // Unlike the neighbouring cases this one does not empty the box, so the font names are
    // appended to what it already holds.
    case RPXM_FILLFIELDFONTLIST:
      if (!IsWindow(control)) return 0;
      RpxForEachField(inst, AddFieldFont, reinterpret_cast<LPARAM>(control));
      return 1;
    case RPXM_FILLFORMATLIST:
    case RPXM_FILLFORMATCOMBO:
      if (!IsWindow(control)) return 0;
      return FillFormats(inst, control, message == RPXM_FILLFORMATCOMBO, LOWORD(lParam));
    case RPXM_FILLOBJECTINPUTS:
      return FillObjectInputs(inst, control, LOWORD(lParam));
    case RPXM_FILLALIGNCOMBO:
      SendMessage(control, CB_RESETCONTENT, 0, 0);
      for (UINT id : kAlignTexts) Add(control, true, String(id).c_str());
      return 1;
    case RPXM_READALIGNCOMBO:
      return ReadAlign(control);
    case RPXM_SELECTALIGNCOMBO: {
      // A value above 2 is taken as 0, so 5 selects the left alignment. The box must have been
      // filled with the same texts; if the text isn't found, the selection stays and the result is
      // 0.
      WORD align = LOWORD(lParam) <= 2 ? LOWORD(lParam) : 0;
      int at = RpxFindComboText(control, String(kAlignTexts[align]).c_str());
      if (at < 0) return 0;
      SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
      return 1;
    }
  }
  *handled = false;
  return 0;
}
