// The query preferences: twelve values in the kernel's INI file, section "Vorno", read
// once at library start and shared by every query window, and their dialog "PREFER",
// which writes all of them back on OK. Keys come from the string table.
#include <cstdlib>

#include "common/document_window.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"

#include "query/list_routines.h"
#include "query/qry_resource.h"
#include "query/qrydoc.h"

namespace {

using namespace qrydlg;

// One row ties a string-table id to a member of QryPreferences and the value used when the entry
// is missing. Reading and writing walk the same rows, so a new preference needs only a field, a
// key string and a row.
struct IntKey {
  UINT id;
  int QryPreferences::*field;
  int fallback;
};

const IntKey kIntKeys[] = {
    {IDS_QRY_KEY_TBLVIEW, &QryPreferences::tableView, 1},
    {IDS_QRY_KEY_UNIQUEVALS, &QryPreferences::uniqueValues, 0},
    {IDS_QRY_KEY_UNIQUEPSHVALS, &QryPreferences::uniquePushValues, 1},
    {IDS_QRY_KEY_QUERYTYPE, &QryPreferences::simpleQueries, 1},
    {IDS_QRY_KEY_AUTOEXEC, &QryPreferences::autoExec, 1},
    {IDS_QRY_KEY_AUTOEXECREMOTE, &QryPreferences::autoExecRemote, 0},
    {IDS_QRY_KEY_AUTOESTIMATE, &QryPreferences::autoEstimate, 1},
    {IDS_QRY_KEY_USETEMPLATES, &QryPreferences::useTemplates, 0},
    {IDS_QRY_KEY_BKGDFETCHING, &QryPreferences::backgroundFetch, 0},
    {IDS_QRY_KEY_FETCHLIMIT, &QryPreferences::fetchLimit, -1},
};

// The two value counts are texts ("12", "-1") converted as decimals.
const IntKey kTextKeys[] = {
    {IDS_QRY_KEY_MAXVALS, &QryPreferences::maxValues, 12},
    {IDS_QRY_KEY_MAXPSHVALS, &QryPreferences::maxPushValues, -1},
};

}  // namespace

// Every field gets a value on each call: the file's entry, the row's fallback when the entry is
// missing, or the fallback for all twelve when iniPath is empty. The section string is loaded
// once, the key string anew for each row.
extern "C" void QryReadPreferences() {
  char section[32], key[64];
  QryLoadString(IDS_QRY_SECTION, section, sizeof section);
  QryPreferences& prefs = qryModule.prefs;
  bool haveFile = qryModule.iniPath[0] != '\0';
  for (const IntKey& k : kIntKeys) {
    // The value must fit a signed 16-bit number, because the answer is cut to a short: a stored -1
    // arrives as 65535 in its low 16 bits and becomes -1 again.
    QryLoadString(k.id, key, sizeof key);
    // GetPrivateProfileInt answers a UINT; negative values come back through the cast.
    prefs.*k.field = haveFile ? static_cast<int>(static_cast<short>(
                                    GetPrivateProfileInt(section, key, k.fallback, qryModule.iniPath)))
                              : k.fallback;
  }
  for (const IntKey& k : kTextKeys) {
    QryLoadString(k.id, key, sizeof key);
    // Twelve characters hold the longest int, "-2147483648", with its terminator.
    char fallback[12], text[21];
    wsprintf(fallback, "%d", k.fallback);
    if (haveFile)
      GetPrivateProfileString(section, key, fallback, text, sizeof text, qryModule.iniPath);
    else
      lstrcpyn(text, fallback, sizeof text);
    // Text that does not start with a number converts to 0, which for maxValues means that no
    // values are listed.
    prefs.*k.field = std::atoi(text);
  }
}

// Writes what qryModule.prefs holds at the moment, so the caller must have stored new values there
// first. Without an INI path the values last only as long as the module stays loaded.
extern "C" void QryWritePreferences() {
  if (!qryModule.iniPath[0]) return;
  char section[32], key[64], value[12];
  QryLoadString(IDS_QRY_SECTION, section, sizeof section);
  // The two tables differ in length, so the matching end is picked by comparing the start pointer.
  // Both kinds are written as decimal text, which either way of reading accepts.
  for (const auto* keys : {&kIntKeys[0], &kTextKeys[0]}) {
    const IntKey* end = keys == kIntKeys ? std::end(kIntKeys) : std::end(kTextKeys);
    for (const IntKey* k = keys; k != end; ++k) {
      QryLoadString(k->id, key, sizeof key);
      wsprintf(value, "%d", qryModule.prefs.*k->field);
      WritePrivateProfileString(section, key, value, qryModule.iniPath);
    }
  }
}

namespace {

constexpr DWORD kPreferencesHelp = 12288;

// The record of the window that opened the dialog (one dialog at a time).
QueryDocument* g_caller = nullptr;

bool Checked(HWND dialog, int id) { return SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0) != 0; }
void Check(HWND dialog, int id, bool on) { SendDlgItemMessage(dialog, id, BM_SETCHECK, on ? 1 : 0, 0); }

