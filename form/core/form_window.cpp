// FORMDOCWNDPROC: the form document's MDI child. It binds the record to the window, shows
// the form window, answers the kernel's document messages that differ for a form, runs
// the close and save-on-close dialogue and routes menu commands; what every document
// window answers alike goes to the shared document window procedure.
//
// Commands go to the command branch (form_commands.cpp), whose table the menus are
// grayed from.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/document_window.h"
#include "form/core/form_classes.h"
#include "form/core/form_document.h"
#include "form/core/form_draw.h"
#include "form/core/form_expr.h"
#include "form/core/form_dde.h"
#include "form/core/form_dialogs.h"
#include "form/core/form_file.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_object_window.h"
#include "form/core/form_objlib.h"
#include "form/core/form_page.h"
#include "form/core/form_prefs.h"
#include "form/core/form_resource.h"
#include "form/core/frmobj.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/appkrn/appkrn_transfer.h"

namespace {

constexpr WORD kPostLoad = FOMM_POSTLOAD;
constexpr UINT kDesignWindowPopup = 9, kRunWindowPopup = 6;
constexpr WORD kHelpIndex = 5633, kFirstFormHelp = 7168;
constexpr WORD kKeepToolFlag = 1;
constexpr WORD kStatusReady = IDS_FORM_READY;
constexpr UINT kCurrentObjectMessage = FOMM_CHILDNOTIFY, kRibbonName = 1030;
// Report entries: 7368-7378 are object commands, so the list starts behind them.
constexpr WORD kFirstReport = 7379, kReportCount = 10;
constexpr int kRunReportPopup = 4;

HWND FormWindowOf(HWND window) {
  FormDocument* d = FormDocumentOf(window);
  return d && d->formWindow && IsWindow(d->formWindow) ? d->formWindow : nullptr;
}

void Modified(FormDocument* d) { d->flagsA |= FORMA_MODIFIED; }

// Bound at WM_NCCREATE: the record, the form window and the form's own link to both.
BOOL Bind(HWND window) {
  FormDocument* d = formModule.creating;
  SetWindowWord(window, FORMDOC_FORMWINDOWWORD, 0);
  SetWindowWord(window, FORMDOC_WINDOWWORD, d ? HandleToWord(LocalHandle(d)) : 0);
  if (!d) return FALSE;
  d->documentWindow = window;
  // Pictures make their objects for the client once their windows exist.
  FormRegisterObjectClient(window, d);
  if (!d->form) return TRUE;
  if (!FrtReloadFormTables(window, TRUE)) return FALSE;
  d->formWindow = FomCreateObjectWindow(d->form, window, TRUE, d->subHeapSegment);
  if (!d->formWindow) return TRUE;  // the creation reports it
  SetWindowWord(window, FORMDOC_FORMWINDOWWORD, HandleToWord(d->formWindow));
  if (d->form->parent) FomBroadcast(d->form->parent, kPostLoad, 0, 0, 0);
  d->currentObject = FrtFindFirstMarked(d->form);
  d->flagsB |= FORMB_REFRESHMODE;
  return TRUE;
}

// Both ribbons are made at once; the mode shows one of them.
void CreateRibbons(HWND window, FormDocument* d) {
  constexpr WORD kRunRibbon = 20001, kDesignRibbon = 20000, kDesignButton = 117, kRibbonButtons = 90;
  constexpr WORD kEnableDesignButton = 4, kDisableDesignButton = 5;
  d->runRibbon = CREATERIBBON(window, formModule.instance, "RunRibbon", kRunRibbon);
  d->designRibbon = CREATERIBBON(window, formModule.instance, "DesignRibbon", kDesignRibbon);
  if (d->runRibbon && formModule.runOnly) ShowWindow(GetDlgItem(d->runRibbon, kDesignButton), SW_HIDE);
  bool design = d->flagsA & FORMA_DESIGN;
  if (d->runRibbon) ShowWindow(d->runRibbon, !design && (d->flagsA & FORMA_RUNRIBBON) ? SW_SHOW : SW_HIDE);
  if (d->designRibbon) ShowWindow(d->designRibbon, design && (d->flagsA & FORMA_DESIGNRIBBON) ? SW_SHOW : SW_HIDE);
  if (!design || !d->designRibbon) return;
  FetEnableDesignRibbon(d);
  bool tables = (d->flagsB & FORMB_WIZARDPLAN) || (d->form && FomSendMessage(d->form, FOMM_FORM_GETTABLES, 0, 0));
  SendMessage(window, WM_COMMAND, kRibbonButtons,
              MAKELONG(HandleToWord(d->designRibbon), tables ? kEnableDesignButton : kDisableDesignButton));
}

void Create(HWND window, FormDocument* d) {
  CreateRibbons(window, d);
  d->instanceNumber = FormNextInstanceNumber(window);
  d->windowNumber = ++formModule.windowCounter;
  JFEDSETGLOBALFLAGS(kKeepToolFlag, (d->flagsA & FORMA_KEEPTOOL) ? TRUE : FALSE);
  if (!d->expressionContext && FormCreateContext(window, d) && d->form) FormRelinkAll(d);
  FormSetCaption(window);
}

void StoreNormalRect(HWND window, FormDocument* d) {
  RECT r;
  GetWindowRect(window, &r);
  if (HWND client = GetParent(window)) MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
  d->windowRect[0] = static_cast<SHORT>(r.left);
  d->windowRect[1] = static_cast<SHORT>(r.top);
  d->windowRect[2] = static_cast<SHORT>(r.right);
  d->windowRect[3] = static_cast<SHORT>(r.bottom);
}

// The form's reports, numbered: in design mode the last pop-up ("Berichte") lists them,
// in data entry they follow the report commands of pop-up 4 behind a separator.
void FillReportMenu(HMENU menu, const FormDocument* d, bool design) {
  HMENU reports = GetSubMenu(menu, design ? GetMenuItemCount(menu) - 1 : kRunReportPopup);
  std::string name;
  if (!reports || !FormReportEntry(d, 0, &name, nullptr)) return;
  if (design) {
    while (GetMenuItemCount(reports) > 0) DeleteMenu(reports, 0, MF_BYPOSITION);
  } else {
    // A menu filled before loses its old list first.
    for (int i = GetMenuItemCount(reports) - 1; i >= 0; --i) {
      UINT id = GetMenuItemID(reports, i);
      if ((id >= kFirstReport && id < kFirstReport + kReportCount) || id == 0) DeleteMenu(reports, i, MF_BYPOSITION);
    }
    AppendMenu(reports, MF_SEPARATOR, 0, nullptr);
  }
  for (int i = 0; i < kReportCount && FormReportEntry(d, i, &name, nullptr); ++i) {
    char text[80];
    std::snprintf(text, sizeof text, "&%d %s", i + 1, name.c_str());
    AppendMenu(reports, MF_STRING, static_cast<UINT>(kFirstReport + i), text);
  }
}

// The design menu's alignment commands show their pictures, on the menu's colour.
void PutAlignmentBitmaps(HMENU menu) {
  static const struct {
    LPCSTR name;
    UINT command;
  } kAlignment[7] = {{"HorzLeft", 7262},   {"HorzRight", 7264},  {"HorzCenter", 7266},   {"VertTop", 7268},
                     {"VertBottom", 7270}, {"HorzEvenSpace", 7274}, {"VertEvenSpace", 7272}};
  for (int i = 0; i < 7; ++i) {
    HBITMAP& picture = formModule.alignBitmaps[i];
    if (!picture) picture = FormLoadBitmapWithColor(GetSysColor(COLOR_MENU), kAlignment[i].name);
    UINT state = GetMenuState(menu, kAlignment[i].command, MF_BYCOMMAND);
    if (!picture || state == static_cast<UINT>(-1)) continue;
    ModifyMenu(menu, kAlignment[i].command, MF_BYCOMMAND | MF_BITMAP | (state & (MF_GRAYED | MF_DISABLED)),
               kAlignment[i].command, reinterpret_cast<LPCSTR>(picture));
  }
}

void Activate(HWND window, FormDocument* d, WPARAM activated, LPARAM lParam) {
  bool design = d->flagsA & FORMA_DESIGN;
  LPCSTR menu = design ? "FormDesignMenu" : formModule.runOnly ? "FormRunOnlyMenu" : "FormRunMenu";
  if (activated) {
    if (d->requeryPending && d->form) {
      d->requeryPending = 0;
      FrtRequeryForm(d);
    }
    DOCCHANGEACCEL(formModule.typeIndex, LoadAccelerators(formModule.instance, design ? "FormAccel" : "FormRunAccel"));
  }
  DocSwitchMenu(formModule.instance, menu, formModule.typeIndex, design ? kDesignWindowPopup : kRunWindowPopup,
                activated != 0, lParam, [d, design](HMENU m) {
                  if (design) PutAlignmentBitmaps(m);
                  FillReportMenu(m, d, design);
                });
  // The one tool palette is the active design-mode document's; it comes with the pointer
  // tool, so that activating a form never leaves a drawing tool chosen.
  if (activated && design && (d->flagsA & FORMA_PALETTE) && !(d->flagsB & FORMB_PLAN))
    FetShowToolPalette(window, d, FALSE);
  else if (!activated && d->toolPalette)
    FetHideToolPalette(window, d);
}

}  // namespace

