// Small kernel services the form and graph documents call: the type of a file from its
// name, the kernel's variable-pitch font, average character widths, and the server names
// the object library is not to offer (the program's own).
#include <fnmatch.h>

#include <cstring>

#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_ole.h"
#include "platform/appkrn/docs/kernel_internal.h"

using namespace appkrn;

extern "C" {

int FLTLGETTYPEFROMEXT(LPCSTR fileName, WORD documents, WORD) {
  if (!fileName || !*fileName) return -1;
  if (documents) return TypeOfFileName(fileName);
  const char* base = fileName;
  for (const char* p = fileName; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  for (int i = 0; i < DocTypeCount(); ++i) {
    const DocTypeInfo* t = DocType(i);
    if (t->templateFilter[0] && fnmatch(t->templateFilter, base, FNM_CASEFOLD) == 0) return i;
  }
  return -1;
}

HFONT DLLGETVORNOSYSVARPITCHFONT() {
  // The kernel draws its own windows (status line, tables) in this font.
  return static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
}

int DGTLGETAVECHARWIDTH(HWND window, HFONT font) {
  if (!font && window && IsWindow(window)) font = reinterpret_cast<HFONT>(SendMessage(window, WM_GETFONT, 0, 0));
  HDC dc = GetDC(window && IsWindow(window) ? window : nullptr);
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(window && IsWindow(window) ? window : nullptr, dc);
  return tm.tmAveCharWidth;
}

int JOLEGETEXCLUDENAMES(LPSTR buffer, int size) {
  if (!buffer || size < 2) return 0;
  int count = 0;
  size_t used = 0;
  for (const DocTypeEntry& t : K().types) {
    // The program's own documents are embedded through the kernel's registry, never
    // by starting the program again as an outside server.
    if (!t.activity.registered || t.activity.serverName.empty()) continue;
    const std::string& name = t.activity.serverName;
    if (used + name.size() + 2 > static_cast<size_t>(size)) break;  // whole names only
    memcpy(buffer + used, name.c_str(), name.size() + 1);
    used += name.size() + 1;
    ++count;
  }
  buffer[used] = '\0';
  return count;
}

}  // extern "C"
