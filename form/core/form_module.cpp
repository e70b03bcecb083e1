// The form module once per load and per registration: library start and end (window
// classes, classes of the object model, statement layer, INI path), the kernel's entry
// points for the document type and a file's description, and three services of every
// form document window: its caption, the layout of its client area and freeing its record.
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/document_module.h"
#include "common/document_window.h"
#include "form/core/cls_table.h"
#include "form/core/form_classes.h"
#include "form/core/form_document.h"
#include "form/core/cls_picture.h"
#include "form/core/form_expr.h"
#include "form/core/form_file.h"
#include "form/core/form_hooks.h"
#include "form/core/form_internal.h"
#include "form/core/form_labels.h"
#include "form/core/form_module.h"
#include "form/core/form_objlib.h"
#include "form/core/form_page.h"
#include "form/core/form_prefs.h"
#include "form/core/form_resource.h"
#include "form/core/frmobj.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/ctrllib/ctrllib.h"
#include "platform/win/exports.h"

ORVEK_EXPORTS(ORVEK_EXPORT(FOMDEFPROC) ORVEK_EXPORT(LIBMAIN) ORVEK_EXPORT(WEP) ORVEK_EXPORT(KRNREGISTERDOC)
                  ORVEK_EXPORT(KRNGETDOCFILEDESC) ORVEK_EXPORT(KRNCREATEDOC) ORVEK_EXPORT(FORMDOCWNDPROC)
                      ORVEK_EXPORT(DLGDESIGNLOCK) ORVEK_EXPORT(FORMOBXNOTIFY))

FormModuleData formModule = {};

namespace {

// The classes of the object model in the order of their registration (the order gives the
// class indices): string id, type, class flags. Classes whose own procedure is not built
// yet answer through the default procedure.
struct ClassEntry {
  UINT name;
  WORD type, flags;
  FOMPROC proc;
};
// One entry per line: each class procedure replaces its FOMDEFPROC as its file lands.
const ClassEntry kClasses[] = {
    {20021, FOMT_FIELD, 9, FormDataField},
    {20022, FOMT_MULTILINE, 11, FormMultiLineField},
    {20023, FOMT_LABEL, 8, FormStaticText},
    {20024, FOMT_OPTION, 13, FormRadioButton},
    {20025, FOMT_CHECKBOX, 9, FormCheckBox},
    {20026, FOMT_GROUPBOX, 8, FormGroupBox},
    {20027, FOMT_TABLE, 9, FormTableWindow},
    {20028, FOMT_COLUMN, 11, FormTableColumn},
    {20029, FOMT_LISTBOX, 11, FormListBox},
    {20030, FOMT_COMBOBOX, 9, FormComboBox},
    {20031, FOMT_LINE, 8, FormLine},
    {20032, FOMT_FRAME, 8, FormFrameBox},
    {20033, FOMT_PICTURE, 11, FormPicture},
    {IDS_FORM_CLASS_FORM, FOMT_FORM, 8, FORMPAGEPROC},
    {IDS_FORM_CLASS_BASEFORM, 0, 0, BASEFORMPROC},
    {IDS_FORM_CLASS_GROUP, 0, 0, FormObjectGroup},
};

// The label page's two classes: no label page is made, but the classes stand for it.
void RegisterLabelClasses(HINSTANCE instance) {
  for (auto [name, proc] : {std::pair{"Orvek:LabelMain", &LABELMAINWND}, {"Orvek:LabelClient", &LABELCLIENTWND}}) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    RegisterClass(&wc);
  }
}

void RegisterObjectClasses(HINSTANCE instance) {
  for (const ClassEntry& c : kClasses) {
    FomClassRecord record{};
    // The group's string is not in the table: its class has the empty name.
    if (LoadString(instance, c.name, record.name, sizeof record.name) <= 0) record.name[0] = 0;
    record.type = c.type;
    record.classFlags = c.flags;
    record.proc = c.proc;
    FomRegisterClass(&record);
  }
}

BOOL RegisterDocumentClass(HINSTANCE instance) {
  LoadString(instance, IDS_FORM_DOCCLASS, formModule.className, sizeof formModule.className);
  return DocRegisterWindowClass(instance, formModule.className, FORMDOCWNDPROC, FORM_WNDEXTRA, formModule.icon,
                                LoadCursor(nullptr, IDC_ARROW), COLOR_APPWORKSPACE);
}

}  // namespace

LPSTR FormLoadString(UINT id, LPSTR buffer, int size) { return DocLoadString(FormModuleInstance(), id, buffer, size); }

