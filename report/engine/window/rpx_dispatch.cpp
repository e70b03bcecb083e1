// The engine dispatcher: messages 1027..1334 after client registration. Three
// stages: model-changing messages (refused during a run as listed, clipboard pages
// released first, the report marked modified after), the run, print and preview
// messages with the data-source registration, and everything else.
#include <cstring>

#include "platform/win/win.h"
#include "report/engine/dialogs/rpx_dialogs.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/window/rpx_window.h"
#include "report/run/rpx_run.h"

namespace {

// RpxEngineDispatch sorts a message by number and sends it down one of three paths. Modifying
// wraps the handler call with the refusals, the release of clipboard pages and the modified mark.
// RunStage answers run, print and preview messages itself and says whether it knew the number. All
// else goes to Handle, which asks the handler families in turn until one claims it. Modifying ends
// in Handle too, so the families see both kinds of message.
enum class Stage { kRefusedInRun, kAllowedInRun, kOther };

// A number in neither list skips the argument check, the page release and the modified mark, so a
// new message that changes the model has to be added here.
Stage ModifyingStage(UINT m) {
  switch (m) {
    case 1027: case 1028: case 1029: case 1030: case 1031: case 1032: case 1033: case 1034: case 1035:
    case 1047: case 1048: case 1049: case 1050: case 1051: case 1057: case 1061: case 1062: case 1065:
    case 1071: case 1073: case 1074: case 1078: case 1079: case 1099: case 1100: case 1102: case 1104:
    case 1107: case 1108: case 1111: case 1112: case 1118: case 1119: case 1120: case 1121: case 1122:
    case 1181: case 1185: case 1187: case 1188: case 1205: case 1207: case 1208: case 1209: case 1244:
    case 1277: case 1278: case 1311:
      return Stage::kRefusedInRun;
    // These pass during a run but otherwise get the same treatment as the list above.
    case 1064: case 1067: case 1070: case 1077: case 1101: case 1109: case 1195: case 1229: case 1238:
    case 1250:
      return Stage::kAllowedInRun;
  }
  return Stage::kOther;
}

// Tested before anything else is touched, so a message without its arguments releases no pages and
// marks nothing modified.
bool MissingArguments(UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case 1027: case 1028: case 1029: case 1030: case 1031: case 1032: case 1049: case 1061: case 1062:
    case 1102: case 1181: case 1205: case 1244:
      return l == 0;
    case 1079: case 1099: case 1104: case 1207: case 1278:
      return w == 0 || l == 0;
    case 1101:
      return w == 0;
  }
  return false;
}

// For these messages Modifying leaves the clipboard pages in place; the others lose them before
// their handler runs.
bool KeepsClipboardPages(UINT m) {
  switch (m) {
    case 1033: case 1050: case 1064: case 1067: case 1099: case 1238: case 1277:
      return true;
  }
  return false;
}

// For these four a nonzero result does not by itself mean a change, so marking is left to their
// handlers. All four keep the clipboard pages as well, but 1033, 1050 and 1099 keep the pages and
// are still marked here.
bool DecidesModifiedItself(UINT m) { return m == 1064 || m == 1067 || m == 1238 || m == 1277; }

// The first family to set handled decides the result, so the order counts if two know the same
// number. A result of 0 can mean an unclaimed message or a handler that answered 0.
LRESULT Handle(ReportInstance* inst, UINT m, WPARAM w, LPARAM l) {
  using Family = LRESULT (*)(ReportInstance*, UINT, WPARAM, LPARAM, bool*);
  static const Family families[] = {
      RpxModelMessage,  RpxReportMessage, RpxSettingsMessage, RpxLevelMessage,     RpxBlockMessage,
      RpxLineMessage,   RpxFieldMessage,  RpxLayoutMessage,   RpxGeometryMessage,  RpxFontMessage,
      RpxExprMessage,   RpxInputMessage,  RpxVariableMessage, RpxTotalMessage,     RpxConditionMessage,
      RpxGraphicMessage, RpxOutputMessage, RpxXtabStatMessage, RpxPictureMessage, RpxTabMessage,
      RpxDialogMessage, RpxListMessage, RpxFileMessage, RpxClipboardMessage,
      RpxLayoutBuildMessage};
  for (Family f : families) {
    bool handled = false;
    LRESULT r = f(inst, m, w, l, &handled);
    if (handled) return r;
  }
  return 0;
}

