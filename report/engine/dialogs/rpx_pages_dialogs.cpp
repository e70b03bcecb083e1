// The page choice before printing ("Bericht drucken") and copying pages ("Seiten
// kopieren"): the dialogs only take the choice into the caller's record; the report
// run prints and copies.
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <string>

#include "platform/toolslib/toolslib.h"
#include "platform/win/win_commdlg.h"
#include "report/engine/dialogs/rpx_dialogs.h"
#include "report/engine/rpx_resource.h"

namespace {

// Lets the user choose pages for printing, copying or saving, and returns 1 with the caller's
// record filled, or 0 with it unchanged. Each opening function fills a data record of its own and
// gives it to RpxRunDialog. The dialog procedure or hook writes the choice there at OK, and the
// closing lambda copies it to the caller. The button and field handling is shared through
// PageChoice, which tells the helpers the control ids of the dialog at hand. The save hook finds
// its record through g_saving instead of a window property, so only one save dialog can run at a
// time.
constexpr char kPrintProperty[] = "DlgPrintInfo";
constexpr char kCopyProperty[] = "DlgCopyPagesInfo";

// The print dialog's working copy. OK may write part of it before a field is refused, which does
// no harm because RpxPrintDialog copies it to the caller only with result 1.
struct PrintDialogData {
  HWND owner;
  HWND engine;
  WORD reportId;
  // 1 means all pages; 0 means the range first to last, both ends included.
  WORD pageMode;
  WORD first;
  WORD last;
  WORD draft;
  WORD copies;
  WORD toFile;
  const char* helpPath;
  ReportInstance* inst;
};

struct CopyPagesDialogData {
  HWND owner;
  HWND engine;
  WORD reportId;
  WORD pageMode;
  WORD first;
  WORD last;
  WORD runActive;
  // Shown and offered only while runActive is set; OK then stores it as both first and last.
  WORD currentPage;
};

// A positive page number from a field; false with a beep and the focus there.
bool ReadPage(HWND dialog, int id, WORD* out, WORD atLeast) {
  BOOL ok = FALSE;
  UINT v = GetDlgItemInt(dialog, id, &ok, FALSE);
  // The upper bound keeps the cast to WORD exact: 65535 passes, while 65536 would wrap to 0. An
  // empty field or one without a number leaves ok at FALSE.
  if (!ok || v < atLeast || v > 0xFFFF) {
    RpxRefuseField(dialog, id);
    return false;
  }
  *out = static_cast<WORD>(v);
  return true;
}

// The pages of the fields firstId to lastId into the record's range (page mode 0); false,
// nothing changed, when a field does not hold a page number in order.
template <class Record>
bool ReadPageRange(HWND dialog, int firstId, int lastId, Record* d) {
  // Both fields go into locals first, so a refusal leaves the record alone. The first page is the
  // lower bound of the last: 5 to 5 passes, 5 to 3 is refused at the last field.
  WORD first = 0, last = 0;
  if (!ReadPage(dialog, firstId, &first, 1) || !ReadPage(dialog, lastId, &last, first)) return false;
  d->pageMode = 0;
  d->first = first;
  d->last = last;
  return true;
}

// The page choice both dialogs have: the buttons "all", "current" (copying only; 0 where
// there is none) and "from", with the first and last page fields of "from".
struct PageChoice {
  // A 0 in current must be tested before it is compared or checked; otherwise a command with id 0
  // would count as that button.
  int all, current, from;
  int first, last;
};

// Sets the check of every button in the group, so the one chosen before goes off without relying
// on the buttons to do it.
void Choose(HWND dialog, const PageChoice& c, int chosen) {
  for (int b : {c.all, c.current, c.from})
    if (b) CheckDlgButton(dialog, b, b == chosen);
}

// A command of the page choice's controls; false for any other control. Typing into a
// page field (while it has the focus) chooses "from"; "from" puts the focus in the first
// field; another button empties the fields.
bool PageChoiceCommand(HWND dialog, const PageChoice& c, WPARAM wParam, LPARAM lParam) {
  // WM_COMMAND is read in its 16-bit layout: the whole wParam is the control id and the high word
  // of lParam the notification.
  int id = static_cast<int>(wParam);
  if (id == c.first || id == c.last) {
    // SetDlgItemText raises EN_CHANGE too. Without the focus test, emptying the fields for "all"
    // would switch the choice straight back to "from".
    if (HIWORD(lParam) == EN_CHANGE && GetFocus() == GetDlgItem(dialog, id)) Choose(dialog, c, c.from);
  } else if (id == c.from) {
    if (HIWORD(lParam) == BN_CLICKED) {
      Choose(dialog, c, c.from);
      SetFocus(GetDlgItem(dialog, c.first));
    }
  } else if (id == c.all || (c.current && id == c.current)) {
    if (HIWORD(lParam) == BN_CLICKED) {
      Choose(dialog, c, id);
      SetDlgItemText(dialog, c.first, "");
      SetDlgItemText(dialog, c.last, "");
    }
  } else {
    return false;
  }
  return true;
}

// "All" (page mode 1) or the range of the fields into the record at OK; false, with the
// focus on the field at fault, when a field does not hold a page number in order.
template <class Record>
bool ReadPageChoice(HWND dialog, const PageChoice& c, Record* d) {
  // Anything but "all" is read as a range, so a dialog with a "current" button has to deal with
  // that one before calling this.
  if (!IsDlgButtonChecked(dialog, c.all)) return ReadPageRange(dialog, c.first, c.last, d);
  d->pageMode = 1;
  return true;
}

}  // namespace

