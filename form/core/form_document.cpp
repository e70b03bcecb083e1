// Creating a form document: its record filled from the preferences, the open record and
// the form file, its connection and cursor, the decision between design and run mode,
// the design-password prompt, and the MDI child.
//
// A new form starts in the new-form wizard when the templates setting is on (cancelling
// it creates no document); it is a design form (a root and its form object) that starts in
// plan mode, on an empty plan or on the tables the wizard planned, or that the wizard's
// "&Design" generated at once. A form that must open in data entry is refused with a
// message saying so while data entry is not built, and so is a design password that is not
// confirmed.
#include <cstring>
#include <string>

#include "common/document_window.h"
#include "form/core/form_document.h"
#include "form/core/form_file.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_prefs.h"
#include "form/core/form_resource.h"
#include "form/core/form_strlist.h"
#include "form/core/frmobj.h"
#include "form/designer/fet_services.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_services.h"

namespace {

constexpr WORD kDocumentCursorClass = 16;
constexpr WORD kDataEntryCommand = 7194;
constexpr WORD kNewFormFlagsA = 0x10BF;
constexpr int kPasswordEdit = 10;
constexpr UINT kControlLibrarySetup = 4040;

void CopyLogin(FormDocument* d, const DocOpenInfo* open) {
  lstrcpyn(d->database, open->database, sizeof d->database);
  lstrcpyn(d->user, open->user, sizeof d->user);
  lstrcpyn(d->password, open->password, sizeof d->password);
}

bool Connect(FormDocument* d) {
  SqleConnectionInfo info{};
  lstrcpyn(info.database, d->database, sizeof info.database);
  lstrcpyn(info.user, d->user, sizeof info.user);
  lstrcpyn(info.password, d->password, sizeof info.password);
  d->connection = SqleAddConnection(&info);
  explicit_bzero(info.password, sizeof info.password);
  if (!d->connection) return false;
  d->cursor = SqleOpenCursor(d->connection, nullptr, kDocumentCursorClass);
  if (!d->cursor) return false;
  d->noScroll = static_cast<WORD>(SqleGetConnectionInfo(d->connection, 0));
  d->serverKind = static_cast<WORD>(SqleGetConnectionInfo(d->connection, 1));
  return true;
}

// An empty design form: a root and its form object.
bool MakeEmptyForm(FormDocument* d) {
  FormObject* root = FomCreateObject("BaseForm", nullptr, FALSE);
  FormObject* form = root ? FomCreateObject(FOMCLASS_TYPE(FOMT_FORM), root, TRUE) : nullptr;
  if (!form) {
    if (root) FomDestroyObject(root);
    return false;
  }
  FomSendMessage(form, FOMM_SETNAME, 0, 0);
  FomSendMessage(form, FOMM_SETDOCUMENT, reinterpret_cast<LPARAM>(d), 0);
  d->form = form;
  return true;
}

}  // namespace

void FormAdjustTableCreators(FormDocument* d, LPCSTR oldUser, LPCSTR newUser) {
  if (!d || !d->form || !oldUser || !newUser) return;
  FomEnumObjects(
      d->form, nullptr, TRUE,
      [](FormObject* o, LPARAM p1, LPARAM p2) -> LRESULT {
        char name[FOM_COLUMNREFSIZE] = "", creator[FOM_COLUMNREFSIZE] = "", table[FOM_COLUMNREFSIZE] = "";
        if (FomGetProp(o, FOMP_TABLE, name, sizeof name) <= 0 || !name[0]) return 1;
        STRGEXTRACTUSERTABLE(name, creator, table);
        char adjusted[FOM_COLUMNREFSIZE];
        if (!creator[0])
          wsprintf(adjusted, "%s.%s", reinterpret_cast<LPCSTR>(p2), table);
        else if (lstrcmpi(creator, reinterpret_cast<LPCSTR>(p1)) == 0)
          lstrcpyn(adjusted, table, sizeof adjusted);
        else
          return 1;
        FomSetProp(o, FOMP_TABLE, adjusted, static_cast<SHORT>(std::strlen(adjusted) + 1));
        return 1;
      },
      reinterpret_cast<LPARAM>(oldUser), reinterpret_cast<LPARAM>(newUser),
      FOME_EVERY | FOME_WINDOWED | FOME_UNWINDOWED);
}

