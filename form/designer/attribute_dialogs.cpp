// The attribute dialogs of the designer that are neither display nor property settings:
// "FORMAT", the form's lists of output format pictures (FOMP_FORMATLIST) and input masks
// (FOMP_MASKLIST) the display and validation dialogs offer; "VerifyData", a field's
// validation block (its rule, its three colour rules, required, unique, must exist and
// input mask); "ObjectInfo", every object of the form with the hidden flag to set or
// clear. Also what the three kinds of dialogs share (attribute_dialogs.h).
//
// "VerifyData" works on a copy of the field's block: the colour rule shown is copied back
// before another is shown, and only OK stores the copy. Limits are checked against the
// field's data type in the format the user sees, which is also how the run time reads
// them. The value sets behind the rules are written by "DataSet" at once.
//
// "ObjectInfo" keeps two bit arrays over its list entries: the hidden state each object
// had when the dialog opened and the state the user set; OK changes the objects whose two
// bits differ. The dialogs are modal: one state of each serves.
#include "form/designer/attribute_dialogs.h"

#include <cstring>
#include <string>

#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/core/form_strlist.h"
#include "form/core/frmobj.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/ctrllib/ctrllib.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"

extern "C" {
BOOL CALLBACK DLGFORMAT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK DLGFORMINFO(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}

ORVEK_EXPORTS(ORVEK_EXPORT(DLGFORMAT) ORVEK_EXPORT(DLGFORMINFO))

// ---- Shared by the attribute, column and list dialogs ----

FormDocument* FetDialogDocument(WORD word) {
  auto* d = word ? static_cast<FormDocument*>(LocalLock(WordToHandle<HLOCAL>(word))) : nullptr;
  if (d) LocalUnlock(WordToHandle<HLOCAL>(word));
  return d;
}

WORD FetDocumentWord(const FormDocument* document) {
  return document && document->documentWindow ? GetWindowWord(document->documentWindow, FORMDOC_WINDOWWORD) : 0;
}

int FetRunDesignDialog(HWND owner, LPCSTR name, DLGPROC procedure, LPARAM parameter) {
  int result = static_cast<int>(DialogBoxParam(FormModuleInstance(), name, owner, procedure, parameter));
  if (result == -1) FormMessage(owner, IDS_FORM_NOMEMORY, IDS_FORM_ERRORCAPTION, MB_OK | MB_ICONSTOP);
  if (owner) UpdateWindow(owner);
  return result;
}

void FetSetUpDesignDialog(HWND dialog) {
  SendMessage(dialog, CTLM_DIALOGSETUP, 1, 0);
  DGTLCENTERDIALOG(dialog);
}

BOOL FetDesignDialogHelp(LPARAM helpProcedure, DWORD context) {
  if (auto help = reinterpret_cast<KRNHELPPROC>(helpProcedure)) help(KRNHELP_CONTEXT, 0, context);
  return TRUE;
}

void FetMarkFormChanged(FormDocument* document) {
  if (document) document->flagsA |= FORMA_MODIFIED;
}

void FetObjectName(const FormObject* object, LPSTR name, int size) {
  if (!name || size <= 0) return;
  name[0] = 0;
  char buffer[FOM_NAMESIZE] = "";
  if (object && FomGetProp(object, FOMP_NAME, buffer, sizeof buffer) > 0) {
    buffer[sizeof buffer - 1] = 0;
    lstrcpyn(name, buffer, size);
  }
}

namespace {

constexpr int kEdit = 10, kList = 70;
constexpr DWORD kFormatHelp = 26698, kObjectInfoHelp = 26699;
constexpr int kFormatTextLimit = 40, kFormatTextTaken = 64;

// ---- "FORMAT" ----

struct FormatState {
  FormDocument* document = nullptr;
  WORD property = 0;
} g_format;

// A format picture is one the tool library takes as a number picture or else as a date
// or time picture; input masks are taken whatever they say.
BOOL CheckFormatPicture(HWND dialog, LPCSTR text) {
  if (g_format.property != FOMP_FORMATLIST) return TRUE;
  ValueConvDesc desc{};
  desc.wKind = TCK_NUMBER;
  desc.lpszPicture = text;
  if (ToolsCheckNumberPicture(&desc) || ToolsCheckDatePicture(text)) return TRUE;
  FormMessage(dialog, IDS_FET_BADPICTURE, IDS_FORM_WARNINGCAPTION, MB_OK | MB_ICONEXCLAMATION);
  HWND edit = GetDlgItem(dialog, kEdit);
  SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, -1));
  SetFocus(edit);
  return FALSE;
}

