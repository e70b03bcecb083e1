// Mailing-label layouts, their dialog and preview, and the fixed label-page hooks.
#include "form/core/form_labels.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_labels_resource.h"
#include "form/core/form_internal.h"
#include "form/core/form_module.h"
#include "form/core/form_prefs.h"
#include "form/core/form_resource.h"
#include "form/core/form_strlist.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_protocol.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/win/exports.h"

// Keeps an array of mailing-label layouts in a heap of its own, read from one INI section, and
// runs the dialog that edits them. The list box ties the two together: an entry's item data is its
// layout's position in the array, so selecting, adding and saving go from list entry to position
// to layout. The preview draws from the edit fields and not from the array, so it follows typing
// before Add or Change stores anything. Loading has to come before appending, since an append
// without an array fails; OK writes just the layouts still listed.
ORVEK_EXPORTS(ORVEK_EXPORT(DLGMAILLABELS) ORVEK_EXPORT(LABELPAGEWNDPROC) ORVEK_EXPORT(LABELMAINWND)
                  ORVEK_EXPORT(LABELCLIENTWND))

namespace {

// Bounds both the list of all entry names and a single entry's value when the section is read;
// whatever does not fit is cut off.
constexpr int kWorkBlock = 4096;
constexpr DWORD kLabelHelp = 26701;
// The order of the ids matters: EditUpdated tests kWidth to kDown as the fields that must be
// positive, and DLGMAILLABELS takes kWidth to kName as the edit fields.
enum : int {
  kWidth = 10, kHeight = 11, kAcross = 12, kDown = 13, kTop = 14, kLeft = 15, kRight = 16, kBottom = 17,
  kName = 18, kList = 70, kPreview = 91, kAdd = 104, kChange = 105, kDelete = 106
};

// State shared by the loader, the dialog and the preview's window procedure. A null `layouts`
// means not loaded, and `current` is -1 until a layout exists.
struct LabelStore {
  FormHeap heap = nullptr;
  FormArray layouts = nullptr;
  int current = -1;             // by position: appending may move the array
  // The preview control's own procedure, kept while LABELPAGEWNDPROC stands in for it and put back
  // before the dialog ends.
  WNDPROC previewProc = nullptr;
  bool checking = false;        // the field checks run inside themselves through EM_UNDO
};
LabelStore g_labels;

std::string Loaded(UINT id) {
  char text[128] = "";
  FormLoadString(id, text, sizeof text);
  return text;
}

// The text before the first comma of `text`, and `text` moved behind it.
std::string NextField(const char*& text) {
  const char* comma = std::strchr(text, ',');
  std::string field = comma ? std::string(text, comma) : std::string(text);
  // At the last field `text` stops on the terminator, so further calls give empty strings: a value
  // with too few fields reads as -1 for the missing lengths and 0 for the missing counts.
  text = comma ? comma + 1 : text + std::strlen(text);
  return field;
}

int LeadingNumber(const std::string& text) { return std::atoi(text.c_str()); }

// Adds a zeroed layout at the end, or returns null when nothing is loaded or memory is short. The
// array may move, so layout pointers obtained earlier must not be used after this call.
FormLabelLayout* Append() {
  if (!g_labels.layouts) return nullptr;
  SHORT count = static_cast<SHORT>(HIWORD(FormArrayInfo(g_labels.layouts)));
  FormArray grown = FormArrayInsert(g_labels.layouts, count);
  if (!grown) return nullptr;
  g_labels.layouts = grown;
  auto* layout = static_cast<FormLabelLayout*>(FormArrayAt(grown, count));
  std::memset(layout, 0, sizeof *layout);
  return layout;
}

// Builds the INI value in the order FormLoadLabelLayouts reads it. Lengths of 400 by 200, 2
// across, 5 down and margins 25, 50, 25, 50 give "4.00,2.00,2,5,.25,.50,.25,.50". A length of -1
// leaves its field empty but keeps the comma, so later fields stay in place.
std::string ValueOf(const FormLabelLayout& l) {
  char w[16], h[16], left[16], top[16], right[16], bottom[16];
  FormLabelInchText(l.width, w, sizeof w);
  FormLabelInchText(l.height, h, sizeof h);
  FormLabelInchText(l.left, left, sizeof left);
  FormLabelInchText(l.top, top, sizeof top);
  FormLabelInchText(l.right, right, sizeof right);
  FormLabelInchText(l.bottom, bottom, sizeof bottom);
  char value[160];
  std::snprintf(value, sizeof value, "%s,%s,%d,%d,%s,%s,%s,%s", w, h, l.across, l.down, left, top, right, bottom);
  return value;
}

// ---- The dialog ----

int FieldInches(HWND dialog, int id) {
  char text[32] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  return FormLabelReadInches(text);
}
// Text that does not start with a number gives 0, which EditUpdated rejects for the label counts.
int FieldNumber(HWND dialog, int id) {
  char text[32] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  return std::atoi(text);
}
void ShowInches(HWND dialog, int id, int hundredths) {
  char text[16];
  FormLabelInchText(hundredths, text, sizeof text);
  SetDlgItemText(dialog, id, text);
}

// Copies the eight numeric fields as they stand, with -1 for a length that does not parse. The
// name is left alone, so Change cannot rename a layout.
void ReadFields(HWND dialog, FormLabelLayout* l) {
  l->width = static_cast<SHORT>(FieldInches(dialog, kWidth));
  l->height = static_cast<SHORT>(FieldInches(dialog, kHeight));
  l->across = static_cast<SHORT>(FieldNumber(dialog, kAcross));
  l->down = static_cast<SHORT>(FieldNumber(dialog, kDown));
  l->left = static_cast<SHORT>(FieldInches(dialog, kLeft));
  l->top = static_cast<SHORT>(FieldInches(dialog, kTop));
  l->right = static_cast<SHORT>(FieldInches(dialog, kRight));
  l->bottom = static_cast<SHORT>(FieldInches(dialog, kBottom));
}

void EnableButtons(HWND dialog, bool add, bool changeDelete) {
  EnableWindow(GetDlgItem(dialog, kAdd), add);
  EnableWindow(GetDlgItem(dialog, kChange), changeDelete);
  EnableWindow(GetDlgItem(dialog, kDelete), changeDelete);
}

// Shows the selected layout in the fields and makes it the one Change writes to. With no selection
// the index is -1, no layout is found, and the fields and `current` stay as they were.
void SelectionChanged(HWND dialog) {
  int sel = static_cast<int>(SendDlgItemMessage(dialog, kList, LB_GETCURSEL, 0, 0));
  int index = sel >= 0 ? static_cast<int>(SendDlgItemMessage(dialog, kList, LB_GETITEMDATA, sel, 0)) : -1;
  FormLabelLayout* l = FormLabelLayoutAt(index);
  if (!l) return;
  g_labels.current = index;
  HWND preview = GetDlgItem(dialog, kPreview);
  ShowWindow(preview, SW_HIDE);
  // Setting each field raises its edit notifications while the others still hold the previous
  // layout. The flag keeps EditUpdated from undoing such a half-filled state, and the preview is
  // repainted once at the end instead.
  g_labels.checking = true;
  ShowInches(dialog, kWidth, l->width);
  ShowInches(dialog, kHeight, l->height);
  char number[16];
  std::snprintf(number, sizeof number, "%d", l->across);
  SetDlgItemText(dialog, kAcross, number);
  std::snprintf(number, sizeof number, "%d", l->down);
  SetDlgItemText(dialog, kDown, number);
  ShowInches(dialog, kLeft, l->left);
  ShowInches(dialog, kTop, l->top);
  ShowInches(dialog, kRight, l->right);
  ShowInches(dialog, kBottom, l->bottom);
  SetDlgItemText(dialog, kName, l->name);
  g_labels.checking = false;
  ShowWindow(preview, SW_SHOW);
  InvalidateRect(preview, nullptr, TRUE);
  EnableButtons(dialog, false, true);
}

// Loads the store on first use, then lists every layout in it.
void FillList(HWND dialog) {
  if (!g_labels.layouts) FormLoadLabelLayouts(dialog);
  SendDlgItemMessage(dialog, kList, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < FormLabelLayoutCount(); ++i) {
    LRESULT at = SendDlgItemMessage(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FormLabelLayoutAt(i)->name));
    // The position returned for the new string need not equal i, as in a sorted list box, so the
    // array position is stored with the entry.
    SendDlgItemMessage(dialog, kList, LB_SETITEMDATA, static_cast<WPARAM>(at), i);
  }
  SendDlgItemMessage(dialog, kList, LB_SETCURSEL, 0, 0);
  // LB_SETCURSEL sends no LBN_SELCHANGE, so the fields have to be filled by a direct call.
  SelectionChanged(dialog);
}

