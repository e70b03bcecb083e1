// String and message helpers: message boxes and status texts from the caller's string
// table with "%%" inserts, name splitting and joining, StrBlock comparison, device-
// independent coordinates, identifiers.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/docs/kernel_internal.h"
#include "platform/appkrn/frame/frame_internal.h"

namespace appkrn {

namespace {

// Builds message texts from string table entries, takes names and string blocks apart, and
// converts screen measures. Message texts pass through LoadText and Merge before they reach the
// status line or a message box, while STRGMERGETEXT does its merging inside the caller's own
// buffer. Both block functions read through BlockStrings, so they agree on where a block ends.
// Only the random generator keeps state between calls.
std::string LoadText(HINSTANCE instance, WORD id) {
  if (!id) return {};
  char buffer[1024] = {};
  int n = LoadString(instance, id, buffer, sizeof buffer);
  return std::string(buffer, n > 0 ? n : 0);
}

// Every "%%" is filled with the insert (texts with one slot are the rule).
std::string Merge(const std::string& text, const char* insert) {
  std::string out;
  std::string ins = insert ? insert : "";
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
      out += ins;
      // Steps over the second percent sign. The insert itself is not searched, so a "%%" within it
      // stays as it is.
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// A StrBlock's strings (NUL-separated, closed by an empty string).
std::vector<std::string> BlockStrings(HGLOBAL block) {
  std::vector<std::string> out;
  if (!block) return out;
  DWORD size = GlobalSize(block);
  const char* p = static_cast<const char*>(GlobalLock(block));
  if (!p) return out;
  const char* end = p + size;
  while (p < end && *p) {
    // The search stops at the block's end, so a last string without its NUL is still taken whole.
    size_t n = strnlen(p, end - p);
    out.emplace_back(p, n);
    p += n + 1;
  }
  GlobalUnlock(block);
  return out;
}

// Digits are refused only in first place; bytes from 0xC0 up count as letters whatever the locale
// says.
bool IsIdentChar(unsigned char c, bool first) {
  if (isalpha(c) || c == '_' || c == '#' || c == '@' || c == '$' || c >= 0xC0) return true;
  return !first && isdigit(c);
}

}  // namespace

}  // namespace appkrn

using namespace appkrn;

extern "C" {

// With textId 0 the insert is the whole text. The two status kinds answer 0 and show no box; the
// others answer with the button pressed.
int STRGWRITETEXT(HWND owner, HINSTANCE instance, WORD kind, LPCSTR insert, WORD captionId,
                  WORD textId, UINT style) {
  std::string text = textId ? Merge(LoadText(instance, textId), insert) : std::string(insert ? insert : "");
  if (kind == STRG_STATUS || kind == STRG_STATUSTEXT) {
    SetStatusText(text, 0);
    return 0;
  }
  std::string caption = LoadText(instance, captionId);
  if (caption.empty()) caption = "Orvek";
  return MessageBox(owner ? owner : K().frame, text.c_str(), caption.c_str(), style);
}

// Fills only the first "%%", unlike Merge. On FALSE the text is unchanged.
BOOL STRGMERGETEXT(HWND, LPSTR text, LPCSTR insert, int size) {
  if (!text || size <= 0) return FALSE;
  char* slot = strstr(text, "%%");
  if (!slot) return FALSE;
  size_t ins = insert ? strlen(insert) : 0;
  size_t len = strlen(text);
  // The size covers the closing NUL: "Copy %% now" (11) with a 5-character insert needs 11 - 2 + 5
  // + 1 = 15 bytes.
  if (len - 2 + ins + 1 > static_cast<size_t>(size)) return FALSE;
  // The tail moves first, NUL included, or a longer insert would overwrite it; the ranges may
  // overlap, hence memmove.
  memmove(slot + ins, slot + 2, strlen(slot + 2) + 1);
  if (ins) memcpy(slot, insert, ins);
  return TRUE;
}

BOOL STRGMERGEINT(HWND window, LPSTR text, LONG value, int size) {
  char digits[16];
  snprintf(digits, sizeof digits, "%ld", static_cast<long>(value));
  return STRGMERGETEXT(window, text, digits, size);
}

void STRGWRITESTATUSANDCLEAR(HWND, LPCSTR text, UINT ms) { SetStatusText(text ? text : "", ms); }

int STRGCOUNTBLOCKSTRINGS(HGLOBAL block) { return static_cast<int>(BlockStrings(block).size()); }

// Order and case count. A null block equals an empty one, and bytes after the closing empty string
// are ignored.
BOOL STRGAREBLOCKSEQUAL(HGLOBAL a, HGLOBAL b) { return BlockStrings(a) == BlockStrings(b); }

// Splits at the last dot: "A.T.C" gives table "A.T" and column "C". Without a dot the whole name
// is the column.
void STRGEXTRACTTABLECOLUMN(LPCSTR name, LPSTR table, LPSTR column) {
  std::string n = name ? name : "";
  size_t dot = n.find_last_of('.');
  std::string t = dot == std::string::npos ? "" : n.substr(0, dot);
  std::string c = dot == std::string::npos ? n : n.substr(dot + 1);
  if (table) strcpy(table, t.c_str());
  if (column) strcpy(column, c.c_str());
}

// Splits at the first dot: "A.T.C" gives creator "A" and table "T.C". Without a dot the creator is
// empty.
void STRGEXTRACTUSERTABLE(LPCSTR name, LPSTR creator, LPSTR table) {
  std::string n = name ? name : "";
  size_t dot = n.find('.');
  std::string c = dot == std::string::npos ? "" : n.substr(0, dot);
  std::string t = dot == std::string::npos ? n : n.substr(dot + 1);
  if (creator) strcpy(creator, c.c_str());
  if (table) strcpy(table, t.c_str());
}

void STRGCONCATUSERTABLE(LPCSTR creator, LPCSTR table, LPSTR out) {
  if (!out) return;
  std::string s = creator && *creator ? std::string(creator) + "." : std::string();
  s += table ? table : "";
  strcpy(out, s.c_str());
}

// Units are thousandths of an inch: 48 pixels at 96 dpi make 500. MulDiv rounds to the nearest
// unit and does not overflow in the product.
LONG STRGCOORDOFPIXEL(int pixels, WORD axis) {
  HDC dc = GetDC(nullptr);
  int dpi = GetDeviceCaps(dc, axis == STRG_AXIS_Y ? LOGPIXELSY : LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  if (dpi <= 0) dpi = 96;
  return MulDiv(pixels, 1000, dpi);
}

// The reverse of STRGCOORDOFPIXEL: 500 units at 96 dpi give 48 pixels again.
int STRGPIXELOFCOORD(LONG units, WORD axis) {
  HDC dc = GetDC(nullptr);
  int dpi = GetDeviceCaps(dc, axis == STRG_AXIS_Y ? LOGPIXELSY : LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  if (dpi <= 0) dpi = 96;
  return MulDiv(units, dpi, 1000);
}

// The size includes the closing NUL, so 9 gives 8 characters and 1 an empty text. The first is a
// letter, which keeps the result a valid identifier start.
void STRGGETRANDOMIDENTIFIER(LPSTR buffer, int size) {
  if (!buffer || size <= 0) return;
  static std::mt19937 rng{std::random_device{}()};
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static const char all[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int i = 0; i < size - 1; ++i)
    buffer[i] = i == 0 ? letters[rng() % 26] : all[rng() % 36];
  buffer[size - 1] = 0;
}

void STRGINTTOSTR(int value, LPSTR buffer) {
  if (buffer) sprintf(buffer, "%d", value);
}

void STRGLONGTOSTR(LONG value, LPSTR buffer) {
  if (buffer) sprintf(buffer, "%ld", static_cast<long>(value));
}

BOOL STRGISVALIDSQLIDENTIFIER(LPCSTR name) {
  if (!name || !*name || strlen(name) > 18) return FALSE;
  for (const char* p = name; *p; ++p)
    if (!IsIdentChar(static_cast<unsigned char>(*p), p == name)) return FALSE;
  return TRUE;
}

}  // extern "C"
