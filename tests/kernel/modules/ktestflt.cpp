// The tests' filter module: one file type ("*.KTT"), lines of fields separated by ';'.
// Export writes each row it is given as such a line. Import serves the lines as rows;
// a first line "#NAME:type:width;..." describes the columns, a file without it has
// none (the kernel completes them). Long columns (type 6) travel through ZttLongValue;
// a field "!" makes the row's fetch fail.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_services.h"
#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/exports.h"

namespace {

// Moves rows between the kernel and a text file through a hidden window that holds the state of
// one transfer. LibMain must have registered the class before DFFINITIALIZE can create that
// window. An export opens its file, appends a line per row message and closes the file when the
// window is destroyed. An import reads the whole file on opening and then hands out its lines one
// fetch at a time.
const char kClass[] = "KtTestFilter";
HINSTANCE g_instance = nullptr;

int g_lastServerType = -1;  // of the last DFFM_OPENSOURCE, for the tests to check

struct State {
  FILE* out = nullptr;
  std::vector<std::string> lines;  // the rows of an import
  size_t next = 0;
  // The last fetched row's fields at full length, kept because DFFM_FETCHLONG asks for long values
  // after the row itself.
  std::vector<std::string> current;
};

// Empty fields are kept: "1;;x" gives "1", "" and "x", and an empty string gives one empty field.
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t p; (p = line.find(';', start)) != std::string::npos; start = p + 1) out.push_back(line.substr(start, p - start));
  out.push_back(line.substr(start));
  return out;
}

HGLOBAL OpenSource(State& s, HWND hwnd, const char* file) {
  std::ifstream in(file);
  if (!in) return nullptr;
  std::vector<std::string> specs;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] == '#') specs = Split(line.substr(1));
    else if (!line.empty()) s.lines.push_back(line);
  }
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, ZttBlockSize(static_cast<WORD>(specs.size())));
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  WORD offset = 0;
  for (size_t i = 0; i < specs.size(); ++i) {
    // For "ID:1:12" the name is "ID" and the rest "1:12"; atoi stops at the colon, so the type is
    // 1 and the width 12. A spec needs both colons.
    std::string name = specs[i].substr(0, specs[i].find(':'));
    std::string rest = specs[i].substr(name.size() + 1);
    int type = atoi(rest.c_str());
    int width = atoi(rest.substr(rest.find(':') + 1).c_str());
    ZttColumn& z = h->columns[i];
    strncpy(z.name, name.c_str(), sizeof z.name - 1);
    z.type = static_cast<BYTE>(type);
    z.sourceWidth = static_cast<BYTE>(width);
    z.precision = static_cast<WORD>(width);
    z.displayWidth = 1;
    z.scale = type == DBTYPE_DECIMAL ? 2 : 0;
    z.textOffset = offset;
    // One byte is added for the NUL; a long column has just that byte, as its text travels
    // separately. "#ID:1:4;MEMO:6:0" puts ID at 0 with 5 bytes and MEMO at 5 with 1, so a row
    // takes 6.
    z.textWidth = static_cast<WORD>(type == DBTYPE_LONGVARCHAR ? 1 : width + 1);
    offset = static_cast<WORD>(offset + z.textWidth);
  }
  h->columnCount = static_cast<WORD>(specs.size());
  h->rowWidth = offset;
  h->server = hwnd;
  h->status = s.lines.empty() ? 1 : 0;  // 1: no rows
  GlobalUnlock(block);
  return block;
}

// Answers 1 for a row, 0 for a failed one (status 6) and -1 after the last (status 0). A failed
// row is used up all the same, so the next fetch goes on with the line after it. The column count
// is read from the block on each call, so columns completed after opening are served too.
LRESULT FetchRow(State& s, HGLOBAL block, HGLOBAL row) {
  auto* h = static_cast<ZttBlock*>(GlobalLock(block));
  if (s.next >= s.lines.size()) {
    h->status = 0;
    GlobalUnlock(block);
    return -1;
  }
  s.current = Split(s.lines[s.next++]);
  char* data = static_cast<char*>(GlobalLock(row));
  LRESULT result = 1;
  for (WORD c = 0; c < h->columnCount; ++c) {
    const ZttColumn& z = h->columns[c];
    std::string v = c < s.current.size() ? s.current[c] : "";
    // Tested before long values are cleared, so that "!" fails the row in a long column as well.
    if (v == "!") result = 0;
    if (z.type == DBTYPE_LONGVARCHAR) v.clear();
    // Text too long for its column is cut: with a textWidth of 5, "abcdef" arrives as "abcd".
    snprintf(data + z.textOffset, z.textWidth, "%s", v.c_str());
  }
  h->status = result ? 0 : 6;
  GlobalUnlock(row);
  GlobalUnlock(block);
  return result;
}

