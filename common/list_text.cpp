/*
 * Asks the control for the entry's length first, so that the buffer fits the text and its NUL; an
 * error answer counts as no text.
 */
#include "common/list_text.h"

#include <cstring>

std::string ListItemText(HWND control, int index, bool combo) {
  if (index < 0) return std::string();
  LRESULT n = SendMessage(control, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, index, 0);
  if (n <= 0) return std::string();
  std::string text(static_cast<size_t>(n) + 1, '\0');
  SendMessage(control, combo ? CB_GETLBTEXT : LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  return text;
}
