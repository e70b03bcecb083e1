// Dialog helpers for documents: centring, shortened paths, the information pop-up
// list, the zoom effect between two rectangles and the file description dialog.
#include <cstring>
#include <string>

#include "platform/appkrn/docs/kernel_internal.h"
#include "platform/appkrn/frame/frame_internal.h"
#include "resources/appkrn/appkrn_ids.h"

namespace appkrn {

namespace {

const char kInfoClass[] = "Orvek:InfoWindow";
constexpr int kInfoListId = 1;
constexpr UINT kInfoClosedMessage = WM_USER + 1;  // 1025 to the owner

// Creates one list box child, keeps it over the whole client area, and returns that child's answer
// to forwarded messages unchanged, so a caller sees list indexes and error values as if it held
// the list box itself.
LRESULT CALLBACK InfoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      // Created with no size; the WM_SIZE branch below gives the list its extent.
      CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 0, 0, 0, 0,
                   hwnd, WordToHandle<HMENU>(kInfoListId), KernelInstance(), nullptr);
      return 0;
    case WM_SIZE:
      MoveWindow(GetDlgItem(hwnd, kInfoListId), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    // The window is used like a list box: its list answers the LB_ messages.
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_RESETCONTENT:
    case LB_GETCOUNT:
    case LB_GETTEXT:
    case LB_GETTEXTLEN:
    case LB_SETCURSEL:
    case LB_GETCURSEL:
    case LB_SETITEMDATA:
    case LB_GETITEMDATA:
    case LB_FINDSTRING:
    case LB_SETTABSTOPS:
    case WM_SETREDRAW:
    case WM_SETFONT:
      return SendMessage(GetDlgItem(hwnd, kInfoListId), msg, wParam, lParam);
    case WM_CLOSE:
      // The owner is told by a synchronous send before the window is destroyed, so it can still
      // read the selection through the handle in wParam.
      if (HWND owner = GetWindow(hwnd, GW_OWNER))
        SendMessage(owner, kInfoClosedMessage, reinterpret_cast<WPARAM>(hwnd), 0);
      DestroyWindow(hwnd);
      return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

struct DescriptionState {
  FileDescriptionBlock* block;
};
// Set only while DLLDOFILEDESCRIPTIONDLG runs its dialog; this is how DescriptionProc finds the
// block, as nothing is passed through lParam.
DescriptionState* g_description = nullptr;

// Fills the controls from the caller's block and writes back to it only on OK, so cancelling
// leaves the caller's text as it was.
BOOL CALLBACK DescriptionProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  FileDescriptionBlock* b = g_description ? g_description->block : nullptr;
  switch (msg) {
    case WM_INITDIALOG: {
      if (b->caption) SetWindowText(dialog, b->caption);
      if (b->label) SetDlgItemText(dialog, IDC_DESC_LABEL, b->label);
      std::string path;
      if (b->filePath && *b->filePath) {
        std::string p = b->filePath;
        // The last separator of either kind divides folder from file: "docs/a.txt" gives "docs"
        // and "a.txt", and a name without one has an empty folder.
        size_t slash = p.find_last_of("/\\");
        std::string folder = slash == std::string::npos ? "" : p.substr(0, slash);
        std::string file = slash == std::string::npos ? p : p.substr(slash + 1);
        char text[400] = {};
        snprintf(text, sizeof text, b->nameFormat && *b->nameFormat ? "%s/%s" : "%s%s",
                 folder.c_str(), file.c_str());
        path = text;
      }
      DGTLCHOPSTATICPATH(GetDlgItem(dialog, IDC_DESC_PATH), path.c_str());
      // One byte is kept for the terminator: a buffer of 80 takes 79 characters.
      SendDlgItemMessage(dialog, IDC_DESC_TEXT, EM_LIMITTEXT, b->size ? b->size - 1 : 0, 0);
      SetDlgItemText(dialog, IDC_DESC_TEXT, b->text ? b->text : "");
      DGTLCENTERDIALOG(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        if (b->text && b->size) GetDlgItemText(dialog, IDC_DESC_TEXT, b->text, b->size);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
    case KDM_HELP:
      if (b->helpContext) ShowHelpTopic(b->helpContext);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

bool RegisterInfoWindowClass() {
  WNDCLASS wc{};
  wc.lpfnWndProc = InfoProc;
  wc.hInstance = KernelInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // A system colour index stands in for a brush here, and the class convention wants it raised by
  // one.
  wc.hbrBackground = WordToHandle<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kInfoClass;
  return RegisterClass(&wc) != 0;
}

}  // namespace appkrn

using namespace appkrn;

extern "C" {

// The position comes back as two packed 16-bit halves. SWP_NOSIZE makes the zero width and height
// ignored.
void DGTLCENTERDIALOG(HWND dialog) {
  if (!dialog) return;
  RECT rc;
  GetWindowRect(dialog, &rc);
  DWORD at = DGTLGETSCREENCENTER(GetWindow(dialog, GW_OWNER), rc.right - rc.left, rc.bottom - rc.top);
  SetWindowPos(dialog, nullptr, static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at)), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Centres over the owner, or over the screen if the owner is missing or minimised. An owner
// spanning 100 to 500 and a width of 200 give x = 100 + (400 - 200) / 2 = 200.
DWORD DGTLGETSCREENCENTER(HWND owner, int width, int height) {
  RECT area;
  SetRect(&area, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  if (owner && IsWindow(owner) && !IsIconic(owner)) GetWindowRect(owner, &area);
  int x = area.left + (area.right - area.left - width) / 2;
  int y = area.top + (area.bottom - area.top - height) / 2;
  // Whole on the screen.
  int sx = GetSystemMetrics(SM_CXSCREEN), sy = GetSystemMetrics(SM_CYSCREEN);
  if (x + width > sx) x = sx - width;
  if (y + height > sy) y = sy - height;
  // The left and top limits come last so that they win for an oversized window: 900 wide on an 800
  // screen gives -100 above, then 0 here, keeping its top left corner visible.
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  return MAKELONG(x, y);
}

void DGTLCHOPSTATICPATH(HWND control, LPCSTR path) {
  if (!control) return;
  std::string p = path ? path : "";
  RECT rc;
  GetClientRect(control, &rc);
  HDC dc = GetDC(control);
  // The width must be measured in the control's own font. A control using the system font answers
  // null; nothing is then selected, and there is nothing to put back afterwards.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(control, WM_GETFONT, 0, 0)));
  auto width = [&](const std::string& s) {
    SIZE size{};
    GetTextExtentPoint(dc, s.c_str(), static_cast<int>(s.size()), &size);
    return size.cx;
  };
  // Drop leading folders ("...\rest") until the text fits; the file part always stays.
  std::string shown = p;
  // Each cut is taken from the full path, so the dots never pile up: "C:\a\b.txt" becomes
  // "...\a\b.txt", then "...\b.txt". With no separator left the text stays, even if still too
  // wide.
  for (size_t i = 0; i < p.size() && width(shown) > rc.right; ++i)
    if (p[i] == '/' || p[i] == '\\') shown = "..." + p.substr(i);
  if (old) SelectObject(dc, old);
  ReleaseDC(control, dc);
  SetWindowText(control, shown.c_str());
}

BOOL DGTLISEDITWINDOW(HWND window) {
  if (!window || !IsWindow(window)) return FALSE;
  char cls[32] = {};
  GetClassName(window, cls, sizeof cls);
  // Window class names ignore case, so the comparison does too.
  return lstrcmpi(cls, "EDIT") == 0;
}

void SNAPSNAPWINDOW(const RECT* from, const RECT* to, WORD steps, WORD) {
  if (!from || !to) return;
  // The zoom effect: a few inverted frames from one rectangle to the other.
  HDC dc = GetDC(nullptr);
  // Two steps give 8 frames and zero gives 4. Counting from 1 to n skips the starting rectangle
  // and ends exactly on the target.
  int n = steps ? 4 * steps : 4;
  for (int i = 1; i <= n; ++i) {
    RECT r;
    SetRect(&r, from->left + (to->left - from->left) * i / n, from->top + (to->top - from->top) * i / n,
            from->right + (to->right - from->right) * i / n, from->bottom + (to->bottom - from->bottom) * i / n);
    DrawFocusRect(dc, &r);
    // DrawFocusRect inverts pixels, so the second identical call erases the first and leaves the
    // screen unchanged.
    DrawFocusRect(dc, &r);
  }
  ReleaseDC(nullptr, dc);
}

HWND CREATEINFOWINDOW(HWND owner, LPCSTR caption, HINSTANCE, WORD lines, WORD chars) {
  TEXTMETRIC tm{};
  HDC dc = GetDC(nullptr);
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  GetTextMetrics(dc, &tm);
  ReleaseDC(nullptr, dc);
  // Callers pass flags in the high byte (the form's pick list asks for 0x2008).
  int lineCount = LOBYTE(lines) ? LOBYTE(lines) : 8;
  int cx = (chars ? chars : 30) * tm.tmAveCharWidth + 2 * GetSystemMetrics(SM_CXVSCROLL);
  int cy = lineCount * (tm.tmHeight + tm.tmExternalLeading) + GetSystemMetrics(SM_CYCAPTION) + 8;
  RECT rc = {0, 0, 0, 0};
  if (owner) GetWindowRect(owner, &rc);
  // Opens at the owner's top right corner, or at the screen origin without an owner. The style
  // lacks WS_VISIBLE, so the caller has to show the window.
  return CreateWindow(kInfoClass, caption ? caption : "",
                      WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, rc.right, rc.top, cx, cy,
                      owner, nullptr, KernelInstance(), nullptr);
}

BOOL DLLDOFILEDESCRIPTIONDLG(FileDescriptionBlock* block) {
  if (!block || !block->text || !block->size) return FALSE;
  DescriptionState state{block};
  // The previous record is saved and restored, so a description dialog opened while another is
  // running hands the outer one its block back. The state can live on the stack because DialogBox
  // returns only after the dialog has ended.
  DescriptionState* outer = g_description;
  g_description = &state;
  int r = DialogBox(KernelInstance(), "FILEDESCRIPTION", block->owner ? block->owner : K().frame,
                    DescriptionProc);
  g_description = outer;
  // A dialog that could not be created also yields something other than IDOK, and so reports FALSE
  // like a cancel.
  return r == IDOK;
}

}  // extern "C"
