// GetOpenFileName and GetSaveFileName: the file dialogs, built on the dialog manager
// from a template of our own (or the caller's), with filters, hooks, folder and drive
// lists, and the checks the flags ask for.
//
// The folder shown is a Windows path ("C:\DATA"); listing goes through the kernel's
// drive mapping to the host folder. Files are listed in lower case, folders as "[name]"
// with "[..]" first below the root, drives as "[-c-]".
//
// Without lpstrInitialDir (or a folder in the initial name) the dialog starts in the
// folder last chosen for the selected filter's pattern, else in the user's documents
// folder; the folder of a name chosen is kept for its filter's pattern.
//
// With OFN_ALLOWMULTISELECT the file list takes several names (the edit shows them
// separated by spaces) and a choice of more than one comes back in the Windows 3.x form:
// the folder, a space, and the names separated by spaces.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/win/src/dialogs/commdlg_internal.h"
#include "platform/win/win_cp1252.h"
#include "platform/win/win_dialog.h"
#include "platform/win/win_kernel.h"
#include "platform/win/win_resource.h"
#include "platform/win/win_user.h"

namespace win::commdlg {

namespace {

namespace fs = std::filesystem;

// Names chosen together are a long line of text.
constexpr int kMultiTextLimit = 4096;


// Builds the dialog in memory and returns the handle, which Run frees. The combo box heights
// include the dropped list, so 36 and 68 are larger than the closed field.
HGLOBAL StandardTemplate(bool save, bool multi, const char* caption) {
  Template t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 36, 24, 264, 134, caption);
  t.Item(6, 6, 76, 9, stc3, SS_LEFT, kStatic, OwnText(IDS_FILE_NAME));
  t.Item(6, 16, 90, 12, edt1, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, kEdit, "");
  // The selection style set here is what SelectedFiles reads back from the control to choose
  // between one row and several.
  t.Item(6, 32, 90, 68, lst1, LBS_SORT | LBS_NOTIFY | (multi ? LBS_EXTENDEDSEL : 0) | WS_VSCROLL | WS_BORDER | WS_TABSTOP,
         kListBox, "");
  t.Item(110, 6, 92, 9, stc4, SS_LEFT, kStatic, OwnText(IDS_FILE_FOLDERS));
  t.Item(110, 18, 92, 9, stc1, SS_LEFT | SS_NOPREFIX, kStatic, "");
  t.Item(110, 32, 92, 68, lst2, LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, kListBox, "");
  t.Item(6, 104, 90, 9, stc2, SS_LEFT, kStatic, OwnText(save ? IDS_FILE_SAVETYPE : IDS_FILE_OPENTYPE));
  t.Item(6, 114, 90, 36, cmb1, CBS_DROPDOWNLIST | WS_BORDER | WS_VSCROLL | WS_TABSTOP, kCombo, "");
  t.Item(110, 104, 92, 9, stc5, SS_LEFT, kStatic, OwnText(IDS_FILE_DRIVES));
  t.Item(110, 114, 92, 68, cmb2, CBS_DROPDOWNLIST | WS_BORDER | WS_VSCROLL | WS_TABSTOP, kCombo, "");
  t.Item(208, 6, 50, 14, IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, kButton, OwnText(IDS_DLG_OK));
  t.Item(208, 24, 50, 14, IDCANCEL, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, kButton, OwnText(IDS_DLG_CANCEL));
  t.Item(208, 46, 50, 14, psh15, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, kButton, OwnText(IDS_DLG_HELP));
  t.Item(208, 68, 50, 12, chx1, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, kButton, OwnText(IDS_FILE_READONLY));
  return t.Handle();
}

// ---- Names and patterns ----

std::string Lower(std::string s) {
  for (char& c : s) c = AnsiLowerChar(c);
  return s;
}

// Matches without regard to case. A "*" recurses on every tail of the name, the empty one
// included: "*.TXT" against "a.txt" fails at the tail "a.txt" and succeeds at ".txt". A "?" needs
// a character to stand for, and the name must be used up when the pattern ends.
bool Wildcard(const char* p, const char* s) {
  for (; *p; ++p, ++s) {
    if (*p == '*') {
      for (const char* t = s;; ++t) {
        if (Wildcard(p + 1, t)) return true;
        if (!*t) return false;
      }
    }
    if (!*s) return false;
    if (*p != '?' && AnsiUpperChar(*p) != AnsiUpperChar(*s)) return false;
  }
  return !*s;
}

// "*.*" also matches names without a dot, as it does on DOS.
bool MatchesAny(const std::string& patterns, const std::string& name) {
  size_t start = 0;
  // The last pattern has no ";" after it, so its end is the end of the string. For "*.c;*.h" (7
  // characters) the starts are 0 and 4, then 8 ends the loop.
  while (start <= patterns.size()) {
    size_t semi = patterns.find(';', start);
    if (semi == std::string::npos) semi = patterns.size();
    std::string p = patterns.substr(start, semi - start);
    while (!p.empty() && p.front() == ' ') p.erase(p.begin());
    if (p == "*.*" || p == "*") return true;
    if (!p.empty() && Wildcard(p.c_str(), name.c_str())) return true;
    start = semi + 1;
  }
  return false;
}

bool HasWildcard(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// Checks characters only: separators and wildcards pass, so callers that can't take them test for
// them separately. Control characters are caught first, which also keeps a zero byte from matching
// the terminator in strchr.
bool ValidName(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (c < 0x20 || std::strchr("\"<>|", c)) return false;
  return true;
}

// Falls back to the root of C: when the working folder can't be read or has no Windows path.
std::string CurrentFolder() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return "C:\\";
  std::string w = WindowsPath(buf);
  return w.empty() ? "C:\\" : w;
}

// Resolves "..", "." and a path relative to `dir`; "\" separators.
std::string FullPath(const std::string& dir, std::string name) {
  for (char& c : name)
    if (c == '/') c = '\\';
  // There are three starting points. A drive prefix starts at that drive's root, so "D:X" means
  // "D:\X", as no current folder is kept for each drive. A leading "\" starts at the root of the
  // drive of `dir`. Anything else starts at `dir` itself.
  std::string base = dir;
  if (name.size() >= 2 && name[1] == ':') {
    base = name.substr(0, 2) + "\\";
    name = name.substr(2);
  } else if (!name.empty() && name[0] == '\\') {
    base = dir.substr(0, 2) + "\\";
  }
  std::vector<std::string> parts;
  auto push = [&](const std::string& path) {
    // The drive is put back when the result is joined, so it must not become a part here.
    size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    while (start < path.size()) {
      size_t sep = path.find('\\', start);
      if (sep == std::string::npos) sep = path.size();
      std::string part = path.substr(start, sep - start);
      if (part == "..") {
        // A ".." at the root is dropped. From "C:\DATA", "..\..\X" removes DATA, ignores the
        // second "..", adds X and gives "C:\X".
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      start = sep + 1;
    }
  };
  push(base);
  push(name);
  // Only a root ends in a separator. Fill relies on this when it takes a folder longer than 3
  // characters to be below the root.
  std::string out = base.substr(0, 2) + "\\";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
  return out;
}

// False also for a path with no host equivalent and for one that can't be examined; the error_code
// overload keeps such failures from throwing.
bool IsFolder(const std::string& windowsPath) {
  std::error_code ec;
  std::string host = HostPath(windowsPath);
  return !host.empty() && fs::is_directory(host, ec);
}

// Only regular files count: a folder of the same name is reported as absent.
bool FileExists(const std::string& windowsPath) {
  std::error_code ec;
  std::string host = HostPath(windowsPath);
  return !host.empty() && fs::is_regular_file(host, ec);
}

// ---- The dialog ----

struct Filter {
  std::string description, pattern;
};

// The state of one run of the dialog. The record belongs to the caller and is read and written
// while the dialog is open, so it must outlive this object. RunFileDialog makes sure that
// `filters` has at least one entry and `folder` is not empty before Run.
class FileDialog : public CommonDialog {
 public:
  FileDialog(OPENFILENAME* ofn, bool save) : ofn(ofn), save(save) {}
  OPENFILENAME* ofn;
  bool save;
  std::vector<Filter> filters;
  // Zero-based index into `filters`; the record's nFilterIndex counts from 1.
  int filter = 0;
  std::string folder;
  // What the file list shows now. It starts as the selected filter's pattern but is replaced by
  // one typed in the edit, while `filter` stays.
  std::string pattern;
  // Set by Accept when it returns true: a full path, or the joined form when `several` is set.
  std::string result;
  bool several = false;  // result is the folder and names separated by spaces
  bool readOnly = false;
  // The registered FILEOKSTRING message, with which the hook is asked about a chosen name.
  UINT fileOk = 0;

 protected:
  void Init(HWND dlg) override;
  BOOL Handle(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Flags are read from the caller's record at each call; RunFileDialog has already refused
  // OFN_ENABLEHOOK without a hook.
  LPOFNHOOKPROC Hook() const override { return (ofn->Flags & OFN_ENABLEHOOK) ? ofn->lpfnHook : nullptr; }
  LPARAM Record() const override { return reinterpret_cast<LPARAM>(ofn); }
};

// Rebuilds both lists from s->folder and s->pattern, so callers change those first and then call
// this. The edit is left alone. The folder must not be empty, as its first character is taken as
// the drive.
void Fill(HWND dlg, FileDialog* s) {
  SetDlgItemText(dlg, stc1, Lower(s->folder).c_str());
  SendDlgItemMessage(dlg, lst1, LB_RESETCONTENT, 0, 0);
  SendDlgItemMessage(dlg, lst2, LB_RESETCONTENT, 0, 0);
  std::string host = HostPath(s->folder);
  std::vector<std::string> files, folders;
  std::error_code ec;
  if (!host.empty())
    for (fs::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = AnsiFromUtf8(it->path().filename().string());
      // Hidden host names (with a leading dot) are left out, as is a name that converts to
      // nothing.
      if (name.empty() || name[0] == '.') continue;
      // A separate error code, so that one entry that can't be examined doesn't end the loop,
      // which stops on `ec`.
      std::error_code e2;
      if (it->is_directory(e2)) folders.push_back("[" + Lower(name) + "]");
      else if (MatchesAny(s->pattern, name)) files.push_back(Lower(name));
    }
  // A root such as "C:\" is exactly 3 characters long and has no parent to offer.
  if (s->folder.size() > 3) SendDlgItemMessage(dlg, lst2, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("[..]"));
  for (auto& f : folders) SendDlgItemMessage(dlg, lst2, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
  for (auto& f : files) SendDlgItemMessage(dlg, lst1, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
  // The drive of the folder is the one selected.
  int n = static_cast<int>(SendDlgItemMessage(dlg, cmb2, CB_GETCOUNT, 0, 0));
  // The drive rows read "[-c-]", so the letter is at index 2, in lower case.
  char want = static_cast<char>(std::tolower(static_cast<unsigned char>(s->folder[0])));
  for (int i = 0; i < n; ++i) {
    char buf[16] = {};
    SendDlgItemMessage(dlg, cmb2, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf));
    if (buf[2] == want) SendDlgItemMessage(dlg, cmb2, CB_SETCURSEL, i, 0);
  }
}

void FileDialog::Init(HWND dlg) {
  FileDialog* s = this;
  if (ofn->Flags & OFN_HIDEREADONLY) {
    // The caller's own template may lack this control, so it is looked up before it is hidden.
    if (HWND h = GetDlgItem(dlg, chx1)) ShowWindow(h, SW_HIDE);
  } else {
    CheckDlgButton(dlg, chx1, (ofn->Flags & OFN_READONLY) ? 1 : 0);
  }
  if (!(ofn->Flags & OFN_SHOWHELP))
    if (HWND h = GetDlgItem(dlg, psh15)) ShowWindow(h, SW_HIDE);
  for (auto& f : s->filters)
    SendDlgItemMessage(dlg, cmb1, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
  // The row number serves as the filter index, here and on CBN_SELCHANGE. That holds because the
  // standard combo box has no CBS_SORT.
  SendDlgItemMessage(dlg, cmb1, CB_SETCURSEL, s->filter, 0);
  for (int d = 0; d < 26; ++d)
    if (GetDriveType(d)) {
      char text[8] = {'[', '-', static_cast<char>('a' + d), '-', ']', 0};
      SendDlgItemMessage(dlg, cmb2, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
  // The length is bounded by nMaxFile, so a buffer without a terminator isn't read past its end.
  std::string initial = ofn->lpstrFile ? std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile)) : "";
  bool multi = ofn->Flags & OFN_ALLOWMULTISELECT;
  SendDlgItemMessage(dlg, edt1, EM_LIMITTEXT, multi ? kMultiTextLimit : 255, 0);
  // Without an initial name the edit shows the pattern, so pressing OK at once only lists the
  // files again.
  SetDlgItemText(dlg, edt1, initial.empty() ? s->pattern.c_str() : initial.c_str());
  Fill(dlg, s);
}

std::string DialogText(HWND dlg, int id) {
  HWND c = GetDlgItem(dlg, id);
  if (!c) return {};
  // One extra character makes room for the terminator that GetWindowText writes; the resize to the
  // returned length removes it again.
  std::string text(static_cast<size_t>(GetWindowTextLength(c)) + 1, '\0');
  text.resize(static_cast<size_t>(GetWindowText(c, text.data(), static_cast<int>(text.size()))));
  return text;
}

int Ask(HWND dlg, const std::string& text, UINT style) {
  char caption[128];
  GetWindowText(dlg, caption, sizeof caption);
  return MessageBox(dlg, text.c_str(), caption, style);
}

// Checks a file name (a full path) as the flags say, adding the default extension where
// it has none; false after telling the user why not.
bool CheckName(HWND dlg, FileDialog* s, std::string* path) {
  // The order matters: the extension is added first, so that each later test and message is about
  // the name that will really be returned. `*path` keeps the added extension even when a later
  // check fails.
  OPENFILENAME* ofn = s->ofn;
  std::string& full = *path;
  size_t name = full.find_last_of('\\') + 1;
  // The search starts at the name, so a dot in a folder doesn't count: with the default extension
  // "txt", "C:\A.B\REPORT" becomes "C:\A.B\REPORT.txt". A name that ends in a dot already has one
  // and gets nothing added.
  if (full.find('.', name) == std::string::npos && ofn->lpstrDefExt && *ofn->lpstrDefExt)
    full += std::string(".") + ofn->lpstrDefExt;
  std::string leaf = full.substr(name);
  if (!(ofn->Flags & OFN_NOVALIDATE) && !ValidName(leaf)) {
    Ask(dlg, OwnTextf(IDS_FILE_BADNAME, leaf.c_str()), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  std::string dir = full.substr(0, name);
  // A file that must exist needs its folder too, so either flag brings the message about the path.
  if ((ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(dir)) {
    Ask(dlg, OwnTextf(IDS_FILE_NOPATH, leaf.c_str()), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  bool exists = FileExists(full);
  // Comes before the offer to create the file, so with both flags set a missing file is refused
  // without that question.
  if (!exists && (ofn->Flags & OFN_FILEMUSTEXIST)) {
    Ask(dlg, OwnTextf(IDS_FILE_NOTFOUND, leaf.c_str()), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (!exists && (ofn->Flags & OFN_CREATEPROMPT) &&
      Ask(dlg, OwnTextf(IDS_FILE_CREATE, leaf.c_str()), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return false;
  // Replacing is asked about only when saving; the question about creating a file applies to both
  // dialogs.
  if (exists && s->save && (ofn->Flags & OFN_OVERWRITEPROMPT) &&
      Ask(dlg, OwnTextf(IDS_FILE_REPLACE, leaf.c_str()), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return false;
  return true;
}

// Runs of spaces give no empty names: for "a  b" the pieces start at 0, 2 and 3, and the empty one
// at 2 is skipped.
std::vector<std::string> SplitAtSpaces(const std::string& text) {
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    if (end > i) out.push_back(text.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

// Several names typed or picked together: each a name in the folder shown, each checked.
bool AcceptSeveral(HWND dlg, FileDialog* s, const std::vector<std::string>& names) {
  // Built in a local, so a name refused halfway leaves s->result and s->several as they were.
  std::string result = s->folder;
  for (const std::string& n : names) {
    // The joined result has room for one folder only, so a name that brings its own folder or
    // drive can't be taken.
    if (n.find_first_of("\\/:") != std::string::npos) {
      Ask(dlg, OwnTextf(IDS_FILE_BADNAME, n.c_str()), MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    std::string full = FullPath(s->folder, n);
    if (!CheckName(dlg, s, &full)) return false;
    // Taken from the checked path, as CheckName may have added an extension: in "C:\DATA", "a.txt"
    // and "b" with the default "txt" give "C:\DATA a.txt b.txt".
    result += " " + full.substr(full.find_last_of('\\') + 1);
  }
  s->result = result;
  s->several = true;
  return true;
}

// Takes the name in the edit: a pattern or a folder changes the list, a file name is
// checked as the flags say. True when the dialog may close with s->result.
bool Accept(HWND dlg, FileDialog* s) {
  // Wildcards are looked at first, then several names, then a folder, and only what remains is
  // checked as a file name. The branches that only change the lists return false to keep the
  // dialog open.
  std::string text = DialogText(dlg, edt1);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  if (text.empty()) return false;
  if (HasWildcard(text)) {
    size_t sep = text.find_last_of("\\/:");
    if (sep != std::string::npos) {
      // The separator stays with the folder part, so that "D:*.TXT" gives "D:", which FullPath
      // turns into "D:\". In "C:\DATA", "SUB\*.TXT" lists "*.TXT" in "C:\DATA\SUB".
      std::string dir = FullPath(s->folder, text.substr(0, sep + 1));
      if (!IsFolder(dir)) {
        Ask(dlg, OwnText(IDS_FILE_NOFOLDER), MB_OK | MB_ICONEXCLAMATION);
        return false;
      }
      s->folder = dir;
      text = text.substr(sep + 1);
    }
    // Replaces the filter's pattern until another filter is picked; s->filter keeps its value and
    // is still what the record reports.
    s->pattern = text;
    SetDlgItemText(dlg, edt1, text.c_str());
    Fill(dlg, s);
    return false;
  }
  // An earlier OK that the hook refused may have left this set.
  s->several = false;
  if (s->ofn->Flags & OFN_ALLOWMULTISELECT) {
    std::vector<std::string> names = SplitAtSpaces(text);
    // A single name takes the ordinary path below, where it may include a folder.
    if (names.size() > 1) return AcceptSeveral(dlg, s, names);
  }
  std::string full = FullPath(s->folder, text);
  // Tested before CheckName, which would add the default extension to the folder's name.
  if (IsFolder(full)) {
    s->folder = full;
    SetDlgItemText(dlg, edt1, s->pattern.c_str());
    Fill(dlg, s);
    return false;
  }
  if (!CheckName(dlg, s, &full)) return false;
  s->result = full;
  return true;
}

// Fills the caller's record; false (FNERR_BUFFERTOOSMALL) when lpstrFile is too small.
bool Deliver(FileDialog* s) {
  // Runs after the dialog has closed, so a buffer that is too small ends the call instead of
  // letting the user choose again.
  OPENFILENAME* ofn = s->ofn;
  const std::string& full = s->result;
  if (!ofn->lpstrFile || full.size() + 1 > ofn->nMaxFile) {
    if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
      // The size needed, terminator included and capped at 65535, goes into the first two bytes of
      // the buffer. A result of 20 characters stores 21.
      WORD need = static_cast<WORD>(std::min<size_t>(full.size() + 1, 0xFFFF));
      std::memcpy(ofn->lpstrFile, &need, 2);
    }
    LastError() = FNERR_BUFFERTOOSMALL;
    return false;
  }
  std::memcpy(ofn->lpstrFile, full.c_str(), full.size() + 1);
  // OFN_READONLY is also an input flag, so both are cleared before being set from this choice.
  ofn->Flags &= ~(OFN_READONLY | OFN_EXTENSIONDIFFERENT);
  if (s->readOnly) ofn->Flags |= OFN_READONLY;
  ofn->nFilterIndex = static_cast<DWORD>(s->filter + 1);
  if (s->several) {
    // The folder, then the names: the offset is the first name's, no single extension.
    std::string folder = full.substr(0, full.find(' '));
    ofn->nFileOffset = static_cast<UINT>(folder.size() + 1);
    ofn->nFileExtension = 0;
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) ofn->lpstrFileTitle[0] = 0;
    if (ofn->lpstrDefExt)
      for (const std::string& n : SplitAtSpaces(full.substr(folder.size() + 1))) {
        // Extensions are compared without regard to case, and one name that differs is enough to
        // set the flag. A name without a dot counts as having an empty extension.
        size_t dot = n.find('.');
        if (Lower(dot == std::string::npos ? "" : n.substr(dot + 1)) != Lower(ofn->lpstrDefExt))
          ofn->Flags |= OFN_EXTENSIONDIFFERENT;
      }
    if (!(ofn->Flags & OFN_NOCHANGEDIR)) {
      std::string host = HostPath(folder);
      if (!host.empty() && chdir(host.c_str()) != 0) {
        // The folder stays as it was; the names chosen are still good.
      }
    }
    return true;
  }
  // Both offsets count from the start of the path: in "C:\DATA\A.TXT" the name is at 8, the dot at
  // 9 and nFileExtension is 10.
  size_t name = full.find_last_of('\\') + 1;
  size_t dot = full.find('.', name);
  ofn->nFileOffset = static_cast<UINT>(name);
  // Without a dot the offset points at the terminator; with a dot as the last character the next
  // line makes it 0.
  ofn->nFileExtension = static_cast<UINT>(dot == std::string::npos ? full.size() : dot + 1);
  if (dot != std::string::npos && dot + 1 == full.size()) ofn->nFileExtension = 0;
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
    std::string leaf = full.substr(name);
    // nMaxFileTitle includes the terminator, so a longer title is cut to fit. The test for zero
    // above keeps the subtraction from wrapping.
    size_t n = std::min<size_t>(leaf.size(), ofn->nMaxFileTitle - 1);
    std::memcpy(ofn->lpstrFileTitle, leaf.data(), n);
    ofn->lpstrFileTitle[n] = 0;
  }
  std::string ext = dot == std::string::npos ? "" : full.substr(dot + 1);
  // A name without an extension also differs from a default one, for instance under OFN_NOVALIDATE
  // or when it ends in a dot.
  if (ofn->lpstrDefExt && Lower(ext) != Lower(ofn->lpstrDefExt)) ofn->Flags |= OFN_EXTENSIONDIFFERENT;
  // The working folder belongs to the whole process, so this also moves where the program's later
  // relative names lead, unless the caller asked for it to stay.
  if (!(ofn->Flags & OFN_NOCHANGEDIR)) {
    std::string host = HostPath(full.substr(0, name));
    if (!host.empty() && chdir(host.c_str()) != 0) {
      // The folder stays as it was; the name chosen is still good.
    }
  }
  return true;
}

// The names selected in the file list, separated by spaces when it takes several.
std::string SelectedFiles(HWND dlg) {
  HWND list = GetDlgItem(dlg, lst1);
  if (!list) return {};
  std::vector<int> rows;
  // The control's own style decides, not OFN_ALLOWMULTISELECT, as a caller's template may hold
  // either kind of list and each answers different messages.
  if (GetWindowLong(list, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
    int n = static_cast<int>(SendMessage(list, LB_GETSELCOUNT, 0, 0));
    // Skips both an empty selection and the negative error value, neither of which could size the
    // vector.
    if (n > 0) {
      rows.resize(static_cast<size_t>(n));
      // Trimmed to the number of rows the list actually wrote.
      rows.resize(static_cast<size_t>(SendMessage(list, LB_GETSELITEMS, n, reinterpret_cast<LPARAM>(rows.data()))));
    }
  } else if (int i = static_cast<int>(SendMessage(list, LB_GETCURSEL, 0, 0)); i >= 0) {
    rows.push_back(i);
  }
  std::string out;
  for (int i : rows) {
    char buf[260] = {};
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    if (!*buf) continue;
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

BOOL FileDialog::Handle(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  FileDialog* s = this;
  switch (msg) {
    case WM_COMMAND: {
      UINT id = LOWORD(wParam);
      // Windows 3.x packing: the notification code is in the high word of lParam, and wParam holds
      // the control's id.
      UINT code = HIWORD(lParam);
      switch (id) {
        case IDOK:
          // When Accept returns false the dialog stays open, but the command still counts as
          // handled.
          if (Accept(dlg, s)) {
            // The hook may still refuse the name; it reads it from the record.
            s->readOnly = IsDlgButtonChecked(dlg, chx1) != 0;
            // Writes only when the terminator fits too. A longer result leaves the buffer as it
            // is, and Deliver reports it once the dialog has closed.
            if (s->ofn->lpstrFile && s->result.size() < s->ofn->nMaxFile)
              std::memcpy(s->ofn->lpstrFile, s->result.c_str(), s->result.size() + 1);
            // A nonzero answer from the hook refuses the name and keeps the dialog open.
            if (s->fileOk && Hook() && Hook()(dlg, s->fileOk, 0, reinterpret_cast<LPARAM>(s->ofn))) return TRUE;
            // Read again because the hook may have changed the check box.
            s->readOnly = IsDlgButtonChecked(dlg, chx1) != 0;
            EndDialog(dlg, IDOK);
          }
          return TRUE;
        case lst1:
          if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
            std::string names = SelectedFiles(dlg);
            if (!names.empty()) SetDlgItemText(dlg, edt1, names.c_str());
            // Sent to the dialog as a command instead of calling Accept, so the caller's hook sees
            // it just as it sees a press of OK.
            if (code == LBN_DBLCLK && !names.empty()) SendMessage(dlg, WM_COMMAND, IDOK, 0);
          }
          return TRUE;
        case lst2:
          if (code == LBN_DBLCLK) {
            int i = static_cast<int>(SendDlgItemMessage(dlg, lst2, LB_GETCURSEL, 0, 0));
            char buf[260] = {};
            if (i >= 0) SendDlgItemMessage(dlg, lst2, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf));
            std::string item = buf;
            // The brackets come off before the name is resolved: "[sub]" leads to the folder below
            // and "[..]" gives "..", which FullPath turns into the parent.
            if (item.size() > 2 && item.front() == '[') {
              s->folder = FullPath(s->folder, item.substr(1, item.size() - 2));
              Fill(dlg, s);
            }
          }
          return TRUE;
        case cmb1:
          if (code == CBN_SELCHANGE) {
            int i = static_cast<int>(SendDlgItemMessage(dlg, cmb1, CB_GETCURSEL, 0, 0));
            // Also keeps out rows that a hook may have added beyond the filters.
            if (i >= 0 && i < static_cast<int>(s->filters.size())) {
              s->filter = i;
              s->pattern = s->filters[static_cast<size_t>(i)].pattern;
              SetDlgItemText(dlg, edt1, s->pattern.c_str());
              Fill(dlg, s);
            }
          }
          return TRUE;
        case cmb2:
          if (code == CBN_SELCHANGE) {
            int i = static_cast<int>(SendDlgItemMessage(dlg, cmb2, CB_GETCURSEL, 0, 0));
            char buf[16] = {};
            if (i >= 0) SendDlgItemMessage(dlg, cmb2, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf));
            // The buffer starts zeroed, so when no text was read index 2 is still 0 and the folder
            // stays. Otherwise "[-d-]" leads to "D:\", the root of that drive.
            if (buf[2]) {
              s->folder = std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(buf[2])))) + ":\\";
              Fill(dlg, s);
            }
          }
          return TRUE;
      }
      break;
    }
  }
  return FALSE;
}

// Checks the record, settles filter and folder, picks the template, runs the dialog and then fills
// the record. The error is zeroed first, so FALSE with an error of 0 means that the user cancelled
// or that there was no record.
BOOL RunFileDialog(OPENFILENAME* ofn, bool save) {
  LastError() = 0;
  if (!ofn) return FALSE;
  if (ofn->lStructSize != sizeof(OPENFILENAME)) {
    LastError() = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
    LastError() = CDERR_NOHOOK;
    return FALSE;
  }
  FileDialog s(ofn, save);
  // Registering the same string gives the same number throughout the system, so a hook that
  // registered FILEOKSTRING itself recognises the message.
  s.fileOk = RegisterWindowMessage(FILEOKSTRING);
  // The filter text is a run of pairs, each string with its own terminator, closed by an empty
  // description: "Text\0*.txt\0\0" gives one filter. Each step goes past the string and its
  // terminator, so every description must be followed by its pattern.
  for (const char* p = ofn->lpstrFilter; p && *p;) {
    Filter f;
    f.description = p;
    p += f.description.size() + 1;
    f.pattern = p;
    p += f.pattern.size() + 1;
    s.filters.push_back(f);
  }
  // Keeps `filters` from being empty, so that indexing with s.filter is valid here, in the dialog
  // and after it.
  if (s.filters.empty()) s.filters.push_back({"", "*.*"});
  // nFilterIndex counts from 1; 0 or a number beyond the list selects the first filter.
  s.filter = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= s.filters.size()
                 ? static_cast<int>(ofn->nFilterIndex - 1) : 0;
  s.pattern = s.filters[static_cast<size_t>(s.filter)].pattern;
  if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
    // A relative folder is taken from the current one. Whether it exists isn't tested here; Fill
    // shows empty lists for one that can't be read.
    s.folder = FullPath(CurrentFolder(), ofn->lpstrInitialDir);
  } else {
    std::string start = WindowsPath(FileDialogFolder(s.pattern));
    s.folder = start.empty() ? CurrentFolder() : start;
  }
  // An initial name with a folder in it starts there.
  if (ofn->lpstrFile && *ofn->lpstrFile) {
    std::string initial(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    size_t sep = initial.find_last_of("\\/:");
    // When that folder doesn't exist the name keeps it, and Accept deals with the whole text on
    // OK.
    if (sep != std::string::npos && IsFolder(FullPath(s.folder, initial.substr(0, sep + 1)))) {
      s.folder = FullPath(s.folder, initial.substr(0, sep + 1));
      // Leaves only the name in the buffer, which Init reads later. For "SUB\A.TXT" the size is 9
      // and the separator is at 3, so 6 bytes move: "A.TXT" and its terminator.
      std::memmove(ofn->lpstrFile, initial.c_str() + sep + 1, initial.size() - sep);
    }
  }
  TemplateChoice tmpl;
  // With OFN_ENABLETEMPLATEHANDLE the hInstance field carries the template's memory handle, not a
  // module.
  if (!ChooseTemplate(ofn->Flags & OFN_ENABLETEMPLATEHANDLE, reinterpret_cast<HGLOBAL>(ofn->hInstance),
                      ofn->Flags & OFN_ENABLETEMPLATE, ofn->hInstance, ofn->lpTemplateName,
                      [&] { return StandardTemplate(save, ofn->Flags & OFN_ALLOWMULTISELECT, ofn->lpstrTitle ? ofn->lpstrTitle : OwnText(save ? IDS_FILE_SAVEAS : IDS_FILE_OPEN)); },
                      &tmpl))
    return FALSE;
  int r = s.Run(ofn->hInstance, ofn->hwndOwner, tmpl);
  // A dialog ended with IDOK by something other than Accept, such as a hook, has no result and
  // counts as no choice.
  if (r != IDOK || s.result.empty()) return FALSE;
  if (!Deliver(&s)) return FALSE;
  std::string chosen = s.several ? s.result.substr(0, s.result.find(' ')) : s.result.substr(0, ofn->nFileOffset);
  // Stored under the filter's own pattern, not one typed in the edit, because that is the key the
  // next call looks up.
  KeepFileDialogFolder(s.filters[static_cast<size_t>(s.filter)].pattern, HostPath(chosen));
  return TRUE;
}

}  // namespace

}  // namespace win::commdlg

namespace win {

namespace {
constexpr char kFoldersSection[] = "FileDialogs";

// Stops at one character, so the root "/" keeps its slash.
std::string WithoutTrailingSlash(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

bool IsHostFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

std::string Upper(std::string s) {
  for (char& c : s) c = AnsiUpperChar(c);
  return s;
}
}  // namespace

// Tries the folder named in user-dirs.dirs, then Documents in the home folder, then the home
// folder itself, which is returned without a test. The result is a host path.
std::string DocumentsFolder() {
  const char* h = std::getenv("HOME");
  std::string home = h && *h ? WithoutTrailingSlash(h) : "/";
  const char* x = std::getenv("XDG_CONFIG_HOME");
  std::string dirs = (x && *x ? std::string(x) : home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(dirs);
  // Lines as xdg-user-dirs writes them: XDG_DOCUMENTS_DIR="$HOME/Documents" or an absolute path.
  for (std::string line; std::getline(in, line);) {
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    // The length test is for a line that holds the key alone: its opening quote would otherwise
    // pass for the closing one.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    // With a home of "/home/me", "$HOME/Documents" loses its first 5 characters and becomes
    // "/home/me/Documents".
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (!value.empty() && value[0] == '/' && IsHostFolder(value)) return WithoutTrailingSlash(value);
  }
  if (IsHostFolder(home + "/Documents")) return home + "/Documents";
  return home;
}

// The key is the pattern in upper case, so "*.txt" and "*.TXT" share one entry. A kept folder that
// is gone gives way to the documents folder.
std::string FileDialogFolder(const std::string& pattern) {
  char kept[1024] = {};
  GetProfileString(kFoldersSection, Upper(pattern).c_str(), "", kept, sizeof kept);
  std::string folder = cp1252::ToUtf8(kept);
  return IsHostFolder(folder) ? WithoutTrailingSlash(folder) : DocumentsFolder();
}

void KeepFileDialogFolder(const std::string& pattern, const std::string& folder) {
  if (pattern.empty() || !IsHostFolder(folder)) return;
  // WIN.INI holds Windows-1252 text: a folder whose name it cannot hold is not kept.
  std::string text = cp1252::FromUtf8(WithoutTrailingSlash(folder));
  if (cp1252::ToUtf8(text) != WithoutTrailingSlash(folder)) return;
  WriteProfileString(kFoldersSection, Upper(pattern).c_str(), text.c_str());
}

}  // namespace win

using namespace win::commdlg;

BOOL GetOpenFileName(OPENFILENAME* ofn) { return RunFileDialog(ofn, false); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return RunFileDialog(ofn, true); }
// Reading the error doesn't clear it; it stays until the next dialog call zeroes it.
DWORD CommDlgExtendedError() { return LastError(); }

// Returns 0 when the title was copied, -1 for a name that can't be a file's, and otherwise the
// size needed: "C:\DATA\A.TXT" with a buffer of 3 gives 6, the terminator included. A path that
// ends in a separator has an empty name and gives -1.
short GetFileTitle(LPCSTR file, LPSTR title, WORD size) {
  if (!file) return -1;
  std::string path = file;
  size_t sep = path.find_last_of("\\/:");
  std::string leaf = sep == std::string::npos ? path : path.substr(sep + 1);
  if (!ValidName(leaf) || HasWildcard(leaf)) return -1;
  if (!title || size < leaf.size() + 1) return static_cast<short>(leaf.size() + 1);
  std::memcpy(title, leaf.c_str(), leaf.size() + 1);
  return 0;
}
