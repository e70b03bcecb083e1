// The tests' filter module: one file type ("*.KTT") whose filter window writes each
// row it is given as a line of fields separated by ';'.
#include <cstdio>
#include <cstring>

#include "platform/appkrn/appkrn_transfer.h"
#include "platform/win/exports.h"

namespace {

const char kClass[] = "KtTestFilter";
HINSTANCE g_instance = nullptr;

LRESULT CALLBACK FilterProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  FILE* file = reinterpret_cast<FILE*>(GetWindowLongPtr(hwnd, 0));
  switch (msg) {
    case DFFM_OPENEXPORT:
      file = fopen(reinterpret_cast<const char*>(lParam), "wb");
      SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(file));
      return file != nullptr;
    case DFFM_WRITEFIRSTROW:
    case DFFM_WRITENEXTROW: {
      if (!file) return 0;
      HGLOBAL block = reinterpret_cast<HGLOBAL>(wParam);
      HGLOBAL row = WordToHandle<HGLOBAL>(HIWORD(lParam));
      auto* head = static_cast<ZttBlock*>(GlobalLock(block));
      const char* data = static_cast<const char*>(GlobalLock(row));
      for (WORD c = 0; c < head->columnCount; ++c)
        fprintf(file, "%s%s", c ? ";" : "", data + head->columns[c].textOffset);
      fputc('\n', file);
      GlobalUnlock(row);
      GlobalUnlock(block);
      return 1;
    }
    case WM_DESTROY:
      if (file) fclose(file);
      SetWindowLongPtr(hwnd, 0, 0);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

int DFFFILTERCOUNT() { return 1; }

BOOL DFFFILTERINFO(int index, DffFilterInfo* info) {
  if (index != 0 || !info) return FALSE;
  strcpy(info->name, "Test text (*.KTT)");
  strcpy(info->pattern, "*.KTT");
  info->flags = DFF_EXPORT;
  return TRUE;
}

HWND DFFCREATEFILTERWINDOW(int index, HWND owner) {
  if (index != 0) return nullptr;
  return CreateWindow(kClass, "", WS_POPUP, 0, 0, 0, 0, owner, nullptr, g_instance, nullptr);
}

int LibMain(HINSTANCE instance, WORD, WORD, LPSTR) {
  g_instance = instance;
  WNDCLASS wc{};
  wc.lpfnWndProc = FilterProc;
  wc.hInstance = instance;
  wc.cbWndExtra = sizeof(void*);
  wc.lpszClassName = kClass;
  return RegisterClass(&wc) != 0;
}

int WEP(int) {
  UnregisterClass(kClass, g_instance);
  return 1;
}

}  // namespace

ORVEK_EXPORTS(
  ORVEK_EXPORT(DFFFILTERCOUNT)
  ORVEK_EXPORT(DFFFILTERINFO)
  ORVEK_EXPORT(DFFCREATEFILTERWINDOW)
  ORVEK_EXPORT(LibMain)
  ORVEK_EXPORT(WEP))
