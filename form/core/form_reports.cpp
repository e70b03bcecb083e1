// Reports from forms: the form's list of named report files (dialog "ReportList"), the
// tabular report of chosen fields with optional grouping (dialog "Summary") and the empty
// report whose inputs are the form's fields. Both generators drive a hidden window of the
// report engine by its messages, save the report into a temporary report file and let
// the kernel open that file as a temporary document (the report designer inside the
// program), deleting the file once the kernel has read it, whether it opened or not.
//
// The temporary file lives in the user's private temporary folder and is created new
// (win::CreatePrivateTemporaryFile): no other user can put a link in its place between
// its naming and the engine's write, which replaces it in place.
//
// A generator run: engine window created -> report made (page, default bands) -> inputs,
// layout, levels, extra footer lines, sort count, client data -> saved -> engine window
// destroyed -> the file opened by the kernel -> the file deleted. Every failure on the
// way destroys the engine window and deletes the file; nothing is reported but what the
// engine and the kernel say themselves.
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "common/str_block.h"
#include "form/core/form_dialogs.h"
#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_prefs.h"
#include "form/core/form_reports.h"
#include "form/core/form_resource.h"
#include "form/core/form_strlist.h"
#include "form/core/frmobj.h"
#include "form/runtime/frt_services.h"
#include "platform/appkrn/appkrn_dde.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_formed.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/win/win.h"
#include "report/engine/rpteng.h"

namespace {

// Runs two dialogs and turns their results into form properties or report files. The report list
// dialog edits a private copy of the form's name and file pairs, and only OK writes it back. The
// summary dialog fills a SummaryChoice, which FormRunSummary passes on to be built, saved and
// opened. The summary and the empty report share the steps that start the engine, add inputs and
// attach client data. Inputs must exist before the layout and levels that refer to them by number,
// and the engine window is destroyed before the saved file is opened.
constexpr UINT kDialogSetUp = 4040;
constexpr DWORD kReportListHelp = 26752, kSummaryHelp = 26753;
constexpr WORD kObjectListSelection = 8507;
constexpr UINT kColumnWidth = 1067;  // to a table column's window
constexpr WORD kGroupIndent = 250;
constexpr WORD kClientDataTag = 624;
constexpr WORD kFieldGap = 250;

// Controls of "ReportList".
enum : int {
  kName = 10,
  kFile = 11,
  kNames = 70,
  kAdd = 100,
  kApply = 101,
  kDelete = 102,
  kUnused103 = 103,
  kUnused104 = 104,
  kBrowse = 105,
  kAccelerator = 130,
  kUnusedList = 12,
};
// Controls of "Summary".
enum : int {
  kAvailable = 180,
  kChosen = 70,
  kSortBy = 71,
  kOneRight = 100,
  kOneBack = 101,
  kAllRight = 102,
  kAllBack = 103,
  kPageBreak = 130,
  kBlankLine = 131,
};

#pragma pack(push, 1)
// Sent to the engine as raw bytes, so the packing and the order of the fields matter: 3 * 128 +
// 512 = 896 bytes. The last part stays zero.
struct ClientData {
  char file[128];
  char item[128];
  char application[128];
  BYTE rest[512];
};
#pragma pack(pop)
static_assert(sizeof(ClientData) == 896);

// ---- Report list ----

struct ReportListState {
  FormDocument* document;
  // Owned by the dialog: made as it opens, replaced as a whole by each edit, freed by OK or
  // Cancel.
  HGLOBAL pairs;  // StrBlock: name, file, name, file, ...
};

// Copies the texts out, so the block is locked only in here and the result outlives any later
// change of it. A null block gives an empty list. An empty text ends the block, so it cannot hold
// one as an entry.
std::vector<std::string> Strings(HGLOBAL block) {
  std::vector<std::string> out;
  auto* p = block ? static_cast<const char*>(GlobalLock(block)) : nullptr;
  if (!p) return out;
  for (; *p; p += std::strlen(p) + 1) out.emplace_back(p);
  GlobalUnlock(block);
  return out;
}

// Each append may answer a new handle, which replaces the old one; after a 0 the remaining texts
// are skipped and 0 is returned. An empty vector gives an empty block, not 0.
HGLOBAL BlockOf(const std::vector<std::string>& strings) {
  HGLOBAL block = QryStrBlockCreate();
  for (const auto& s : strings)
    if (block) block = QryStrBlockAppend(block, s.c_str());
  return block;
}

// Only the names go into the list box. The other functions rely on row r standing for the texts 2r
// and 2r + 1 of the block.
void FillNames(HWND dialog, const ReportListState* s) {
  SendDlgItemMessage(dialog, kNames, LB_RESETCONTENT, 0, 0);
  std::vector<std::string> pairs = Strings(s->pairs);
  for (size_t i = 0; i + 1 < pairs.size(); i += 2)
    SendDlgItemMessage(dialog, kNames, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pairs[i].c_str()));
}