namespace {

struct TableRename {
  LPCSTR oldName;
  char newName[FOM_COLUMNREFSIZE];
};

LRESULT CALLBACK RenameObjectTable(FormObject* o, LPARAM p1, LPARAM) {
  auto* r = reinterpret_cast<TableRename*>(p1);
  char name[FOM_COLUMNREFSIZE] = "";
  if (FomGetProp(o, FOMP_TABLE, name, sizeof name) > 0 && lstrcmp(name, r->oldName) == 0)
    FomSetProp(o, FOMP_TABLE, r->newName, static_cast<SHORT>(std::strlen(r->newName) + 1));
  void* data;
  WORD length;
  // The binding: table, NUL, column.
  if (!FomGetPropPtr(o, FOMP_BINDING, &data, &length) || length == 0) return 1;
  auto* binding = static_cast<const char*>(data);
  size_t table = strnlen(binding, length);
  if (table >= length || std::string(binding, table) != r->oldName) return 1;
  std::string column(binding + table + 1, strnlen(binding + table + 1, length - table - 1));
  std::string renamed = std::string(r->newName) + '\0' + column + '\0';
  FomSetProp(o, FOMP_BINDING, renamed.data(), static_cast<SHORT>(renamed.size()));
  return 1;
}

}  // namespace

BOOL FormRenameTable(FormObject* form, LPCSTR creator, LPCSTR oldName) {
  if (!form || !oldName || !*oldName) return FALSE;
  TableRename r{oldName, ""};
  char owner[FOM_COLUMNREFSIZE] = "", table[FOM_COLUMNREFSIZE] = "";
  STRGEXTRACTUSERTABLE(oldName, owner, table);
  if (creator && *creator)
    wsprintf(r.newName, "%s.%s", creator, table);
  else
    lstrcpyn(r.newName, table, sizeof r.newName);
  BOOL stored = TRUE;
  void* data;
  WORD length;
  if (FomGetPropPtr(form, FOMP_FORMAT, &data, &length) && length) {
    HGLOBAL list = GlobalAlloc(GMEM_MOVEABLE, length);
    if (void* p = list ? GlobalLock(list) : nullptr) {
      std::memcpy(p, data, length);
      GlobalUnlock(list);
      list = FormStrListReplace(list, oldName, r.newName);
      stored = FomSendMessage(form, FOMM_FORM_SETTABLES, reinterpret_cast<LPARAM>(list), 0) != 0;
    } else {
      stored = FALSE;
    }
    if (list) GlobalFree(list);
  }
  FomEnumObjects(form, nullptr, TRUE, RenameObjectTable, reinterpret_cast<LPARAM>(&r), 0,
                 FOME_EVERY | FOME_WINDOWED | FOME_UNWINDOWED);
  return stored;
}

LRESULT FormActivateForm(HWND window) {
  FormObject* object = nullptr;
  for (HWND w = window; w && !object; w = GetParent(w)) object = FetGetWindowObject(w);
  FormDocument* d = object ? FrtGetObjectDocument(object) : nullptr;
  FormObject* root = d && d->form ? FomGetParent(d->form) : nullptr;
  if (!root) return 0;
  if (FomSendMessage(root, FOMM_GETACTIVEFORM, 0, 0) == reinterpret_cast<LRESULT>(d->form)) return 1;
  return FomSendMessage(root, FOMM_SETACTIVEFORM, reinterpret_cast<LPARAM>(d->form), 0);
}

