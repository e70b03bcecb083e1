// The designer's preferences, the view-groups dialog and the about box (see the header).
#include "report/designer/dialogs/rdx_dialogs.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/dialog_record.h"
#include "platform/ctrllib/ctrllib.h"
#include "platform/toolslib/toolslib.h"
#include "report/designer/canvas/rdx_canvas.h"
#include "report/designer/rdx_dialogs_resource.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/rptdsgn.h"
#include "report/engine/rpteng.h"

namespace {

// Check state of the designer's buttons, Win16 numbering.
constexpr UINT kGetCheck = 1024, kSetCheck = 1025;

// ---- Preferences dialog ----

constexpr char kPreferencesProperty[] = "DlgPreferences";
constexpr int kBlockGapsBox = 301, kDefaultReportBox = 302, kPageOutlineBox = 303, kDesignRadio = 305,
              kPreviewRadio = 306, kInchRadio = 307, kCentimetreRadio = 308, kReset = 4;
constexpr WORD kPreferencesHelp = 722;

// State of one run of the preferences dialog. RdxPreferencesDialog fills the windows, report id
// and instance before the dialog opens; WM_INITDIALOG adds the stored values and control handles.
struct PreferencesDialogData {
  HWND designWindow;
  HWND engineWindow;
  WORD reportId;
  DesignerInstance* di;
  // A handle is null when the template in use has no such control. Check and Checked accept null,
  // and the default-report box and the mode pair are left out of ConfirmPreferences when missing.
  HWND designRadio, previewRadio, inchRadio, centimetreRadio;
  HWND defaultReportBox;
  // Values as read when the dialog opened. They are not updated by clicks, so they serve both as
  // what Reset returns to and as what OK compares against.
  int pageOutline, blockGaps, defaultReport, initialMode;
  // Set only by ConfirmPreferences for a value it wrote. The block-gaps and page-outline flags
  // decide afterwards whether the design view is laid out again.
  bool pageOutlineChanged, blockGapsChanged, defaultReportChanged, initialModeChanged;
};

// Only state 1 counts as checked; a missing control or a third, greyed state reads as unchecked.
bool Checked(HWND control) { return control && SendMessage(control, kGetCheck, 0, 0) == 1; }
void Check(HWND control, bool on) {
  if (control) SendMessage(control, kSetCheck, on ? 1 : 0, 0);
}

// Puts the controls back to the values held in the record, both when the dialog opens and on
// Reset. Nothing is written to the preferences here.
void ResetPreferences(HWND dialog, PreferencesDialogData* d) {
  Check(d->defaultReportBox, d->defaultReport != 0);
  // Any stored mode other than 1 shows as preview, so exactly one button of the pair is checked
  // even for an unexpected value.
  if (d->designRadio && d->previewRadio) {
    Check(d->designRadio, d->initialMode == 1);
    Check(d->previewRadio, d->initialMode != 1);
    SetFocus(d->initialMode == 1 ? d->designRadio : d->previewRadio);
  }
  CheckDlgButton(dialog, kBlockGapsBox, d->blockGaps ? 1 : 0);
  CheckDlgButton(dialog, kPageOutlineBox, d->pageOutline ? 1 : 0);
  // The unit comes straight from the instance, not from the record: 0 means inches, anything else
  // centimetres.
  Check(d->inchRadio, d->di->units == 0);
  Check(d->centimetreRadio, d->di->units != 0);
}

// Writes just the preferences whose control differs from the value at opening, then closes with 1.
// Pressing OK with nothing altered therefore writes nothing and still returns 1.
void ConfirmPreferences(HWND dialog, PreferencesDialogData* d) {
  DesignerInstance* di = d->di;
  bool written = false;
  // Shared by all the comparisons below: stores the value, raises the caller's flag if there is
  // one, and notes that at least one write took place.
  auto write = [&](const char* key, int value, bool* changed) {
    RdxWritePreference(di, key, value);
    if (changed) *changed = true;
    written = true;
  };
  if (d->defaultReportBox) {
    int value = Checked(d->defaultReportBox) ? 1 : 0;
    // The stored value is reduced to 0 or 1 before comparing, so a stored 5 with the box still
    // checked compares as 1 against 1 and causes no write.
    if (value != (d->defaultReport ? 1 : 0)) write(RDXPREF_DEFAULTREPORT, value, &d->defaultReportChanged);
  }
  int pageOutline = IsDlgButtonChecked(dialog, kPageOutlineBox) == 1 ? 1 : 0;
  if (pageOutline != (d->pageOutline ? 1 : 0)) write(RDXPREF_PAGEOUTLINE, pageOutline, &d->pageOutlineChanged);
  if (d->designRadio && d->previewRadio) {
    int mode = Checked(d->designRadio) ? 1 : 2;
    // The mode is compared as stored, without reduction. A stored 3 shows as preview, reads back
    // as 2, and is thus written as 2 on OK even if the user touched nothing.
    if (mode != d->initialMode) write(RDXPREF_INITIALMODE, mode, &d->initialModeChanged);
  }
  int blockGaps = IsDlgButtonChecked(dialog, kBlockGapsBox) == 1 ? 1 : 0;
  if (blockGaps != (d->blockGaps ? 1 : 0)) write(RDXPREF_BLOCKGAPS, blockGaps, &d->blockGapsChanged);
  int unit = Checked(d->inchRadio) ? 0 : 1;
  // No flag is kept for the unit, hence the null pointer; the write still counts towards the
  // spreading below.
  if (unit != (di->units ? 1 : 0)) write(RDXPREF_UNITS, unit, nullptr);
  // Called once after all the writes, so several changed preferences are spread together.
  if (written) RdxSpreadPreferenceChange(di);
  EndDialog(dialog, 1);
}

// Radio buttons of one pair: the one clicked is checked, its partner unchecked.
void PairRadio(HWND on, HWND off) {
  Check(on, true);
  Check(off, false);
}

// ---- View-groups dialog ----

constexpr char kViewGroupsProperty[] = "DlgDisplaySettings";
constexpr int kAvailable = 301, kAdd = 302, kRemove = 303, kRemoveAll = 304, kAddAll = 305, kShown = 306,
              kAvailableLabel = 309, kShownLabel = 310;
constexpr WORD kViewGroupsHelp = 700;

// State of one run of the view-groups dialog. The two list boxes hold the user's pending choice;
// the instance's levels stay untouched until OK.
struct ViewGroupsDialogData {
  HWND available;
  HWND shown;
  HWND designWindow;
  HWND engineWindow;
  // Raised when OK alters at least one level, and read after the dialog closes to decide on layout
  // and repaint.
  bool changed;
  const char* helpFile;
  DesignerInstance* di;
};

// Items 0, 1 and 2 of the available list are the report, page and detail levels; item
// i from 3 on is group level i - 2.
int SlotOfItem(int item) {
  switch (item) {
    case 0:
      return RPXLEVEL_REPORT;
    case 1:
      return RPXLEVEL_PAGE;
    case 2:
      return RPXLEVEL_DETAIL;
  }
  // Item 3 gives slot 1 and item 5 gives slot 3. The caller checks the result against the number
  // of slots.
  return item - 2;
}

void AddText(HWND list, const char* text) { SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }

// Reads one list item as a string; an index the list rejects gives a negative length and so an
// empty string.
std::string ListText(HWND list, int item) {
  LRESULT length = SendMessage(list, LB_GETTEXTLEN, item, 0);
  if (length < 0) return {};
  // One character more than the reported length, because LB_GETTEXT also writes the terminating
  // zero: a length of 4 needs 5 characters.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessage(list, LB_GETTEXT, item, reinterpret_cast<LPARAM>(text.data()));
  // The list may report a length greater than the real text, so the string is cut at the
  // terminator; otherwise stray zeros would stay in it.
  text.resize(std::strlen(text.c_str()));
  return text;
}

int Count(HWND list) { return static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0)); }
int Selected(HWND list) { return static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0)); }

