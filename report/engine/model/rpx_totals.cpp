// Totals and crosstabs, their model side: named items of the expression context
// (totals as numbers, crosstabs as texts) with their own expressions, the
// expressions they compute with, reset levels and options, and the name tables of
// their functions and reset choices. The run accumulates and computes them.
//
// Every change of a name or an expression clears the instance's used-marks flag.
#include <cstring>
#include <type_traits>

#include "report/engine/model/rpx_model.h"
#include "report/engine/rpx_resource.h"

namespace {

// Function codes run from 0 to the count less one, and each must have a string resource, because
// the fill and lookup functions below walk the whole range.
constexpr int kTotalFunctions = 8;
constexpr int kXtabFunctions = 13;

RpxTotalPrefix* Total(ReportInstance* inst, WORD id) {
  return reinterpret_cast<RpxTotalPrefix*>(RpxFindListItem(inst, id, RPXK_TOTAL));
}
RpxCrosstabPrefix* Crosstab(ReportInstance* inst, WORD id) {
  return reinterpret_cast<RpxCrosstabPrefix*>(RpxFindListItem(inst, id, RPXK_CROSSTAB));
}

UINT TotalFunctionString(int code) { return IDS_RPX_TOTALFUNC0 + static_cast<UINT>(code); }
// Code 0 has a string id of its own, the others follow on from IDS_RPX_XTABSTAT1: code 5 is that
// id plus 4.
UINT XtabFunctionString(int code) {
  return code == 0 ? IDS_RPX_XTABSTAT0 : IDS_RPX_XTABSTAT1 + static_cast<UINT>(code) - 1;
}

// Links a new record behind the last one, so a list keeps the order of creation. Links are stored
// as far values, but only their low word is followed, as the records share the object heap.
template <class T>
void Append(ReportInstance* inst, WORD* head, WORD kind, WORD id) {
  T* last = nullptr;
  for (WORD at = *head; at;) {
    T* rec = RpxRecord<T>(inst, at, kind);
    // A link that yields no record of this kind ends the walk, and the new record goes behind the
    // last good one.
    if (!rec) break;
    last = rec;
    at = LOWORD(rec->next);
  }
  if (last)
    last->next = MAKELONG(id, inst->objectHeap);
  else
    *head = id;
}

// The record of a total or crosstab named `name`: the name checked, the item registered.
template <class T>
WORD CreateNamed(ReportInstance* inst, const char* name, WORD kind, WORD* head, WORD ownerType, WORD itemClass) {
  // Without a report there is nothing to add the item to.
  if (!inst->reportId || !name) return 0;
  // Looking at 65 characters is enough to tell a name of 64, the longest allowed, from one that is
  // too long, without reading further.
  size_t n = strnlen(name, 65);
  if (n == 0 || n > 64 || RpxNameInUse(inst, name)) return 0;
  // The name is registered with the expression context before the record exists, since the record
  // has to keep the resulting id in ownExpr. If the record then cannot be allocated, the
  // registration is taken back below, so that the name becomes free again.
  WORD own = RpxAddReportItem(inst, name, ownerType, itemClass);
  if (!own) return 0;
  WORD id = RpxAllocObject(inst, sizeof(T), kind);
  if (!id) {
    if (kind == RPXK_CROSSTAB) RpxOutOfMemoryBox(inst);
    RpxDeleteExpressionItem(inst, name);
    return 0;
  }
  T* rec = RpxRecord<T>(inst, id, kind);
  if (!rec) return 0;
  std::memcpy(rec->name, name, n);
  rec->ownExpr = own;
  // Compiled only for crosstabs, which start out with standard headings switched on.
  if constexpr (std::is_same_v<T, RpxCrosstabPrefix>) rec->standardHeadings = 1;
  RpxInvalidateUsedMarks(inst);
  // The record is linked before clients are told, so a client that looks the item up during the
  // notification finds it.
  Append<T>(inst, head, kind, id);
  RpxNotifyClients(inst, id, RPXN_CREATED, kind, 0, 0);
  return id;
}

// Renames the item in the expression context and then in the record. Names over 64 characters and
// names in use are refused before anything changes.
template <class T>
LRESULT Rename(ReportInstance* inst, T* rec, WORD kind, const char* name) {
  if (!name || strnlen(name, 65) > 64 || RpxNameInUse(inst, name)) return 0;
  RpxInvalidateUsedMarks(inst);
  // This needs the old name still in the record, so it comes before the overwrite. If it fails,
  // the record keeps its old name.
  if (!XEVRENAMEEXPRESSIONITEM(RpxExprContext(inst), XEV_NAMEDITEM, rec->name, name)) return 0;
  // The name messages copy out the whole field, so the remains of a longer old name are cleared
  // first.
  std::memset(rec->name, 0, sizeof rec->name);
  std::strcpy(rec->name, name);
  RpxSetModified(inst, 1);
  RpxNotifyClients(inst, rec->id, RPXN_CHANGED, kind, 0, 0);
  // The record and the context both carry the new name by now, so users are refreshed by that one.
  RpxRefreshItemUsers(inst, name);
  return 1;
}

// Compares exactly, including upper and lower case, and returns the id of the first match, or 0
// for no match or a null name.
template <class T>
WORD FindByName(ReportInstance* inst, WORD head, WORD kind, const char* name) {
  for (WORD at = head; name && at;) {
    T* rec = RpxRecord<T>(inst, at, kind);
    if (!rec) break;
    if (std::strcmp(rec->name, name) == 0) return at;
    at = LOWORD(rec->next);
  }
  return 0;
}

// Empties the list box and adds the names in list order. An empty list still succeeds; only a null
// window gives 0.
template <class T>
LRESULT FillNames(ReportInstance* inst, HWND list, WORD head, WORD kind) {
  if (!list) return 0;
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (WORD at = head; at;) {
    T* rec = RpxRecord<T>(inst, at, kind);
    if (!rec) break;
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rec->name));
    at = LOWORD(rec->next);
  }
  return 1;
}