void FormInstallModeMenu(HWND window, FormDocument* d) {
  // Only the active document's menu is the frame's; another one gets its menu when activated.
  HWND client = window ? GetParent(window) : nullptr;
  HWND active = client ? WordToHandle<HWND>(LOWORD(SendMessage(client, WM_MDIGETACTIVE, 0, 0))) : nullptr;
  if (d && window == active) Activate(window, d, TRUE, 0);
}

namespace {

bool Save(HWND window, FormDocument* d, LPCSTR fileName) {
  if (!fileName || !*fileName) return false;
  // The file holds the form object's plan: one changed in plan mode goes there first.
  if (!FetApplyPlanBeforeSave(window, d)) return false;
  char before[FORM_FILESIZE];
  lstrcpyn(before, d->file, sizeof before);
  WORD number = d->instanceNumber;
  if (!FormWriteFile(window, d, fileName)) return false;
  if (std::strcmp(before, d->file) != 0) {
    if (d->ddeServer && IsWindow(d->ddeServer))
      SendMessage(d->ddeServer, DDSM_SETTOPIC, 0, reinterpret_cast<LPARAM>(d->file));
    d->instanceNumber = 0;
    d->instanceNumber = FormNextInstanceNumber(window);
    if (d->instanceNumber == 1 && (!d->ddeServer || !IsWindow(d->ddeServer))) d->ddeServer = FormCreateDdeServer(window);
    // The windows left on the old file close the gap this one left.
    FormRenumberInstances(GetParent(window), d->database, d->user, before, static_cast<WORD>(number + 1));
  }
  FormSetCaption(window);
  return true;
}

int DocumentName(FormDocument* d, LPSTR out, int size) {
  if (d->file[0]) {
    lstrcpyn(out, d->file, size);
    return 0;
  }
  char untitled[16];
  FormLoadString(IDS_FORM_UNTITLED, untitled, sizeof untitled);
  std::snprintf(out, static_cast<size_t>(size), "%s%u", untitled, d->windowNumber);
  return 1;
}

bool SaveAs(HWND window, FormDocument* d) {
  FileDialogInfo info{};
  info.mode = FDI_MODE_FILE;
  info.typeIndex = formModule.typeIndex;
  info.flags = FDI_DESCRIPTION;
  FormLoadString(IDS_FORM_SAVEAS, info.caption, sizeof info.caption);
  DocumentName(d, info.fileName, sizeof info.fileName);
  DocCopyText(d->description, info.description, sizeof info.description);
  if (!SVASDODLGSAVEAS(window, &info)) return false;
  if (HGLOBAL text = DocStoreText(d->description, info.description)) d->description = text;
  return SendMessage(window, KDM_SAVEFILE, 0, reinterpret_cast<LPARAM>(info.fileName)) != 0;
}

// The save-on-close dialogue: 1 when the window may close.
LRESULT QueryClose(HWND window, FormDocument* d) {
  // In data entry the pending edits are settled first (the user may keep the window); a
  // close that is not asked (the end of a script) drops them.
  if (FormIsRunMode(d) && d->form && !(d->flagsB & FORMB_PLAN)) {
    d->closing = 1;
    BOOL settled = FrtCheckPendingEdits(window, d->form, TRUE);
    d->closing = 0;
    if (!settled) return 0;
  }
  if (FetPlanChanged(d)) Modified(d);
  if (!(d->flagsA & FORMA_MODIFIED) || !d->form) return 1;
  char name[FORM_FILESIZE], file[FORM_FILESIZE];
  DocumentName(d, name, sizeof name);
  FLTLSEPARATEPATHFILE(name, file);
  int answer = FormMessage(window, IDS_FORM_SAVECHANGES, IDS_FORM_WARNINGCAPTION, MB_YESNOCANCEL | MB_ICONQUESTION,
                           file);
  if (answer == IDNO) return 1;
  if (answer != IDYES) return 0;
  if (d->file[0]) return SendMessage(window, KDM_SAVEFILE, 0, reinterpret_cast<LPARAM>(d->file)) != 0;
  return SaveAs(window, d) ? 1 : 0;
}

LRESULT Close(HWND window, FormDocument* d, LPARAM lParam) {
  char file[FORM_FILESIZE], database[FORM_NAMESIZE], user[FORM_NAMESIZE];
  lstrcpyn(file, d->file, sizeof file);
  lstrcpyn(database, d->database, sizeof database);
  lstrcpyn(user, d->user, sizeof user);
  WORD number = d->instanceNumber;
  HWND client = GetParent(window);
  d->closing = FORM_TEARINGDOWN;
  // In data entry what the run made goes (its pending edits were settled when the close
  // was asked): temporary objects, query lists, the form's statements and formula lists,
  // the table search and the table-window lists.
  if (FormIsRunMode(d) && d->form && !(d->flagsB & FORMB_PLAN)) {
    FomDeleteTemporaryObjects(d->form);
    FormDropQueryLists(d->form);
    SqleDestroyFormQueries(d->form);
    FrtFreeFormulaLists(d->form);
    if (d->tableSearch) TBLSEARCHFINISH(d->tableSearch);
    d->tableSearch = nullptr;
    for (HGLOBAL& list : d->runTableLists) {
      if (list) GlobalFree(list);
      list = nullptr;
    }
  }
  DocNotifyFrameClosing(window, lParam);
  if (d->ddeServer && IsWindow(d->ddeServer)) SendMessage(d->ddeServer, DDSM_CLOSE, 0, 0);
  FormStatus(window, kStatusReady);
  // The form window and its object go with the record.
  if (d->formWindow && IsWindow(d->formWindow)) {
    FetSetWindowObject(d->formWindow, nullptr);
    if (d->form) d->form->window = nullptr;
    DestroyWindow(d->formWindow);
  }
  d->formWindow = nullptr;
  FormFreeColorRecord();
  FormFreeDocument(window, d);
  SetWindowWord(window, FORMDOC_WINDOWWORD, 0);
  SetWindowWord(window, FORMDOC_FORMWINDOWWORD, 0);
  LRESULT result = DefMDIChildProc(window, WM_CLOSE, 0, 0);
  FormRenumberInstances(client, database, user, file, static_cast<WORD>(number + 1));
  FetClearUndo(window);
  return result;
}

// KDM_USESTABLE: the table (creator.table) is in the form's table list; an empty creator
// on either side is the document's user.
LRESULT UsesTable(FormDocument* d, LPCSTR asked) {
  auto* tables = d->form ? reinterpret_cast<LPCSTR>(FomSendMessage(d->form, FOMM_FORM_GETTABLES, 0, 0)) : nullptr;
  if (!tables || !asked) return 0;
  auto qualified = [d](LPCSTR name) {
    std::string s = name;
    return s.find('.') == std::string::npos ? std::string(d->user) + "." + s : s;
  };
  std::string want = qualified(asked);
  for (LPCSTR t = tables; *t; t += std::strlen(t) + 1)
    if (qualified(t) == want) return 1;
  return 0;
}

LRESULT TableStyleOf(FormDocument* d, LPARAM out) {
  if (!out) return 0;
  auto* style = reinterpret_cast<TableStyle*>(out);
  FormObject* o = d->currentObject ? d->currentObject : d->form;
  FomFontRecord font;
  bool has = o && FomGetProp(o, FOMP_FONT, &font, sizeof font) == sizeof font;
  FomGetLogFont(o, &style->font, has ? &font : nullptr);
  return 1;
}

// The current object, as the form's objects report it (FOMM_CHILDNOTIFY forwarded):
// 1 and 4 name it, 2 says there is none; its name goes to the design ribbon.
void CurrentObject(FormDocument* d, WPARAM code, FormObject* object) {
  if (code == 1 || code == 4) d->currentObject = object;
  if (code == 2) d->currentObject = nullptr;
  if (!d->designRibbon || (code != 1 && code != 2 && code != 4)) return;
  char name[FOM_NAMESIZE] = "";
  if (d->currentObject) FomSendMessage(d->currentObject, FOMM_GETNAME, reinterpret_cast<LPARAM>(name), 0);
  SendMessage(d->designRibbon, kRibbonName, reinterpret_cast<WPARAM>(d->formWindow), reinterpret_cast<LPARAM>(name));
}

void Help(WPARAM command, LPARAM proc) {
  if (!proc) return;
  auto help = reinterpret_cast<KRNHELPPROC>(proc);
  if (command == kHelpIndex)
    help(3, 0, 0);
  else if (command >= kFirstFormHelp)
    help(1, 0, static_cast<DWORD>(command + 0x4400));
}

const DocWindowClass kWindowClass = {
    .docType = DOCTYPE_FORM,
    .capabilities = FORM_CAPABILITIES,
    .typeIndex = &formModule.typeIndex,
    .iniPath = nullptr,
    .iniPathSize = 0,
    .tableOf = [](HWND) -> HWND { return nullptr; },
    .normalRectOf = nullptr,
    .status = [](HWND window, UINT item) { FormStatus(window, item); },
    .loadString = nullptr,
    .titlePrefix = 0,
    .answeredZero = KDM_ANSWEREDZERO,
};

}  // namespace