// Sends a state to every id from first to last, which leaves exactly one button marked. The ids of
// a group must therefore be consecutive, and chosen must lie among them.
void ChooseRadio(HWND dialog, int first, int last, int chosen) {
  for (int id = first; id <= last; ++id) Check(dialog, id, id == chosen);
}

void SetNumber(HWND dialog, int id, int value) {
  char text[12];
  wsprintf(text, "%d", value);
  SetDlgItemText(dialog, id, text);
}

// Fills the controls from the values in memory, not from the file. A number is put into an edit
// only when its "maximum" button is the chosen one; otherwise the edit keeps its initial text.
void InitDialog(HWND dialog) {
  const QryPreferences& p = qryModule.prefs;
  // The one integer carries three choices: 0 picks VALSNONE, -1 picks VALSALL, and 12 picks
  // VALSMAX with "12" in the edit.
  int values = p.maxValues == 0 ? IDC_PREF_VALSNONE : p.maxValues < 0 ? IDC_PREF_VALSALL : IDC_PREF_VALSMAX;
  ChooseRadio(dialog, IDC_PREF_VALSNONE, IDC_PREF_VALSMAX, values);
  if (values == IDC_PREF_VALSMAX) SetNumber(dialog, IDC_PREF_MAXVALS, p.maxValues);
  Enable(dialog, IDC_PREF_UNIQUEVALS, values != IDC_PREF_VALSNONE);
  Check(dialog, IDC_PREF_UNIQUEVALS, p.uniqueValues);
  // 0 pushed values would list nothing on a button press: it is shown as "all".
  bool pushAll = p.maxPushValues <= 0;
  ChooseRadio(dialog, IDC_PREF_PSHALL, IDC_PREF_PSHMAX, pushAll ? IDC_PREF_PSHALL : IDC_PREF_PSHMAX);
  if (!pushAll) SetNumber(dialog, IDC_PREF_MAXPSHVALS, p.maxPushValues);
  Check(dialog, IDC_PREF_UNIQUEPSHVALS, p.uniquePushValues);
  ChooseRadio(dialog, IDC_PREF_TABLEVIEW, IDC_PREF_FORMVIEW, p.tableView ? IDC_PREF_TABLEVIEW : IDC_PREF_FORMVIEW);
  Check(dialog, IDC_PREF_AUTOEXEC, p.autoExec);
  Check(dialog, IDC_PREF_AUTOEXECREMOTE, p.autoExecRemote);
  Check(dialog, IDC_PREF_AUTOESTIMATE, p.autoEstimate);
  // The box shows the opposite of the stored flag: simpleQueries 1 leaves it unchecked. TakeDialog
  // inverts it again.
  Check(dialog, IDC_PREF_SUMMARY, !p.simpleQueries);
  Check(dialog, IDC_PREF_USETEMPLATES, p.useTemplates);
  // Two fields make this choice. With backgroundFetch 0 the limit does not matter; with 1, a limit
  // of -1 means all rows and 200 means at most 200.
  int fetch = !p.backgroundFetch ? IDC_PREF_FETCHOFF : p.fetchLimit < 0 ? IDC_PREF_FETCHALL : IDC_PREF_FETCHMAX;
  ChooseRadio(dialog, IDC_PREF_FETCHOFF, IDC_PREF_FETCHMAX, fetch);
  if (fetch == IDC_PREF_FETCHMAX) SetNumber(dialog, IDC_PREF_FETCHLIMIT, p.fetchLimit);
  Enable(dialog, IDC_PREF_FETCHLIMIT, fetch == IDC_PREF_FETCHMAX);
  DGTLCENTERDIALOG(dialog);
  SetFocus(Item(dialog, values));
}