const FetTextListEditor kFormatEditor{kFormatTextTaken, FALSE, CheckFormatPicture};

BOOL FormatOk(HWND dialog) {
  FormObject* form = g_format.document ? g_format.document->form : nullptr;
  DWORD size = 0;
  HGLOBAL block = FormStrListFromControl(GetDlgItem(dialog, kList), 0, &size, FALSE);
  if (!block) return FALSE;  // the dialog stays open
  BOOL stored = FALSE;
  if (auto* list = static_cast<LPCSTR>(GlobalLock(block))) {
    stored = form && FomSetProp(form, g_format.property, list, static_cast<SHORT>(FormStrListSize(list)));
    GlobalUnlock(block);
  }
  GlobalFree(block);
  if (!stored) return FALSE;
  FetMarkFormChanged(g_format.document);
  return TRUE;
}

// ---- "ObjectInfo" ----

constexpr int kHideBox = 130;
constexpr WORD kAllObjects = FRT_LIST_CHILDREN | FRT_LIST_GRANDCHILDREN | 0x0004 | FRT_LIST_DATA | FRT_LIST_NONDATA |
                             FRT_LIST_CLEAR | FRT_LIST_CLASSNAME | FRT_LIST_TYPENAME;

struct ObjectInfoState {
  FormDocument* document = nullptr;
  HGLOBAL bits = nullptr;  // the opening bits, then the bits the user set
  DWORD count = 0;
} g_info;

DWORD BitBytes(DWORD count) { return (count + 7) / 8; }

// The object of list entry i: its name is the entry up to the first tab.
FormObject* EntryObject(HWND dialog, int i) {
  HWND list = GetDlgItem(dialog, kList);
  LRESULT length = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  if (length == LB_ERR || !g_info.document) return nullptr;
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
  FrtReplaceChar(text.data(), '\t', '\0');
  return FomFindChildByName(g_info.document->form, text.c_str());
}

// Bit i of the opening array (current: of the user's).
BOOL InfoBit(DWORD i, bool current) {
  auto* bits = g_info.bits ? static_cast<BYTE*>(GlobalLock(g_info.bits)) : nullptr;
  if (!bits || i >= g_info.count) {
    if (bits) GlobalUnlock(g_info.bits);
    return FALSE;
  }
  BOOL set = FrtBitTest(bits + (current ? BitBytes(g_info.count) : 0), i);
  GlobalUnlock(g_info.bits);
  return set;
}

void BuildInfoBits(HWND dialog) {
  int n = static_cast<int>(SendDlgItemMessage(dialog, kList, LB_GETCOUNT, 0, 0));
  g_info.count = n > 0 ? static_cast<DWORD>(n) : 0;
  // A block that cannot be had leaves the dialog usable: the box shows 0, OK changes nothing.
  g_info.bits = g_info.count ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2 * BitBytes(g_info.count) + 2) : nullptr;
  auto* bits = g_info.bits ? static_cast<BYTE*>(GlobalLock(g_info.bits)) : nullptr;
  if (!bits) return;
  for (int i = n - 1; i >= 0; --i) {
    FormObject* o = EntryObject(dialog, i);
    if (!o || !FomTestFlags(o, FOMF_HIDDEN)) continue;
    FrtBitSet(bits, static_cast<DWORD>(i));
    FrtBitSet(bits + BitBytes(g_info.count), static_cast<DWORD>(i));
  }
  GlobalUnlock(g_info.bits);
}

void ShowInfoSelection(HWND dialog) {
  LRESULT i = SendDlgItemMessage(dialog, kList, LB_GETCURSEL, 0, 0);
  CheckDlgButton(dialog, kHideBox, i != LB_ERR && InfoBit(static_cast<DWORD>(i), true) ? 1 : 0);
}