// The pair of the selected name shown in the edits.
void ShowSelected(HWND dialog, const ReportListState* s) {
  int row = static_cast<int>(SendDlgItemMessage(dialog, kNames, LB_GETCURSEL, 0, 0));
  std::vector<std::string> pairs = Strings(s->pairs);
  // Row 1 leads to texts 2 and 3. Without a selection the index is set to the end, so the test
  // below fails and both edits are emptied.
  size_t at = row < 0 ? pairs.size() : static_cast<size_t>(row) * 2;
  SetDlgItemText(dialog, kName, at + 1 < pairs.size() ? pairs[at].c_str() : "");
  SetDlgItemText(dialog, kFile, at + 1 < pairs.size() ? pairs[at + 1].c_str() : "");
}

// Takes at most 255 characters; a longer entry is cut.
std::string ItemText(HWND dialog, int id) {
  char text[256] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

// Shows the message itself, so callers just return on false. An empty name is refused without
// asking the system.
bool FileExists(HWND dialog, const std::string& file) {
  OFSTRUCT of{};
  if (!file.empty() && OpenFile(file.c_str(), &of, OF_EXIST) != HFILE_ERROR) return true;
  FormMessage(dialog, IDS_FORM_REPORTNOFILE, IDS_FORM_ERRORCAPTION, MB_ICONSTOP);
  return false;
}

void Add(HWND dialog, ReportListState* s) {
  std::string name = ItemText(dialog, kName), file = ItemText(dialog, kFile);
  if (!FileExists(dialog, file)) return;
  // The value named is the one already listed: the file, or else the report name.
  const std::string* listed = QryStrBlockContains(s->pairs, file.c_str())   ? &file
                              : QryStrBlockContains(s->pairs, name.c_str()) ? &name
                                                                            : nullptr;
  if (listed) {
    FormMessage(dialog, IDS_FORM_REPORTLISTED, IDS_FORM_ERRORCAPTION, MB_ICONSTOP, listed->c_str());
    return;
  }
  // An empty name would end the block at that place and hide every later pair, so the file stands
  // in for it.
  if (name.empty()) name = file;
  std::vector<std::string> pairs = Strings(s->pairs);
  pairs.push_back(name);
  pairs.push_back(file);
  // The new block is complete before the old one is freed; when memory is short the dialog goes on
  // with the list it had.
  HGLOBAL grown = BlockOf(pairs);
  if (!grown) {
    FormMessage(dialog, IDS_FORM_NOMEMORY, IDS_FORM_ERRORCAPTION, MB_ICONSTOP);
    return;
  }
  GlobalFree(s->pairs);
  s->pairs = grown;
  int row = static_cast<int>(
      SendDlgItemMessage(dialog, kNames, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())));
  SendDlgItemMessage(dialog, kNames, LB_SETCURSEL, row, 0);
}

void Apply(HWND dialog, ReportListState* s) {
  std::string name = ItemText(dialog, kName), file = ItemText(dialog, kFile);
  if (!FileExists(dialog, file)) return;
  int row = static_cast<int>(SendDlgItemMessage(dialog, kNames, LB_GETCURSEL, 0, 0));
  std::vector<std::string> pairs = Strings(s->pairs);
  // Without a selection the row is negative and this index is meaningless; the test of row comes
  // first in the next line, before the index is used.
  size_t at = static_cast<size_t>(row) * 2;
  if (row < 0 || at + 1 >= pairs.size() || name.empty()) return;
  pairs[at] = name;
  pairs[at + 1] = file;
  HGLOBAL changed = BlockOf(pairs);
  if (!changed) return;
  GlobalFree(s->pairs);
  s->pairs = changed;
  // Refilling the list box drops its selection, so the row is selected again afterwards.
  FillNames(dialog, s);
  SendDlgItemMessage(dialog, kNames, LB_SETCURSEL, row, 0);
}

