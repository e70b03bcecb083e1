// The tool library's file dialogs: the common open and save dialogs set up for one kind
// of file, answering with the chosen path in the caller's name buffer and OFSTRUCT (and,
// for opening, the file already open for reading).
#include <cstring>
#include <string>

#include "platform/toolslib/tools_internal.h"
#include "platform/win/exports.h"
#include "platform/win/win_commdlg.h"
#include "platform/win/win_resource.h"
#include "platform/win/win_dialog.h"
#include "platform/win/win_kernel.h"
#include "platform/win/win_user.h"

namespace {

// Both the name buffers and OFSTRUCT.szPathName hold 128 bytes.
constexpr DWORD kPathSize = sizeof(OFSTRUCT::szPathName);

// A null pointer becomes an empty string, so callers test only for empty and std::string is not
// built from null.
std::string Text(LPCSTR s) { return s ? s : ""; }

// "<type> (<pattern>)", the pattern, then all files; NUL-separated, two NULs at the end.
std::string MakeFilter(LPCSTR typeText, LPCSTR filter) {
  // An empty pattern stands for all files, and an empty type text shows the pattern alone.
  // "Report" with "*.JRP" gives the pair "Report (*.JRP)" and "*.JRP", followed by the all-files
  // pair.
  std::string pattern = Text(filter).empty() ? "*.*" : Text(filter);
  std::string type = Text(typeText).empty() ? pattern : Text(typeText) + " (" + pattern + ")";
  std::string list;
  // The NULs are added as single characters because a C string literal would end at the first one
  // and lose the separators.
  list += type + '\0' + pattern + '\0';
  if (pattern != "*.*") list += std::string("All Files (*.*)") + '\0' + "*.*" + '\0';
  list += '\0';
  return list;
}

// The extension of "*.JRP" ("JRP"), or empty when the pattern has none to add.
std::string PatternExtension(LPCSTR filter) {
  std::string p = Text(filter);
  auto dot = p.rfind('.');
  if (dot == std::string::npos) return {};
  // What follows the last dot counts as the extension. "*.*" leaves "*", which holds a wildcard
  // and therefore gives no default extension.
  std::string ext = p.substr(dot + 1);
  if (ext.empty() || ext.find_first_of("*?;") != std::string::npos) return {};
  return ext;
}

// The buffer behind dest must hold kPathSize bytes, as its size is not passed. Longer names are
// cut to 127 characters plus the NUL; a null dest is skipped.
void CopyName(LPSTR dest, const std::string& s) {
  if (!dest) return;
  std::size_t n = std::min<std::size_t>(s.size(), kPathSize - 1);
  std::memcpy(dest, s.data(), n);
  dest[n] = 0;
}

int OpenDialog(HWND owner, OFSTRUCT* of, HFILE* handle, LPCSTR typeText, LPSTR name,
               LPCSTR filter, LPCSTR caption) {
  // Set before anything can fail, so a cancelled dialog or a failed open leaves HFILE_ERROR in the
  // caller's handle.
  if (handle) *handle = HFILE_ERROR;
  // The dialog structure holds bare pointers into filters, file and ext, so all three must stay
  // alive until the dialog call has returned.
  std::string filters = MakeFilter(typeText, filter);
  char file[kPathSize] = {};
  if (name) CopyName(file, name);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filters.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = kPathSize;
  ofn.lpstrTitle = caption && *caption ? caption : nullptr;
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  std::string ext = PatternExtension(filter);
  ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
  if (!GetOpenFileName(&ofn)) return 0;
  // OpenFile reports the full path through an OFSTRUCT, so a local one takes its place when the
  // caller passes none.
  OFSTRUCT local{};
  OFSTRUCT* info = of ? of : &local;
  HFILE h = OpenFile(file, info, OF_READ);
  if (h == HFILE_ERROR) {
    // Ids of toolslib.rc's string table.
    constexpr UINT kOpenCaption = 1, kCannotOpen = 2;
    // The address of a function in this code finds the module that holds the string table, which
    // need not be the calling program.
    HINSTANCE self = win::ModuleFromAddress(reinterpret_cast<const void*>(&OpenDialog));
    std::string text = win::ModuleTextf(self, kCannotOpen, file);
    MessageBox(owner, text.c_str(), ofn.lpstrTitle ? ofn.lpstrTitle : win::ModuleText(self, kOpenCaption),
               MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  // From here the file is open. With a handle pointer the caller takes it over and has to close
  // it; without one it is closed again at once and only the path is handed back.
  CopyName(name, info->szPathName);
  if (handle)
    *handle = h;
  else
    _lclose(h);
  return 1;
}

}  // namespace

extern "C" {

// The unnamed parameters are accepted for the signature's sake and have no effect on the dialog.
int ToolsOpenFileDlg(HWND owner, OFSTRUCT* of, HFILE* handle, LPCSTR typeText, LPSTR name,
                     LPCSTR filter, int, int, LPCSTR, LPCSTR, int, DWORD) {
  return OpenDialog(owner, of, handle, typeText, name, filter, nullptr);
}

int ToolsOpenFileDlgEx(HWND owner, OFSTRUCT* of, HFILE* handle, LPCSTR typeText, LPSTR name,
                       LPCSTR filter, int, int, LPCSTR, LPCSTR, int, DWORD, LPCSTR caption) {
  return OpenDialog(owner, of, handle, typeText, name, filter, caption);
}

int ToolsSaveFileDlg(HWND owner, OFSTRUCT* of, LPSTR name, LPCSTR filter, LPCSTR typeText,
                     LPCSTR, int, DWORD) {
  std::string filters = MakeFilter(typeText, filter);
  char file[kPathSize] = {};
  std::string folder;
  // A path already in the OFSTRUCT wins over name, and name is consulted only when that path is
  // empty or there is no OFSTRUCT.
  if (of && of->szPathName[0]) {
    std::string path(of->szPathName, strnlen(of->szPathName, sizeof of->szPathName));
    auto slash = path.find_last_of("\\/");
    if (slash != std::string::npos) {
      // For "C:\X.TXT" the backslash is at index 2, so three characters are kept: "C:\" is the
      // root, while "C:" would mean the drive's current directory. "C:\DATA\X.TXT" gives
      // "C:\DATA".
      folder = path.substr(0, slash == 2 && path[1] == ':' ? 3 : slash);
      CopyName(file, path.substr(slash + 1));
    } else {
      CopyName(file, path);
    }
  } else if (name) {
    CopyName(file, name);
  }
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filters.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = kPathSize;
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT;
  std::string ext = PatternExtension(filter);
  ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
  if (!GetSaveFileName(&ofn)) return 0;
  // OF_PARSE only fills in the OFSTRUCT with the full path; the file is neither opened nor
  // created, which is left to the caller.
  if (of) OpenFile(file, of, OF_PARSE);
  CopyName(name, of ? std::string(of->szPathName) : std::string(file));
  return 1;
}

}  // extern "C"