int FormMessage(HWND window, UINT textId, UINT captionId, UINT style, LPCSTR insert) {
  return DocMessage(FormModuleInstance(), window, textId, captionId, style, insert);
}

void FormStatus(HWND window, UINT textId) { DocStatus(FormModuleInstance(), window, textId); }

HINSTANCE FormModuleInstance() {
  static HINSTANCE instance = win::ModuleFromAddress(reinterpret_cast<const void*>(&FormModuleInstance));
  return instance;
}

const JFEDCHARBOX* FormScale() {
  static JFEDCHARBOX box = [] {
    JFEDCHARBOX b{};
    JFEDGETCHARBOXOFSCREENFONT(nullptr, &b);
    return b;
  }();
  return &box;
}

FormDocument* FormDocumentOf(HWND window) {
  if (!window || !IsWindow(window)) return nullptr;
  HLOCAL h = WordToHandle<HLOCAL>(GetWindowWord(window, FORMDOC_WINDOWWORD));
  if (!h) return nullptr;
  void* p = LocalLock(h);
  if (p) LocalUnlock(h);  // a fixed block: the address stays
  return static_cast<FormDocument*>(p);
}

void FormSetCaption(HWND window) {
  FormDocument* d = FormDocumentOf(window);
  if (!d) return;
  char caption[300], name[160];
  FormLoadString(IDS_FORM_CAPTIONPREFIX, caption, 128);
  if (d->file[0]) {
    char directory[129], file[129];
    lstrcpyn(directory, d->file, sizeof directory);
    FLTLSEPARATEPATHFILE(directory, file);
    if (d->instanceNumber > 1 || FormOtherWindowOnFile(window))
      std::snprintf(name, sizeof name, "%s:%u", file, d->instanceNumber ? d->instanceNumber : 1u);
    else
      std::snprintf(name, sizeof name, "%s", file);
  } else {
    char shortName[32];
    FormLoadString(IDS_FORM_SHORTNAME, shortName, sizeof shortName);
    std::snprintf(name, sizeof name, "%s:%s%u", d->database, shortName, d->windowNumber);
  }
  std::strncat(caption, name, sizeof caption - std::strlen(caption) - 1);
  char current[41] = "";
  GetWindowText(window, current, sizeof current);
  bool changed = std::strncmp(current, caption, 40) != 0;
  SetWindowText(window, caption);
  if (!changed) return;
  // The first window on the same file gains its colon and number 1.
  if (HWND other = FormOtherWindowOnFile(window)) {
    FormDocument* o = FormDocumentOf(other);
    if (o && o->instanceNumber == 1) {
      char text[300];
      GetWindowText(other, text, sizeof text);
      if (!std::strchr(text + std::strlen(caption) - std::strlen(name), ':')) FormSetCaption(other);
    }
  }
}