LRESULT CALLBACK FilterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<State*>(GetWindowLongPtr(hwnd, 0));
  switch (msg) {
    case WM_CREATE:
      SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(new State));
      return 0;
    case DFFM_OPENEXPORT:
      s->out = fopen(reinterpret_cast<const char*>(lParam), "wb");
      return s->out != nullptr;
    case DFFM_WRITEFIRSTROW:
    case DFFM_WRITENEXTROW: {
      if (!s->out) return 0;
      HGLOBAL block = reinterpret_cast<HGLOBAL>(wParam);
      HGLOBAL row = WordToHandle<HGLOBAL>(HIWORD(lParam));
      auto* head = static_cast<ZttBlock*>(GlobalLock(block));
      const char* data = static_cast<const char*>(GlobalLock(row));
      for (WORD c = 0; c < head->columnCount; ++c)
        fprintf(s->out, "%s%s", c ? ";" : "", data + head->columns[c].textOffset);
      fputc('\n', s->out);
      GlobalUnlock(row);
      GlobalUnlock(block);
      return 1;
    }
    case DFFM_OPENSOURCE:
      g_lastServerType = static_cast<int>(wParam);
      return reinterpret_cast<LRESULT>(OpenSource(*s, hwnd, reinterpret_cast<const char*>(lParam)));
    case DFFM_FETCHFIRSTROW:
      s->next = 0;
      [[fallthrough]];
    case DFFM_FETCHNEXTROW:
      return FetchRow(*s, reinterpret_cast<HGLOBAL>(wParam), WordToHandle<HGLOBAL>(HIWORD(lParam)));
    case DFFM_FETCHLONG: {
      HGLOBAL request = WordToHandle<HGLOBAL>(HIWORD(lParam));
      auto* v = static_cast<ZttLongValue*>(GlobalLock(request));
      if (!v) return 0;
      std::string text = LOWORD(lParam) < s->current.size() ? s->current[LOWORD(lParam)] : "";
      // The length leaves out the NUL that the allocation includes: "hello" takes 6 bytes and
      // reports 5. An empty or absent field leaves the request as it came and still answers 1.
      if (!text.empty()) {
        v->value = JMEMALLOC(static_cast<DWORD>(text.size() + 1));
        memcpy(v->value, text.c_str(), text.size() + 1);
        v->length = static_cast<DWORD>(text.size());
        v->hasData = 1;
      }
      GlobalUnlock(request);
      return 1;
    }
    case WM_DESTROY:
      // Closing flushes the export, so its file is complete once the window is gone. Zeroing the
      // slot keeps later messages from seeing the deleted state.
      if (s && s->out) fclose(s->out);
      delete s;
      SetWindowLongPtr(hwnd, 0, 0);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The kernel's file type "Test text (*.KTT)": one window per transfer.
HWND DFFINITIALIZE(HINSTANCE owner, LPCSTR) {
  return CreateWindow(kClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, owner, nullptr);
}

int LibMain(HINSTANCE instance, WORD, WORD, LPSTR) {
  g_instance = instance;
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS;  // created for the kernel's instance
  wc.lpfnWndProc = FilterProc;
  wc.hInstance = instance;
  // Room for the State pointer that FilterProc keeps at offset 0.
  wc.cbWndExtra = sizeof(void*);
  wc.lpszClassName = kClass;
  return RegisterClass(&wc) != 0;
}

int KTESTFLTLASTSERVERTYPE() { return g_lastServerType; }

int WEP(int) {
  UnregisterClass(kClass, g_instance);
  return 1;
}

}  // namespace

ORVEK_EXPORTS(
  ORVEK_EXPORT(DFFINITIALIZE)
  ORVEK_EXPORT(KTESTFLTLASTSERVERTYPE)
  ORVEK_EXPORT(LibMain)
  ORVEK_EXPORT(WEP))