// Brings the enabled state of the controls in line with the lists. It must run after every change
// to a list's contents or selection, since the buttons depend on both.
void UpdateViewGroups(HWND dialog, ViewGroupsDialogData* d) {
  bool anyAvailable = Count(d->available) > 0, anyShown = Count(d->shown) > 0;
  EnableWindow(d->available, anyAvailable);
  EnableWindow(GetDlgItem(dialog, kAvailableLabel), anyAvailable);
  EnableWindow(GetDlgItem(dialog, kAddAll), anyAvailable);
  // OK depends on the available list, not the shown one: emptying the shown list and confirming is
  // how every listed level is hidden.
  EnableWindow(GetDlgItem(dialog, IDOK), anyAvailable);
  EnableWindow(d->shown, anyShown);
  EnableWindow(GetDlgItem(dialog, kShownLabel), anyShown);
  EnableWindow(GetDlgItem(dialog, kRemoveAll), anyShown);
  // With no selection the list answers LB_ERR, which is negative, so the button is disabled.
  EnableWindow(GetDlgItem(dialog, kAdd), Selected(d->available) >= 0);
  EnableWindow(GetDlgItem(dialog, kRemove), Selected(d->shown) >= 0);
  // Disabling the control that has the focus can leave no focus window, as when Remove all
  // disables its own button. The keyboard would then have nowhere to go.
  if (!GetFocus()) SetFocus(d->available);
}

