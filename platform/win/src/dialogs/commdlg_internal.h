// What the common dialogs share: the extended error, templates built in memory, where a
// dialog's template comes from, and the part of the dialog procedure every kind has.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "platform/win/win_commdlg.h"
#include "platform/win/win_dialog.h"
#include "platform/win/win_kernel.h"
#include "platform/win/win_user.h"
#include "platform/win/src/kernel/resource_internal.h"
#include "resources/win/win_ids.h"

namespace win::commdlg {

using win::detail::OwnText;
using win::detail::OwnTextf;

DWORD& LastError();

constexpr BYTE kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83, kCombo = 0x85;

// ---- A dialog template in memory ----
class Template {
 public:
  Template(DWORD style, int x, int y, int cx, int cy, const char* caption) {
    Dword(style | DS_SETFONT);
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
  HGLOBAL Handle() const {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes_.size());
    if (void* p = GlobalLock(h)) {
      std::memcpy(p, bytes_.data(), bytes_.size());
      GlobalUnlock(h);
    }
    return h;
  }

 private:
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

// ---- Where a dialog's template comes from ----
// The caller's block in memory (freed by the caller), a dialog resource of the caller's
// module, or one of ours built in memory; the last two are freed after the run.
struct TemplateChoice {
  enum Kind { kCallers, kResource, kOwn };
  HGLOBAL handle = nullptr;
  Kind kind = kOwn;
};
// Picks the template as the flags say (by handle before by name, else `standard`);
// false with LastError set when it cannot be had.
bool ChooseTemplate(bool byHandle, HGLOBAL callers, bool byName, HINSTANCE module, LPCSTR name,
                    const std::function<HGLOBAL()>& standard, TemplateChoice* out);

// ---- A running common dialog ----
// The dialog procedure shared by every kind: the caller's hook sees each message first
// and takes it by answering nonzero; it gets WM_INITDIALOG after the dialog set itself
// up, with lParam the caller's record. Cancel ends the dialog with IDCANCEL.
class CommonDialog {
 public:
  virtual ~CommonDialog() = default;
  // Runs the dialog modally on the template; the dialog's end code, -1 (LastError set)
  // when it could not be shown. Frees our own and resource templates.
  int Run(HINSTANCE module, HWND owner, const TemplateChoice& tmpl);
  // The dialog running in `dlg`, if it is a common dialog.
  static CommonDialog* Of(HWND dlg);

 protected:
  virtual void Init(HWND dlg) = 0;
  virtual BOOL Handle(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  // The caller's hook, or null when there is none (or its flag is off).
  virtual LPOFNHOOKPROC Hook() const = 0;
  // What the hook's WM_INITDIALOG gets in lParam.
  virtual LPARAM Record() const = 0;

 private:
  static BOOL CALLBACK Proc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
};

}  // namespace win::commdlg