void Delete(HWND dialog, ReportListState* s) {
  int row = static_cast<int>(SendDlgItemMessage(dialog, kNames, LB_GETCURSEL, 0, 0));
  std::vector<std::string> pairs = Strings(s->pairs);
  size_t at = static_cast<size_t>(row) * 2;
  if (row < 0 || at + 1 >= pairs.size()) return;
  pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(at), pairs.begin() + static_cast<std::ptrdiff_t>(at) + 2);
  HGLOBAL smaller = BlockOf(pairs);
  if (!smaller) return;
  GlobalFree(s->pairs);
  s->pairs = smaller;
  FillNames(dialog, s);
  int count = static_cast<int>(SendDlgItemMessage(dialog, kNames, LB_GETCOUNT, 0, 0));
  // Selects the row that moved up, or the new last one: deleting row 2 of 3 leaves a count of 2,
  // so row 1 is selected. After the only row is gone this sends -1, which clears the selection,
  // and ShowSelected empties the edits.
  SendDlgItemMessage(dialog, kNames, LB_SETCURSEL, row < count ? row : count - 1, 0);
  ShowSelected(dialog, s);
}

// The list as the form keeps it (FOMP_REPORTLIST): the pairs and the closing NUL; an
// empty list drops the property.
bool Store(ReportListState* s) {
  FormObject* form = s->document->form;
  if (!form) return false;
  std::vector<std::string> pairs = Strings(s->pairs);
  if (pairs.empty()) {
    FomDeleteProp(form, FOMP_REPORTLIST);
  } else {
    // One pair "A" and "b.x" becomes A, NUL, b.x, NUL and the closing NUL, 7 bytes in all.
    std::string bytes;
    for (const auto& p : pairs) bytes.append(p).push_back('\0');
    bytes.push_back('\0');
    // The length travels as a SHORT, so 32767 bytes is the most a list may take. On failure the
    // document is not marked as modified.
    if (bytes.size() > 0x7FFF || !FomSetProp(form, FOMP_REPORTLIST, bytes.data(), static_cast<SHORT>(bytes.size())))
      return false;
  }
  s->document->flagsA |= FORMA_MODIFIED;
  return true;
}

// Both dialogs call this ahead of their own messages; it needs only the context number, not the
// dialog's state.
BOOL CALLBACK HelpAnswer(UINT message, LPARAM lParam, DWORD context) {
  if (message != KDM_HELP || !lParam) return FALSE;
  KrnShowHelp(lParam, context);
  return TRUE;
}

}  // namespace