FormDocument* FormCreateDocument(HWND mdiClient, DocOpenInfo* open, BOOL newForm) {
  if (open->flags & DOCOPEN_FORMUSEONLY) formModule.runOnly = TRUE;
  formModule.dateFormatType = static_cast<WORD>(DLLGETDATEFORMATTYPE(formModule.dateFormat, formModule.timeFormat));
  HLOCAL h = LocalAlloc(LPTR, sizeof(FormDocument));
  auto* d = h ? static_cast<FormDocument*>(LocalLock(h)) : nullptr;
  if (!d) return nullptr;
  d->heap = FormHeapCreate(1024);
  if (!d->heap) {
    FormFreeDocument(nullptr, d);
    return nullptr;
  }
  d->runViewCommand = 7188;
  d->paletteX = d->paletteY = -1;
  d->modeTool = -1;
  FormReadDocumentPreferences(d, newForm, formModule.runOnly);
  if (DLLQUERYCAPABILITIES(-1, 0, DOCCAP_CREATETABLE) >= 0) d->flagsB |= FORMB_TABLECREATOR;
  if (newForm) {
    d->flagsA |= kNewFormFlagsA;
    CopyLogin(d, open);
  } else {
    OFSTRUCT of{};
    if (OpenFile(open->fileName, &of, OF_PARSE) != HFILE_ERROR) lstrcpyn(open->fileName, of.szPathName, sizeof open->fileName);
    AnsiUpper(open->fileName);
    lstrcpyn(d->file, open->fileName, sizeof d->file);
    if (!FormReadFileInfo(mdiClient, d->file, d)) {
      FormFreeDocument(nullptr, d);
      return nullptr;
    }
    // The login is the kernel's: the user named in the file is only offered.
    lstrcpyn(open->database, d->database, sizeof open->database);
    lstrcpyn(open->user, d->user, sizeof open->user);
    if (!DBCNGETLOGIN(mdiClient, open->database, open->user, open->password)) {
      FormFreeDocument(nullptr, d);
      return nullptr;
    }
    CopyLogin(d, open);
  }
  if (!Connect(d)) {
    FormFreeDocument(nullptr, d);
    return nullptr;
  }
  if (newForm && (d->flagsB & FORMB_TEMPLATES)) d->wizardResult = static_cast<WORD>(FetRunNewFormWizard(mdiClient, d));
  bool cancelled = (d->flagsB & FORMB_TEMPLATES) && !d->wizardResult;
  if (newForm && (cancelled || !MakeEmptyForm(d))) {
    FormFreeDocument(nullptr, d);
    return nullptr;
  }
  return d;
}

BOOL FormAskDesignPassword(HWND owner, FormDocument* d) {
  int answer = DialogBoxParam(FormModuleInstance(), MAKEINTRESOURCE(37), owner, DLGDESIGNLOCK,
                              reinterpret_cast<LPARAM>(d));
  if (answer == 0) FormMessage(owner, IDS_FORM_WRONGPASSWORD, IDS_FORM_ERRORCAPTION, MB_ICONHAND);
  return answer == IDOK;
}

