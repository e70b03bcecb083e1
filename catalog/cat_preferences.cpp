// The catalog's preferences (what a new window browses first, system tables, table or
// form view) in the kernel's INI file, their dialog, and the program's command line
// "[-t] database [user/password] TABLES|VIEWS|INDEXES|COLUMNS [table]".
#include <cctype>
#include <cstring>
#include <string>

#include "catalog/cat_resource.h"
#include "catalog/catdoc.h"
#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/toolslib/toolslib.h"

namespace {

// Loads and stores three numbers under key names put together from string resources, lets the user
// change them in a dialog, and opens a catalog window from a command line. The shared state is
// catModule: CatReadPreferences fills it, the dialog changes it and calls CatWritePreferences, and
// the parser sets commandLineSystemTables there for the time of one open. The parser takes its
// words strictly from left to right through Word, which moves the caller's pointer.
std::string Key(UINT suffix) {
  char prefix[40], rest[40];
  CatLoadString(IDS_CAT_SHORTNAME, prefix, sizeof prefix);
  CatLoadString(suffix, rest, sizeof rest);
  return std::string(prefix) + rest;
}

WORD ReadValue(UINT suffix) {
  char section[40], text[21] = "";
  CatLoadString(IDS_CAT_SECTION, section, sizeof section);
  GetPrivateProfileString(section, Key(suffix).c_str(), "", text, sizeof text, catModule.iniPath);
  WORD value = 0;
  // A missing key gives an empty text and so 0. The value wraps at 65536, "70000" becoming 4464;
  // the range is checked by CatReadPreferences, not here.
  for (const char* p = text; *p; ++p) value = static_cast<WORD>(value * 10 + (*p - '0'));
  return value;
}

void WriteValue(UINT suffix, WORD value) {
  char section[40], text[12];
  CatLoadString(IDS_CAT_SECTION, section, sizeof section);
  STRGINTTOSTR(value, text);
  WritePrivateProfileString(section, Key(suffix).c_str(), text, catModule.iniPath);
}

int Fail(HWND owner, UINT text) {
  // Clearing the flag here leaves -t without effect after a parse that ends in this message.
  catModule.commandLineSystemTables = FALSE;
  return STRGWRITETEXT(owner, catModule.instance, STRG_MESSAGEBOX5, nullptr, IDS_CAT_ERRORCAPTION,
                       static_cast<WORD>(text), MB_OK | MB_ICONHAND);
}

// Leaves `p` on the blank or the terminator after the word, so a caller can test *p for more text;
// at the end of the line it returns an empty string.
std::string Word(const char*& p) {
  while (*p == ' ' || *p == '\t') ++p;
  std::string w;
  while (*p && *p != ' ' && *p != '\t') w += *p++;
  return w;
}

}  // namespace

void CatReadPreferences() {
  WORD item = ReadValue(IDS_CAT_KEY_INITIALMODE);
  // A value no browse command answers to (a damaged or hand-edited key) opens the tables.
  if (item > 10 || (item & 1)) item = 2;
  catModule.initialItem = item;
  catModule.showSystemTables = ReadValue(IDS_CAT_KEY_SYSTABLES) ? 1 : 0;
  catModule.formView = ReadValue(IDS_CAT_KEY_FORMVIEW) ? 1 : 0;
}

void CatWritePreferences() {
  WriteValue(IDS_CAT_KEY_INITIALMODE, catModule.initialItem);
  WriteValue(IDS_CAT_KEY_SYSTABLES, catModule.showSystemTables);
  WriteValue(IDS_CAT_KEY_FORMVIEW, catModule.formView);
}

extern "C" {

BOOL CALLBACK DLGCATPREFERENCES(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLong(dialog, DWL_USER, lParam);
      CatalogInstanceInfo* info = CatInfoOf(reinterpret_cast<HWND>(lParam));
      bool views = info && CatCanBrowseViews(info);
      CheckDlgButton(dialog, 50, info && info->showSystemTables);
      WORD item = catModule.initialItem;
      // Item 4 needs access to the views; without it the first button is shown instead. Items and
      // buttons convert as 30 + item / 2, so item 6 is button 33.
      if (item == 4 && !views) item = 0;
      CheckRadioButton(dialog, 30, 35, 30 + item / 2);
      EnableWindow(GetDlgItem(dialog, 32), views);
      CheckRadioButton(dialog, 36, 37, catModule.formView ? 37 : 36);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == IDOK) {
        HWND window = reinterpret_cast<HWND>(GetWindowLong(dialog, DWL_USER));
        CatalogInstanceInfo* info = CatInfoOf(window);
        WORD system = IsDlgButtonChecked(dialog, 50) ? 1 : 0;
        for (int id = 30; id <= 35; ++id)
          if (IsDlgButtonChecked(dialog, id)) catModule.initialItem = static_cast<WORD>((id - 30) * 2);
        catModule.formView = IsDlgButtonChecked(dialog, 37) ? 1 : 0;
        // Compared before the next line overwrites the old value, which would hide the change.
        bool changed = info && system != info->showSystemTables;
        if (info) info->showSystemTables = system;
        catModule.showSystemTables = system;
        CatWritePreferences();
        EndDialog(dialog, TRUE);
        // EndDialog only marks the dialog as finished and returns, so the refresh is still sent
        // from here.
        if (changed && !info->service && info->command != IDM_CAT_TABLECOLUMNS) SendMessage(window, KDM_REFRESH, 1, 0);
        return TRUE;
      }
      if (wParam == IDCANCEL) {
        EndDialog(dialog, FALSE);
        return TRUE;
      }
      break;
    default:
      break;
  }
  return FALSE;
}

