// The File menu's dialogs: New (the installed document types), the login to a database
// (the password field never echoes, and the password is wiped from every buffer once
// the document has connected), Open (the kernel's file dialog with the types' filters)
// and About.
#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_db.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/appkrn/db/databases.h"
#include "platform/appkrn/docs/kernel_internal.h"
#include "platform/appkrn/frame/frame_internal.h"
#include "resources/appkrn/appkrn_ids.h"
#include "platform/appkrn/host/kernel_texts.h"

namespace appkrn {

namespace {

struct LoginRecord {
  char database[65];
  char user[65];
  char password[65];
};

// The databases of [Databases] in the kernel's INI file, with DEMO.
std::vector<std::string> KnownDatabases() {
  std::vector<std::string> out;
  std::vector<char> keys(4096);
  int n = GetPrivateProfileString("Databases", nullptr, "", keys.data(),
                                  static_cast<int>(keys.size()), IniPath().c_str());
  for (const char* p = keys.data(); p < keys.data() + n && *p; p += strlen(p) + 1) out.emplace_back(p);
  bool demo = false;
  for (auto& d : out) demo = demo || lstrcmpi(d.c_str(), "DEMO") == 0;
  if (!demo) out.emplace_back("DEMO");
  return out;
}

// The New dialog's answer: 1 + the type index for a new document, with kOpenChosen added
// for an existing one (its Open button).
constexpr int kOpenChosen = 0x4000;

BOOL CALLBACK NewDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      for (int i = 0; i < DocTypeCount(); ++i) {
        const DocTypeInfo* t = DocType(i);
        const char* name = t->shortName[0] ? t->shortName : t->className;
        int row = static_cast<int>(SendDlgItemMessage(dialog, IDC_NEW_TYPES, LB_ADDSTRING, 0,
                                                      reinterpret_cast<LPARAM>(name)));
        SendDlgItemMessage(dialog, IDC_NEW_TYPES, LB_SETITEMDATA, row, i);
      }
      SendDlgItemMessage(dialog, IDC_NEW_TYPES, LB_SETCURSEL, 0, 0);
      SendMessage(dialog, WM_COMMAND, MAKELONG(IDC_NEW_TYPES, LBN_SELCHANGE), 0);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_NEW_TYPES: {
          int row = static_cast<int>(SendDlgItemMessage(dialog, IDC_NEW_TYPES, LB_GETCURSEL, 0, 0));
          if (HIWORD(lParam) == LBN_DBLCLK) {
            SendMessage(dialog, WM_COMMAND, IDOK, 0);
            return TRUE;
          }
          if (row >= 0) {
            int type = static_cast<int>(SendDlgItemMessage(dialog, IDC_NEW_TYPES, LB_GETITEMDATA, row, 0));
            if (const DocTypeInfo* t = DocType(type)) SetDlgItemText(dialog, IDC_NEW_PROMPT, t->newPrompt);
          }
          return TRUE;
        }
        case IDOK: {
          int row = static_cast<int>(SendDlgItemMessage(dialog, IDC_NEW_TYPES, LB_GETCURSEL, 0, 0));
          if (row < 0) {
            MessageBeep(0);
            return TRUE;
          }
          EndDialog(dialog, 1 + static_cast<int>(SendDlgItemMessage(dialog, IDC_NEW_TYPES,
                                                                     LB_GETITEMDATA, row, 0)));
          return TRUE;
        }
        case IDC_NEW_OPEN: {
          int row = static_cast<int>(SendDlgItemMessage(dialog, IDC_NEW_TYPES, LB_GETCURSEL, 0, 0));
          if (row < 0) {
            MessageBeep(0);
            return TRUE;
          }
          EndDialog(dialog, kOpenChosen + 1 +
                                static_cast<int>(SendDlgItemMessage(dialog, IDC_NEW_TYPES, LB_GETITEMDATA, row, 0)));
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

// The record of the login dialog that runs (one modal login at a time).
LoginRecord* g_login = nullptr;

BOOL CALLBACK LoginDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  LoginRecord* login = g_login;
  switch (msg) {
    case WM_INITDIALOG: {
      for (const auto& d : KnownDatabases())
        SendDlgItemMessage(dialog, IDC_LOGIN_DATABASE, CB_ADDSTRING, 0,
                           reinterpret_cast<LPARAM>(d.c_str()));
      SendDlgItemMessage(dialog, IDC_LOGIN_DATABASE, CB_LIMITTEXT, 64, 0);
      SendDlgItemMessage(dialog, IDC_LOGIN_USER, EM_LIMITTEXT, 64, 0);
      SendDlgItemMessage(dialog, IDC_LOGIN_PASSWORD, EM_LIMITTEXT, 64, 0);
      SetDlgItemText(dialog, IDC_LOGIN_DATABASE, login->database[0] ? login->database : "DEMO");
      // The user the caller names (a document file's), else the one of a stored login;
      // a stored password stays where it is kept.
      char user[65] = {}, password[65] = {};
      if (login->user[0])
        SetDlgItemText(dialog, IDC_LOGIN_USER, login->user);
      else if (DBCNGETUSERANDPASSWORD(login->database[0] ? login->database : "DEMO", user, password))
        SetDlgItemText(dialog, IDC_LOGIN_USER, user);
      explicit_bzero(password, sizeof password);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && login) {
        GetDlgItemText(dialog, IDC_LOGIN_DATABASE, login->database, sizeof login->database);
        GetDlgItemText(dialog, IDC_LOGIN_USER, login->user, sizeof login->user);
        GetDlgItemText(dialog, IDC_LOGIN_PASSWORD, login->password, sizeof login->password);
        SetDlgItemText(dialog, IDC_LOGIN_PASSWORD, "");
        if (!login->database[0]) {
          MessageBeep(0);
          SetFocus(GetDlgItem(dialog, IDC_LOGIN_DATABASE));
          return TRUE;
        }
        // Try the login here, so that a wrong one can be typed again.
        DBCURSOR cursor = 0;
        if (!DBCNCONNECT(dialog, &cursor, login->database, login->user, login->password)) {
          explicit_bzero(login->password, sizeof login->password);
          SetFocus(GetDlgItem(dialog, IDC_LOGIN_PASSWORD));
          return TRUE;
        }
        DBSDISCONNECT(cursor);
        // Kept in the keyring, else in the file only the user can read; never in the INI.
        if (IsDlgButtonChecked(dialog, IDC_LOGIN_STORE) && login->user[0] &&
            !db::StoreLogin(login->database, login->user, login->password))
          MessageBox(dialog, KrnText(IDS_DB_LOGINNOTSAVED), KrnText(IDS_KRN_CAPTION), MB_OK | MB_ICONEXCLAMATION);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

BOOL CALLBACK AboutDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    for (int i = 0; i < DocTypeCount(); ++i)
      SendDlgItemMessage(dialog, IDC_ABOUT_VERSIONS, LB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(DocType(i)->versionLine));
    DGTLCENTERDIALOG(dialog);
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, IDOK);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

bool AskLogin(HWND owner, char* database, char* user, char* password) {
  LoginRecord login{};
  strncpy(login.database, database ? database : "", sizeof login.database - 1);
  strncpy(login.user, user ? user : "", sizeof login.user - 1);
  LoginRecord* outer = g_login;
  g_login = &login;
  int r = DialogBox(KernelInstance(), "LOGIN", owner, LoginDialogProc);
  g_login = outer;
  bool ok = r == IDOK;
  if (ok) {
    strcpy(database, login.database);  // each at most 64 characters: the dialog's limits
    strcpy(user, login.user);
    strcpy(password, login.password);
  }
  explicit_bzero(&login, sizeof login);
  return ok;
}

BOOL AskLoginToOpen(HWND owner, LPSTR database, LPSTR user, LPSTR password) {
  return AskLogin(owner, database, user, password) ? TRUE : FALSE;
}

void RunNewCommand() {
  Kernel& k = K();
  if (DocTypeCount() == 0) {
    MessageBox(k.frame, KrnText(IDS_KRN_NODOCTYPES), KrnText(IDS_KRN_CAPTION), MB_OK | MB_ICONINFORMATION);
    return;
  }
  int answer = DialogBox(KernelInstance(), "NEWDOCUMENT", k.frame, NewDialogProc);
  if (answer <= 0) return;
  bool existing = answer > kOpenChosen;
  int chosen = (existing ? answer - kOpenChosen : answer) - 1;
  if (existing && DocType(chosen)->fileTypeText[0]) {
    RunOpenCommand(chosen);
    return;
  }
  // A type without files of its own (a table) opens on a database: the document asks
  // which of its objects to show.
  char database[65] = {}, user[65] = {}, password[65] = {};
  if (!AskLogin(k.frame, database, user, password)) return;
  CreateDocument(chosen, existing ? KRNCREATEDOC_OPEN : NewDocumentMode(chosen), database, user, password, "");
  explicit_bzero(password, sizeof password);
}

void RunOpenCommand(int typeIndex) {
  Kernel& k = K();
  if (DocTypeCount() == 0) {
    MessageBox(k.frame, KrnText(IDS_KRN_NODOCTYPES), KrnText(IDS_KRN_CAPTION), MB_OK | MB_ICONINFORMATION);
    return;
  }
  FileDialogInfo fdi{};
  fdi.mode = FDI_MODE_FILE;
  fdi.typeIndex = typeIndex < 0 ? 0xFFFF : static_cast<WORD>(typeIndex);  // 0xFFFF: every type
  strcpy(fdi.caption, KrnText(IDS_KRN_OPEN));
  if (!OPENDODLGOPEN(k.frame, &fdi)) return;
  int type = fdi.typeIndex == 0xFFFF ? -1 : fdi.typeIndex;
  if (type < 0) type = TypeOfFileName(fdi.fileName);
  if (type < 0) {
    MessageBox(k.frame, KrnText(IDS_KRN_NOTYPEFORFILE), KrnText(IDS_KRN_CAPTION),
               MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  CreateDocument(type, KRNCREATEDOC_OPEN, "", "", "", fdi.fileName);
}

void ShowAbout() { DialogBox(KernelInstance(), "ABOUT", K().frame, AboutDialogProc); }

}  // namespace appkrn