void FormLayoutClient(HWND window, int width, int height, BOOL labelPage) {
  FormDocument* d = FormDocumentOf(window);
  if (!d) return;
  (void)labelPage;  // no label page in this build
  RECT r{0, 0, static_cast<SHORT>(width), static_cast<SHORT>(height)};
  HWND ribbon = (d->flagsA & FORMA_DESIGN) ? ((d->flagsA & FORMA_DESIGNRIBBON) ? d->designRibbon : nullptr)
                                            : ((d->flagsA & FORMA_RUNRIBBON) ? d->runRibbon : nullptr);
  if (ribbon && IsWindow(ribbon)) {
    RECT rr;
    GetClientRect(ribbon, &rr);
    r.top += rr.bottom + 1;
  }
  if ((d->flagsB & FORMB_PLAN) || !d->formWindow) {
    // The plan below the ribbon, inset by a scroll bar's width and height.
    if (d->planWindow) {
      int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
      MoveWindow(d->planWindow, cx, r.top + cy, width - 2 * cx, height - r.top - 2 * cy, TRUE);
    }
    return;
  }
  MoveWindow(d->formWindow, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void FormFreeDocument(HWND window, FormDocument* d) {
  if (!d) return;
  if (formModule.creating == d) formModule.creating = nullptr;
  if (d->toolPalette) FetHideToolPalette(window, d);
  if (d->form) {
    FomSendMessage(d->form, FOMM_SETDOCUMENT, 0, 0);
    // The tree goes first: its pictures still name their objects, which go with the client.
    FomDestroyObject(d->form->parent ? d->form->parent : d->form);
    d->form = nullptr;
  }
  FormDestroyContext(d);
  FormUnregisterObjectClient(d);
  if (d->catalog) d->catalog = SqleFreeCatalog(d->catalog);
  if (d->tableListCache) GlobalFree(d->tableListCache);
  if (d->linkListCache) GlobalFree(d->linkListCache);
  for (HGLOBAL& block : d->wizardBlocks)
    if (block) block = GlobalFree(block);
  if (d->wizard) FetFreeWizardState(d->wizard);
  d->wizard = nullptr;
  // The transfer block's description is on the connection: it goes first.
  if (d->exchangeStatement) SqleDestroyStatement(d->exchangeStatement);
  d->exchangeStatement = nullptr;
  // The connection counts the documents on it: it goes with the last of them.
  if (d->connection) SqleRemoveConnection(d->connection);
  if (d->heap) FormHeapDestroy(d->heap);
  if (d->description) GlobalFree(d->description);
  if (d->contextBlock) GlobalFree(d->contextBlock);
  explicit_bzero(d->password, sizeof d->password);
  explicit_bzero(d->designPassword, sizeof d->designPassword);
  LocalFree(LocalHandle(d));
}

extern "C" {

int LIBMAIN(HINSTANCE instance, WORD, WORD heapSize, LPSTR) {
  if (!formModule.instance) {
    formModule.bitmap = LoadBitmap(instance, "FormBitmap");
    formModule.icon = LoadIcon(instance, "FormIcon");
    formModule.faceBrush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    if (!FetRegisterLinkClass(instance)) return 0;
    if (!FetRegisterPanelClass(instance) || !FetRegisterToolboxClass(instance)) return 0;
    // The designer's palette and conflict dialogs are made of the control library's classes.
    CtrlInit(31, -1);
    formModule.instance = RegisterDocumentClass(instance) ? instance : nullptr;
    if (formModule.instance) {
      (void)heapSize;
      RBNINIT(instance);
      RegisterObjectClasses(instance);
      RegisterLabelClasses(instance);
      FetRegisterClipboardFormats();
      FomInstallRunHooks();
      FomInstallDesignHooks();
    }
    SqleInit(instance);
    char ini[KRN_MAX_PATH] = "";
    DLLGETVORNOINIPATH(ini, sizeof ini);
    FormSetIniPath(ini);
    FormLoadLabelLayouts(nullptr);
    (void)FormScale();
  }
  QbeLoadParserTables(instance);
  return formModule.instance != nullptr;
}

int WEP(int) {
  if (formModule.bitmap) DeleteObject(formModule.bitmap);
  for (HBITMAP& b : formModule.alignBitmaps)
    if (b) DeleteObject(b), b = nullptr;
  if (formModule.faceBrush) DeleteObject(formModule.faceBrush);
  formModule.bitmap = nullptr;
  formModule.faceBrush = nullptr;
  FetUndoTerm();
  FormFreeLabelLayouts();
  if (formModule.instance) {
    UnregisterClass("Orvek:LabelMain", formModule.instance);
    UnregisterClass("Orvek:LabelClient", formModule.instance);
    UnregisterClass("JFPanel", formModule.instance);
    UnregisterClass("JFToolbox", formModule.instance);
  }
  FomFreeMessageQueue();
  FomFreeClassRegistry();
  RBNTERMINATE();
  if (formModule.instance) UnregisterClass(formModule.className, formModule.instance);
  formModule.instance = nullptr;
  return SqleTerminate();
}

BOOL KRNREGISTERDOC(DocTypeInfo* info, HINSTANCE kernel, WORD typeIndex) {
  DocFillTypeInfo(info, formModule.instance, FormLoadString,
                  {.icon = formModule.icon,
                   .bitmap = formModule.bitmap,
                   .docType = DOCTYPE_FORM,
                   .accelerators = "FormAccel",
                   .capabilities = FORM_CAPABILITIES,
                   .className = formModule.className,
                   .version = IDS_FORM_VERSIONTEXT,
                   .fileFilter = IDS_FORM_FILTER,
                   .openPrompt = IDS_FORM_DISPLAYNAME,
                   .shortName = IDS_FORM_SHORTNAME,
                   .newPrompt = IDS_FORM_NEWTEXT,
                   .fileType = IDS_FORM_FILTERTEXT});
  formModule.kernelInstance = kernel;
  formModule.typeIndex = typeIndex;
  return TRUE;
}

int KRNGETDOCFILEDESC(HWND window, LPCSTR fileName, LPSTR buffer, int size) {
  return FormGetFileDescription(window, fileName, buffer, static_cast<WORD>(size > 0 ? size : 0));
}

}  // extern "C"
