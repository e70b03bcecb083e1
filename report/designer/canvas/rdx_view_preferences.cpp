// The designer's preferences as the design view keeps them: five values in the INI file
// and section that the host names (RDXM_SETINIFILE), read into the view's flags and
// unit, written one by one and spread to the other design windows (see rdx_canvas.h).
#include <cstdio>
#include <cstring>

#include "platform/win/win.h"
#include "report/designer/canvas/rdx_canvas.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/rptdsgn.h"
#include "report/engine/rpteng.h"

int RdxReadPreference(const DesignerInstance* di, const char* key, int fallback) {
  return static_cast<int>(GetPrivateProfileInt(di->iniSection, key, fallback, di->iniFile));
}

namespace {

int DefaultUnit() { return GetProfileInt("intl", "iMeasure", 1) == 0 ? 1 : 0; }

}  // namespace

// Writes one preference; nothing (and success) while no file or section is named.
BOOL RdxWritePreference(const DesignerInstance* di, const char* key, int value) {
  if (!di->iniFile[0] || !di->iniSection[0]) return TRUE;
  char text[12];
  std::snprintf(text, sizeof text, "%d", value);
  return WritePrivateProfileString(di->iniSection, key, text, di->iniFile);
}

// Every other designer window learns of the change by the broadcast; a child design
// window gets no broadcast and reads at once.
void RdxSpreadPreferenceChange(DesignerInstance* di) {
  if (!di->iniFile[0] || !di->iniSection[0]) return;
  SendMessage(HWND_BROADCAST, WM_WININICHANGE, 0, reinterpret_cast<LPARAM>(di->iniSection));
  if (GetWindowLong(di->designWindow, GWL_STYLE) & WS_CHILD) RdxReadPreferences(di);
}

// ---- Reading and the host's messages ----

void RdxReadPreferences(DesignerInstance* di, RdxPreferencesRecord* out) {
  int blockGaps = RdxReadPreference(di, RDXPREF_BLOCKGAPS, 1);
  int pageOutline = RdxReadPreference(di, RDXPREF_PAGEOUTLINE, 0);
  int units = RdxReadPreference(di, RDXPREF_UNITS, DefaultUnit()) ? 1 : 0;
  di->viewFlags = static_cast<BYTE>((di->viewFlags & ~(RDXV_BLOCKGAPS | RDXV_PAGEOUTLINE)) |
                                    (blockGaps ? RDXV_BLOCKGAPS : 0) | (pageOutline ? RDXV_PAGEOUTLINE : 0));
  if (units != di->units) {
    di->units = static_cast<WORD>(units);
    if (di->engineWindow) SendMessage(di->engineWindow, RPXM_SETMETRIC, units, 0);
    if (di->ruler) SendMessage(di->ruler, RULM_SETUNIT, units, 0);
    RdxLayoutRuler(di);
    if (di->designWindow) SendMessage(di->designWindow, RDXM_REFRESHRIBBON, 0, 0);
  }
  if (out) {
    out->defaultReport = RdxReadPreference(di, RDXPREF_DEFAULTREPORT, 1) ? 1 : 0;
    out->pageOutline = pageOutline ? 1 : 0;
    out->initialPreview = RdxReadPreference(di, RDXPREF_INITIALMODE, 2) == 2 ? 1 : 0;
    out->blockGaps = blockGaps ? 1 : 0;
  }
}

LRESULT RdxReadPreferencesMessage(DesignerInstance* di, LPARAM record) {
  RdxPreferencesRecord values{};
  RdxReadPreferences(di, &values);
  if (record) std::memcpy(reinterpret_cast<void*>(record), &values, sizeof values);
  return 1;
}