// The number of a "Maximum:" edit, or false (message 56 shown, the edit selected).
bool ReadNumber(HWND dialog, int id, int minimum, int* out) {
  // The conversion is unsigned, so "-5", like an empty edit or letters, leaves ok FALSE and ends
  // in the message.
  BOOL ok = FALSE;
  UINT value = GetDlgItemInt(dialog, id, &ok, FALSE);
  // The ceiling of 32767 keeps the number within the signed 16 bits that QryReadPreferences can
  // read back.
  if (ok && value <= 32767 && static_cast<int>(value) >= minimum) {
    *out = static_cast<int>(value);
    return true;
  }
  STRGWRITETEXT(dialog, QryResources(), STRG_MESSAGEBOX, nullptr, IDS_QRY_CAPTION, IDS_QRY_BADFETCHLIMIT,
                MB_ICONEXCLAMATION);
  // Selecting up to position 0x7FFF covers the whole entry, so that the next keystroke replaces
  // it.
  SendDlgItemMessage(dialog, id, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
  SetFocus(Item(dialog, id));
  return false;
}

// OK: every value is read before anything is written, so that a bad one changes nothing.
bool TakeDialog(HWND dialog) {
  // Work on a copy: each early return below drops it and leaves the shared preferences untouched.
  QryPreferences p = qryModule.prefs;
  if (Checked(dialog, IDC_PREF_VALSNONE))
    p.maxValues = 0;
  else if (Checked(dialog, IDC_PREF_VALSALL))
    p.maxValues = -1;
  else if (!ReadNumber(dialog, IDC_PREF_MAXVALS, 0, &p.maxValues))
    return false;
  if (Checked(dialog, IDC_PREF_PSHALL))
    p.maxPushValues = -1;
  else if (!ReadNumber(dialog, IDC_PREF_MAXPSHVALS, 0, &p.maxPushValues))
    return false;
  if (Checked(dialog, IDC_PREF_FETCHOFF)) {
    // fetchLimit keeps its former number here, since it has no effect while background fetching is
    // off.
    p.backgroundFetch = 0;
  } else if (Checked(dialog, IDC_PREF_FETCHALL)) {
    p.backgroundFetch = 1;
    p.fetchLimit = -1;
  } else {
    // The minimum is 1, so 0 is refused: fetching nothing in the background is stored by the
    // FETCHOFF button instead.
    if (!ReadNumber(dialog, IDC_PREF_FETCHLIMIT, 1, &p.fetchLimit)) return false;
    p.backgroundFetch = 1;
  }
  p.uniqueValues = Checked(dialog, IDC_PREF_UNIQUEVALS);
  p.uniquePushValues = Checked(dialog, IDC_PREF_UNIQUEPSHVALS);
  p.tableView = Checked(dialog, IDC_PREF_TABLEVIEW);
  p.autoExec = Checked(dialog, IDC_PREF_AUTOEXEC);
  p.autoExecRemote = Checked(dialog, IDC_PREF_AUTOEXECREMOTE);
  p.autoEstimate = Checked(dialog, IDC_PREF_AUTOESTIMATE);
  p.simpleQueries = !Checked(dialog, IDC_PREF_SUMMARY);
  p.useTemplates = Checked(dialog, IDC_PREF_USETEMPLATES);
  // The single place where the dialog's values reach the other query windows, after all three
  // numbers have passed.
  qryModule.prefs = p;
  return true;
}

// Radio groups are switched here by ChooseRadio, and the controls that depend on them follow. Ids
// without a case, such as those of the edits, are ignored.
void OnCommand(HWND dialog, int id) {
  switch (id) {
    case IDC_PREF_VALSNONE:
    case IDC_PREF_VALSALL:
    case IDC_PREF_VALSMAX:
      ChooseRadio(dialog, IDC_PREF_VALSNONE, IDC_PREF_VALSMAX, id);
      Enable(dialog, IDC_PREF_UNIQUEVALS, id != IDC_PREF_VALSNONE);
      if (id == IDC_PREF_VALSMAX) SetFocus(Item(dialog, IDC_PREF_MAXVALS));
      break;
    case IDC_PREF_PSHALL:
    case IDC_PREF_PSHMAX:
      ChooseRadio(dialog, IDC_PREF_PSHALL, IDC_PREF_PSHMAX, id);
      if (id == IDC_PREF_PSHMAX) SetFocus(Item(dialog, IDC_PREF_MAXPSHVALS));
      break;
    case IDC_PREF_TABLEVIEW:
    case IDC_PREF_FORMVIEW:
      ChooseRadio(dialog, IDC_PREF_TABLEVIEW, IDC_PREF_FORMVIEW, id);
      break;
    case IDC_PREF_FETCHOFF:
    case IDC_PREF_FETCHALL:
    case IDC_PREF_FETCHMAX:
      ChooseRadio(dialog, IDC_PREF_FETCHOFF, IDC_PREF_FETCHMAX, id);
      // Any click in this group empties the limit, so choosing FETCHMAX asks for a fresh number;
      // OK with the edit still empty brings up the message of ReadNumber.
      SetDlgItemText(dialog, IDC_PREF_FETCHLIMIT, "");
      Enable(dialog, IDC_PREF_FETCHLIMIT, id == IDC_PREF_FETCHMAX);
      if (id == IDC_PREF_FETCHMAX) SetFocus(Item(dialog, IDC_PREF_FETCHLIMIT));
      break;
    case IDOK:
      // A refused number keeps the dialog open, with the focus already on the edit to correct.
      if (!TakeDialog(dialog)) break;
      if (g_caller) g_caller->modified = 1;
      // Must follow TakeDialog, since the writer takes its values from qryModule.prefs.
      QryWritePreferences();
      EndDialog(dialog, TRUE);
      break;
    case IDCANCEL:
      EndDialog(dialog, FALSE);
      break;
  }
}

}  // namespace

extern "C" BOOL CALLBACK DLGPREFERPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      g_caller = reinterpret_cast<QueryDocument*>(lParam);
      InitDialog(dialog);
      // FALSE tells the dialog manager to leave the focus where InitDialog put it.
      return FALSE;
    case WM_COMMAND:
      OnCommand(dialog, static_cast<int>(wParam));
      return TRUE;
    case WM_DESTROY:
      // The record belongs to the query window, so the pointer is not kept beyond the dialog.
      g_caller = nullptr;
      return FALSE;
    case KDM_HELP:
      DocCallHelp(kPreferencesHelp, lParam);
      return TRUE;
  }
  return FALSE;
}
