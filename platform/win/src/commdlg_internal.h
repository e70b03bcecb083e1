// What the common dialogs share: the extended error, templates built in memory.
#pragma once

#include <cstring>
#include <vector>

#include "platform/win/win_commdlg.h"
#include "platform/win/win_dialog.h"
#include "platform/win/win_kernel.h"
#include "platform/win/win_user.h"

namespace win::commdlg {

// Writes a dialog template byte by byte into a growing vector and copies it into a movable global
// block. The constructor lays down the header, each Item call appends one control and raises the
// count byte inside that header, and Handle copies whatever has been written so far. Items
// therefore have to be added before Handle is called.
DWORD& LastError();

constexpr BYTE kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83, kCombo = 0x85;

// ---- A dialog template in memory ----
class Template {
 public:
  Template(DWORD style, int x, int y, int cx, int cy, const char* caption) {
    Dword(style | DS_SETFONT);
    // The count's place is kept as an index, not a pointer, because later push_back calls can move
    // the storage. After the four style bytes it is 4.
    count_ = bytes_.size();
    bytes_.push_back(0);
    Word(x), Word(y), Word(cx), Word(cy);
    bytes_.push_back(0);  // no menu
    bytes_.push_back(0);  // the dialog class
    Text(caption);
    Word(8);
    Text("Helv");
  }
  void Item(int x, int y, int cx, int cy, int id, DWORD style, BYTE cls, const char* text) {
    Word(x), Word(y), Word(cx), Word(cy), Word(id);
    Dword(style | WS_CHILD | WS_VISIBLE);
    bytes_.push_back(cls);
    Text(text);
    bytes_.push_back(0);
    // The count is a single byte, so a template holds at most 255 items.
    ++bytes_[count_];
  }
  // An item of a window class named in the template.
  void Item(int x, int y, int cx, int cy, int id, DWORD style, const char* cls, const char* text) {
    Word(x), Word(y), Word(cx), Word(cy), Word(id);
    Dword(style | WS_CHILD | WS_VISIBLE);
    Text(cls);
    Text(text);
    bytes_.push_back(0);
    ++bytes_[count_];
  }
  // Each call allocates a new block that this class does not free.
  HGLOBAL Handle() const {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes_.size());
    if (void* p = GlobalLock(h)) {
      std::memcpy(p, bytes_.data(), bytes_.size());
      GlobalUnlock(h);
    }
    return h;
  }

 private:
  // Low byte first: 0x0120 is stored as 20 01.
  void Word(int w) {
    bytes_.push_back(static_cast<BYTE>(w & 0xFF));
    bytes_.push_back(static_cast<BYTE>((w >> 8) & 0xFF));
  }
  void Dword(DWORD d) {
    Word(static_cast<int>(d & 0xFFFF));
    Word(static_cast<int>(d >> 16));
  }
  void Text(const char* s) {
    for (; s && *s; ++s) bytes_.push_back(static_cast<BYTE>(*s));
    bytes_.push_back(0);
  }
  std::vector<BYTE> bytes_;
  size_t count_ = 0;
};


}  // namespace win::commdlg