// Rebuilds both lists from the instance's levels, which only OK modifies, so running it again on
// Reset discards pending moves.
void FillViewGroups(HWND dialog, ViewGroupsDialogData* d) {
  DesignerInstance* di = d->di;
  SendMessage(d->available, LB_RESETCONTENT, 0, 0);
  SendMessage(d->shown, LB_RESETCONTENT, 0, 0);
  // These two arrays run in parallel, and their order must match cases 0 to 2 of SlotOfItem, which
  // turns list positions back into slots.
  const UINT fixed[] = {IDS_RDX_GROUPREPORT, IDS_RDX_GROUPPAGE, IDS_RDX_GROUPDETAIL};
  const int fixedSlots[] = {RPXLEVEL_REPORT, RPXLEVEL_PAGE, RPXLEVEL_DETAIL};
  char text[80];
  for (int i = 0; i < 3; ++i) {
    LoadString(RdxLibrary().module, fixed[i], text, sizeof text);
    AddText(d->available, text);
    if (di->levels[fixedSlots[i]].shown) AddText(d->shown, text);
  }
  for (int level = RPXLEVEL_FIRSTGROUP; level <= RPXLEVEL_LASTGROUP; ++level) {
    // A zero id marks a slot with no level in use.
    WORD levelId = di->levels[level].levelId;
    if (!levelId) continue;
    RpxLevelInfo info{};
    SendMessage(d->engineWindow, RPXM_GETLEVELINFO, levelId, reinterpret_cast<LPARAM>(&info));
    RpxInputRecord input{};
    // A group is listed under the name of its key input, which takes two queries: level to key
    // input, then input to name. Without a key input, or when the second query fails, there is no
    // name to show and the group is passed over.
    if (!info.keyInput ||
        !SendMessage(d->engineWindow, RPXM_GETINPUT, info.keyInput, reinterpret_cast<LPARAM>(&input)))
      continue;
    AddText(d->available, input.name);
    if (di->levels[level].shown) AddText(d->shown, input.name);
  }
  UpdateViewGroups(dialog, d);
}

// Copies the selected item to the shown list. The available list keeps it, because that list is
// the full set ConfirmViewGroups walks through.
void AddSelected(ViewGroupsDialogData* d) {
  int item = Selected(d->available);
  if (item < 0) return;
  std::string text = ListText(d->available, item);
  // Prevents a second entry when the same item is added or double-clicked twice.
  if (ToolsFindListString(d->shown, text.c_str()) >= 0) return;
  AddText(d->shown, text.c_str());
}

void RemoveSelected(ViewGroupsDialogData* d) {
  int item = Selected(d->shown);
  if (item >= 0) SendMessage(d->shown, LB_DELETESTRING, item, 0);
}

// Clearing first means that items already shown do not end up in the list twice.
void AddAll(ViewGroupsDialogData* d) {
  SendMessage(d->shown, LB_RESETCONTENT, 0, 0);
  for (int i = 0, n = Count(d->available); i < n; ++i) AddText(d->shown, ListText(d->available, i).c_str());
}

// Walks the available list and treats a level as shown when its text is found in the shown list.
// The order of the shown list therefore has no effect.
void ConfirmViewGroups(HWND dialog, ViewGroupsDialogData* d) {
  DesignerInstance* di = d->di;
  for (int i = 0, n = Count(d->available); i < n; ++i) {
    int slot = SlotOfItem(i);
    if (slot < 0 || slot >= RPX_LEVELSLOTS) continue;
    WORD shown = ToolsFindListString(d->shown, ListText(d->available, i).c_str()) >= 0 ? 1 : 0;
    // Unchanged levels are skipped, so the engine hears only about real changes and the changed
    // flag stays down if there are none.
    if ((di->levels[slot].shown ? 1 : 0) == shown) continue;
    di->levels[slot].shown = shown;
    d->changed = true;
    // The designer's copy is set above and the engine is told here by level id; the two must be
    // changed together to agree on what is visible.
    SendMessage(d->engineWindow, RPXM_SETSHOWN, di->levels[slot].levelId, shown);
  }
  EndDialog(dialog, 1);
}

// ---- About box ----

constexpr char kAboutProperty[] = "DlgAbout";
constexpr int kComponents = 300;
constexpr WORD kAboutHelp = 1075;

struct AboutDialogData {
  DesignerInstance* di;
};

}  // namespace