// Strings are added in code order, so in a combo box that does not sort, the row number is the
// function code. For a sorted one, FunctionCode leads from the text back to the code.
LRESULT FillFunctions(HWND combo, int count, UINT (*string)(int)) {
  if (!combo) return 0;
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  for (int code = 0; code < count; ++code) {
    char name[64] = {};
    LoadString(RpxEngineModule(), string(code), name, sizeof name);
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  return 1;
}

// The rows are a fixed first choice, a page break for totals only, then one row per group. The
// first group is therefore row 2 for totals and row 1 for crosstabs, and callers must allow for
// that shift when they turn a row into a level.
LRESULT FillResets(ReportInstance* inst, HWND combo, bool pageBreak, UINT firstRow) {
  if (!combo) return 0;
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  char text[65] = {};
  LoadString(RpxEngineModule(), firstRow, text, sizeof text);
  SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (pageBreak) {
    LoadString(RpxEngineModule(), IDS_RPX_TOTALPAGEBREAK, text, sizeof text);
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  for (int g = RPXLEVEL_FIRSTGROUP; g <= RPXLEVEL_LASTGROUP; ++g) {
    auto* lv = RpxRecord<GroupLevel>(inst, inst->bands[g].level, RPXK_LEVEL);
    // Groups are taken to be filled from the first band on, so the first one without a level ends
    // the list.
    if (!lv) break;
    auto* in = RpxRecord<RpxInputPrefix>(inst, lv->keyInput, RPXK_INPUT);
    // A group whose key input cannot be found still gets an empty row, which keeps the rows of the
    // later groups in step.
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(in ? in->name : ""));
  }
  return 1;
}

// Compares with the strings loaded from the engine's resources, so the name must be in the same
// language. No match gives -1, because 0 is a valid code.
LRESULT FunctionCode(const char* name, int count, UINT (*string)(int)) {
  if (!name) return -1;
  for (int code = 0; code < count; ++code) {
    char text[64] = {};
    LoadString(RpxEngineModule(), string(code), text, sizeof text);
    if (std::strcmp(text, name) == 0) return code;
  }
  return -1;
}

// The buffer must have room for 64 characters. The code is unsigned, so a negative value passed in
// becomes a large one and is refused by the same test.
LRESULT FunctionName(WPARAM code, char* out, int count, UINT (*string)(int)) {
  if (!out || code >= static_cast<WPARAM>(count)) return 0;
  LoadString(RpxEngineModule(), string(static_cast<int>(code)), out, 64);
  return 1;
}

// Stores a changed word of a total or crosstab; settles clipboard pages first.
template <class V>
LRESULT Store(ReportInstance* inst, WORD id, WORD kind, V* slot, V value, bool usedMarks) {
  // Storing the same value succeeds without marking the report as modified or telling clients.
  if (*slot == value) return 1;
  RpxReleaseClipboardPages(inst, TRUE);
  *slot = value;
  // Set for the expression slots, whose change affects which expressions are in use, and not for
  // plain options.
  if (usedMarks) RpxInvalidateUsedMarks(inst);
  RpxSetModified(inst, 1);
  RpxNotifyClients(inst, id, RPXN_CHANGED, kind, 0, 0);
  return 1;
}

// Answers 0 for numbers outside the group range, so non-group levels are stored without a level
// id.
WORD GroupLevelId(ReportInstance* inst, int group) {
  return group >= RPXLEVEL_FIRSTGROUP && group <= RPXLEVEL_LASTGROUP ? inst->bands[group].level : 0;
}

// Keeps both the level number and the id of the group level behind it. Accepted levels run from -1
// to the last group; those below 1 have no level id.
LRESULT SetTotalReset(ReportInstance* inst, RpxTotalPrefix* t, SHORT level) {
  if (level < -1 || level > RPXLEVEL_LASTGROUP) return 0;
  WORD levelId = level > 0 ? GroupLevelId(inst, level) : 0;
  // Both parts must match to skip the change. If group 2 now has another level record, setting
  // level 2 again still updates the id and notifies clients.
  if (t->resetLevel == level && t->resetLevelId == levelId) return 1;
  RpxReleaseClipboardPages(inst, TRUE);
  t->resetLevel = level;
  t->resetLevelId = levelId;
  RpxSetModified(inst, 1);
  RpxNotifyClients(inst, t->id, RPXN_CHANGED, RPXK_TOTAL, 0, 0);
  return 1;
}

// Handles the messages that address one total, whose record the caller has already looked up.
// Setters go through Store or SetTotalReset, so they settle clipboard pages and notify clients
// only on a real change.
LRESULT TotalMessage(ReportInstance* inst, UINT message, RpxTotalPrefix* t, LPARAM lParam) {
  switch (message) {
    case RPXM_GETTOTALNAME:
      if (!lParam) return 0;
      // Copies the whole name field, so the caller's buffer must be as large as the field, however
      // short the name is.
      std::memcpy(reinterpret_cast<char*>(lParam), t->name, sizeof t->name);
      return 1;
    case RPXM_RENAMETOTAL:
      return Rename(inst, t, RPXK_TOTAL, reinterpret_cast<const char*>(lParam));
    case RPXM_SETTOTALEXPR:
      return Store(inst, t->id, RPXK_TOTAL, &t->valueExpr, LOWORD(lParam), true);
    case RPXM_GETTOTALEXPR:
      return t->valueExpr;
    case RPXM_SETTOTALFUNC:
      return Store(inst, t->id, RPXK_TOTAL, &t->function, LOWORD(lParam), false);
    case RPXM_GETTOTALFUNC:
      return t->function;
    case RPXM_SETTOTALRESET:
      // The cast restores the sign: a low word of 0xFFFF arrives as level -1.
      return SetTotalReset(inst, t, static_cast<SHORT>(LOWORD(lParam)));
    case RPXM_GETTOTALRESET:
      return t->resetLevel;
    case RPXM_SETTOTALPERGROUP: {
      // Only bit 0 of lParam counts, and the other flag bits are kept. With it set, a second
      // identical request gives the same byte, and Store then does nothing.
      BYTE flags = static_cast<BYTE>((t->flags & ~RPXTOTALF_PERGROUP) | ((lParam & 1) ? RPXTOTALF_PERGROUP : 0));
      return Store(inst, t->id, RPXK_TOTAL, &t->flags, flags, false);
    }
    case RPXM_GETTOTALPERGROUP:
      return t->flags & RPXTOTALF_PERGROUP;
  }
  return 0;
}

// Replaces all eight slots. The input ends at its first zero or after eight entries, so {5, 7, 0,
// 9} stores 5 and 7, and null clears the list. There is no test for an unchanged list, so each
// call marks the report as modified and notifies clients.
LRESULT SetExprList(ReportInstance* inst, RpxCrosstabPrefix* x, WORD* slots, const WORD* in) {
  RpxInvalidateUsedMarks(inst);
  RpxReleaseClipboardPages(inst, TRUE);
  std::memset(slots, 0, 8 * sizeof(WORD));
  for (int i = 0; in && i < 8 && in[i]; ++i) slots[i] = in[i];
  RpxSetModified(inst, 1);
  RpxNotifyClients(inst, x->id, RPXN_CHANGED, RPXK_CROSSTAB, 0, 0);
  return 1;
}

// Writes no closing zero, so the returned count is the only sign of the length. The buffer should
// have room for eight entries.
LRESULT GetExprList(const WORD* slots, WORD* out) {
  if (!out) return 0;
  int n = 0;
  while (n < 8 && slots[n]) {
    out[n] = slots[n];
    ++n;
  }
  return n;
}

// The block lParam points to in the row and column text messages: the caller sets the index, and
// the text goes in on a set and comes back on a get.
struct CategoryText {
  WORD index;
  char text[65];
};

// Cuts the text at 64 characters and pads it with zeros, so each slot must be 65 bytes long and is
// always terminated. Null stores an empty text.
LRESULT SetText(ReportInstance* inst, RpxCrosstabPrefix* x, char* slot, const char* text) {
  char value[65] = {};
  if (text) std::memcpy(value, text, strnlen(text, 64));
  if (std::strcmp(slot, value) == 0) return 1;
  RpxReleaseClipboardPages(inst, TRUE);
  // Copying the padded buffer also overwrites whatever was left of a longer text.
  std::memcpy(slot, value, sizeof value);
  RpxSetModified(inst, 1);
  RpxNotifyClients(inst, x->id, RPXN_CHANGED, RPXK_CROSSTAB, 0, 0);
  return 1;
}

// lParam is a value, a pair of words or a pointer, depending on the message. The index and the
// text pointer are formed up front for all of them, but text may be dereferenced only in the cases
// that receive a CategoryText.
LRESULT CrosstabMessage(ReportInstance* inst, UINT message, RpxCrosstabPrefix* x, LPARAM lParam) {
  WORD id = x->id;
  WORD index = LOWORD(lParam);
  auto* text = reinterpret_cast<CategoryText*>(lParam);
  switch (message) {
    case RPXM_GETXTABNAME:
      if (!lParam) return 0;
      std::memcpy(reinterpret_cast<char*>(lParam), x->name, sizeof x->name);
      return 1;
    case RPXM_RENAMEXTAB:
      return Rename(inst, x, RPXK_CROSSTAB, reinterpret_cast<const char*>(lParam));
    case RPXM_SETXTABRESET: {
      // The index is unsigned, so a crosstab has no level -1 as a total does; 0xFFFF is refused
      // here.
      if (index > RPXLEVEL_LASTGROUP) return 0;
      WORD levelId = GroupLevelId(inst, index);
      if (x->resetLevel == index && x->resetLevelId == levelId) return 1;
      x->resetLevelId = levelId;
      return Store(inst, id, RPXK_CROSSTAB, &x->resetLevel, index, false);
    }
    case RPXM_GETXTABRESET:
      return x->resetLevel;
    case RPXM_SETXTABSUMMARY:
      return Store(inst, id, RPXK_CROSSTAB, &x->summary, index, false);
    case RPXM_GETXTABSUMMARY:
      return x->summary;
    case RPXM_SETXTABCELLEXPR:
      return Store(inst, id, RPXK_CROSSTAB, &x->cellExpr, index, true);
    case RPXM_GETXTABCELLEXPR:
      return x->cellExpr;
    case RPXM_SETXTABSTATNAMES:
      return Store(inst, id, RPXK_CROSSTAB, &x->standardHeadings, index, false);
    case RPXM_GETXTABSTATNAMES:
      return x->standardHeadings;
    case RPXM_SETXTABROWEXPRS:
      return SetExprList(inst, x, x->rowExprs, reinterpret_cast<const WORD*>(lParam));
    case RPXM_SETXTABCOLEXPRS:
      return SetExprList(inst, x, x->colExprs, reinterpret_cast<const WORD*>(lParam));
    case RPXM_GETXTABROWEXPRS:
      return GetExprList(x->rowExprs, reinterpret_cast<WORD*>(lParam));
    case RPXM_GETXTABCOLEXPRS:
      return GetExprList(x->colExprs, reinterpret_cast<WORD*>(lParam));
    case RPXM_SETXTABROWHEAD:
    case RPXM_SETXTABCOLHEAD:
      if (index > 7) return 0;
      // The low word selects the slot and the high word is the value: MAKELONG(2, 1) sets heading
      // 2 to 1.
      return Store(inst, id, RPXK_CROSSTAB, message == RPXM_SETXTABROWHEAD ? &x->rowHeads[index] : &x->colHeads[index],
                   HIWORD(lParam), false);
    case RPXM_GETXTABROWHEAD:
      return index > 7 ? 0 : x->rowHeads[index];
    case RPXM_GETXTABCOLHEAD:
      return index > 7 ? 0 : x->colHeads[index];
    case RPXM_SETXTABROWTEXT:
    case RPXM_SETXTABCOLTEXT:
      // There are eight texts per direction, so the index is checked before it selects one.
      if (!text || text->index > 7) return 0;
      return SetText(inst, x, message == RPXM_SETXTABROWTEXT ? x->rowTexts[text->index] : x->colTexts[text->index],
                     text->text);
    case RPXM_GETXTABROWTEXT:
    case RPXM_GETXTABCOLTEXT:
      if (!text || text->index > 7) return 0;
      std::memcpy(text->text, message == RPXM_GETXTABROWTEXT ? x->rowTexts[text->index] : x->colTexts[text->index],
                  sizeof text->text);
      return 1;
    case RPXM_SETXTABROWTOTALHEAD:
      return SetText(inst, x, x->rowTitle, reinterpret_cast<const char*>(lParam));
    case RPXM_SETXTABCOLTOTALHEAD:
      return SetText(inst, x, x->colTitle, reinterpret_cast<const char*>(lParam));
    case RPXM_GETXTABROWTOTALHEAD:
    case RPXM_GETXTABCOLTOTALHEAD:
      if (!lParam) return 0;
      std::memcpy(reinterpret_cast<char*>(lParam), message == RPXM_GETXTABROWTOTALHEAD ? x->rowTitle : x->colTitle, 65);
      return 1;
  }
  return 0;
}

// Lists the messages whose wParam is a total's id. TotalMessage can also answer 0 for a valid
// request, so its result cannot show whether a message belongs to it. A new message needs an entry
// both here and there.
bool IsTotalMessage(UINT m) {
  switch (m) {
    case RPXM_GETTOTALNAME: case RPXM_RENAMETOTAL: case RPXM_SETTOTALEXPR: case RPXM_GETTOTALEXPR:
    case RPXM_SETTOTALFUNC: case RPXM_GETTOTALFUNC: case RPXM_SETTOTALRESET: case RPXM_GETTOTALRESET:
    case RPXM_SETTOTALPERGROUP: case RPXM_GETTOTALPERGROUP:
      return true;
  }
  return false;
}

// The same test for crosstabs, to be kept in step with the cases of CrosstabMessage.
bool IsCrosstabMessage(UINT m) {
  switch (m) {
    case RPXM_GETXTABNAME: case RPXM_RENAMEXTAB: case RPXM_SETXTABRESET: case RPXM_GETXTABRESET:
    case RPXM_SETXTABSUMMARY: case RPXM_GETXTABSUMMARY: case RPXM_SETXTABCELLEXPR: case RPXM_GETXTABCELLEXPR:
    case RPXM_SETXTABSTATNAMES: case RPXM_GETXTABSTATNAMES: case RPXM_SETXTABROWEXPRS: case RPXM_SETXTABCOLEXPRS:
    case RPXM_GETXTABROWEXPRS: case RPXM_GETXTABCOLEXPRS: case RPXM_SETXTABROWHEAD: case RPXM_SETXTABCOLHEAD:
    case RPXM_GETXTABROWHEAD: case RPXM_GETXTABCOLHEAD: case RPXM_SETXTABROWTEXT: case RPXM_SETXTABCOLTEXT:
    case RPXM_GETXTABROWTEXT: case RPXM_GETXTABCOLTEXT: case RPXM_SETXTABROWTOTALHEAD: case RPXM_SETXTABCOLTOTALHEAD:
    case RPXM_GETXTABROWTOTALHEAD: case RPXM_GETXTABCOLTOTALHEAD:
      return true;
  }
  return false;
}

}  // namespace