// The state pointer is kept in the dialog's window data and is null until WM_INITDIALOG stores it,
// so commands arriving earlier are turned away. The dialog ends with 1 only when the list was
// stored on the form.
extern "C" BOOL CALLBACK DLGREPORTLIST(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<ReportListState*>(GetWindowLongPtr(dialog, DWL_USER));
  if (HelpAnswer(message, lParam, kReportListHelp)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<ReportListState*>(lParam);
      SetWindowLongPtr(dialog, DWL_USER, reinterpret_cast<LONG_PTR>(s));
      void* data = nullptr;
      WORD length = 0;
      std::vector<std::string> pairs;
      if (FomGetPropPtr(s->document->form, FOMP_REPORTLIST, &data, &length)) {
        auto* p = static_cast<const char*>(data);
        const char* end = p + length;
        // The property's length bounds the walk as well as the empty text that closes the list; a
        // last text without its NUL is dropped.
        while (p < end && *p) {
          const char* nul = static_cast<const char*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
          if (!nul) break;
          pairs.emplace_back(p);
          p = nul + 1;
        }
        if (pairs.size() % 2) pairs.pop_back();  // a name without its file is no entry
      }
      // From here on the dialog works on its own copy, which is what lets Cancel leave the form
      // unchanged.
      s->pairs = BlockOf(pairs);
      if (!s->pairs) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      // What these controls would do is nobody's to say: they are not offered.
      for (int id : {kUnused103, kUnused104, kAccelerator, kUnusedList}) ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
      FillNames(dialog, s);
      SendDlgItemMessage(dialog, kNames, LB_SETCURSEL, 0, 0);
      ShowSelected(dialog, s);
      SendMessage(dialog, kDialogSetUp, 1, 0);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if (!s) return FALSE;
      switch (LOWORD(wParam)) {
        case kNames:
          // The notification code is taken from the high word of lParam, as in the 16-bit layout
          // of WM_COMMAND.
          if (HIWORD(lParam) == LBN_SELCHANGE) ShowSelected(dialog, s);
          return TRUE;
        case kBrowse:
          if (FormAskOpenFileName(dialog, s->document) && FormChosenFileName()[0])
            SetDlgItemText(dialog, kFile, FormChosenFileName());
          return TRUE;
        case kAdd: Add(dialog, s); return TRUE;
        case kApply: Apply(dialog, s); return TRUE;
        case kDelete: Delete(dialog, s); return TRUE;
        case IDOK: {
          // Store reads the pairs, so it has to come before the block is freed. The mode menu is
          // installed again only after the form has the new list.
          bool stored = Store(s);
          GlobalFree(s->pairs);
          s->pairs = nullptr;
          if (stored && s->document->documentWindow) FormInstallModeMenu(s->document->documentWindow, s->document);
          EndDialog(dialog, stored ? 1 : 0);
          return TRUE;
        }
        case IDCANCEL:
          GlobalFree(s->pairs);
          s->pairs = nullptr;
          EndDialog(dialog, 0);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

// Answers 1 for a stored list, 0 for a cancelled or failed one, and -1 without a form or when the
// dialog could not be made; the last two share the memory message.
int FormShowReportListDialog(HWND owner, FormDocument* document) {
  ReportListState state{document, nullptr};
  int result = document && document->form
                   ? DialogBoxParam(FormModuleInstance(), "ReportList", owner, DLGREPORTLIST,
                                    reinterpret_cast<LPARAM>(&state))
                   : -1;
  if (result == -1) FormMessage(owner, IDS_FORM_NOMEMORY, IDS_FORM_ERRORCAPTION, MB_ICONSTOP);
  if (owner) UpdateWindow(owner);
  return result;
}

// ---- Summary dialog ----

namespace {

struct SummaryState {
  FormDocument* document;
  // Belongs to the caller and is filled on OK, so it must outlive the dialog.
  SummaryChoice* choice;
};

// Called after each change of the chosen list. With no field chosen OK is disabled too, so the
// dialog cannot hand over an empty field list.
void EnableChosenButtons(HWND dialog) {
  bool any = SendDlgItemMessage(dialog, kChosen, LB_GETCOUNT, 0, 0) > 0;
  for (int id : {static_cast<int>(kOneBack), static_cast<int>(kAllBack), static_cast<int>(IDOK)}) EnableWindow(GetDlgItem(dialog, id), any);
}

// The texts behind the tab of a sort list's entries.
void AddSortColumns(HWND list, FormObject* o) {
  void* data = nullptr;
  WORD length = 0;
  if (!FomGetPropPtr(o, FOMP_SORTLIST, &data, &length)) return;
  auto* p = static_cast<const char*>(data);
  const char* end = p + length;
  while (p < end && *p) {
    const char* nul = static_cast<const char*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
    if (!nul) break;
    if (const char* tab = static_cast<const char*>(std::memchr(p, '\t', static_cast<size_t>(nul - p))))
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(tab + 1));
    p = nul + 1;
  }
}

std::vector<std::string> ListItems(HWND list, bool selectedOnly) {
  std::vector<std::string> out;
  int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    if (selectedOnly && SendMessage(list, LB_GETSEL, i, 0) <= 0) continue;
    char text[256] = "";
    // LB_GETTEXT is not told the buffer's size, so the length is checked first: 255 characters and
    // the NUL just fit. A longer text is left unfetched and its entry stays empty.
    if (SendMessage(list, LB_GETTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof text))
      SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    out.emplace_back(text);
  }
  return out;
}

}  // namespace

extern "C" BOOL CALLBACK DLGSUMMARY(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* s = reinterpret_cast<SummaryState*>(GetWindowLongPtr(dialog, DWL_USER));
  if (HelpAnswer(message, lParam, kSummaryHelp)) return TRUE;
  switch (message) {
    case WM_INITDIALOG: {
      s = reinterpret_cast<SummaryState*>(lParam);
      SetWindowLongPtr(dialog, DWL_USER, reinterpret_cast<LONG_PTR>(s));
      FormObject* form = s->document->form;
      FrtFillObjectList(GetDlgItem(dialog, kAvailable), form, nullptr, kObjectListSelection);
      SendDlgItemMessage(dialog, kAvailable, CB_SETCURSEL, 0, 0);
      HWND sort = GetDlgItem(dialog, kSortBy);
      AddSortColumns(sort, form);
      // Children that have children of their own bring their sort lists too, after the form's own.
      for (FormObject* c = FomFirstChild(form, 1); c; c = FomNextSibling(c, 1))
        if (FomFirstChild(c, 1)) AddSortColumns(sort, c);
      // The first sort column starts out selected, so a plain OK groups by it. An empty list is
      // disabled in the next line, and OK then leaves the sort fields empty.
      SendMessage(sort, LB_SETSEL, TRUE, 0);
      EnableWindow(sort, SendMessage(sort, LB_GETCOUNT, 0, 0) > 0);
      SendDlgItemMessage(dialog, kChosen, LB_RESETCONTENT, 0, 0);
      EnableChosenButtons(dialog);
      *s->choice = SummaryChoice{};
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if (!s) return FALSE;
      switch (LOWORD(wParam)) {
        case kAvailable:
          if (HIWORD(lParam) == CBN_DBLCLK) {
            FormComboToList(dialog, kAvailable, kChosen);
            EnableChosenButtons(dialog);
          } else if (HIWORD(lParam) == CBN_SELCHANGE) {
            EnableWindow(GetDlgItem(dialog, kOneRight), TRUE);
          } else if (HIWORD(lParam) == CBN_EDITCHANGE) {
            FormComboAutoComplete(GetDlgItem(dialog, kAvailable));
          }
          return TRUE;
        case kOneRight:
          FormComboToList(dialog, kAvailable, kChosen);
          EnableChosenButtons(dialog);
          return TRUE;
        case kAllRight:
          FormListAddMissing(dialog, kAvailable, kChosen);
          EnableChosenButtons(dialog);
          return TRUE;
        case kOneBack: {
          int row = static_cast<int>(SendDlgItemMessage(dialog, kChosen, LB_GETCURSEL, 0, 0));
          if (row >= 0) SendDlgItemMessage(dialog, kChosen, LB_DELETESTRING, row, 0);
          EnableChosenButtons(dialog);
          return TRUE;
        }
        case kAllBack:
          SendDlgItemMessage(dialog, kChosen, LB_RESETCONTENT, 0, 0);
          EnableChosenButtons(dialog);
          return TRUE;
        case IDOK:
          // IDOK can arrive from the Enter key although the button is disabled, so its state is
          // checked here again.
          if (!IsWindowEnabled(GetDlgItem(dialog, IDOK))) return TRUE;
          // All chosen fields are taken in list order, but of the sort list only the selected
          // rows.
          s->choice->fields = ListItems(GetDlgItem(dialog, kChosen), false);
          if (IsWindowEnabled(GetDlgItem(dialog, kSortBy)))
            s->choice->sortFields = ListItems(GetDlgItem(dialog, kSortBy), true);
          s->choice->pageBreak = IsDlgButtonChecked(dialog, kPageBreak) == BST_CHECKED;
          s->choice->blankLine = IsDlgButtonChecked(dialog, kBlankLine) == BST_CHECKED;
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

// ---- The generators ----

namespace {

LRESULT Send(HWND engine, UINT message, WPARAM wParam = 0, const void* lParam = nullptr) {
  return SendMessage(engine, message, wParam, reinterpret_cast<LPARAM>(lParam));
}

// The engine's window class comes with its library, loaded once for the module's life.
HWND CreateEngineWindow() {
  WNDCLASS known{};
  // A class that is already known needs no library. LoadLibrary reports errors as values below 32;
  // such a value is not kept, so the next call tries again.
  if (!GetClassInfo(nullptr, RPX_CLASSNAME, &known)) {
    static HINSTANCE engine = nullptr;
    if (!engine) {
      HINSTANCE loaded = LoadLibrary("RPTENG");
      if (reinterpret_cast<uintptr_t>(loaded) < 32) return nullptr;
      engine = loaded;
    }
  }
  WORD zero[2] = {0, 0};
  return CreateWindow(RPX_CLASSNAME, "rpx server", 0, 0, 0, 0, 0, nullptr, nullptr, FormModuleInstance(), zero);
}

// A null object, as for a name not found on the form, counts as a string. Type 6 is a string only
// when its window reports type 5; otherwise, also without a window, it is an object.
WORD InputType(FormObject* o) {
  switch (o ? o->dataType : 0) {
    case 8: case 9: case 10: return RPXTYPE_DATE;
    case 1: case 2: case 3: case 7: case 11: case 12: return RPXTYPE_NUMBER;
    case 6: return o->window && JFEDWINDOWTYPE(o->window) == 5 ? RPXTYPE_STRING : RPXTYPE_OBJECT;
    default: return RPXTYPE_STRING;
  }
}

// Returns the number of the new input, which the next call passes as "after" to keep the inputs in
// order; the first call passes 0. Callers treat an answer of 0 as failure.
WORD AddInput(HWND engine, WORD after, FormObject* o, const std::string& name) {
  RpxInputCreate input{};
  input.after = after;
  input.type = InputType(o);
  lstrcpyn(input.name, name.c_str(), sizeof input.name);
  return static_cast<WORD>(Send(engine, RPXM_ADDINPUT, 0, &input));
}

// A field's point size: its own font's, its table window's for a column, else the
// default object font's.
WORD PointSize(FormObject* o) {
  FomFontRecord font{};
  FormObject* holder = o->type == FOMT_COLUMN && o->parent ? o->parent : o;
  // A stored font counts only if the whole record was read and its size is not 0. When neither it
  // nor the default font has a size, 10 points are used.
  if (FomGetProp(holder, FOMP_FONT, &font, sizeof font) == sizeof font && font.pointSize) return font.pointSize;
  FomFontSummary fallback{};
  if (FormGetDefaultFont(1, &fallback) && fallback.pointSize) return fallback.pointSize;
  return 10;
}

// Counts the texts at the start of the format property and stops at the second, since only "more
// than one" matters.
bool MoreThanOneTable(FormObject* form) {
  void* data = nullptr;
  WORD length = 0;
  if (!FomGetPropPtr(form, FOMP_FORMAT, &data, &length)) return false;
  auto* p = static_cast<const char*>(data);
  const char* end = p + length;
  int n = 0;
  while (p < end && *p && n < 2) {
    const char* nul = static_cast<const char*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
    if (!nul) break;
    ++n;
    p = nul + 1;
  }
  return n > 1;
}

void SetClientData(HWND engine, HWND documentWindow) {
  ClientData data{};
  SendMessage(documentWindow, KDM_GETFILENAME, 0, reinterpret_cast<LPARAM>(data.file));
  data.file[sizeof data.file - 1] = 0;
  lstrcpyn(data.item, LINKGETDDETEXT(LINKTEXT_ITEM), sizeof data.item);
  lstrcpyn(data.application, LINKGETDDETEXT(LINKTEXT_SERVICE), sizeof data.application);
  // The record points at local data; that holds because SendMessage returns only after the engine
  // has handled the message.
  RpxClientDataRecord record{kClientDataTag, sizeof data, &data};
  Send(engine, RPXM_SETCLIENTDATA, 0, &record);
}

// The engine window with a new report on a letter page and the default bands, or 0.
HWND NewReport() {
  HWND engine = CreateEngineWindow();
  if (!engine) return nullptr;
  // Sizes are in thousandths of an inch: 8500 by 11000 is 8.5 by 11 inches. The caller owns the
  // window returned and must destroy it.
  RpxPageRecord page{8500, 11000, 750, 1000, 750, 1000};
  if (!Send(engine, RPXM_NEWREPORT, 0, &page)) {
    DestroyWindow(engine);
    return nullptr;
  }
  Send(engine, RPXM_CREATEDEFAULTBANDS);
  return engine;
}

// Puts the old cursor back when it goes out of scope, so each early return of a generator restores
// it as well.
struct WaitCursor {
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ~WaitCursor() { SetCursor(old); }
};

}  // namespace

// The engine calls this for each block; blocks of kind 2 on a group level get one line. The user
// word is 1 for a blank line and 0 for a page break, and the line's third field is 1 only for the
// page break. TRUE keeps the walk going.
extern "C" BOOL CALLBACK ENUMRPXOBJECTS(HWND engine, WORD id, WORD, WORD userWord) {
  RpxBlockInfo info{};
  if (SendMessage(engine, RPXM_GETBLOCKINFO, id, reinterpret_cast<LPARAM>(&info)) && info.blockKind == 2 &&
      info.levelNumber >= RPXLEVEL_FIRSTGROUP && info.levelNumber <= RPXLEVEL_LASTGROUP) {
    RpxLineCreate line{id, 0, static_cast<WORD>(userWord == 0 ? 1 : 0), 0, 0};
    SendMessage(engine, RPXM_CREATELINE, 0, reinterpret_cast<LPARAM>(&line));
  }
  return TRUE;
}

// The buffer must hold OFS_MAXPATHNAME bytes; it is an empty text after a failure. On success the
// file already exists, so the caller has to see to its deletion.
BOOL FormMakeTempReportName(LPSTR buffer) {
  if (!buffer) return FALSE;
  buffer[0] = 0;
  std::string host = win::CreatePrivateTemporaryFile("JRP", "JRP");
  if (host.empty()) return FALSE;
  std::string name = win::AnsiFromUtf8(host);
  // The name needs room for its NUL as well. The file has been created by now, so it is removed
  // under its host name before giving up.
  if (name.size() >= OFS_MAXPATHNAME) {
    unlink(host.c_str());
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  return TRUE;
}

// The file is gone when this returns, also after a null result; callers must not count on reading
// it again.
HWND FormOpenGeneratedReport(LPCSTR fileName) {
  DocOpenInfo open{};
  open.x = open.y = open.cx = open.cy = DOCOPEN_DEFAULTPOS;
  lstrcpyn(open.fileName, fileName, sizeof open.fileName);
  open.flags = DOCOPEN_TEMPFILE;
  HWND document = DOCCREATEDOCUMENT(FLTLGETTYPEFROMEXT(fileName, 1, 0), KRNCREATEDOC_OPEN, &open);
  OFSTRUCT of{};
  OpenFile(fileName, &of, OF_DELETE);
  return document;
}

BOOL FormSaveSummaryReport(HWND documentWindow, FormDocument* d, const SummaryChoice& choice, LPCSTR fileName) {
  WaitCursor wait;
  FormObject* form = d->form;
  HWND engine = form ? NewReport() : nullptr;
  if (!engine) return FALSE;
  size_t n = choice.fields.size();
  // The record ends in an array, so the bytes before "columns" and n columns are reserved in one
  // piece. The vector zeroes them, and fields not set below stay 0.
  std::vector<BYTE> bytes(offsetof(RpxLayoutRecord, columns) + n * sizeof(RpxLayoutColumn));
  auto* layout = reinterpret_cast<RpxLayoutRecord*>(bytes.data());
  GetWindowText(documentWindow, layout->title, sizeof layout->title);
  layout->indent = kGroupIndent;
  layout->options = (Send(engine, RPXM_GETGRID) & 1) ? RPXLAYOUT_SNAP : 0;
  layout->count = static_cast<WORD>(n);

  struct Input {
    WORD id;
    std::string name;
  };
  // The sort fields become inputs before the others, so they are the leading ones that the sort
  // count further down refers to. A field whose input fails is left out here and thus also gets no
  // level and is not counted.
  std::vector<Input> sorted;
  WORD last = 0;
  for (const std::string& name : choice.sortFields) {
    FormObject* o = FomFindChildByName(form, name.c_str());
    if (WORD id = AddInput(engine, last, o, name)) sorted.push_back({last = id, name});
  }
  bool tables = MoreThanOneTable(form);
  SHORT x = 0;
  for (size_t i = 0; i < n; ++i) {
    const std::string& name = choice.fields[i];
    FormObject* o = FomFindChildByName(form, name.c_str());
    HWND window = o ? FomGetWindow(o) : nullptr;
    int pixels = 0;
    // A table column is asked for its width by message; another field is measured by its client
    // area. Without a window the width stays at 0 pixels, and the column is made 1 pixel wide by
    // the + 1 below.
    if (o && o->type == FOMT_COLUMN && window) {
      pixels = static_cast<int>(SendMessage(window, kColumnWidth, 0, 0));
    } else if (window) {
      RECT r{};
      GetClientRect(window, &r);
      pixels = r.right;
    }
    // A field that is also sorted by reuses the input made above instead of getting a second one.
    WORD input = 0;
    for (const Input& s : sorted)
      if (s.name == name) input = s.id;
    if (!input) input = last = AddInput(engine, last, o, name);
    RpxLayoutColumn& c = layout->columns[i];
    c.input = input;
    c.x = x;
    c.width = static_cast<SHORT>(STRGCOORDOFPIXEL(pixels + 1, STRG_AXIS_X));
    lstrcpyn(c.caption, name.c_str(), sizeof c.caption);
    c.flags = 1;
    // Set only on forms with more than one table, for fields that are not table columns.
    c.flag10 = tables && o && o->type != FOMT_COLUMN ? 1 : 0;
    WORD type = InputType(o);
    // Dates get 1, numbers 2, and strings and objects 0, the same for caption and value.
    c.captionAlign = c.valueAlign = type == RPXTYPE_DATE ? 1 : type == RPXTYPE_NUMBER ? 2 : 0;
    if (o) FomGetLogFont(o, &c.font, nullptr);
    // Must follow FomGetLogFont, whose height it replaces: 10 points become 1000.
    c.font.lfHeight = static_cast<LONG>(o ? PointSize(o) : 10) * 100;
    c.pictureHeight = c.width;
    c.pictureBorder = 1;
    // A first column at 0 with a width of 1200 puts the next one at 0 + 1200 + 250 = 1450.
    x = static_cast<SHORT>(x + c.width + kFieldGap);
  }
  bool ok = Send(engine, RPXM_BUILDLAYOUT, 0, layout) != 0;
  for (const Input& s : sorted) {
    // One level for each sort input, in the order in which the fields were chosen, so the first
    // sort field makes the first level.
    RpxLevelCreate level{8, s.id, 0};
    Send(engine, RPXM_CREATELEVELBLOCKS, 0, &level);
  }
  if (!sorted.empty() && (choice.pageBreak || choice.blankLine)) {
    // One word carries both options, so with both checked the blank line wins and no page break is
    // set.
    RpxEnumParams walk{RPXK_BLOCK, ENUMRPXOBJECTS, static_cast<WORD>(choice.blankLine ? 1 : 0)};
    Send(engine, RPXM_ENUMOBJECTS, 0, &walk);
  }
  if (!sorted.empty()) Send(engine, RPXM_SETSORTCOUNT, sorted.size());
  SetClientData(engine, documentWindow);
  // After a failed layout the save is skipped, but the engine window is still destroyed. The mode
  // word is 1 for a form in design mode and 2 otherwise.
  ok = ok && Send(engine, RPXM_SAVEREPORT, (d->flagsA & FORMA_DESIGN) ? 1 : 2, fileName) != 0;
  DestroyWindow(engine);
  return ok;
}

// A failed save leaves the file in place for the caller to delete; once the save succeeds,
// FormOpenGeneratedReport removes it in either case.
BOOL FormBuildSummaryReport(HWND documentWindow, FormDocument* d, const SummaryChoice& choice, LPCSTR fileName) {
  return FormSaveSummaryReport(documentWindow, d, choice, fileName) && FormOpenGeneratedReport(fileName) != nullptr;
}

// The names block is only read and stays the caller's. Without an engine the loop runs over an
// empty list. A name whose input fails is skipped, and the next one follows the last that worked.
BOOL FormSaveReportFromForm(HWND documentWindow, FormDocument* d, HGLOBAL names, LPCSTR file) {
  WaitCursor wait;
  HWND engine = d && d->form ? NewReport() : nullptr;
  bool ok = engine != nullptr;
  WORD last = 0;
  for (const std::string& name : ok ? Strings(names) : std::vector<std::string>{})
    if (WORD id = AddInput(engine, last, FomFindChildByName(d->form, name.c_str()), name)) last = id;
  if (ok) {
    SetClientData(engine, documentWindow);
    Send(engine, RPXM_SETOPENMODE, 0);
    ok = Send(engine, RPXM_SAVEREPORT, 1, file) != 0;
    DestroyWindow(engine);
  }
  return ok;
}

BOOL FormBuildReportFromForm(HWND documentWindow, FormDocument* d, HGLOBAL names) {
  char file[OFS_MAXPATHNAME];
  if (!FormMakeTempReportName(file)) return FALSE;
  // Only a failed save reaches the deletion below; after a good one the file has been dealt with
  // by the open.
  if (FormSaveReportFromForm(documentWindow, d, names, file)) return FormOpenGeneratedReport(file) != nullptr;
  OFSTRUCT of{};
  OpenFile(file, &of, OF_DELETE);
  return FALSE;
}

// Returns the dialog's answer, not the fate of the report: 1 says that OK was pressed, even if no
// report came of it.
int FormRunSummary(HWND documentWindow, FormDocument* d) {
  SummaryChoice choice;
  SummaryState state{d, &choice};
  int result = d && d->form ? DialogBoxParam(FormModuleInstance(), "Summary", documentWindow, DLGSUMMARY,
                                             reinterpret_cast<LPARAM>(&state))
                            : -1;
  if (result == -1) FormMessage(documentWindow, IDS_FORM_NOMEMORY, IDS_FORM_ERRORCAPTION, MB_ICONSTOP);
  if (result == 1) {
    char file[OFS_MAXPATHNAME];
    // The deletion also runs when the save worked but the open failed; the file is then already
    // gone and the call finds nothing to delete.
    if (FormMakeTempReportName(file) && !FormBuildSummaryReport(documentWindow, d, choice, file)) {
      OFSTRUCT of{};
      OpenFile(file, &of, OF_DELETE);
    }
  }
  if (documentWindow) UpdateWindow(documentWindow);
  return result;
}