// Shows the choice from the record at start and writes it back at OK. EndDialog passes 1 for OK
// and 0 for cancel, which the closing lambda of RpxPrintDialog tests.
extern "C" BOOL CALLBACK RPXPRINTDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  constexpr int kCopies = 102, kFirst = 103, kLast = 104, kAll = 105, kFrom = 106, kPrinter = 107, kDraft = 101,
                kToFile = 108;
  constexpr PageChoice kChoice{kAll, 0, kFrom, kFirst, kLast};
  if (message == WM_INITDIALOG) {
    // The record is kept under the same property name that RpxDialogData looks up for later
    // messages.
    auto* d = AdoptDialogRecord<PrintDialogData>(dialog, kPrintProperty, lParam);
    if (!d) return FALSE;
    Choose(dialog, kChoice, kAll);
    SetDlgItemText(dialog, kFirst, "");
    SetDlgItemText(dialog, kLast, "");
    SetDlgItemInt(dialog, kCopies, d->copies, FALSE);
    CheckDlgButton(dialog, kDraft, d->draft);
    CheckDlgButton(dialog, kToFile, d->toFile);
    char format[64] = {}, text[300] = {};
    LoadString(RpxEngineModule(), IDS_RPX_PRINTERON, format, sizeof format);
    std::snprintf(text, sizeof text, format, d->inst->device, d->inst->port);
    SetDlgItemText(dialog, kPrinter, text);
    SetFocus(GetDlgItem(dialog, kAll));
    ToolsPlaceDialog(dialog);
    // FALSE keeps the focus set above; TRUE would let the system move it to its default control.
    return FALSE;
  }
  auto* d = RpxDialogData<PrintDialogData>(dialog, kPrintProperty);
  // Messages that arrive before WM_INITDIALOG find no record yet.
  if (!d) return FALSE;
  if (auto answer = DialogFrameMessage(dialog, message, lParam, kPrintProperty, 508)) return *answer;
  switch (message) {
    case WM_COMMAND:
      if (PageChoiceCommand(dialog, kChoice, wParam, lParam)) return TRUE;
      switch (wParam) {
        case IDOK: {
          WORD copies = 0;
          // The page reader serves for the copies as well: 1 to 65535, so 0 copies are refused.
          if (!ReadPage(dialog, kCopies, &copies, 1)) return TRUE;
          d->copies = copies;
          d->draft = IsDlgButtonChecked(dialog, kDraft) ? 1 : 0;
          d->toFile = IsDlgButtonChecked(dialog, kToFile) ? 1 : 0;
          // A refused range leaves the dialog open, and the next OK reads copies, draft and file
          // choice again.
          if (!ReadPageChoice(dialog, kChoice, d)) return TRUE;
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// Works like the print dialog, with a third button for the current page that can be chosen only
// during a run.
extern "C" BOOL CALLBACK RPXCOPYPAGESDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  constexpr int kCurrentPage = 101, kFirst = 102, kLast = 103, kAll = 104, kCurrent = 105, kFrom = 106;
  constexpr PageChoice kChoice{kAll, kCurrent, kFrom, kFirst, kLast};
  if (message == WM_INITDIALOG) {
    auto* d = AdoptDialogRecord<CopyPagesDialogData>(dialog, kCopyProperty, lParam);
    if (!d) return FALSE;
    SetDlgItemText(dialog, kFirst, "");
    SetDlgItemText(dialog, kLast, "");
    if (d->runActive) {
      SetDlgItemInt(dialog, kCurrentPage, d->currentPage, FALSE);
      Choose(dialog, kChoice, kCurrent);
      SetFocus(GetDlgItem(dialog, kCurrent));
    } else {
      // Without a run there is no current page to copy, so the button is disabled and "all"
      // becomes the start choice.
      EnableWindow(GetDlgItem(dialog, kCurrent), FALSE);
      Choose(dialog, kChoice, kAll);
      SetFocus(GetDlgItem(dialog, kAll));
    }
    ToolsPlaceDialog(dialog);
    return FALSE;
  }
  auto* d = RpxDialogData<CopyPagesDialogData>(dialog, kCopyProperty);
  if (!d) return FALSE;
  if (auto answer = DialogFrameMessage(dialog, message, lParam, kCopyProperty, 600)) return *answer;
  switch (message) {
    case WM_COMMAND:
      if (PageChoiceCommand(dialog, kChoice, wParam, lParam)) return TRUE;
      switch (wParam) {
        case IDOK:
          // Tested before ReadPageChoice, which would take "current" for a range and refuse the
          // empty fields. Page 7 becomes mode 0 with first and last both 7.
          if (IsDlgButtonChecked(dialog, kCurrent)) {
            d->pageMode = 0;
            d->first = d->last = d->currentPage;
          } else if (!ReadPageChoice(dialog, kChoice, d)) {
            return TRUE;
          }
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// Returns 1 when the user confirmed and the record was filled, otherwise 0. inst must stay valid
// while the dialog runs, because the data record keeps pointers into it.
LRESULT RpxPrintDialog(ReportInstance* inst, HWND owner, RpxPrintRecord* record) {
  if (!record) return 0;
  return RpxRunDialog<PrintDialogData>(
      "RPXDLGPR", owner, RPXPRINTDLGPROC, 0,
      [&](PrintDialogData* d) {
        d->owner = owner;
        d->engine = inst->engineWindow;
        d->reportId = inst->reportId;
        d->pageMode = 1;
        d->copies = 1;
        d->helpPath = inst->helpPath;
        d->inst = inst;
      },
      [&](PrintDialogData* d, int result) -> LRESULT {
        if (result != 1) return 0;
        *record = RpxPrintRecord{d->pageMode, d->first, d->last, d->draft, d->copies, d->toFile};
        return 1;
      });
}

LRESULT RpxCopyPagesDialog(ReportInstance* inst, HWND owner, RpxCopyPagesRecord* record) {
  if (!record) return 0;
  return RpxRunDialog<CopyPagesDialogData>(
      "RPXDLGCP", owner, RPXCOPYPAGESDLGPROC, 0,
      [&](CopyPagesDialogData* d) {
        d->owner = owner;
        d->engine = inst->engineWindow;
        d->reportId = inst->reportId;
        d->pageMode = 1;
        d->runActive = inst->runActive;
        // Asked for even without a run; the dialog uses the number only when runActive is set.
        d->currentPage = static_cast<WORD>(RpxSendSelf(inst, RPXM_GETPAGENUMBER, 0, 0));
      },
      [&](CopyPagesDialogData* d, int result) -> LRESULT {
        if (result != 1) return 0;
        *record = RpxCopyPagesRecord{d->pageMode, d->first, d->last};
        return 1;
      });
}

// ---- Saving pages ----

namespace {

constexpr int kSaveCurrent = 105, kSaveAll = 106, kSaveFrom = 107, kSaveFirst = 103, kSaveLast = 104,
              kSaveCurrentPage = 108;
constexpr PageChoice kSaveChoice{kSaveAll, kSaveCurrent, kSaveFrom, kSaveFirst, kSaveLast};

// Working copy for the save dialog; fileName is also the buffer the system dialog edits in place.
struct SavePagesDialogData {
  HWND owner;
  HWND engine;
  WORD reportId;
  WORD pageMode;
  WORD runActive;
  WORD currentPage;
  WORD first;
  WORD last;
  WORD format;  // 1 RTF, 2 text
  char fileName[144];
  WORD help[2];
  ReportInstance* inst;
};

// The name with the extension of the format: the part after its last '.' replaced, or
// '.' and the extension appended.
std::string WithExtension(std::string name, int format, bool onlyWithoutDot) {
  // format is the 0-based line of the file type list here, not the 1-based value of the record: 1
  // gives "txt", and 0 or no selection (-1) gives "rtf".
  const char* ext = format == 1 ? "txt" : "rtf";
  size_t dot = name.find_last_of('.');
  size_t slash = name.find_last_of("\\/:");
  // A dot counts only behind the last path separator. In "c:\my.dir\list" it stands before the
  // last backslash, so the name becomes "c:\my.dir\list.rtf" and the folder stays whole.
  bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  // Used at OK, where an extension the user typed is kept: "list.txt" stays as it is even with RTF
  // selected.
  if (onlyWithoutDot && hasDot) return name;
  return (hasDot ? name.substr(0, dot) : name) + "." + ext;
}

// The record of the running save dialog, null otherwise. It belongs to RpxSavePagesDialog, and the
// hook only borrows it.
SavePagesDialogData* g_saving = nullptr;

}  // namespace

// Runs inside the system's save dialog. TRUE ends the handling of a message here, and FALSE lets
// the system dialog process it as well.
extern "C" UINT CALLBACK RPXSAVEPAGESASDLGHOOK(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  SavePagesDialogData* d = g_saving;
  if (!d) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      Choose(dialog, kSaveChoice, kSaveAll);
      SetDlgItemText(dialog, kSaveFirst, "");
      SetDlgItemText(dialog, kSaveLast, "");
      // 0 stands for no active run, as set in RpxSavePagesDialog.
      if (d->currentPage) {
        char page[16];
        std::snprintf(page, sizeof page, "%d", d->currentPage);
        SetDlgItemText(dialog, kSaveCurrentPage, page);
      } else {
        EnableWindow(GetDlgItem(dialog, kSaveCurrent), FALSE);
      }
      SetFocus(GetDlgItem(dialog, kSaveAll));
      return TRUE;
    case WM_COMMAND:
      // A page field's own change goes on to the system dialog.
      if (PageChoiceCommand(dialog, kSaveChoice, wParam, lParam))
        return wParam != static_cast<WPARAM>(kSaveFirst) && wParam != static_cast<WPARAM>(kSaveLast);
      switch (wParam) {
        case cmb1:
          // A new file type changes the extension in the name field at once, even one the user
          // typed.
          if (HIWORD(lParam) == CBN_SELCHANGE) {
            char name[144] = {};
            GetDlgItemText(dialog, edt1, name, sizeof name);
            int format = static_cast<int>(SendDlgItemMessage(dialog, cmb1, CB_GETCURSEL, 0, 0));
            SetDlgItemText(dialog, edt1, WithExtension(name, format, false).c_str());
            return TRUE;  // the name keeps its own text, with the format's extension
          }
          return FALSE;
        case IDOK: {
          char name[144] = {};
          GetDlgItemText(dialog, edt1, name, sizeof name);
          int format = static_cast<int>(SendDlgItemMessage(dialog, cmb1, CB_GETCURSEL, 0, 0));
          SetDlgItemText(dialog, edt1, WithExtension(name, format, true).c_str());
          if (IsDlgButtonChecked(dialog, kSaveAll)) {
            d->pageMode = 1;
          } else if (IsDlgButtonChecked(dialog, kSaveCurrent)) {
            d->pageMode = 0;
            // Same encoding as in the copy dialog: a single page is a range of one.
            d->first = d->last = d->currentPage;
          } else if (!ReadPageRange(dialog, kSaveFirst, kSaveLast, d)) {
            // TRUE keeps OK from the system dialog, so it stays open with the focus on the refused
            // field.
            return TRUE;
          }
          // The list line becomes the record's value: 0 turns into 1 (RTF), 1 into 2 (text). No
          // selection (-1) turns into 0, which is replaced by 1 when the record is filled.
          d->format = static_cast<WORD>(format + 1);
          return FALSE;  // the system dialog goes on with its own OK
        }
      }
      return FALSE;
    case RDXM_HELP:
      return RpxDialogHelp(lParam, 504);
  }
  return FALSE;
}

LRESULT RpxSavePagesDialog(ReportInstance* inst, HWND owner, RpxSavePagesRecord* record) {
  // A second call during a running save dialog would overwrite g_saving under the first one's
  // hook, so it returns 0.
  if (!record || g_saving) return 0;
  // No template or procedure is passed: the closing lambda runs the system dialog itself and
  // ignores the result it is given.
  return RpxRunDialog<SavePagesDialogData>(
      nullptr, owner, nullptr, 0,
      [&](SavePagesDialogData* d) {
        d->owner = owner;
        d->engine = inst->engineWindow;
        d->reportId = inst->reportId;
        d->pageMode = 1;
        d->runActive = inst->runActive;
        d->currentPage = inst->runActive ? static_cast<WORD>(RpxSendSelf(inst, RPXM_GETPAGENUMBER, 0, 0)) : 0;
        d->inst = inst;
        std::string name(record->fileName, strnlen(record->fileName, sizeof record->fileName));
        size_t dot = name.find_last_of('.');
        if (dot != std::string::npos) name.resize(dot);
        if (name.empty()) {
          char untitled[64] = {};
          LoadString(RpxEngineModule(), IDS_RPX_UNTITLED, untitled, sizeof untitled);
          name = untitled;
        }
        // Matches the file type selected at the start, so "sales.txt" is proposed as "sales.rtf".
        name += ".rtf";
        std::memcpy(d->fileName, name.c_str(), std::min(name.size(), sizeof d->fileName - 1));
      },
      [&](SavePagesDialogData* d, int) -> LRESULT {
        // Pairs of text and pattern, ended by an empty string that the literal's own terminator
        // supplies. The order must agree with WithExtension and with the record's format values.
        static const char kFilter[] = "Rich Text Format (*.RTF)\0*.RTF\0Text files (*.TXT)\0*.TXT\0";
        char title[128] = {};
        OPENFILENAME ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        ofn.hInstance = RpxEngineModule();
        ofn.lpstrFilter = kFilter;
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = d->fileName;
        ofn.nMaxFile = sizeof d->fileName;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
        ofn.lCustData = reinterpret_cast<LPARAM>(d);
        ofn.lpfnHook = RPXSAVEPAGESASDLGHOOK;
        ofn.lpTemplateName = "RPXDLGSA";
        // Set just before the call because the hook needs it from WM_INITDIALOG on, and cleared
        // right after because d does not outlive this run.
        g_saving = d;
        BOOL ok = GetSaveFileName(&ofn);
        g_saving = nullptr;
        if (!ok) return 0;
        record->pageMode = d->pageMode;
        record->first = d->first;
        record->last = d->last;
        record->format = d->format ? d->format : 1;
        std::memcpy(record->fileName, d->fileName, sizeof record->fileName);
        record->fileName[sizeof record->fileName - 1] = 0;
        return 1;
      });
}