// A name the section can hold, else a message and FALSE.
bool NameAccepted(HWND dialog, char* name) {
  if (FormLabelNameIsValid(name)) return true;
  FormMessage(dialog, IDS_FORM_LABELNAME, IDS_FORM_ERRORCAPTION, MB_ICONSTOP);
  SetFocus(GetDlgItem(dialog, kName));
  return false;
}

// Appends a layout made from the name and the current fields, then lists it. The fields must be
// read before SelectionChanged, which overwrites them from the store.
void Add(HWND dialog) {
  char name[40] = "";
  GetDlgItemText(dialog, kName, name, sizeof name);
  if (!NameAccepted(dialog, name)) return;
  FormLabelLayout* l = Append();
  if (!l) {
    FormMessage(dialog, IDS_FORM_NOMEMORY, IDS_FORM_ERRORCAPTION, MB_ICONSTOP);
    return;
  }
  lstrcpyn(l->name, name, sizeof l->name);
  int index = FormLabelLayoutCount() - 1;
  ReadFields(dialog, l);
  SendDlgItemMessage(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  int at = FormListFindItem(dialog, kList, name, FALSE, TRUE);
  if (at >= 0) SendDlgItemMessage(dialog, kList, LB_SETITEMDATA, static_cast<WPARAM>(at), index);
  SelectionChanged(dialog);
}

// Writes the fields into the stored layout at once; the INI file is not touched until OK.
void Change(HWND dialog) {
  if (FormLabelLayout* l = FormLabelLayoutAt(g_labels.current)) ReadFields(dialog, l);
}

// Removes the list entry only. The layout stays in the array, so the positions held by the other
// entries remain valid, and Save leaves it out because it is no longer listed.
void Delete(HWND dialog) {
  int sel = static_cast<int>(SendDlgItemMessage(dialog, kList, LB_GETCURSEL, 0, 0));
  if (sel < 0) return;
  SendDlgItemMessage(dialog, kList, LB_DELETESTRING, static_cast<WPARAM>(sel), 0);
  int count = static_cast<int>(SendDlgItemMessage(dialog, kList, LB_GETCOUNT, 0, 0));
  if (count > 0) {
    // The selection moves to the entry that followed, or to the new last one: deleting index 1 of
    // 3 selects 1 again, deleting index 2 of 3 selects 1.
    SendDlgItemMessage(dialog, kList, LB_SETCURSEL, static_cast<WPARAM>(sel < count ? sel : sel - 1), 0);
    SelectionChanged(dialog);
  }
  // With the list empty SelectionChanged did not run, so this is what switches the buttons over to
  // Add.
  EnableButtons(dialog, count == 0, count != 0);
}

// Collects copies of the layouts in list order, skipping entries whose position finds none. On
// failure the message names the INI file and the caller keeps the dialog open.
bool Save(HWND dialog) {
  std::vector<FormLabelLayout> listed;
  int count = static_cast<int>(SendDlgItemMessage(dialog, kList, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i)
    if (FormLabelLayout* l = FormLabelLayoutAt(static_cast<int>(SendDlgItemMessage(dialog, kList, LB_GETITEMDATA, i, 0))))
      listed.push_back(*l);
  if (FormSaveLabelLayouts(listed.data(), static_cast<int>(listed.size()))) return true;
  FormMessage(dialog, IDS_FORM_LABELSAVE, IDS_FORM_ERRORCAPTION, MB_ICONSTOP, FormIniPath());
  return false;
}

// Runs on EN_UPDATE, before the altered text is drawn, so a rejected edit can be taken back
// unseen.
void EditUpdated(HWND dialog, int id) {
  if (g_labels.checking) return;
  if (id == kName) {
    char name[40] = "";
    GetDlgItemText(dialog, kName, name, sizeof name);
    // Searches the whole list, ignoring case: a new name offers Add, a listed one Change and
    // Delete.
    bool listed = SendDlgItemMessage(dialog, kList, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(name)) != LB_ERR;
    EnableButtons(dialog, !listed, listed);
    return;
  }
  if (id >= kWidth && id <= kDown) {
    FormLabelLayout l{};
    ReadFields(dialog, &l);
    // Width, height and both counts must be positive; clearing one of these fields reads as -1 or
    // 0 and is undone. The undo raises EN_UPDATE again, which the flag makes this function ignore.
    // Margins are not checked.
    if (l.width < 1 || l.across < 1 || l.height <= 0 || l.down <= 0) {
      g_labels.checking = true;
      SendDlgItemMessage(dialog, id, EM_UNDO, 0, 0);
      g_labels.checking = false;
      return;
    }
  }
  InvalidateRect(GetDlgItem(dialog, kPreview), nullptr, TRUE);
}

void PaintPreview(HWND preview) {
  HWND dialog = GetParent(preview);
  FormLabelLayout l{};
  ReadFields(dialog, &l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(preview, &ps);
  RECT client;
  GetClientRect(preview, &client);
  // The extents count only in a mode like this one, so it is set first. The negative viewport
  // height and the origin at the bottom edge make y grow upwards, as FormLabelRects expects, and
  // stretch the 850 by 1100 page over the control.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExt(dc, FORM_LABELPAGE_WIDTH, FORM_LABELPAGE_HEIGHT);
  SetViewportExt(dc, client.right, -client.bottom);
  SetViewportOrg(dc, 0, client.bottom);
  Rectangle(dc, 0, 0, FORM_LABELPAGE_WIDTH, FORM_LABELPAGE_HEIGHT);
  for (const RECT& r : FormLabelRects(l)) RoundRect(dc, r.left, r.top, r.right, r.bottom, l.width / 7, l.height / 7);
  EndPaint(preview, &ps);
}

}  // namespace

void FormLabelInchText(int hundredths, LPSTR out, int size) {
  char digits[16];
  // A length that did not read (-1) shows empty, which reads as -1 again.
  if (hundredths < 0) {
    lstrcpyn(out, "", size);
    return;
  }
  // Padding to two digits guarantees something for the point to split: 5 becomes "05" and then
  // ".05".
  std::snprintf(digits, sizeof digits, "%02d", hundredths);
  size_t n = std::strlen(digits);
  std::string text = std::string(digits, n - 2) + "." + std::string(digits + n - 2);
  lstrcpyn(out, text.c_str(), size);
}

// Either side of the point may be missing, but not both: "4." is 400, ".5" is 50, "." is -1. Signs
// and blanks are refused too.
int FormLabelReadInches(LPCSTR text) {
  std::string s = text ? text : "";
  size_t point = s.find('.');
  std::string whole = point == std::string::npos ? s : s.substr(0, point);
  std::string part = point == std::string::npos ? "" : s.substr(point + 1);
  if (whole.empty() && part.empty()) return -1;
  if (part.size() > 2) return -1;
  for (char c : whole + part)
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  long value = (whole.empty() ? 0 : std::strtol(whole.c_str(), nullptr, 10)) * 100;
  if (part.size() == 2) value += std::strtol(part.c_str(), nullptr, 10);
  if (part.size() == 1) value += (part[0] - '0') * 10;
  // Results are stored in SHORT fields, so "327.67" is the largest length accepted and "327.68"
  // gives -1.
  return value > 0x7FFF ? -1 : static_cast<int>(value);
}

std::vector<RECT> FormLabelRects(const FormLabelLayout& l) {
  std::vector<RECT> rects;
  // The space left after labels and margins is split between the columns, dropping any remainder.
  // Three labels of 250 with side margins of 25 leave 850 - 750 - 50 = 50, so the gap is 25 and
  // they start at 25, 300 and 575. A single column has no gap, which also avoids dividing by 0.
  // Labels too wide for the page give a negative gap and overlap.
  int gapX = l.across >= 2 ? (FORM_LABELPAGE_WIDTH - l.width * l.across - l.left - l.right) / (l.across - 1) : 0;
  int gapY = l.down >= 2 ? (FORM_LABELPAGE_HEIGHT - l.height * l.down - l.top - l.bottom) / (l.down - 1) : 0;
  int y = l.bottom;
  for (int row = 0; row < l.down; ++row, y += l.height + gapY) {
    int x = l.left;
    for (int column = 0; column < l.across; ++column, x += l.width + gapX)
      rects.push_back({static_cast<SHORT>(x), static_cast<SHORT>(y + l.height), static_cast<SHORT>(x + l.width),
                       static_cast<SHORT>(y)});
  }
  return rects;
}

// Reading an INI file strips blanks around a key, so a name with one at either end would not come
// back as it was saved.
BOOL FormLabelNameIsValid(LPCSTR name) {
  if (!name || !*name || std::strpbrk(name, "=[];\r\n")) return FALSE;
  size_t n = std::strlen(name);
  return !std::isspace(static_cast<unsigned char>(name[0])) && !std::isspace(static_cast<unsigned char>(name[n - 1]));
}

void FormLoadLabelLayouts(HWND) {
  if (g_labels.layouts) return;
  g_labels.heap = FormHeapCreate(sizeof(FormLabelLayout));
  if (!g_labels.heap) return;
  g_labels.layouts = FormArrayCreate(g_labels.heap, sizeof(FormLabelLayout), 0);
  if (!g_labels.layouts) {
    // Dropping the heap as well leaves the store as unloaded, so a later call can start over.
    FormHeapDestroy(g_labels.heap);
    g_labels.heap = nullptr;
    return;
  }
  std::string section = Loaded(IDS_FORM_LABELSECTION), none = Loaded(IDS_FORM_NOLABEL);
  // The zero filling matters: the loop below ends at an empty name, and the fallback copy writes
  // only one terminator.
  std::vector<char> names(kWorkBlock), value(kWorkBlock);
  // Without the section the one layout is the default's, whose numbers stay 0.
  if (GetPrivateProfileString(section.c_str(), nullptr, none.c_str(), names.data(), kWorkBlock - 1, FormIniPath()) <= 0)
    lstrcpyn(names.data(), none.c_str(), kWorkBlock - 1);
  for (const char* name = names.data(); *name; name += std::strlen(name) + 1) {
    GetPrivateProfileString(section.c_str(), name, none.c_str(), value.data(), kWorkBlock, FormIniPath());
    FormLabelLayout* l = Append();
    if (!l) break;
    lstrcpyn(l->name, name, sizeof l->name);
    if (g_labels.current < 0) g_labels.current = 0;
    // The default text came back instead of a value, so there is nothing to parse and the zeros
    // from Append stand.
    if (none == value.data()) continue;
    const char* text = value.data();
    l->width = static_cast<SHORT>(FormLabelReadInches(NextField(text).c_str()));
    l->height = static_cast<SHORT>(FormLabelReadInches(NextField(text).c_str()));
    l->across = static_cast<SHORT>(LeadingNumber(NextField(text)));
    l->down = static_cast<SHORT>(LeadingNumber(NextField(text)));
    l->left = static_cast<SHORT>(FormLabelReadInches(NextField(text).c_str()));
    l->top = static_cast<SHORT>(FormLabelReadInches(NextField(text).c_str()));
    l->right = static_cast<SHORT>(FormLabelReadInches(NextField(text).c_str()));
    l->bottom = static_cast<SHORT>(FormLabelReadInches(NextField(text).c_str()));
  }
}

// Resetting the whole store also sets `current` back to -1, and the next load reads the INI file
// afresh.
void FormFreeLabelLayouts() {
  if (g_labels.heap) FormHeapDestroy(g_labels.heap);
  g_labels = LabelStore{};
}

// Builds the block "name=value", each entry ended by a zero and the block by one more. It replaces
// the whole section, which is how deleted layouts vanish from the file. One invalid name refuses
// the save before anything is written.
BOOL FormSaveLabelLayouts(const FormLabelLayout* layouts, int count) {
  std::string entries;
  for (int i = 0; i < count; ++i) {
    std::string name(layouts[i].name, strnlen(layouts[i].name, sizeof layouts[i].name));
    if (!FormLabelNameIsValid(name.c_str())) return FALSE;
    entries += name + "=" + ValueOf(layouts[i]);
    entries.push_back(0);
  }
  entries.push_back(0);
  return WritePrivateProfileSection(Loaded(IDS_FORM_LABELSECTION).c_str(), entries.data(), FormIniPath());
}

int FormLabelLayoutCount() {
  return g_labels.layouts ? static_cast<SHORT>(HIWORD(FormArrayInfo(g_labels.layouts))) : 0;
}

// Null for a position outside the array. The pointer holds only until the next append, so keep the
// position instead.
FormLabelLayout* FormLabelLayoutAt(int index) {
  if (index < 0 || index >= FormLabelLayoutCount()) return nullptr;
  return static_cast<FormLabelLayout*>(FormArrayAt(g_labels.layouts, static_cast<SHORT>(index)));
}

int FormEditLabelLayouts(HWND owner) {
  return static_cast<int>(DialogBoxParam(FormModuleInstance(), "MailingLabels", owner, DLGMAILLABELS, 0));
}

// Since no window counts as a label page, the hooks below leave a form as it is: moves are
// allowed, and the client rectangle is the full width and height from 0.
BOOL FormLabelIsLabelPage(HWND) { return FALSE; }
BOOL FormLabelIsLabelWindow(HWND) { return FALSE; }
void FormLabelAddChild(WORD, WORD, WORD) {}
void FormLabelRemoveChild(WORD, WORD, WORD, WORD) {}
void FormLabelNotify(WORD, WORD, WORD, WORD, WORD, WORD, WORD) {}
BOOL FormLabelCanMove(WORD, WORD, WORD, WORD, WORD, WORD) { return TRUE; }
void FormLabelUpdateLayout(WORD, WORD) {}
void FormLabelPageRect(HWND, RECT* rect) {
  if (rect) SetRectEmpty(rect);
}
void FormLabelAdjustClient(HWND, int width, int height, RECT* rect) {
  if (rect) SetRect(rect, 0, 0, width, height);
}

extern "C" BOOL CALLBACK DLGMAILLABELS(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      HWND preview = GetDlgItem(dialog, kPreview);
      // The preview is subclassed before the list is filled, so its first painting already goes
      // through PaintPreview.
      g_labels.previewProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(preview, GWLP_WNDPROC));
      SetWindowLongPtr(preview, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LABELPAGEWNDPROC));
      FillList(dialog);
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      WORD code = HIWORD(lParam);
      switch (id) {
        case kList:
          if (code == LBN_SELCHANGE) SelectionChanged(dialog);
          return TRUE;
        case kAdd: Add(dialog); return TRUE;
        case kChange: Change(dialog); return TRUE;
        case kDelete: Delete(dialog); return TRUE;
        case IDOK:
          if (!IsWindowEnabled(GetDlgItem(dialog, IDOK)) || !Save(dialog)) return TRUE;
          SetWindowLongPtr(GetDlgItem(dialog, kPreview), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_labels.previewProc));
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          SetWindowLongPtr(GetDlgItem(dialog, kPreview), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_labels.previewProc));
          EndDialog(dialog, 0);
          return TRUE;
        default:
          // EN_UPDATE checks the edit and may undo it; EN_CHANGE, sent once the text is shown,
          // repaints the preview.
          if (id >= kWidth && id <= kName && (code == EN_UPDATE || code == EN_CHANGE)) {
            if (code == EN_UPDATE)
              EditUpdated(dialog, id);
            else if (!g_labels.checking)
              InvalidateRect(GetDlgItem(dialog, kPreview), nullptr, TRUE);
          }
          return TRUE;
      }
    }
    case KDM_HELP:
      KrnShowHelp(lParam, kLabelHelp);
      return TRUE;
    default:
      return FALSE;
  }
}

// Handles painting alone; everything else goes to the control's own procedure, or to the default
// one when none is recorded.
extern "C" LRESULT CALLBACK LABELPAGEWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PaintPreview(window);
    return 0;
  }
  return g_labels.previewProc ? CallWindowProc(g_labels.previewProc, window, message, wParam, lParam)
                              : DefWindowProc(window, message, wParam, lParam);
}

extern "C" LRESULT CALLBACK LABELMAINWND(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

extern "C" LRESULT CALLBACK LABELCLIENTWND(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}