// ---- Preferences dialog ----

extern "C" BOOL CALLBACK RDXREPORTPREFERENCESDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // The shared frame handling sees each message first; when it gives an answer, that answer is
  // final and the code below does not run.
  if (auto answer = DialogFrameMessage(dialog, message, lParam, kPreferencesProperty, kPreferencesHelp)) return *answer;
  switch (message) {
    case WM_INITDIALOG: {
      auto* d = reinterpret_cast<PreferencesDialogData*>(lParam);
      if (!d) return FALSE;
      // Attaches the record to the window, which is how later WM_COMMAND messages find it again.
      // Commands that arrive before this point get no record and are ignored.
      SetProp(dialog, kPreferencesProperty, d);
      d->blockGaps = RdxReadPreference(d->di, RDXPREF_BLOCKGAPS, 1);
      d->pageOutline = RdxReadPreference(d->di, RDXPREF_PAGEOUTLINE, 0);
      d->defaultReport = RdxReadPreference(d->di, RDXPREF_DEFAULTREPORT, 1);
      d->initialMode = RdxReadPreference(d->di, RDXPREF_INITIALMODE, 2);
      d->designRadio = GetDlgItem(dialog, kDesignRadio);
      d->previewRadio = GetDlgItem(dialog, kPreviewRadio);
      d->inchRadio = GetDlgItem(dialog, kInchRadio);
      d->centimetreRadio = GetDlgItem(dialog, kCentimetreRadio);
      d->defaultReportBox = GetDlgItem(dialog, kDefaultReportBox);
      // Needs the values and the handles above, so it comes after both.
      ResetPreferences(dialog, d);
      ToolsPlaceDialog(dialog);
      SetFocus(GetDlgItem(dialog, IDOK));
      // FALSE keeps the dialog manager from moving the focus, which was just set to OK in place of
      // the radio button ResetPreferences chose.
      return FALSE;
    }
    case WM_COMMAND: {
      auto* d = DialogRecord<PreferencesDialogData>(dialog, kPreferencesProperty);
      if (!d) return FALSE;
      switch (LOWORD(wParam)) {
        case IDOK:
          ConfirmPreferences(dialog, d);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case kReset:
          ResetPreferences(dialog, d);
          return TRUE;
        case kDesignRadio:
          PairRadio(d->designRadio, d->previewRadio);
          return TRUE;
        case kPreviewRadio:
          PairRadio(d->previewRadio, d->designRadio);
          return TRUE;
        case kInchRadio:
          PairRadio(d->inchRadio, d->centimetreRadio);
          return TRUE;
        case kCentimetreRadio:
          PairRadio(d->centimetreRadio, d->inchRadio);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

LRESULT RdxPreferencesDialog(DesignerInstance* di, bool withNewReport) {
  bool gapsChanged = false, outlineChanged = false;
  // The last callback copies the flags into locals, since the record is reached only through the
  // callbacks while the layout work follows the dialog. Any answer but 1 becomes 0.
  LRESULT result = RunDialogWithRecord<PreferencesDialogData>(
      RdxLibrary().module, withNewReport ? "RDXDLGPF" : "RDXDLGP2", di->designWindow, RDXREPORTPREFERENCESDLGPROC, 0,
      [&](PreferencesDialogData* d) {
        d->designWindow = di->designWindow;
        d->engineWindow = di->engineWindow;
        d->reportId = di->reportId;
        d->di = di;
      },
      [&](PreferencesDialogData* d, int answer) -> LRESULT {
        gapsChanged = d->blockGapsChanged;
        outlineChanged = d->pageOutlineChanged;
        return answer == 1 ? 1 : 0;
      });
  // In preview mode no layout is done here.
  if (!di->previewMode) {
    if (gapsChanged || outlineChanged) RdxLayoutDesignView(di, TRUE);
    if (outlineChanged) RdxLayoutView(di);  // the captions' background follows the outline
  }
  return result;
}

// ---- View-groups dialog ----

extern "C" BOOL CALLBACK RDXDISPLAYSETTINGSDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto answer = DialogFrameMessage(dialog, message, lParam, kViewGroupsProperty, kViewGroupsHelp)) return *answer;
  switch (message) {
    case WM_INITDIALOG: {
      auto* d = reinterpret_cast<ViewGroupsDialogData*>(lParam);
      if (!d) return FALSE;
      SetProp(dialog, kViewGroupsProperty, d);
      d->available = GetDlgItem(dialog, kAvailable);
      d->shown = GetDlgItem(dialog, kShown);
      FillViewGroups(dialog, d);
      ToolsPlaceDialog(dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      auto* d = DialogRecord<ViewGroupsDialogData>(dialog, kViewGroupsProperty);
      if (!d) return FALSE;
      WORD code = HIWORD(lParam);
      switch (LOWORD(wParam)) {
        // OK, Cancel and Reset return at once: the first two close the dialog, and FillViewGroups
        // already refreshes the controls itself. The other handled commands break out to the
        // refresh below.
        case IDOK:
          ConfirmViewGroups(dialog, d);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case kReset:
          FillViewGroups(dialog, d);
          return TRUE;
        case kAdd:
          AddSelected(d);
          break;
        case kRemove:
          RemoveSelected(d);
          break;
        case kAddAll:
          AddAll(d);
          break;
        case kRemoveAll:
          SendMessage(d->shown, LB_RESETCONTENT, 0, 0);
          break;
        case kAvailable:
          // A double-click acts like the Add button. A mere selection change does nothing but
          // reach the refresh, which enables or disables Add; other notifications are left
          // unhandled.
          if (code == LBN_DBLCLK) AddSelected(d);
          else if (code != LBN_SELCHANGE) return FALSE;
          break;
        case kShown:
          if (code == LBN_DBLCLK) RemoveSelected(d);
          else if (code != LBN_SELCHANGE) return FALSE;
          break;
        default:
          return FALSE;
      }
      UpdateViewGroups(dialog, d);
      return TRUE;
    }
    // Drawing of owner-drawn controls is handed to the control library, whose result is returned
    // as the answer.
    case WM_DRAWITEM:
      return CtrlOwnerDraw(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
  }
  return FALSE;
}

LRESULT RdxViewGroupsDialog(DesignerInstance* di) {
  bool changed = false;
  LRESULT result = RunDialogWithRecord<ViewGroupsDialogData>(
      RdxLibrary().module, "RDXDisplaySettings", di->designWindow, RDXDISPLAYSETTINGSDLGPROC, 0,
      [&](ViewGroupsDialogData* d) {
        d->designWindow = di->designWindow;
        d->engineWindow = di->engineWindow;
        d->helpFile = di->helpFile;
        d->di = di;
      },
      [&](ViewGroupsDialogData* d, int answer) -> LRESULT {
        changed = d->changed;
        return answer == 1 ? 1 : 0;
      });
  // The bands of a level shown or hidden move; a repaint alone would leave them where
  // they were.
  if (changed && !di->previewMode) RdxLayoutDesignView(di, TRUE);
  // The canvas is repainted even in preview mode, where the layout above is skipped.
  if (changed && di->canvas) InvalidateRect(di->canvas, nullptr, TRUE);
  return result;
}

// ---- About box ----

extern "C" BOOL CALLBACK RDXABOUTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (auto answer = DialogFrameMessage(dialog, message, lParam, kAboutProperty, kAboutHelp)) return *answer;
  switch (message) {
    case WM_INITDIALOG: {
      auto* d = reinterpret_cast<AboutDialogData*>(lParam);
      if (!d) return FALSE;
      SetProp(dialog, kAboutProperty, d);
      HWND combo = GetDlgItem(dialog, kComponents);
      char version[20] = {};
      SendMessage(d->di->engineWindow, RPXM_GETVERSION, sizeof version, reinterpret_cast<LPARAM>(version));
      // Guarantees a terminator whatever the engine wrote: at most 19 characters of version text
      // remain.
      version[sizeof version - 1] = '\0';
      RdxAddVersionLine(combo, "RPTENG.DLL", version);
      // Clears the engine's version, so it cannot appear on the designer's line if the design
      // window writes nothing.
      std::memset(version, 0, sizeof version);
      SendMessage(d->di->designWindow, RDXM_GETVERSION, sizeof version, reinterpret_cast<LPARAM>(version));
      RdxAddVersionLine(combo, "RPTDSGN.DLL", version);
      // Without a selection the combo box would open blank; this shows the first line.
      SendMessage(combo, CB_SETCURSEL, 0, 0);
      ToolsPlaceDialog(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      // There is nothing to confirm or undo, so both buttons close the box with 1.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 1);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// The dialog's answer is passed through unchanged, unlike the other two dialogs, which reduce it
// to 0 or 1.
LRESULT RdxAboutDialog(DesignerInstance* di) {
  return RunDialogWithRecord<AboutDialogData>(
      RdxLibrary().module, "RDXDLGAB", di->designWindow, RDXABOUTDLGPROC, 0, [&](AboutDialogData* d) { d->di = di; },
      [](AboutDialogData*, int answer) -> LRESULT { return answer; });
}