BOOL KRNPARSECMDLINE(HWND owner, HWND activityWindow, LPCSTR tail) {
  const char* p = tail ? tail : "";
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '-') {
    if (p[1] != 't' && p[1] != 'T') return Fail(owner, IDS_CAT_SYNTAX);
    catModule.commandLineSystemTables = TRUE;
    // Just the two characters are skipped, so "-tSAMPLE" works like "-t SAMPLE".
    p += 2;
  }
  std::string database = Word(p);
  if (database.empty() || database.find_first_of("./") != std::string::npos) return Fail(owner, IDS_CAT_SYNTAX);
  char db[65];
  lstrcpyn(db, database.c_str(), sizeof db);
  ToolsUpperCase(db);
  char user[65] = "", password[65] = "";
  std::string rest = p;
  // A slash anywhere in the rest means that user and password were typed; without one they are
  // looked up for the database and tried out with a connection that is closed again at once.
  size_t slash = rest.find('/');
  if (slash == std::string::npos) {
    if (!DBCNGETUSERANDPASSWORD(db, user, password)) return Fail(owner, IDS_CAT_UNKNOWNDB);
    DBCURSOR trial = 0;
    if (!DBCNCONNECT(owner, &trial, db, user, password)) {
      explicit_bzero(password, sizeof password);
      // This exit does not go through Fail, so it has to clear the flag itself.
      catModule.commandLineSystemTables = FALSE;
      return 0;
    }
    DBSDISCONNECT(trial);
  } else {
    std::string login = Word(p);
    size_t s = login.find('/');
    // Word stopped right behind the login, so a terminator here means that no option follows.
    if (s == std::string::npos || !*p) return Fail(owner, IDS_CAT_SYNTAX);
    lstrcpyn(user, login.substr(0, s).c_str(), sizeof user);
    lstrcpyn(password, login.substr(s + 1).c_str(), sizeof password);
    if (!DBSADDDATABASE(owner, db, user, password)) {
      explicit_bzero(password, sizeof password);
      return Fail(owner, IDS_CAT_CANNOTADDDB);
    }
  }
  explicit_bzero(password, sizeof password);
  std::string option = Word(p);
  static const char* const kOptions[] = {"TABLES", "VIEWS", "INDEXES", "COLUMNS"};
  static const char* const kTables[] = {"SYSTABLES", "SYSVIEWS", "SYSINDEXES", "SYSCOLUMNS"};
  int which = -1;
  // Case is ignored: "indexes" gives 2 and, below, SYSINDEXES with the syssql owner; of the four,
  // VIEWS alone takes sysadm.
  for (int i = 0; i < 4; ++i)
    if (!option.empty() && lstrcmpi(option.c_str(), kOptions[i]) == 0) which = i;
  if (which < 0) return Fail(owner, IDS_CAT_NOOPTION);
  std::string table = Word(p);
  char browseTable[65], title[40];
  wsprintf(browseTable, "%s.%s", which == 1 ? catModule.sysadm : catModule.syssql, kTables[which]);
  CatLoadString(IDS_CAT_TITLEPREFIX, title, sizeof title);
  char descriptor[129];
  if (table.size() > 64 ||
      !LINKBUILDDESCRIPTOR(descriptor, table.c_str(), db, user, browseTable, title, nullptr, 0))
    return Fail(owner, IDS_CAT_SYNTAX);
  HWND opened = DLLOPENACTIVITY(activityWindow, catModule.typeIndex, descriptor);
  // The flag stays set through the open call and is cleared before its result is looked at, so it
  // does not carry over to a later window.
  catModule.commandLineSystemTables = FALSE;
  if (!opened) return Fail(owner, IDS_CAT_NOACCESS);
  return opened != nullptr;
}

}  // extern "C"
