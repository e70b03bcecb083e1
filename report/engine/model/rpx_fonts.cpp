// Field fonts and the current font: a field's logical font and measuring font,
// the passes over all fields when the output device changes or a run starts or
// ends, and the device contexts whose selected objects the engine tracks.
//
// A field holds one reference to its font id and one to its measuring entry (0
// when the device cannot measure the font); during a run also one to its realised
// output font. The current font is the font the next new field gets.
#include <cstring>

#include "platform/win/win.h"
#include "report/engine/model/rpx_model.h"
#include "report/engine/devices/rpx_devices.h"

namespace {

BlockLine* Line(ReportInstance* inst, WORD id) { return RpxRecord<BlockLine>(inst, id, RPXK_LINE); }

// Takes a new reference and overwrites the old entry without releasing it, so a caller must save
// f->measureFont first and release it afterwards.
void TakeMeasureFont(ReportInstance* inst, FieldBody* f) {
  f->measureFont = f->fontId ? RpxGetMeasureFont(inst->deviceId, f->fontId) : 0;
  f->measureFontHandle = RpxGetMeasureFontHandle(f->measureFont);
  f->measureHeight = RpxGetMeasureFontHeight(f->measureFont);
}

// The callable travels as an address in the LPARAM and lives in the caller's frame, so it must not
// be used after this function returns.
template <class F>
void ForEachField(ReportInstance* inst, F f) {
  RpxForEachField(
      inst,
      [](ReportInstance* inst, void* rec, LPARAM user) -> BOOL {
        (*reinterpret_cast<F*>(user))(inst, static_cast<FieldBody*>(rec));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&f));
}

// Gives -1 for a null dc, which would otherwise match a free slot, since free slots hold null.
int TrackedSlot(ReportInstance* inst, HDC dc) {
  for (int i = 0; i < 3; ++i)
    if (dc && inst->trackedDC[i] == dc) return i;
  return -1;
}

}  // namespace

// Returns TRUE without layout or notification when lf equals the present font byte for byte.
// Otherwise lf itself may change, because the device lookup gets pointers to its pitch and
// character set. The adjusted font is what is stored and what becomes the current font.
BOOL RpxSetFieldFont(ReportInstance* inst, WORD fieldId, LOGFONT* lf, BOOL notify) {
  FieldBody* f = RpxField(inst, fieldId);
  if (!f || !lf) return FALSE;
  LOGFONT present{};
  if (RpxGetFontRecord(f->fontId, &present) && std::memcmp(&present, lf, sizeof(LOGFONT)) == 0) return TRUE;
  FieldBody* next = RpxField(inst, f->next);
  bool nextChained = next && next->x == -1;
  // The old references are released only at the end, after the new ones are taken, so an entry
  // shared by both fonts never drops to no references in between.
  WORD oldMeasure = f->measureFont, oldFont = f->fontId;
  RpxLookupDeviceFace(inst->deviceId, lf->lfFaceName, &lf->lfPitchAndFamily, &lf->lfCharSet);
  f->fontId = RpxAddFont(lf);
  TakeMeasureFont(inst, f);
  std::memcpy(&inst->currentFont, lf, sizeof(LOGFONT));
  if (notify) {
    WORD lineId = f->line;
    LONG width = f->right - f->left;
    BlockLine* line = Line(inst, lineId);
    WORD height = line ? line->height : 0;
    RpxLayoutLine(inst, lineId);
    // Both records are looked up again after the layout instead of reusing the earlier pointers. A
    // changed width counts only if the next field was chained to this one (x of -1).
    f = RpxField(inst, fieldId);
    line = Line(inst, lineId);
    if ((line && line->height != height) || (f->right - f->left != width && nextChained))
      RpxNotifyLineHeight(inst, lineId);
    RpxNotifyClients(inst, fieldId, RPXN_CHANGED, RPXK_FIELD, MAKELONG(line ? line->block : 0, lineId), 70);
  }
  if (oldMeasure) RpxReleaseMeasureFont(oldMeasure);
  if (oldFont) RpxReleaseFont(oldFont);
  return TRUE;
}

// The font id stays as it is; only the measuring entry is taken anew for the present device,
// before the old one is released.
void RpxRemeasureFieldFonts(ReportInstance* inst) {
  ForEachField(inst, [](ReportInstance* inst, FieldBody* f) {
    WORD old = f->measureFont;
    TakeMeasureFont(inst, f);
    if (old) RpxReleaseMeasureFont(old);
  });
}