LRESULT Modifying(ReportInstance* inst, Stage stage, UINT m, WPARAM w, LPARAM l) {
  if (stage == Stage::kRefusedInRun && inst->runActive) return 0;
  if (MissingArguments(m, w, l)) return 0;
  // Happens before the handler runs, so the pages are gone even if it then answers 0.
  if (!KeepsClipboardPages(m)) RpxReleaseClipboardPages(inst, TRUE);
  LRESULT r;
  if (m == RPXM_SETSORTCOUNT) {
    // Stored right here without asking a family. Just the low 16 bits of w are kept.
    inst->sortedInputs = static_cast<WORD>(w);
    r = 1;
  } else if (m == RPXM_MOVEOBJECTS && l == 0) {
    // The id list belongs to the engine once sent.
    GlobalFree(reinterpret_cast<HGLOBAL>(w));
    r = 1;
  } else {
    r = Handle(inst, m, w, l);
  }
  // Deletion answers 0 on success, the reverse of the other messages, so its test is turned round.
  if (m == RPXM_DELETEOBJECT) {
    if (r == 0) RpxSetModified(inst, 1);
  } else if (r && !DecidesModifiedItself(m)) {
    RpxSetModified(inst, 1);
  }
  return r;
}

// Field and record procedures form two independent groups, and setting one leaves the other alone.
// Within a group the last registration replaces the earlier one, and a null procedure leaves the
// group empty. An unknown slot changes nothing and answers 0.
LRESULT SetFetchProc(ReportInstance* inst, WPARAM slot, LPARAM proc) {
  FetchRegistration& f = inst->fetch;
  auto field = reinterpret_cast<RpxFieldFetchProc>(proc);
  auto record = reinterpret_cast<RpxRecordFetchProc>(proc);
  switch (slot) {
    case 0:
    case 2:
    case 3:
      // Clearing all four first means that at most one field procedure is set afterwards.
      f.field0 = f.field2 = f.field3 = f.field4 = nullptr;
      (slot == 0 ? f.field0 : slot == 2 ? f.field2 : f.field3) = field;
      f.fieldMode = static_cast<WORD>(slot);
      inst->options &= static_cast<BYTE>(~RPXO_REPORTLONG);
      return 1;
    case 4:
    case 6:
      // Slots 4 and 6 share one pointer and mode 4; slot 6 differs by the option bit it sets.
      f.field0 = f.field2 = f.field3 = nullptr;
      f.field4 = field;
      f.fieldMode = 4;
      if (slot == 6) inst->options |= RPXO_REPORTLONG;
      return 1;
    case 1:
      f.record1 = record;
      f.record5 = nullptr;
      return 1;
    case 5:
      f.record5 = record;
      f.record1 = nullptr;
      return 1;
  }
  return 0;
}

// A slot whose procedure was replaced by another of its group reads as null: after setting slot 2,
// slot 0 gives 0.
LRESULT GetFetchProc(ReportInstance* inst, WPARAM slot) {
  const FetchRegistration& f = inst->fetch;
  switch (slot) {
    case 0:
      return reinterpret_cast<LRESULT>(f.field0);
    case 1:
      return reinterpret_cast<LRESULT>(f.record1);
    case 2:
      return reinterpret_cast<LRESULT>(f.field2);
    case 3:
      return reinterpret_cast<LRESULT>(f.field3);
    case 4:
    case 6:
      return reinterpret_cast<LRESULT>(f.field4);
    case 5:
      return reinterpret_cast<LRESULT>(f.record5);
  }
  return 0;
}

// The argument points to two SHORTs, numerator and denominator, which must both be positive. Equal
// values such as 3 and 3 switch zoom off and are stored as 1 and 1; 150 and 100 are stored
// unreduced.
LRESULT SetZoom(ReportInstance* inst, LPARAM lParam) {
  auto* pair = reinterpret_cast<const SHORT*>(lParam);
  if (!pair || pair[0] <= 0 || pair[1] <= 0) return 0;
  if (pair[0] == pair[1]) {
    inst->zoomNum = inst->zoomDen = 1;
    inst->zoomOn = 0;
  } else {
    inst->zoomNum = static_cast<WORD>(pair[0]);
    inst->zoomDen = static_cast<WORD>(pair[1]);
    inst->zoomOn = 1;
  }
  // During a run the output fonts of the fields have to be realised again for the new ratio.
  if (inst->runActive) RpxRealiseFieldOutputFonts(inst);
  return 1;
}

// Clients are told before and after the rendering, while the block is locked, and get its address
// in the event. Without pages the answer is 0 and nobody is notified.
LRESULT RenderPages(ReportInstance* inst, UINT m, WPARAM format) {
  if (!inst->clipPages) return 0;
  void* pages = GlobalLock(inst->clipPages);
  if (!pages) return 0;
  RpxNotifyClients(inst, 0, RPXN_RENDERBEGIN, 0, static_cast<DWORD>(reinterpret_cast<uintptr_t>(pages)), 0);
  LRESULT r = m == RPXM_RENDERFORMAT ? RpxRenderClipboardPages(inst, static_cast<UINT>(format), pages)
                                     : RpxRenderAllClipboardPages(inst, pages);
  RpxNotifyClients(inst, 0, RPXN_RENDEREND, 0, static_cast<DWORD>(reinterpret_cast<uintptr_t>(pages)), 0);
  GlobalUnlock(inst->clipPages);
  // The pages are kept until both formats have been rendered, since the second may be asked for
  // later. The lock is given up before the block is freed, and the flags start again at 0 for the
  // next pages.
  if (inst->clipRendered[0] && inst->clipRendered[1]) {
    GlobalFree(inst->clipPages);
    inst->clipPages = nullptr;
    inst->clipRendered[0] = inst->clipRendered[1] = 0;
  }
  return r;
}

