// Feeds arbitrary bytes to the readers of a window's record in the table and catalog
// settings files, in the order the documents read it: column settings, display style,
// sort order and key block. What a reader takes is applied to a table of three
// columns as the documents do (widths, order, states, font, brush) and the table is
// painted; taken column settings written back must read again.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/activity_settings.h"
#include "platform/appkrn/appkrn_table.h"
#include "platform/win/automation.h"
#include "platform/win/win.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/fuzz/fuzz_table.h"

namespace {

std::string g_folder;
HWND g_parent = nullptr;

HWND NewTable() { return orvek_fuzz::NewTable(g_parent, {20, 20, 20}, 32753); }

HFILE Open(const std::string& path, UINT mode) {
  OFSTRUCT of{};
  HFILE file = OpenFile(path.c_str(), &of, mode);
  if (file == HFILE_ERROR) std::abort();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_folder = orvek_fuzz::ProcessFolder("table_settings_fuzz");
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "FuzzSettingsParent";
  RegisterClass(&wc);
  g_parent = CreateWindow("FuzzSettingsParent", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 320,
                         140, nullptr, nullptr, nullptr, nullptr);
  return g_parent ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = g_folder + "/record.dat", again = g_folder + "/again.dat";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
  HWND table = NewTable();
  HFILE file = Open(path, OF_READ);
  int fit = TBLREADCOLUMNSETTINGS(file, table, nullptr, 0, 0, 1);
  if (fit == 1) {
    TableStyle style{};
    HGLOBAL sort = nullptr, key = nullptr;
    if (TBLREADTABLESETTINGS(file, &style)) {
      HFONT font = CreateFontIndirect(&style.font);
      HBRUSH brush = CreateBrushIndirect(&style.brush);
      if (font) SendMessage(table, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      InvalidateRect(table, nullptr, TRUE);
      UpdateWindow(table);
      SendMessage(table, WM_SETFONT, 0, FALSE);
      if (font) DeleteObject(font);
      if (brush) DeleteObject(brush);
    }
    if (TBLREADORDERBY(file, &sort) && sort) GlobalFree(sort);
    if (SettingsReadLengthBlock(file, &key) && key) GlobalFree(key);
  }
  _lclose(file);
  UpdateWindow(table);
  // The settings the table took, written back, must fit it again.
  HFILE out = Open(again, OF_CREATE | OF_WRITE);
  bool saved = TBLSAVECOLUMNSETTINGS(out, table, nullptr);
  _lclose(out);
  if (saved) {
    HFILE in = Open(again, OF_READ);
    if (TBLREADCOLUMNSETTINGS(in, table, nullptr, 0, 0, 1) != 1) std::abort();
    _lclose(in);
  }
  DestroyWindow(table);
  win::automation::RunUntilIdle();
  return 0;
}