// The form's report list (FOMP_REPORTLIST: pairs of name and file), entry `i`.
BOOL FormReportEntry(const FormDocument* d, int i, std::string* name, std::string* file) {
  void* data;
  WORD length;
  if (!d || !d->form || !FomGetPropPtr(d->form, FOMP_REPORTLIST, &data, &length)) return FALSE;
  auto* p = static_cast<const char*>(data);
  const char* end = p + length;
  for (int n = 0; p < end && *p; ++n) {
    const char* title = p;
    const char* nul = static_cast<const char*>(memchr(p, 0, static_cast<size_t>(end - p)));
    if (!nul || nul + 1 >= end) return FALSE;
    const char* path = nul + 1;
    const char* pathEnd = static_cast<const char*>(memchr(path, 0, static_cast<size_t>(end - path)));
    if (!pathEnd) return FALSE;
    if (n == i) {
      if (name) *name = title;
      if (file) *file = path;
      return TRUE;
    }
    p = pathEnd + 1;
  }
  return FALSE;
}

void FormOpenReport(HWND window, const FormDocument* d, int i) {
  std::string file;
  if (!FormReportEntry(d, i, nullptr, &file)) return;
  char folder[FORM_FILESIZE] = "";
  if (d->file[0]) {
    lstrcpyn(folder, d->file, sizeof folder);
    if (char* slash = std::strrchr(folder, '\\')) *slash = 0;
  }
  LINKOPENDOCUMENT(LINKGETDDETEXT(LINKTEXT_SERVICE), file.c_str(), folder[0] ? folder : nullptr, 0);
  (void)window;
}