// Far pointers of the print and save records travel in the 32-bit d of an event.
DWORD RecordValue(const void* p) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(p)); }

// Writes the result only when it returns true; for an unknown number the caller's variable stays
// unset.
bool RunStage(ReportInstance* inst, UINT m, WPARAM w, LPARAM l, LRESULT* result) {
  switch (m) {
    case RPXM_ENDRUN:
      *result = RpxEndRun(inst);
      return true;
    case RPXM_FIRSTPAGE:
      *result = RpxPreviewFirstPage(inst);
      return true;
    case RPXM_NEXTPAGE:
      *result = RpxPreviewNextPage(inst);
      return true;
    case RPXM_STARTRUN: {
      // A caller without an error record can still start a run; the record then goes into this
      // buffer and is dropped.
      BYTE local[RPX_RUNERRORSIZE] = {};
      *result = RpxStartRun(inst, l ? reinterpret_cast<BYTE*>(l) : local);
      return true;
    }
    case RPXM_PAINTPAGE: {
      BYTE flags[4] = {};
      // The flags are copied, so the caller's four bytes are not written to. Without them all four
      // are 0.
      if (l) std::memcpy(flags, reinterpret_cast<const void*>(l), 4);
      *result = RpxPaintPage(inst, reinterpret_cast<HDC>(w), flags);
      return true;
    }
    case RPXM_PRINT: {
      WORD local[RPX_PRINTRECORDSIZE / 2] = {};
      local[1] = 1;  // all pages
      local[6] = 1;  // one copy
      // Both notifications and the print itself work on this one record, be it the caller's or the
      // default.
      void* record = l ? reinterpret_cast<void*>(l) : local;
      RpxNotifyClients(inst, 0, RPXN_PRINTBEGIN, 0, RecordValue(record), 0);
      *result = RpxPrintReport(inst, record);
      RpxNotifyClients(inst, 0, RPXN_PRINTEND, 0, RecordValue(record), 0);
      return true;
    }
    case RPXM_SAVEPAGES:
      // Unlike printing there is no default record, so a null one answers 0 and no client is
      // notified.
      if (!l) {
        *result = 0;
        return true;
      }
      RpxNotifyClients(inst, 0, RPXN_SAVEPAGESBEGIN, 0, RecordValue(reinterpret_cast<void*>(l)), 0);
      *result = RpxCopyPages(inst, reinterpret_cast<void*>(l), TRUE);
      RpxNotifyClients(inst, 0, RPXN_SAVEPAGESEND, 0, RecordValue(reinterpret_cast<void*>(l)), 0);
      return true;
    case RPXM_COPYPAGES:
      *result = l ? RpxCopyPages(inst, reinterpret_cast<void*>(l), FALSE) : 0;
      return true;
    case RPXM_RENDERFORMAT:
    case RPXM_RENDERALLFORMATS:
      *result = RenderPages(inst, m, w);
      return true;
    case RPXM_SETFETCHPROC:
      *result = SetFetchProc(inst, w, l);
      return true;
    case RPXM_GETFETCHPROC:
      *result = GetFetchProc(inst, w);
      return true;
    case RPXM_SETZOOM:
      *result = SetZoom(inst, l);
      return true;
    case RPXM_GETPAGENUMBER:
      *result = inst->runActive ? RpxShownPageNumber(inst) : 0;
      return true;
  }
  return false;
}

}  // namespace

// The instance must not be null; the window procedure checks that before it calls. The modifying
// list is consulted before the run stage, so a number listed there never reaches RunStage.
LRESULT RpxEngineDispatch(ReportInstance* inst, UINT m, WPARAM w, LPARAM l) {
  // These four go to the default window procedure before any stage, so no family gets to see them.
  if (m == 1076 || m == 1117 || m == 1245 || m == 1247) return DefWindowProc(inst->engineWindow, m, w, l);
  Stage stage = ModifyingStage(m);
  if (stage != Stage::kOther) return Modifying(inst, stage, m, w, l);
  LRESULT r;
  if (RunStage(inst, m, w, l, &r)) return r;
  return Handle(inst, m, w, l);
}
