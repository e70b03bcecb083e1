// The statistics settings of crosstabs (selection, display order, number picture
// and heading of each of the 13 statistics) and the deletion of totals and
// crosstabs from their lists.
#include <cstring>

#include "platform/win/win.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/rpx_resource.h"

namespace {

// Answers the messages that read and set the per-statistic arrays of a crosstab, and unlinks
// totals and crosstabs. RpxXtabStatMessage looks up the crosstab and passes the array concerned to
// SetWord, SetText or GetText, which check the statistic number. A setter that finds a different
// value releases the clipboard pages, stores the value and then reports the change; an equal value
// returns 1 without any of this.
constexpr int kStatistics = 13;

RpxCrosstabPrefix* Crosstab(ReportInstance* inst, WPARAM id) {
  return reinterpret_cast<RpxCrosstabPrefix*>(RpxFindListItem(inst, static_cast<WORD>(id), RPXK_CROSSTAB));
}

// Called after the new value is stored, so a client that reads it back from its notification gets
// the new one.
void Changed(ReportInstance* inst, RpxCrosstabPrefix* x) {
  RpxSetModified(inst, 1);
  RpxNotifyClients(inst, x->id, RPXN_CHANGED, RPXK_CROSSTAB, 0, 0);
}

// Stores a word of one of the 13-entry arrays; unchanged values change nothing.
LRESULT SetWord(ReportInstance* inst, RpxCrosstabPrefix* x, WORD* array, WORD index, WORD value) {
  if (!x || index >= kStatistics) return 0;
  if (array[index] == value) return 1;
  RpxReleaseClipboardPages(inst, TRUE);
  array[index] = value;
  Changed(inst, x);
  return 1;
}

LRESULT SetText(ReportInstance* inst, RpxCrosstabPrefix* x, char (*array)[65], const RpxXtabStatText* in) {
  if (!x || !in || in->statistic >= kStatistics) return 0;
  // Zero-filled and one longer than the 64 characters copied: a text of 70 is cut to 64 and stays
  // terminated, and writing the whole entry leaves nothing of a longer old text.
  char value[65] = {};
  std::memcpy(value, in->text, strnlen(in->text, 64));
  if (std::strcmp(array[in->statistic], value) == 0) return 1;
  RpxReleaseClipboardPages(inst, TRUE);
  std::memcpy(array[in->statistic], value, sizeof value);
  Changed(inst, x);
  return 1;
}

LRESULT GetText(RpxCrosstabPrefix* x, char (*array)[65], RpxXtabStatText* out) {
  // The record works both ways: the caller fills in statistic, and text is written back.
  if (!x || !out || out->statistic >= kStatistics) return 0;
  std::memcpy(out->text, array[out->statistic], sizeof out->text);
  return 1;
}

// Unlinks a total or crosstab from its list and frees it.
LRESULT DeleteListItem(ReportInstance* inst, WORD id, WORD kind, WORD* head) {
  WORD previous = 0;
  for (WORD at = *head; at;) {
    // Totals and crosstabs are both read through the prefix they share, as only next and name are
    // needed here.
    auto* rec = reinterpret_cast<RpxNamedPrefix*>(RpxFindListItem(inst, at, kind));
    if (!rec) break;
    if (at == id) {
      DWORD next = rec->next;
      if (previous)
        reinterpret_cast<RpxNamedPrefix*>(RpxFindListItem(inst, previous, kind))->next = next;
      else
        *head = LOWORD(next);
      // Needs the name from the record, so it must come before the record is freed.
      if (!inst->closing) RpxDeleteExpressionItem(inst, rec->name);
      RpxFreeObject(inst, id);
      if (!inst->closing) RpxNotifyClients(inst, id, RPXN_DELETED, kind, 0, 0);
      return 0;
    }
    previous = at;
    at = LOWORD(rec->next);
  }
  // Not in the list: the id itself is the failure answer, where a deletion returns 0.
  return id;
}

}  // namespace

LRESULT RpxDeleteTotal(ReportInstance* inst, WORD id) { return DeleteListItem(inst, id, RPXK_TOTAL, &inst->firstTotal); }

LRESULT RpxDeleteCrosstab(ReportInstance* inst, WORD id) {
  return DeleteListItem(inst, id, RPXK_CROSSTAB, &inst->firstCrosstab);
}

LRESULT RpxXtabStatMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  switch (message) {
    case RPXM_SETXTABSTATSELECT: {
      RpxCrosstabPrefix* x = Crosstab(inst, wParam);
      // The low word is the statistic and the high word the value: MAKELONG(3, 1) sets select[3]
      // to 1.
      return x ? SetWord(inst, x, x->select, LOWORD(lParam), HIWORD(lParam)) : 0;
    }
    case RPXM_GETXTABSTATSELECT: {
      RpxCrosstabPrefix* x = Crosstab(inst, wParam);
      // An unknown crosstab or a statistic above 12 also gives 0, so 0 alone does not prove a
      // stored value.
      return (x && LOWORD(lParam) < kStatistics) ? x->select[LOWORD(lParam)] : 0;
    }
    case RPXM_SETXTABSTATORDER: {
      RpxCrosstabPrefix* x = Crosstab(inst, wParam);
      // The words are swapped compared with the selection message: MAKELONG(3, 1) sets order[1] to
      // 3. The matching get message still takes its index in the low word.
      return x ? SetWord(inst, x, x->order, HIWORD(lParam), LOWORD(lParam)) : 0;
    }
    case RPXM_GETXTABSTATORDER: {
      RpxCrosstabPrefix* x = Crosstab(inst, wParam);
      return (x && LOWORD(lParam) < kStatistics) ? x->order[LOWORD(lParam)] : 0;
    }
    case RPXM_SETXTABSTATFORMAT: {
      RpxCrosstabPrefix* x = Crosstab(inst, wParam);
      return x ? SetText(inst, x, x->pictures, reinterpret_cast<const RpxXtabStatText*>(lParam)) : 0;
    }
    case RPXM_GETXTABSTATFORMAT: {
      RpxCrosstabPrefix* x = Crosstab(inst, wParam);
      return x ? GetText(x, x->pictures, reinterpret_cast<RpxXtabStatText*>(lParam)) : 0;
    }
    case RPXM_SETXTABSTATHEADING: {
      RpxCrosstabPrefix* x = Crosstab(inst, wParam);
      return x ? SetText(inst, x, x->headings, reinterpret_cast<const RpxXtabStatText*>(lParam)) : 0;
    }
    case RPXM_GETXTABSTATHEADING: {
      RpxCrosstabPrefix* x = Crosstab(inst, wParam);
      return x ? GetText(x, x->headings, reinterpret_cast<RpxXtabStatText*>(lParam)) : 0;
    }
    case RPXM_GETXTABSTATNAME: {
      auto* out = reinterpret_cast<char*>(lParam);
      if (wParam >= kStatistics || !out) return 0;
      // Statistic 0 is string 2317; statistics 1 to 12 are strings 2305 to 2316.
      UINT id = wParam == 0 ? IDS_RPX_XTABSTAT0 : IDS_RPX_XTABSTAT1 + static_cast<UINT>(wParam) - 1;
      // The caller's buffer must hold 64 characters including the NUL. If the string cannot be
      // loaded, the name comes back empty and the answer is still 1.
      if (!LoadString(RpxEngineModule(), id, out, 64)) out[0] = 0;
      return 1;
    }
  }
  *handled = false;
  return 0;
}