extern "C" LRESULT CALLBACK FORMDOCWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  FormDocument* d = message == WM_NCCREATE ? nullptr : FormDocumentOf(window);
  switch (message) {
    case WM_NCCREATE:
      if (!Bind(window)) return FALSE;
      break;
    case WM_CREATE:
      if (d) Create(window, d);
      return 0;
    case WM_SIZE:
      if (d && wParam != SIZE_MINIMIZED) {
        FormLayoutClient(window, LOWORD(lParam), HIWORD(lParam), (d->flagsB & FORMB_LABELPAGE) != 0);
        Modified(d);  // the window's rectangle is part of the form file
      }
      return DefMDIChildProc(window, message, wParam, lParam);
    case WM_SETFOCUS:
      if (d && (d->flagsA & FORMA_DESIGN) && !(d->flagsB & FORMB_PLAN) && FormWindowOf(window))
        SetFocus(FormWindowOf(window));
      else if (d && (d->flagsB & FORMB_PLAN) && d->planWindow && IsWindow(d->planWindow))
        SetFocus(d->planWindow);  // its keys move the selection
      return 0;
    case WM_QUERYENDSESSION:
      return d ? QueryClose(window, d) : 1;
    case WM_SYSCOMMAND:
      if (d && ((wParam & 0xFFF0) == SC_MINIMIZE || (wParam & 0xFFF0) == SC_MAXIMIZE)) StoreNormalRect(window, d);
      if ((wParam & 0xFFF0) == SC_CLOSE) {
        PostMessage(window, WM_CLOSE, 0, 0);
        return 0;
      }
      return DefMDIChildProc(window, message, wParam, lParam);
    case WM_SYSCOLORCHANGE:
      JFEDSYSCOLORCHANGE();
      return 0;
    case WM_DELETEITEM: {
      // An emptied group posted its identity: by now it may be gone, or have members again.
      FormObject* group = FomObjectOfIdentity(static_cast<DWORD>(lParam));
      if (d && FormIsEmptyGroupOf(group, d->form)) FomDestroyObject(group);
      return 0;
    }
    case WM_COMMNOTIFY:
      FomDeliverMessage(wParam);
      return 0;
    case WM_DDE_INITIATE:
      return FormForwardDdeInitiate(window, wParam, lParam);
    case WM_COMMAND:
      if (d) FormDocCommand(window, d, wParam, lParam);
      return 0;
    case WM_TIMER:
      if (d) {
        FlashWindow(window, (d->flagsB & FORMB_FLASH) != 0);
        d->flagsB ^= FORMB_FLASH;
      }
      return 0;
    case WM_MDIACTIVATE:
      if (d) Activate(window, d, wParam, lParam);
      // The plan window shows its palette only while its document is active.
      if (d && (d->flagsB & FORMB_PLAN) && d->planWindow) {
        SendMessage(d->planWindow, WM_MDIACTIVATE, wParam, lParam);
        if (wParam) FetEnablePlanMenus(d);
      }
      return 0;
    case KDM_GETDATABASE:
      if (!d || !lParam) return 0;
      lstrcpyn(reinterpret_cast<LPSTR>(lParam), d->database, sizeof d->database);
      return 1;
    case KDM_TABLECREATED:
    case KDM_TABLESDELETED:
    case KDM_VIEWCREATED:
    case KDM_VIEWSDELETED:
      FetRefillPlanPalette(d);
      return 0;
    case KDM_GETCAPS:
      if (!d) return FORM_CAPABILITIES;
      return (d->flagsA & FORMA_DESIGN) || (d->flagsB & FORMB_PLAN) ? FORM_CAPABILITIES & ~DOCCAP_SERVESDATA
                                                                    : FORM_CAPABILITIES;
    case KDM_SAVEFILE:
      return d && Save(window, d, reinterpret_cast<LPCSTR>(lParam)) ? 1 : 0;
    case KDM_SAVEAS:
      return d && SaveAs(window, d) ? 1 : 0;
    case KDM_INITMENU:
      if (d) {
        if (d->flagsA & FORMA_DESIGN)
          FetUpdateDesignMenu(window, reinterpret_cast<HMENU>(wParam), d);
        else
          FetUpdateRunMenu(window, reinterpret_cast<HMENU>(wParam), d);
      }
      return 0;
    case KDM_QUERYCLOSE:
      return d ? QueryClose(window, d) : 1;
    case KDM_CLOSE:
      return d ? Close(window, d, lParam) : 0;
    case KDM_GETFILENAME: {
      if (!d || !lParam) return 0;
      if (d->file[0]) {
        lstrcpyn(reinterpret_cast<LPSTR>(lParam), d->file, FORM_FILESIZE);
        return 0;
      }
      char untitled[16];
      FormLoadString(IDS_FORM_UNTITLED, untitled, sizeof untitled);
      if (wParam)
        lstrcpyn(reinterpret_cast<LPSTR>(lParam), untitled, FORM_FILESIZE);
      else
        std::snprintf(reinterpret_cast<LPSTR>(lParam), FORM_FILESIZE, "%s%u", untitled, d->windowNumber);
      return 1;
    }
    case KDM_REFRESH:
      if (d && d->form) {
        if (wParam)
          FrtRequeryForm(d);
        else
          d->requeryPending = 1;
      }
      return 0;
    case KDM_USESTABLE:
      return d ? UsesTable(d, reinterpret_cast<LPCSTR>(lParam)) : 0;
    case KDM_GETLINKSTATE:
      return d ? d->instanceNumber : 0;
    case KDM_GETDESCRIPTION: {
      if (!wParam || !lParam) return 0;
      auto* out = reinterpret_cast<LPSTR>(lParam);
      std::memset(out, 0, wParam);
      DocCopyText(d ? static_cast<HGLOBAL>(d->description) : nullptr, out, static_cast<int>(wParam));
      return 0;
    }
    case KDM_SETDESCRIPTION:
      if (d)
        if (HGLOBAL text = DocStoreText(d->description, reinterpret_cast<LPCSTR>(lParam))) d->description = text;
      return 0;
    case KDM_GETTABLESTYLE:
      return d ? TableStyleOf(d, lParam) : 0;
    case KDM_GETNAMEDWINDOW: {
      FormObject* o = d && d->form && lParam ? FomFindChildByName(d->form, reinterpret_cast<LPCSTR>(lParam)) : nullptr;
      return o && o->window && IsWindow(o->window) ? reinterpret_cast<LRESULT>(o->window) : 0;
    }
    case KDM_SETMODIFIED:
      if (d) Modified(d);
      return 0;
    case KDM_HELP:
      Help(wParam, lParam);
      return 0;
    case KDM_RELEASEEDITTOKEN:
      return FrtReleaseEditToken(window);
    case KDM_DATEFORMATCHANGED:
      formModule.dateFormatType = static_cast<WORD>(wParam);
      if (auto* texts = reinterpret_cast<LPCSTR>(lParam)) {
        lstrcpyn(formModule.dateFormat, texts, sizeof formModule.dateFormat);
        lstrcpyn(formModule.timeFormat, texts + std::strlen(texts) + 1, sizeof formModule.timeFormat);
      }
      // Dates already shown are shown again in the new format.
      if (FormIsRunMode(d) && FormHasDateFormats(window)) FORMDOCWNDPROC(window, KDM_REFRESH, 1, 0);
      return 0;
    case kCurrentObjectMessage:
      if (d) CurrentObject(d, wParam, reinterpret_cast<FormObject*>(lParam));
      return 0;
    case KDM_SETINIPATH:
      if (lParam) FormSetIniPath(reinterpret_cast<LPCSTR>(lParam));
      return 0;
    case DFFM_OPENSOURCE:
    case DFFM_FETCHLONG:
    case DFFM_FETCHNEXTROW:
    case DFFM_FETCHFIRSTROW:
      // Rows are served in data entry only.
      return FormIsRunMode(d) && !(d->flagsB & FORMB_PLAN) ? FrtHandleDataExchange(window, message, wParam, lParam) : 0;
    default:
      break;
  }
  return DocWindowProc(kWindowClass, window, message, wParam, lParam);
}
