// The kernel's own file dialog (open, save as, templates): a folder list, the files of
// the folder that match the chosen type's filter, and the file name field. Paths are
// host paths; names are matched without regard to case, as the documents upper-case
// their file names. It starts in the folder of the name it is given, else where the
// window layer's file dialogs start for the first type's pattern (the folder last chosen
// for it, else the documents folder), and keeps the folder of the file chosen for the
// chosen type's pattern. Opening, the description a document file holds is shown as its
// file is selected.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/appkrn/appkrn_transfer.h"
#include "platform/appkrn/docs/kernel_internal.h"
#include "resources/appkrn/appkrn_ids.h"
#include "platform/appkrn/host/kernel_texts.h"

namespace appkrn {

namespace {

// What type counts depends on who filled the list: a document type's index, a position in
// FilterChoices(), or a picture format.
struct FilterChoice {
  std::string text;
  std::string pattern;  // "*.JQY"
  int type;             // -1: all files
};

// info belongs to the caller; Accept writes the result into it. filters has the same order as the
// rows of the type box, so a selected row indexes it directly.
struct FileDialogState {
  FileDialogInfo* info = nullptr;
  bool save = false;
  std::string folder;
  std::vector<FilterChoice> filters;
  int* chosenPicture = nullptr;  // Save Picture As: the chosen format goes here
};

// The dialog procedure and its helpers dereference this without a test, so it must be set before
// DialogBox starts.
FileDialogState* g_state = nullptr;

// stat follows links, so a link to a folder counts as a folder; a path that cannot be examined
// does not.
bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Opening a document file shows the description the file selected holds.
bool ShowsFileDescription(const FileDialogState& s) {
  return !s.save && !s.chosenPicture && s.info->mode == FDI_MODE_FILE;
}

// Reads the folder from disk again each time, with the pattern of the selected type. It must run
// after any change of the folder or the type, and it leaves the name field alone.
void FillLists(HWND dialog) {
  FileDialogState& s = *g_state;
  SendDlgItemMessage(dialog, IDC_FILE_LIST, LB_RESETCONTENT, 0, 0);
  SendDlgItemMessage(dialog, IDC_FILE_FOLDERS, LB_RESETCONTENT, 0, 0);
  SetDlgItemText(dialog, IDC_FILE_FOLDER, s.folder.c_str());
  if (ShowsFileDescription(s)) SetDlgItemText(dialog, IDC_FILE_DESCRIPTION, "");  // nothing selected
  int sel = static_cast<int>(SendDlgItemMessage(dialog, IDC_FILE_TYPES, CB_GETCURSEL, 0, 0));
  std::string pattern = sel >= 0 && sel < static_cast<int>(s.filters.size()) ? s.filters[sel].pattern : "*";
  // Added before the folder is opened, so that a folder that cannot be read still offers a way
  // out.
  SendDlgItemMessage(dialog, IDC_FILE_FOLDERS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(".."));
  DIR* dir = opendir(s.folder.c_str());
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string full = s.folder + "/" + name;
    // Folders are listed whatever the pattern, except those starting with a dot. The pattern
    // applies to the rest without regard to case, so "*.JQY" also finds sales.jqy.
    if (IsDirectory(full)) {
      if (name[0] != '.')
        SendDlgItemMessage(dialog, IDC_FILE_FOLDERS, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    } else if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) {
      SendDlgItemMessage(dialog, IDC_FILE_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
  }
  closedir(dir);
}

std::string ListText(HWND dialog, int id) {
  int row = static_cast<int>(SendDlgItemMessage(dialog, id, LB_GETCURSEL, 0, 0));
  if (row < 0) return {};
  // LB_GETTEXT is given no size, so this buffer has to hold the longest entry a list can contain.
  char text[260] = {};
  SendDlgItemMessage(dialog, id, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
  return text;
}

// Going up cuts the last part: "/home/docs" becomes "/home", and "/home" becomes "/", since
// cutting at the first slash would leave an empty path.
void EnterFolder(HWND dialog, const std::string& name) {
  FileDialogState& s = *g_state;
  if (name == "..") {
    size_t slash = s.folder.find_last_of('/');
    s.folder = slash == 0 || slash == std::string::npos ? "/" : s.folder.substr(0, slash);
  } else {
    // The root already ends in a slash, so adding another would give "//name".
    s.folder = s.folder == "/" ? "/" + name : s.folder + "/" + name;
  }
  FillLists(dialog);
}

// OK: a folder typed into the name field is entered, a file is taken.
bool Accept(HWND dialog) {
  FileDialogState& s = *g_state;
  char typed[260] = {};
  GetDlgItemText(dialog, IDC_FILE_NAME, typed, sizeof typed);
  std::string name = typed;
  // Done before the test for a leading slash below, so both kinds of separator are treated alike.
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty()) return false;
  std::string full = name[0] == '/' ? name : s.folder + "/" + name;
  // False keeps the dialog open, now showing the folder that was typed.
  if (IsDirectory(full)) {
    s.folder = full;
    SetDlgItemText(dialog, IDC_FILE_NAME, "");
    FillLists(dialog);
    return false;
  }
  int sel = static_cast<int>(SendDlgItemMessage(dialog, IDC_FILE_TYPES, CB_GETCURSEL, 0, 0));
  const FilterChoice* filter = sel >= 0 && sel < static_cast<int>(s.filters.size()) ? &s.filters[sel] : nullptr;
  // Saving under "SALES" with "*.JQY" gives "SALES.JQY", while "SALES.OLD" keeps its ending and
  // the pattern "*" adds none. The dot is looked for after the last slash only, so
  // "/my.docs/SALES" still gets its extension.
  if (s.save && filter && filter->pattern.size() > 2 && filter->pattern.compare(0, 2, "*.") == 0 &&
      full.find('.', full.find_last_of('/') + 1) == std::string::npos)
    full += filter->pattern.substr(1);
  // Looked up only after the extension is added, so the question about replacing concerns the file
  // that will really be written.
  struct stat st;
  bool exists = stat(full.c_str(), &st) == 0;
  if (!s.save && !exists) {
    MessageBox(dialog, KrnText(IDS_FD_NOFILE), s.info->caption, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (s.save && exists &&
      MessageBox(dialog, KrnText(IDS_FD_REPLACE), s.info->caption, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return false;
  // Equal length is refused too, because the terminator needs a byte; the strcpy below relies on
  // this.
  if (full.size() >= sizeof s.info->fileName) {
    MessageBox(dialog, KrnText(IDS_FD_TOOLONG), s.info->caption, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  strcpy(s.info->fileName, full.c_str());
  // At least one character is kept, so for "/A.JQY", where the last slash is at 0, the folder is
  // "/" and not empty.
  win::KeepFileDialogFolder(filter ? filter->pattern : "*", full.substr(0, std::max<size_t>(1, full.find_last_of('/'))));
  // A picture's format goes back through the pointer; typeIndex and description stay as the caller
  // set them.
  if (s.chosenPicture) {
    *s.chosenPicture = filter ? filter->type : SVPC_FORMAT_METAFILE;
    return true;
  }
  // The type is written back only where the caller left it open or where it means the export or
  // import filter. Choosing all files, type -1, changes nothing, so an open typeIndex stays
  // 0xFFFF.
  if (filter && filter->type >= 0 &&
      (s.info->typeIndex == 0xFFFF || s.info->mode == FDI_MODE_EXPORT || s.info->mode == FDI_MODE_IMPORT))
    s.info->typeIndex = static_cast<WORD>(filter->type);
  if (s.info->flags & FDI_DESCRIPTION)
    GetDlgItemText(dialog, IDC_FILE_DESCRIPTION, s.info->description, sizeof s.info->description);
  return true;
}

// The description a document file holds, as its type reads it, shown for the file
// selected.
void ShowFileDescription(HWND dialog) {
  FileDialogState& s = *g_state;
  std::string name = ListText(dialog, IDC_FILE_LIST), text;
  if (!name.empty()) {
    std::string full = s.folder == "/" ? "/" + name : s.folder + "/" + name;
    int sel = static_cast<int>(SendDlgItemMessage(dialog, IDC_FILE_TYPES, CB_GETCURSEL, 0, 0));
    int type = sel >= 0 && sel < static_cast<int>(s.filters.size()) ? s.filters[sel].type : -1;
    // The all-files row names no type, so the file's name has to tell it.
    if (type < 0) type = TypeOfFileName(full.c_str());
    Kernel& k = K();
    if (type >= 0 && type < static_cast<int>(k.types.size()) && k.types[type].fileDescription) {
      char description[256] = {};
      k.types[type].fileDescription(dialog, full.c_str(), description, sizeof description);
      text = description;
    }
  }
  // Set even when nothing was found, so the description of the file selected before does not stay
  // on screen.
  SetDlgItemText(dialog, IDC_FILE_DESCRIPTION, text.c_str());
}

BOOL CALLBACK FileDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  FileDialogState& s = *g_state;
  switch (msg) {
    case WM_INITDIALOG: {
      if (s.info->caption[0]) SetWindowText(dialog, s.info->caption);
      for (const auto& f : s.filters)
        SendDlgItemMessage(dialog, IDC_FILE_TYPES, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.text.c_str()));
      // Comes before FillLists, which takes its pattern from the selected row.
      SendDlgItemMessage(dialog, IDC_FILE_TYPES, CB_SETCURSEL, 0, 0);
      // The limit holds for typing only; text set by the program can be longer, so Accept still
      // checks the length of the path.
      SendDlgItemMessage(dialog, IDC_FILE_NAME, EM_LIMITTEXT, 128, 0);
      // The field serves two purposes: an entry the caller asked for with FDI_DESCRIPTION, or a
      // display of what the selected file holds.
      bool description = ((s.info->flags & FDI_DESCRIPTION) != 0 && !s.chosenPicture) || ShowsFileDescription(s);
      ShowWindow(GetDlgItem(dialog, IDC_FILE_DESCRIPTION), description ? SW_SHOW : SW_HIDE);
      ShowWindow(GetDlgItem(dialog, IDC_FILE_DESCLABEL), description ? SW_SHOW : SW_HIDE);
      if (ShowsFileDescription(s)) SendDlgItemMessage(dialog, IDC_FILE_DESCRIPTION, EM_SETREADONLY, TRUE, 0);
      // When the field shows the file's own description, FillLists below clears this text again,
      // as no file is selected yet.
      SetDlgItemText(dialog, IDC_FILE_DESCRIPTION, s.info->description);
      std::string given = s.info->fileName;
      size_t slash = given.find_last_of("/\\");
      // Only an absolute name moves the dialog: "/docs/A.JQY" gives the folder "/docs" and the
      // name "A.JQY". A relative name stays whole in the field, and Accept resolves it against the
      // starting folder.
      if (slash != std::string::npos && given[0] == '/') {
        s.folder = given.substr(0, slash == 0 ? 1 : slash);
        given = given.substr(slash + 1);
      }
      SetDlgItemText(dialog, IDC_FILE_NAME, given.c_str());
      FillLists(dialog);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_FILE_LIST:
          if (HIWORD(lParam) == LBN_SELCHANGE || HIWORD(lParam) == LBN_DBLCLK) {
            // The name goes into the field first, because Accept on a double click reads it from
            // there.
            SetDlgItemText(dialog, IDC_FILE_NAME, ListText(dialog, IDC_FILE_LIST).c_str());
            if (ShowsFileDescription(s)) ShowFileDescription(dialog);
          }
          if (HIWORD(lParam) == LBN_DBLCLK && Accept(dialog)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDC_FILE_FOLDERS:
          if (HIWORD(lParam) == LBN_DBLCLK) EnterFolder(dialog, ListText(dialog, IDC_FILE_FOLDERS));
          return TRUE;
        case IDC_FILE_TYPES:
          if (HIWORD(lParam) == CBN_SELCHANGE) FillLists(dialog);
          return TRUE;
        case IDOK:
          if (Accept(dialog)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

// A type without a pattern for the wanted kind of file gets no row, so it cannot be chosen in the
// dialog.
void AddTypeFilter(std::vector<FilterChoice>& out, int type, bool templates) {
  const DocTypeInfo* t = DocType(type);
  if (!t) return;
  const char* pattern = templates ? t->templateFilter : t->fileFilter;
  const char* text = templates ? t->templateTypeText : t->fileTypeText;
  if (!pattern[0]) return;
  // A type that names no file type is shown by its own name.
  std::string label = text[0] ? std::string(text) : std::string(t->shortName[0] ? t->shortName : t->className) + " (" + pattern + ")";
  out.push_back({label, pattern, type});
}

// Builds the filter rows, picks the starting folder and runs the dialog on a state that lives on
// this stack frame. FALSE means cancelled as well as not started; on TRUE, Accept has already
// filled info.
BOOL RunFileDialog(HWND owner, FileDialogInfo* info, bool save, int* chosenPicture = nullptr) {
  if (!info) return FALSE;
  FileDialogState state;
  state.info = info;
  state.save = save;
  state.chosenPicture = chosenPicture;
  bool templates = (info->flags & FDI_TEMPLATE) != 0;
  if (chosenPicture) {
    // Two formats share "*.WMF", so the row's type, not the file's extension, tells which one was
    // chosen.
    state.filters = {{KrnText(IDS_FD_PICMETAFILE), "*.WMF", SVPC_FORMAT_METAFILE},
                     {KrnText(IDS_FD_PICBITMAP), "*.BMP", SVPC_FORMAT_BITMAP},
                     {KrnText(IDS_FD_PICPNG), "*.PNG", SVPC_FORMAT_PNG},
                     {KrnText(IDS_FD_PICPLACEABLE), "*.WMF", SVPC_FORMAT_PLACEABLE}};
  } else if (info->mode == FDI_MODE_EXPORT || info->mode == FDI_MODE_IMPORT) {
    // Export and import of table data: the filters' file types; the chosen one comes
    // back in typeIndex as the export type.
    auto choices = FilterChoices();
    // The position in the full list is kept, not the row: if only choices 0 and 2 can export, rows
    // 0 and 1 carry types 0 and 2.
    for (size_t i = 0; i < choices.size(); ++i)
      if (choices[i].flags & (save ? DFF_EXPORT : DFF_IMPORT))
        state.filters.push_back({choices[i].name, choices[i].pattern, static_cast<int>(i)});
    // The call of front() below needs at least one filter. Pictures have a fixed list and
    // documents get the all-files row, so only this case can come out empty.
    if (state.filters.empty()) {
      MessageBox(owner ? owner : K().frame, KrnText(IDS_FD_NOFILTERS), KrnText(IDS_KRN_CAPTION),
                 MB_OK | MB_ICONINFORMATION);
      return FALSE;
    }
  } else if (info->typeIndex == 0xFFFF) {
    for (int i = 0; i < DocTypeCount(); ++i) AddTypeFilter(state.filters, i, templates);
  } else {
    AddTypeFilter(state.filters, info->typeIndex, templates);
  }
  // Not offered for pictures or table data, where the chosen row has to name a format.
  if (!chosenPicture && info->mode != FDI_MODE_EXPORT && info->mode != FDI_MODE_IMPORT) state.filters.push_back({KrnText(IDS_FD_ALLFILES), "*", -1});
  state.folder = win::FileDialogFolder(state.filters.front().pattern);
  // Saved and put back, so a dialog started while another is open leaves the outer one its own
  // state.
  FileDialogState* outer = g_state;
  g_state = &state;
  int r = DialogBox(KernelInstance(), "FILEDIALOG", owner ? owner : K().frame, FileDialogProc);
  g_state = outer;
  return r == IDOK;
}

}  // namespace

// Compares only the part after the last separator, without regard to case. The first type whose
// pattern fits wins, so the order of the types decides between equal patterns; -1 means none fits.
int TypeOfFileName(const char* fileName) {
  if (!fileName) return -1;
  const char* base = fileName;
  for (const char* p = fileName; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  for (int i = 0; i < DocTypeCount(); ++i) {
    const DocTypeInfo* t = DocType(i);
    if (t->fileFilter[0] && fnmatch(t->fileFilter, base, FNM_CASEFOLD) == 0) return i;
  }
  return -1;
}

}  // namespace appkrn

using namespace appkrn;

extern "C" {

BOOL SVASDODLGSAVEAS(HWND owner, FileDialogInfo* info) { return RunFileDialog(owner, info, true); }
BOOL OPENDODLGOPEN(HWND owner, FileDialogInfo* info) { return RunFileDialog(owner, info, false); }
BOOL OPENDODLGOPENTEMPLATE(FileDialogInfo* info) {
  if (!info) return FALSE;
  // The flag stays set in the caller's info after the dialog has closed.
  info->flags |= FDI_TEMPLATE;
  return RunFileDialog(K().frame, info, false);
}

// Asks for name and format, then has the window write the picture itself. FALSE covers both a
// cancelled dialog and a document that reports failure.
BOOL SVPCDODLGSAVEPICAS(HWND window, FileDialogInfo* info) {
  if (!window || !info) return FALSE;
  // The loops below run to the terminator, so one is forced in case the caller filled the whole
  // array.
  info->fileName[sizeof info->fileName - 1] = '\0';
  // The document's own extension gives way to the picture format's.
  char* base = info->fileName;
  for (char* p = info->fileName; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  // "/docs/SALES.JQY" becomes "/docs/SALES", and Accept then adds, say, ".PNG". Searching from
  // base keeps a dot in a folder's name from being cut.
  if (char* dot = strrchr(base, '.')) *dot = '\0';
  if (!info->caption[0]) lstrcpyn(info->caption, KrnText(IDS_FD_PICCAPTION), sizeof info->caption);
  int format = SVPC_FORMAT_METAFILE;
  if (!RunFileDialog(window, info, true, &format)) return FALSE;
  // The format is sent first, so that the window has it when the order to save arrives.
  SendMessage(window, KDM_SETPICTUREFORMAT, 0, format);
  return SendMessage(window, KDM_SAVEPICTURE, 0, reinterpret_cast<LPARAM>(info->fileName)) != 0;
}

}  // extern "C"
