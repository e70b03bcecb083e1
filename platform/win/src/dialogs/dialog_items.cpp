// Dialog item services: finding controls by id, their texts and numbers, check states.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win/src/dialogs/dialog_internal.h"

extern "C" {

// Compares only the low 16 bits of the id, so -1 finds a control whose id word is 65535. The walk
// covers direct children, and the first match wins when ids repeat.
HWND GetDlgItem(HWND dialog, int id) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetWindowWord(c, GWW_ID) == static_cast<WORD>(id)) return c;
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) { return IsWindow(hwnd) ? GetWindowWord(hwnd, GWW_ID) : 0; }

// A missing control answers 0, which a caller cannot tell from a control that answered 0 itself.
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessage(c, msg, wParam, lParam) : 0;
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text) {
  SendDlgItemMessage(dialog, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  // Emptied first, so a missing control leaves an empty string in the buffer.
  if (buffer && size > 0) buffer[0] = 0;
  return static_cast<int>(
      SendDlgItemMessage(dialog, id, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  char buf[16];
  // Windows 3.x numbers are 16-bit.
  if (isSigned)
    std::snprintf(buf, sizeof buf, "%d", static_cast<SHORT>(value));
  else
    std::snprintf(buf, sizeof buf, "%u", static_cast<WORD>(value));
  SetDlgItemText(dialog, id, buf);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  char buf[64];
  if (!GetDlgItem(dialog, id)) return 0;
  GetDlgItemText(dialog, id, buf, sizeof buf);
  const char* p = buf;
  while (*p == ' ') ++p;
  bool negative = false;
  // An unsigned read leaves the minus in place, and "-5" then fails the digit test below.
  if (*p == '-' && isSigned) {
    negative = true;
    ++p;
  }
  if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
  long value = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    value = value * 10 + (*p++ - '0');
    // Testing after each digit keeps the sum small: the largest value reached is 655359, so a long
    // run of digits cannot overflow.
    if (value > 65535) return 0;  // out of range: not translated
  }
  while (*p == ' ') ++p;
  // Only spaces may follow the number: "12 " reads as 12, while "12a" is not translated.
  if (*p) return 0;
  if (negative) value = -value;
  // "40000" passes the 65535 limit above but fails here when signed; "-32768" is still accepted.
  if (isSigned && (value < -32768 || value > 32767)) return 0;
  if (translated) *translated = TRUE;
  // A signed value keeps its sign through the unsigned return: cast back to int, "-5" gives -5.
  return isSigned ? static_cast<UINT>(static_cast<int>(value)) : static_cast<UINT>(value);
}

void CheckDlgButton(HWND dialog, int id, UINT check) {
  SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0);
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return 0;
  return static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0));
}

// The group is defined by the id range alone, whatever the order of the controls. A checkId
// outside the range clears every button in it.
void CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    int id = GetWindowWord(c, GWW_ID);
    if (id < firstId || id > lastId) continue;
    SendMessage(c, BM_SETCHECK, id == checkId ? 1 : 0, 0);
  }
}

}  // extern "C"