HWND FormCreateDocumentWindow(HWND mdiClient, FormDocument* d, MDICREATESTRUCT* create) {
  int showState = 0;
  if (d->file[0]) {
    char user[FORM_NAMESIZE];
    lstrcpyn(user, d->user, sizeof user);
    showState = FormReadFile(mdiClient, d, d->file);
    if (showState < 0) {
      FormFreeDocument(nullptr, d);
      return nullptr;
    }
    // A form another user saved: names of the connected user's tables lose their creator,
    // names without one were the other user's.
    if (lstrcmpi(d->user, user) != 0) FormAdjustTableCreators(d, user, d->user);
    lstrcpyn(d->user, user, sizeof d->user);
    create->x = d->windowRect[0];
    create->y = d->windowRect[1];
    create->cx = d->windowRect[2] - d->windowRect[0] + 1;
    create->cy = d->windowRect[3] - d->windowRect[1] + 1;
  }
  // A form that must open in data entry opens browsing; while data entry cannot be had
  // (its services not all there) it is refused, saying so.
  bool mustRun = (d->flagsB & FORMB_DATAENTRY) ||
                 ((d->flagsA & FORMA_DESIGNPASSWORD) && !FormAskDesignPassword(mdiClient, d));
  if (mustRun && !FormCommandHandled(kDataEntryCommand, d)) {
    FormMessage(mdiClient, IDS_FORM_NODATAENTRY, IDS_FORM_ERRORCAPTION, MB_ICONHAND);
    FormFreeDocument(nullptr, d);
    return nullptr;
  }
  LONG style = GetWindowLong(mdiClient, GWL_STYLE);
  if (showState == 1 || showState == 2) SetWindowLong(mdiClient, GWL_STYLE, style & ~WS_VISIBLE);
  HWND window =
      DocCreateMdiChild(mdiClient, create, formModule.className, formModule.instance, nullptr, formModule.creating, d);
  if (showState == 1 || showState == 2) SetWindowLong(mdiClient, GWL_STYLE, style);
  if (!window) {
    // The window's creation may have taken the record already.
    if (!FormDocumentOf(window)) FormFreeDocument(nullptr, d);
    return nullptr;
  }
  DocShowStored(window, showState);
  InvalidateRect(mdiClient, nullptr, TRUE);
  if (d->form && (d->flagsA & FORMA_DESIGN)) {
    if (FormObject* marked = FrtFindFirstMarked(d->form)) FrtMarkObject(marked->window, marked, 1);
    FormStatus(window, IDS_FORM_READY);
  }
  d->flagsA &= ~FORMA_MODIFIED;
  if (!d->formWindow) {
    FormMessage(window, IDS_FORM_NODESIGNMODE, IDS_FORM_ERRORCAPTION, MB_ICONHAND);
    SendMessage(window, KDM_CLOSE, 0, 0);
    return nullptr;
  }
  if (!d->file[0]) FetStartNewForm(window, d);
  if (mustRun) {
    d->flagsA |= FORMA_BROWSE;
    SendMessage(window, WM_COMMAND, kDataEntryCommand, 0);
    // A form that must not be designed is not left in design mode when the switch failed.
    if (d->flagsA & FORMA_DESIGN) {
      SendMessage(window, KDM_CLOSE, 0, 0);
      return nullptr;
    }
    // The window was made active in design mode: the frame takes the run mode's menu.
    FormInstallModeMenu(window, d);
  }
  return window;
}

extern "C" {

HWND KRNCREATEDOC(HWND mdiClient, WORD mode, DocOpenInfo* open, MDICREATESTRUCT* create) {
  if (mode != KRNCREATEDOC_NEW && mode != KRNCREATEDOC_OPEN) return nullptr;
  HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  formModule.mdiClient = mdiClient;
  HWND window = nullptr;
  if (FormDocument* d = FormCreateDocument(mdiClient, open, mode == KRNCREATEDOC_NEW))
    window = FormCreateDocumentWindow(mdiClient, d, create);
  SetCursor(cursor);
  return window;
}

BOOL CALLBACK DLGDESIGNLOCK(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtr(dialog, DWL_USER, lParam);
      SendMessage(dialog, kControlLibrarySetup, 1, 0);
      DGTLCENTERDIALOG(dialog);
      SendDlgItemMessage(dialog, kPasswordEdit, EM_LIMITTEXT, FORM_PASSWORDFIELD - 1, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        auto* d = reinterpret_cast<FormDocument*>(GetWindowLongPtr(dialog, DWL_USER));
        char typed[FORM_PASSWORDFIELD] = "";
        GetDlgItemText(dialog, kPasswordEdit, typed, sizeof typed);
        bool same = d && CYPHCHECKPASSWORD(typed, d->designPassword, FORM_PASSWORDFIELD);
        explicit_bzero(typed, sizeof typed);
        EndDialog(dialog, same ? IDOK : 0);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default: return FALSE;
  }
}

}  // extern "C"