// Can be repeated, for instance after a zoom change: each field takes its new output font first
// and then gives back the one it held.
void RpxRealizeFieldFonts(ReportInstance* inst) {
  ForEachField(inst, [](ReportInstance* inst, FieldBody* f) {
    WORD old = f->outputFont;
    f->outputFont = f->fontId ? RpxGetOutputFont(inst->deviceId, f->fontId, inst->zoomNum, inst->zoomDen) : 0;
    f->outputFontHandle = RpxGetOutputFontHandle(f->outputFont);
    if (old) RpxReleaseOutputFont(old);
  });
}

// Zeroing the entry makes a second call harmless and keeps a later RpxRealizeFieldFonts from
// releasing it again.
void RpxReleaseFieldFonts(ReportInstance* inst) {
  ForEachField(inst, [](ReportInstance*, FieldBody* f) {
    if (f->outputFont) RpxReleaseOutputFont(f->outputFont);
    f->outputFont = 0;
    f->outputFontHandle = nullptr;
  });
}

// The font id is kept, so RpxRemeasureFieldFonts can take measuring entries again later.
void RpxReleaseFieldMeasureFonts(ReportInstance* inst) {
  ForEachField(inst, [](ReportInstance*, FieldBody* f) {
    if (f->measureFont) RpxReleaseMeasureFont(f->measureFont);
    f->measureFont = 0;
    f->measureHeight = 0;
    f->measureFontHandle = nullptr;
  });
}

// Three DCs can be tracked at once; a further one is selected into directly and never restored by
// the engine. The saved object is the one the first selection replaced: if a new DC holds S,
// selecting A and then B leaves S saved and B current. Selecting the current object again skips
// GDI and returns that object.
HGDIOBJ RpxSelectObject(ReportInstance* inst, HDC dc, HGDIOBJ object) {
  int slot = -1;
  for (int i = 0; i < 3 && slot < 0; ++i)
    if (inst->trackedDC[i] == dc) slot = i;
  for (int i = 0; i < 3 && slot < 0; ++i)
    if (!inst->trackedDC[i]) {
      inst->trackedDC[i] = dc;
      slot = i;
    }
  if (slot < 0) return SelectObject(dc, object);
  if (inst->trackedCurrent[slot] == object) return object;
  HGDIOBJ replaced = SelectObject(dc, object);
  if (!inst->trackedCurrent[slot]) inst->trackedSaved[slot] = replaced;
  inst->trackedCurrent[slot] = object;
  return replaced;
}

void RpxRestoreDCObjects(ReportInstance* inst, HDC dc) {
  int i = TrackedSlot(inst, dc);
  if (i < 0) return;
  // The saved object is null when the first selection failed, and then there is nothing to put
  // back.
  if (inst->trackedCurrent[i] && inst->trackedSaved[i] && inst->trackedSaved[i] != inst->trackedCurrent[i])
    SelectObject(dc, inst->trackedSaved[i]);
  inst->trackedDC[i] = nullptr;
  inst->trackedSaved[i] = nullptr;
  inst->trackedCurrent[i] = nullptr;
}

// Restoring comes first, while the DC still exists. It also frees the slot, so a later DC with the
// same handle value does not inherit old state.
BOOL RpxDeleteDC(ReportInstance* inst, HDC dc) {
  RpxRestoreDCObjects(inst, dc);
  return DeleteDC(dc);
}

HMETAFILE RpxCloseMetaFile(ReportInstance* inst, HDC dc) {
  RpxRestoreDCObjects(inst, dc);
  return CloseMetaFile(dc);
}

// A known message with a null LOGFONT, or with an id that is no field, counts as handled and
// answers 0. For other messages handled becomes false.
LRESULT RpxFontMessage(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  auto* lf = reinterpret_cast<LOGFONT*>(lParam);
  switch (message) {
    case RPXM_SETFIELDFONT:
      return RpxField(inst, static_cast<WORD>(wParam)) && lf ? RpxSetFieldFont(inst, static_cast<WORD>(wParam), lf, TRUE)
                                                             : 0;
    case RPXM_COMPLETEFONT:
      if (!lf) return 0;
      RpxCompleteFont(inst, lf);
      return 1;
    case RPXM_GETDEFAULTFONT:
      if (!lf) return 0;
      std::memcpy(lf, &inst->currentFont, sizeof(LOGFONT));
      return 1;
  }
  *handled = false;
  return 0;
}