// Works in two stages. Messages for the lists and function tables come first, as their wParam is a
// window or a code, if it is used at all. Only then is wParam read as the id of a total or
// crosstab.
LRESULT RpxTotalMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  auto* name = reinterpret_cast<const char*>(lParam);
  switch (message) {
    case RPXM_CREATETOTAL:
      return CreateNamed<RpxTotalPrefix>(inst, name, RPXK_TOTAL, &inst->firstTotal, RPXTYPE_NUMBER, RPXITEM_TOTAL);
    case RPXM_FINDTOTAL:
      return FindByName<RpxTotalPrefix>(inst, inst->firstTotal, RPXK_TOTAL, name);
    case RPXM_FILLTOTALLIST:
      return FillNames<RpxTotalPrefix>(inst, reinterpret_cast<HWND>(wParam), inst->firstTotal, RPXK_TOTAL);
    case RPXM_FILLTOTALFUNCS:
      return FillFunctions(reinterpret_cast<HWND>(wParam), kTotalFunctions, TotalFunctionString);
    case RPXM_FILLTOTALRESETS:
      return FillResets(inst, reinterpret_cast<HWND>(wParam), true, IDS_RPX_TOTALFIRSTROW);
    case RPXM_TOTALFUNCCODE:
      return FunctionCode(name, kTotalFunctions, TotalFunctionString);
    case RPXM_TOTALFUNCNAME:
      return FunctionName(wParam, reinterpret_cast<char*>(lParam), kTotalFunctions, TotalFunctionString);
    case RPXM_CREATEXTAB:
      return CreateNamed<RpxCrosstabPrefix>(inst, name, RPXK_CROSSTAB, &inst->firstCrosstab, RPXTYPE_STRING,
                                            RPXITEM_CROSSTAB);
    case RPXM_FINDXTAB:
      return FindByName<RpxCrosstabPrefix>(inst, inst->firstCrosstab, RPXK_CROSSTAB, name);
    case RPXM_FILLXTABLIST:
      return FillNames<RpxCrosstabPrefix>(inst, reinterpret_cast<HWND>(wParam), inst->firstCrosstab, RPXK_CROSSTAB);
    case RPXM_FILLXTABFUNCS:
      return FillFunctions(reinterpret_cast<HWND>(wParam), kXtabFunctions, XtabFunctionString);
    case RPXM_FILLXTABRESETS:
      return FillResets(inst, reinterpret_cast<HWND>(wParam), false, IDS_RPX_XTABFIRSTROW);
    case RPXM_XTABFUNCCODE:
      return FunctionCode(name, kXtabFunctions, XtabFunctionString);
    case RPXM_XTABFUNCNAME:
      return FunctionName(wParam, reinterpret_cast<char*>(lParam), kXtabFunctions, XtabFunctionString);
  }
  if (IsTotalMessage(message)) {
    RpxTotalPrefix* t = Total(inst, static_cast<WORD>(wParam));
    // An unknown id answers 0 but still counts as handled.
    return t ? TotalMessage(inst, message, t, lParam) : 0;
  }
  if (IsCrosstabMessage(message)) {
    RpxCrosstabPrefix* x = Crosstab(inst, static_cast<WORD>(wParam));
    return x ? CrosstabMessage(inst, message, x, lParam) : 0;
  }
  *handled = false;
  return 0;
}