void ToggleInfoBit(HWND dialog) {
  LRESULT i = SendDlgItemMessage(dialog, kList, LB_GETCURSEL, 0, 0);
  auto* bits = g_info.bits ? static_cast<BYTE*>(GlobalLock(g_info.bits)) : nullptr;
  if (bits && i != LB_ERR && static_cast<DWORD>(i) < g_info.count)
    FrtBitToggle(bits + BitBytes(g_info.count), static_cast<DWORD>(i));
  if (bits) GlobalUnlock(g_info.bits);
  ShowInfoSelection(dialog);
  EnableWindow(GetDlgItem(dialog, IDOK), TRUE);
}

void EndInfo(HWND dialog, int result) {
  if (g_info.bits) GlobalFree(g_info.bits);
  g_info = ObjectInfoState{};
  EndDialog(dialog, result);
}

void ApplyInfoBits(HWND dialog) {
  bool changed = false;
  for (DWORD i = 0; i < g_info.count; ++i) {
    BOOL now = InfoBit(i, true);
    if (now == InfoBit(i, false)) continue;
    if (FormObject* o = EntryObject(dialog, static_cast<int>(i))) {
      FomSetFlags(o, FOMF_HIDDEN, now);
      changed = true;
    }
  }
  if (changed) FetMarkFormChanged(g_info.document);
}

}  // namespace

// ---- Launchers ----

int FetShowFormatDialog(HWND owner, FormDocument* document, WORD property) {
  return FetRunDesignDialog(owner, "FORMAT", DLGFORMAT, MAKELONG(FetDocumentWord(document), property));
}

int FetShowObjectInfoDialog(HWND owner, FormDocument* document) {
  return FetRunDesignDialog(owner, "ObjectInfo", DLGFORMINFO, MAKELONG(FetDocumentWord(document), 0));
}

// ---- Dialog procedures ----

BOOL CALLBACK DLGFORMAT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      g_format = FormatState{};
      g_format.document = FetDialogDocument(LOWORD(lParam));
      g_format.property = HIWORD(lParam);
      void* list = nullptr;
      WORD length = 0;
      FormObject* form = g_format.document ? g_format.document->form : nullptr;
      if (form && FomGetPropPtr(form, g_format.property, &list, &length) && length)
        FormStrListFillControl(GetDlgItem(dialog, kList), static_cast<LPCSTR>(list), FALSE, FALSE);
      FetListEditorInit(dialog, &kFormatEditor);
      SendDlgItemMessage(dialog, kEdit, EM_LIMITTEXT, kFormatTextLimit, 0);
      FetSetUpDesignDialog(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if (FetListEditorCommand(dialog, &kFormatEditor, wParam, HIWORD(lParam))) return TRUE;
      if (wParam == IDOK) {
        if (FormatOk(dialog)) {
          g_format = FormatState{};
          EndDialog(dialog, 1);
        }
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        g_format = FormatState{};
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
    case KDM_HELP: return FetDesignDialogHelp(lParam, kFormatHelp);
    default: break;
  }
  return CtrlDefDlgProc(dialog, message, wParam, lParam);
}

BOOL CALLBACK DLGFORMINFO(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      if (g_info.bits) GlobalFree(g_info.bits);
      g_info = ObjectInfoState{};
      g_info.document = FetDialogDocument(LOWORD(lParam));
      SendMessage(dialog, CTLM_DIALOGSETUP, 1, 0);
      HWND list = GetDlgItem(dialog, kList);
      int stops[2] = {82, 133};
      SendMessage(list, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops));
      if (g_info.document && g_info.document->form) FrtFillObjectList(list, g_info.document->form, nullptr, kAllObjects);
      BuildInfoBits(dialog);
      SendMessage(list, LB_SETCURSEL, 0, 0);
      ShowInfoSelection(dialog);
      EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == kList && HIWORD(lParam) == LBN_SELCHANGE) {
        ShowInfoSelection(dialog);
        return TRUE;
      }
      if (wParam == kHideBox && HIWORD(lParam) == BN_CLICKED) {
        ToggleInfoBit(dialog);
        return TRUE;
      }
      if (wParam == IDOK) {
        if (IsWindowEnabled(GetDlgItem(dialog, IDOK))) {
          ApplyInfoBits(dialog);
          EndInfo(dialog, 1);
        }
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndInfo(dialog, 0);
        return TRUE;
      }
      break;
    case KDM_HELP: return FetDesignDialogHelp(lParam, kObjectInfoHelp);
    default: break;
  }
  return CtrlDefDlgProc(dialog, message, wParam, lParam);
}
