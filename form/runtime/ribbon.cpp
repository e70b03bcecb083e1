// The form's ribbons ("FormRibbon"), the enabling of the run ribbon's buttons and the
// switch between browse and edit mode; ribbon.h states the invariants.
#include "form/runtime/ribbon.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "form/core/form_document.h"
#include "form/core/form_internal.h"
#include "form/core/form_draw.h"
#include "form/core/form_module.h"
#include "form/core/form_resource.h"
#include "form/runtime/frt_services.h"
#include "form/runtime/sqle_statement.h"
#include "platform/appkrn/appkrn_docs.h"
#include "platform/appkrn/appkrn_services.h"
#include "platform/ctrllib/ctrllib.h"
#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"

// Builds and runs the child windows that carry a form's tool controls. RBNINIT has to register the
// window class before CREATERIBBON is called; WM_CREATE then reads a dialog template, creates its
// controls and subclasses some of them. Control notifications come up through RIBBONPROC and leave
// as WM_COMMAND to the ribbon's parent, while RBM_ messages come down to read or set the controls.
// Data of one ribbon hangs on a window word; the replaced window procedures are shared by all
// ribbons in one module record. The Frt functions derive button states, the row picture and browse
// or edit mode from the document's flags and its statement.
ORVEK_EXPORTS(ORVEK_EXPORT(RBNINIT) ORVEK_EXPORT(RBNTERMINATE) ORVEK_EXPORT(CREATERIBBON) ORVEK_EXPORT(RIBBONPROC)
                  ORVEK_EXPORT(EDITSUBCLASSPROC) ORVEK_EXPORT(STATICSUBCLASSPROC) ORVEK_EXPORT(SPINSUBCLASSPROC)
                      ORVEK_EXPORT(BUTTONSUBCLASSPROC) ORVEK_EXPORT(FRAMESUBCLASSPROC))

namespace {

constexpr char kClassName[] = "FormRibbon";
constexpr WORD kFormDocumentType = 55;
constexpr WORD kNameEdit = 10, kKindCombo = 180, kFaceCombo = 181, kSizeCombo = 182, kComboNotify = 183;
constexpr WORD kStyleFirst = 100, kStyleLast = 103;
constexpr int kNameLimit = 41;
constexpr int kComboListLines = 8;
// The value of CBN_SETFOCUS, the combo box notification on which RbnHookComboFocus hooks the
// ribbon's parent.
constexpr WORD kComboSetFocus = 3;
// Notification codes the ribbon's parent finds in the high word of lParam, next to the ribbon's
// handle in the low word.
constexpr WORD kEditNameEntered = 1, kFontChanged = 3;
constexpr WORD kQzSetCheck = WM_USER + 1, kQzGetCheck = WM_USER;
constexpr UINT kComboEscape = 0x500;
// Bits of the SQLEM_GETACCESS answer; FrtUpdateRunRibbon tests them before it enables the add and
// delete buttons.
constexpr WORD kAccessInsert = 2, kAccessDelete = 8;

// Data of one ribbon window. RbnCreate allocates it zeroed, the window word holds its local
// handle, and RbnDestroy frees it with what it owns.
struct RibbonState {
  HINSTANCE instance;
  WORD height;
  // Null when a stock font is in use. It may also be the kernel's font, which the ribbon does not
  // own, so RbnDestroy compares before deleting.
  HFONT font;
  HGLOBAL fontNames;
  // The last summary written to the font controls. It keeps the text colour, for which
  // RbnReadFontControls queries no control; -1 until a summary arrives.
  FomFontSummary fontState;
  // The control whose hint the status line shows, or the ribbon's own id when the mouse is on no
  // button. It keeps a hint from being rewritten on every mouse move.
  WORD hoverId;
};

// Module data: the pictures, the dialog-unit base, the procedures the subclassing
// replaced, and the ribbon parent hooked while a combo box has the focus.
struct RibbonModule {
  RibbonBitmaps bitmaps{};
  int charWidth = 0, charHeight = 0;
  // One slot for each kind of control, filled by the first control subclassed and used for all
  // later ones, across all ribbons. Option buttons and push buttons need separate slots although
  // they share BUTTONSUBCLASSPROC.
  WNDPROC optionProc = nullptr, buttonProc = nullptr, editProc = nullptr, staticProc = nullptr, spinProc = nullptr;
  WNDPROC frameProc = nullptr;
  // Non-null exactly while FRAMESUBCLASSPROC is installed; one parent at most is hooked at a time.
  HWND hookedFrame = nullptr;
  // The window named by the last WM_SETCURSOR the hooked parent received. It tells
  // FRAMESUBCLASSPROC where the user is pointing.
  HWND lastUnderCursor = nullptr;
} rbn;

// Null before RbnCreate has stored the handle and after RbnDestroy has cleared it, so callers test
// the result. The block is LMEM_FIXED, so the lock taken here need not be paired with an unlock.
RibbonState* StateOf(HWND ribbon) {
  auto local = WordToHandle<HLOCAL>(static_cast<WORD>(GetWindowWord(ribbon, 0)));
  return local ? static_cast<RibbonState*>(LocalLock(local)) : nullptr;
}

bool ClassIs(HWND w, const char* name) {
  char cls[40] = "";
  GetClassName(w, cls, sizeof cls);
  return lstrcmpi(cls, name) == 0;
}

// The walk starts at the window itself and climbs, so it also finds the ribbon from an edit nested
// inside another control.
HWND RibbonOf(HWND child) {
  for (HWND w = child; w; w = GetParent(w))
    if (ClassIs(w, kClassName)) return w;
  return nullptr;
}

void Status(HWND window, UINT textId) {
  STRGWRITETEXT(window, FormModuleInstance(), STRG_STATUS, nullptr, 0, textId, 0);
}

// ---- The template ----

struct Reader {
  // Bounds-checked little-endian reader over the resource bytes. Once a read runs past the end, ok
  // stays false and Byte, Word and Dword answer 0, so a caller can read a run of fields and test
  // ok once at the end.
  const BYTE* p;
  const BYTE* end;
  bool ok = true;
  bool Need(size_t n) {
    // Compares with the bytes that remain instead of forming p + n, which could point past the
    // block.
    if (static_cast<size_t>(end - p) < n) ok = false;
    return ok;
  }
  BYTE Byte() { return Need(1) ? *p++ : 0; }
  WORD Word() {
    if (!Need(2)) return 0;
    WORD v = static_cast<WORD>(p[0] | p[1] << 8);
    p += 2;
    return v;
  }
  DWORD Dword() {
    // Two statements fix the order: the low word has to be read before the high one, and operands
    // of a single expression could be evaluated in either order.
    DWORD lo = Word();
    return lo | DWORD(Word()) << 16;
  }
  std::string Text() {
    const BYTE* start = p;
    while (p < end && *p) ++p;
    // No terminator before the end of the resource: the text is refused as a whole, not returned
    // cut off.
    if (p >= end) {
      ok = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
    ++p;
    return s;
  }
};

// One control of the template. Position and size stay in dialog units until RbnBuildControls
// converts them with the measured font.
struct TemplateItem {
  SHORT x, y, cx, cy;
  WORD id;
  DWORD style;
  std::string className, text;
};

struct Template {
  DWORD style = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  WORD pointSize = 0;
  std::string faceName;
  std::vector<TemplateItem> items;
};

// Maps the one-byte codes of predefined dialog classes to the control library's classes. A code
// without a mapping, such as 0x83 for a list box, gives null, and ReadTemplate then refuses the
// whole template.
const char* AtomClass(BYTE atom) {
  switch (atom) {
    case 0x80: return "QZCommandButton21";
    case 0x81: return "QZEdit21";
    case 0x82: return "QZStatic21";
    case 0x85: return "QZComboBox21";
    default: return nullptr;
  }
}

// A ribbon template has no menu, no class and no caption.
bool ReadTemplate(HINSTANCE instance, LPCSTR name, Template* out) {
  HRSRC resource = FindResource(instance, name, RT_DIALOG);
  HGLOBAL block = resource ? LoadResource(instance, resource) : nullptr;
  const auto* bytes = block ? static_cast<const BYTE*>(LockResource(block)) : nullptr;
  if (!bytes) return false;
  Reader r{bytes, bytes + SizeofResource(instance, resource)};
  Template t;
  t.style = r.Dword();
  int count = r.Byte();
  t.x = static_cast<SHORT>(r.Word());
  t.y = static_cast<SHORT>(r.Word());
  t.cx = static_cast<SHORT>(r.Word());
  t.cy = static_cast<SHORT>(r.Word());
  // Menu, class and caption have to be three zero bytes in a row. A first byte of 0xFF would
  // introduce a menu given by number. The && chain reads the texts in order and stops at the first
  // that is not empty.
  bool plain = r.Need(1) && *r.p != 0xFF && r.Text().empty() && r.Text().empty() && r.Text().empty();
  // Point size and face name are in the resource only under DS_SETFONT. Reading them without that
  // bit would eat the first item's coordinates.
  if (plain && (t.style & DS_SETFONT)) {
    t.pointSize = r.Word();
    t.faceName = r.Text();
  }
  for (int i = 0; plain && r.ok && i < count; ++i) {
    TemplateItem it{};
    it.x = static_cast<SHORT>(r.Word());
    it.y = static_cast<SHORT>(r.Word());
    it.cx = static_cast<SHORT>(r.Word());
    it.cy = static_cast<SHORT>(r.Word());
    it.id = r.Word();
    it.style = r.Dword();
    // A set high bit marks a one-byte class code, for example 0x81 for QZEdit21; otherwise the
    // class name follows as text.
    if (r.Need(1) && (*r.p & 0x80)) {
      const char* cls = AtomClass(r.Byte());
      if (!cls) plain = false;
      else it.className = cls;
    } else {
      it.className = r.Text();
    }
    if (r.Need(1) && *r.p == 0xFF) {
      r.Byte();
      r.Word();  // a text given by id: the ribbon's controls show none
    } else {
      it.text = r.Text();
    }
    // A count byte and that many bytes of creation data end each item. They are skipped unused,
    // but the reader must pass them to stand at the next item.
    BYTE extra = r.Byte();
    if (r.Need(extra)) r.p += extra;
    t.items.push_back(std::move(it));
  }
  UnlockResource(block);
  FreeResource(block);
  // The caller's template is assigned only after a complete read, so a refused resource leaves it
  // untouched.
  if (!plain || !r.ok) return false;
  *out = std::move(t);
  return true;
}

// The kernel's font when it has one of its own; otherwise a bold font of the template's
// face, or the system font.
HFONT RbnCreateFont(const Template& t, bool* owned) {
  *owned = false;
  HFONT kernel = DLLGETVORNOSYSVARPITCHFONT();
  // The stock variable font does not count as a font of the kernel's own; in that case the
  // template's face is tried next.
  if (kernel && kernel != static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT))) return kernel;
  if (!(t.style & DS_SETFONT) || t.faceName.empty()) return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // Points become pixels, rounded to nearest: 8 points at 96 dpi give (768 + 36) / 72 = 11. The
  // minus sign asks for character height without internal leading.
  HFONT font = CreateFont(-((dpi * t.pointSize + 36) / 72), 0, 0, 0, 700, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, t.faceName.c_str());
  *owned = font != nullptr;
  return font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// Sets the dialog-unit base that UnitsX and UnitsY use, so it has to run before any conversion.
// The average width is that of the 52 letters, rounded down.
void MeasureFont(HFONT font) {
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, font);
  TEXTMETRIC tm{};
  GetTextMetrics(screen, &tm);
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  SIZE extent{};
  GetTextExtentPoint(screen, kLetters, 52, &extent);
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  rbn.charHeight = tm.tmHeight;
  rbn.charWidth = extent.cx / 52;
}

// A horizontal dialog unit is a quarter of the character width and a vertical one an eighth of its
// height. Adding half the divisor rounds: 50 units at width 7 give (350 + 2) / 4 = 88.
int UnitsX(int value) { return (value * rbn.charWidth + 2) / 4; }
int UnitsY(int value) { return (value * rbn.charHeight + 4) / 8; }

// Only the first replaced procedure is kept. The slot is shared, so the subclass procedures must
// be installed on controls whose original procedure is the same.
void Subclass(HWND control, WNDPROC procedure, WNDPROC* kept) {
  auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure)));
  if (!*kept) *kept = old;
}

// Reads the template, picks the font, sizes the ribbon and creates the controls, in that order,
// because every size depends on the measured font. False is returned only for an unreadable
// template; a control that cannot be created is left out.
bool RbnBuildControls(HWND ribbon, RibbonState* state, LPCSTR templateName) {
  Template t;
  if (!ReadTemplate(state->instance, templateName, &t)) return false;
  bool owned;
  state->font = RbnCreateFont(t, &owned);
  if (!owned && state->font != DLLGETVORNOSYSVARPITCHFONT()) state->font = nullptr;  // a stock font: not deleted
  // The controls get a usable font even when state->font was cleared. The handle passed to
  // WM_SETFONT has to outlive them, which is why the ribbon keeps its own font until WM_DESTROY.
  HFONT font = state->font ? state->font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  MeasureFont(font);
  state->height = static_cast<WORD>(UnitsY(t.cy));
  // The template's width is ignored: the ribbon spans the full screen width, and a narrower parent
  // clips it.
  MoveWindow(ribbon, UnitsX(t.x), UnitsY(t.y), GetSystemMetrics(SM_CXFULLSCREEN), state->height, FALSE);
  bool run = GetDlgCtrlID(ribbon) == RIBBON_RUN;
  for (const TemplateItem& it : t.items) {
    // A combo box of the ribbon is as tall as the ribbon allows; its list drops below it.
    int height = UnitsY(it.cy) * (it.className == "QZComboBox21" ? kComboListLines : 1);
    HWND control = CreateWindow(it.className.c_str(), it.text.c_str(), it.style | WS_CHILD, UnitsX(it.x), UnitsY(it.y),
                                UnitsX(it.cx), height, ribbon, reinterpret_cast<HMENU>(static_cast<uintptr_t>(it.id)),
                                state->instance, nullptr);
    if (!control) continue;
    SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    if (it.id == kNameEdit && ClassIs(control, "QZEdit21")) {
      SendMessage(control, EM_LIMITTEXT, kNameLimit, 0);
      Subclass(control, EDITSUBCLASSPROC, &rbn.editProc);
    } else if (ClassIs(control, "QZSpin")) {
      Subclass(control, SPINSUBCLASSPROC, &rbn.spinProc);
    } else if (it.className == "QZStatic21" && it.id != RBC_ROWSTATE && (it.style & WS_BORDER)) {
      Subclass(control, STATICSUBCLASSPROC, &rbn.staticProc);
    }
    // The same ids as the table in HintOf: on the run ribbon these buttons show a hint in the
    // status line. 112 is in neither.
    if (run && ((it.id >= 100 && it.id <= 111) || (it.id >= 113 && it.id <= 119))) {
      bool option = ClassIs(control, "QZOptionButton21");
      Subclass(control, BUTTONSUBCLASSPROC, option ? &rbn.optionProc : &rbn.buttonProc);
    }
  }
  return true;
}

// ---- Creation, painting, destruction ----

struct CreateRecord {
  HINSTANCE instance;
  LPCSTR templateName;
};

// Returning -1 makes CreateWindow fail, so CREATERIBBON gives null for a missing template or when
// memory runs out.
LRESULT RbnCreate(HWND ribbon, const CREATESTRUCT* cs) {
  auto* record = static_cast<const CreateRecord*>(cs->lpCreateParams);
  HLOCAL local = record ? LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, sizeof(RibbonState)) : nullptr;
  auto* state = local ? static_cast<RibbonState*>(LocalLock(local)) : nullptr;
  if (!state) return -1;
  state->instance = record->instance;
  // Starting with the ribbon's own id makes the first button the mouse reaches count as a change,
  // so its hint is written.
  state->hoverId = static_cast<WORD>(GetDlgCtrlID(ribbon));
  state->fontState.textColor = -1;
  // Stored before the controls are built, so that StateOf and RbnDestroy can find the block from
  // then on.
  SetWindowWord(ribbon, 0, HandleToWord(local));
  if (!RbnBuildControls(ribbon, state, record->templateName)) return -1;
  if (HWND kinds = GetDlgItem(ribbon, kKindCombo)) {
    char text[64];
    for (UINT id = IDS_FRT_RIBBONKINDFIRST; id < IDS_FRT_RIBBONKINDFIRST + 13; ++id)
      SendMessage(kinds, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(FormLoadString(id, text, sizeof text)));
    SendMessage(kinds, CB_SETCURSEL, 0, 0);
  }
  if (HWND faces = GetDlgItem(ribbon, kFaceCombo)) {
    HDC dc = GetDC(ribbon);
    state->fontNames = ToolsEnumFontNames(dc);
    ReleaseDC(ribbon, dc);
    // The block starts with a little-endian count, followed by names in fields of 32 bytes. Name
    // 2, for example, starts at byte 2 + 64 = 66.
    if (auto* list = state->fontNames ? static_cast<const BYTE*>(GlobalLock(state->fontNames)) : nullptr) {
      WORD count = static_cast<WORD>(list[0] | list[1] << 8);
      for (WORD i = 0; i < count; ++i) {
        // One byte longer than a field, so a name that fills all 32 bytes is still terminated.
        char face[33] = "";
        std::memcpy(face, list + 2 + 32 * i, 32);
        SendMessage(faces, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(face));
      }
      GlobalUnlock(state->fontNames);
    }
    // Nothing is selected until RBM_SETFONT names a face.
    SendMessage(faces, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
  if (HWND sizes = GetDlgItem(ribbon, kSizeCombo)) {
    SendMessage(sizes, CB_RESETCONTENT, 0, 0);
    for (const char* size : {"6", "8", "9", "10", "11", "12", "14", "15", "18", "24", "30", "36", "48"})
      SendMessage(sizes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(size));
    SendMessage(sizes, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("10"));
  }
  return 0;
}

void RbnPaint(HWND ribbon) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(ribbon, &ps);
  if (!dc) return;
  RECT client;
  GetClientRect(ribbon, &client);
  RibbonState* state = StateOf(ribbon);
  // The measured height, not the client area, places the bottom lines; the client height serves
  // only while no state or height exists.
  int height = state && state->height ? state->height : client.bottom;
  auto line = [&](int y, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveTo(dc, 0, y);
    LineTo(dc, client.right, y);
    // The pen has to leave the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
  };
  line(0, RGB(255, 255, 255));
  line(height - 2, GetSysColor(COLOR_BTNSHADOW));
  line(height - 1, RGB(0, 0, 0));
  EndPaint(ribbon, &ps);
}

void RbnDestroy(HWND ribbon) {
  auto local = WordToHandle<HLOCAL>(static_cast<WORD>(GetWindowWord(ribbon, 0)));
  RibbonState* state = local ? static_cast<RibbonState*>(LocalLock(local)) : nullptr;
  if (state) {
    // The kernel's font stays alive for its other users; only a font created for this ribbon is
    // deleted.
    if (state->font && state->font != DLLGETVORNOSYSVARPITCHFONT()) DeleteObject(state->font);
    if (state->fontNames) GlobalFree(state->fontNames);
    LocalUnlock(local);
    LocalFree(local);
  }
  // Clears the word so that a message arriving later gets null from StateOf and not a freed block.
  SetWindowWord(ribbon, 0, 0);
}

// ---- The design ribbon's font controls ----

void RbnReadFontControls(HWND ribbon, FomFontSummary* out) {
  RibbonState* state = StateOf(ribbon);
  std::memset(out, 0, sizeof *out);
  out->textColor = state ? state->fontState.textColor : -1;
  HWND faces = GetDlgItem(ribbon, kFaceCombo), sizes = GetDlgItem(ribbon, kSizeCombo);
  if (faces) {
    LRESULT at = SendMessage(faces, CB_GETCURSEL, 0, 0);
    if (at != CB_ERR) SendMessage(faces, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(out->faceName));
  }
  if (sizes) {
    LRESULT at = SendMessage(sizes, CB_GETCURSEL, 0, 0);
    char text[16] = "";
    if (at != CB_ERR) SendMessage(sizes, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    out->pointSize = static_cast<WORD>(std::atoi(text));
  }
  // The order matches ids 100 to 103, so id - kStyleFirst picks the field. RbnWriteFontControls
  // uses the same order.
  BYTE* styles[] = {&out->bold, &out->italic, &out->underline, &out->strikeout};
  for (WORD id = kStyleFirst; id <= kStyleLast; ++id)
    *styles[id - kStyleFirst] = static_cast<BYTE>(SendDlgItemMessage(ribbon, id, kQzGetCheck, 0, 0));
}

// A null summary disables the font controls and leaves their contents and the remembered state as
// they were.
void RbnWriteFontControls(HWND ribbon, const FomFontSummary* font) {
  WORD ids[] = {kFaceCombo, kSizeCombo, 100, 101, 102, 103};
  for (WORD id : ids)
    if (HWND c = GetDlgItem(ribbon, id)) EnableWindow(c, font != nullptr);
  RibbonState* state = StateOf(ribbon);
  if (!font || !state) return;
  // Remembered whole, so that a later RBM_GETFONT can hand back the text colour.
  state->fontState = *font;
  char size[16];
  std::snprintf(size, sizeof size, "%d", font->pointSize);
  // When the list reports no match the selection is cleared, so the box does not go on showing the
  // previous font's size. The face below is treated alike.
  if (SendDlgItemMessage(ribbon, kSizeCombo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(size)) ==
      CB_ERR)
    SendDlgItemMessage(ribbon, kSizeCombo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  if (!font->faceName[0] || SendDlgItemMessage(ribbon, kFaceCombo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                                               reinterpret_cast<LPARAM>(font->faceName)) == CB_ERR)
    SendDlgItemMessage(ribbon, kFaceCombo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  const BYTE styles[] = {font->bold, font->italic, font->underline, font->strikeout};
  for (WORD id = kStyleFirst; id <= kStyleLast; ++id) SendDlgItemMessage(ribbon, id, kQzSetCheck, styles[id - kStyleFirst], 0);
}

// ---- Commands of the controls ----

void RbnHookComboFocus(HWND ribbon, HWND child, WORD code) {
  if (code != kComboSetFocus || !child || (!ClassIs(child, "combobox") && !ClassIs(child, "QZComboBox21"))) return;
  HWND parent = GetParent(ribbon);
  // Hooking twice would store FRAMESUBCLASSPROC as its own predecessor and make it call itself
  // without end.
  if (!parent || rbn.hookedFrame) return;
  rbn.frameProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtr(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FRAMESUBCLASSPROC)));
  rbn.hookedFrame = parent;
}

// Packs lParam as handle in the low word and code in the high word, the 16-bit layout of
// WM_COMMAND that RIBBONPROC also unpacks.
void Forward(HWND ribbon, WPARAM wParam, WORD low, WORD high) {
  if (HWND parent = GetParent(ribbon)) SendMessage(parent, WM_COMMAND, wParam, MAKELONG(low, high));
}

// Translates control notifications for the parent: wParam usually carries the ribbon's id, and the
// high word says what happened, either the button's id or kFontChanged. Notifications matching no
// case end here, including a click on 111.
void RbnCommand(HWND ribbon, WORD id, HWND child, WORD code) {
  RbnHookComboFocus(ribbon, child, code);
  auto ribbonId = static_cast<WORD>(GetDlgCtrlID(ribbon));
  WORD self = HandleToWord(ribbon);
  // Ids 100 to 103 mean different things by ribbon. The label and run ribbons pass the button's id
  // on, the run ribbon with the button's handle in place of its own; elsewhere they are the font
  // style buttons and report kFontChanged.
  if (id >= 100 && id <= 103 && code == BN_CLICKED) {
    if (ribbonId == RIBBON_LABEL) return Forward(ribbon, ribbonId, self, id);
    if (ribbonId == RIBBON_RUN) return Forward(ribbon, ribbonId, HandleToWord(child), id);
    return Forward(ribbon, ribbonId, self, kFontChanged);
  }
  if (((id >= 104 && id <= 110) || (id >= 113 && id <= 119)) && code == BN_CLICKED)
    return Forward(ribbon, ribbonId, self, id);
  if ((id == kFaceCombo || id == kSizeCombo) && code == CBN_SELCHANGE) return Forward(ribbon, ribbonId, self, kFontChanged);
  if (id == kComboNotify && code == 1) return Forward(ribbon, 1, kComboNotify, 0);
}

// Climbs from the focus window, because the focus may sit in an edit inside a combo box and not in
// a direct child.
bool HasFocusInside(HWND ribbon) {
  for (HWND w = GetFocus(); w; w = GetParent(w))
    if (w == ribbon) return true;
  return false;
}

void DrawSunkenFrame(HWND window) {
  HDC dc = GetWindowDC(window);
  if (!dc) return;
  RECT r;
  GetWindowRect(window, &r);
  // A window device context has its origin at the window's own corner, so the screen rectangle is
  // moved to 0,0.
  OffsetRect(&r, -r.left, -r.top);
  HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old = SelectObject(dc, white);
  MoveTo(dc, r.right - 1, r.top);
  LineTo(dc, r.right - 1, r.bottom - 1);
  // LineTo leaves out its end point, so the line runs to left - 1 in order to paint column 0.
  LineTo(dc, r.left - 1, r.bottom - 1);
  SelectObject(dc, shadow);
  MoveTo(dc, r.left, r.bottom - 1);
  LineTo(dc, r.left, r.top);
  LineTo(dc, r.right, r.top);
  SelectObject(dc, old);
  DeleteObject(white);
  DeleteObject(shadow);
  ReleaseDC(window, dc);
}

// Falls back to DefWindowProc while no replaced procedure has been recorded.
LRESULT CallKept(WNDPROC kept, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return kept ? CallWindowProc(kept, w, m, wp, lp) : DefWindowProc(w, m, wp, lp);
}

// Text ids of the status line hints; 0 for a control without one.
WORD HintOf(WORD id) {
  static const struct {
    WORD id, text;
  } kHints[] = {{100, 342}, {101, 343}, {102, 344}, {103, 345}, {104, 346}, {105, 347}, {106, 348},
                {107, 351}, {108, 352}, {109, 353}, {110, 354}, {111, 355}, {113, 341}, {114, 349},
                {115, 350}, {116, 350}, {117, 7192}, {118, 7186}, {119, 7188}};
  for (const auto& h : kHints)
    if (h.id == id) return h.text;
  return 0;
}

// ---- Run-ribbon state ----

SqleStatement* StatementOf(FormObject* o) { return o ? static_cast<SqleStatement*>(o->statement) : nullptr; }

// Enumeration callback: a nonzero answer ends the walk under FOME_STOPONNONZERO, so one object
// with pending rows is enough.
LRESULT CALLBACK PendingStep(FormObject* o, LPARAM, LPARAM) {
  SqleStatement* s = StatementOf(o);
  return s && s->cacheId ? CacheHasPendingRows(s->cacheId) : 0;
}

void Enable(HWND ribbon, WORD id, bool on) {
  if (HWND c = GetDlgItem(ribbon, id)) EnableWindow(c, on);
}

// A row number as the statement keeps it: new rows are the high half of the word.
LONG SignedRow(LRESULT row) {
  auto r = static_cast<LONG>(row);
  // For example 0xFFFF becomes -1 and 0x8001 becomes -32767, while 5 and anything above 0xFFFF
  // stay as they are.
  return r >= 0x8000 && r <= 0xFFFF ? static_cast<SHORT>(r) : r;
}

}  // namespace

// ---- Exports ----

const RibbonBitmaps& RbnBitmaps() { return rbn.bitmaps; }

ATOM RBNINIT(HINSTANCE instance) {
  CtrlInit(31, -1);
  // The pictures are loaded with the button face colour of this moment, so they blend with the
  // ribbon's background.
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  rbn.bitmaps = {FormLoadBitmapWithColor(face, "deleted"), FormLoadBitmapWithColor(face, "edited"),
                 FormLoadBitmapWithColor(face, "inserted"), FormLoadBitmapWithColor(face, "empty")};
  WNDCLASS wc{};
  wc.lpfnWndProc = RIBBONPROC;
  // Room for the one word that holds the handle of RibbonState.
  wc.cbWndExtra = 2;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1));
  wc.lpszClassName = kClassName;
  return RegisterClass(&wc);
}

int RBNTERMINATE() {
  for (HBITMAP* b : {&rbn.bitmaps.deleted, &rbn.bitmaps.edited, &rbn.bitmaps.inserted, &rbn.bitmaps.empty}) {
    if (*b) DeleteObject(*b);
    *b = nullptr;
  }
  return 0;
}

// The record may live on the stack because WM_CREATE is handled before CreateWindow returns. The
// zero size is replaced when RbnBuildControls moves the window.
HWND CREATERIBBON(HWND parent, HINSTANCE instance, LPCSTR templateName, WORD childId) {
  CreateRecord record{instance, templateName};
  return CreateWindow(kClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                      reinterpret_cast<HMENU>(static_cast<uintptr_t>(childId)), FormModuleInstance(), &record);
}

extern "C" LRESULT CALLBACK RIBBONPROC(HWND ribbon, UINT message, WPARAM wParam, LPARAM lParam) {
  auto ribbonId = static_cast<WORD>(GetDlgCtrlID(ribbon));
  switch (message) {
    case WM_CREATE: return RbnCreate(ribbon, reinterpret_cast<const CREATESTRUCT*>(lParam));
    case WM_DESTROY:
      RbnDestroy(ribbon);
      return 0;
    case WM_PAINT:
      RbnPaint(ribbon);
      return 0;
    case WM_COMMAND:
      // A zero low word means that no control sent the command, as with a menu or an accelerator;
      // such commands are dropped.
      if (LOWORD(lParam))
        RbnCommand(ribbon, static_cast<WORD>(wParam), WordToHandle<HWND>(LOWORD(lParam)), HIWORD(lParam));
      return 0;
    case WM_CTLCOLOR:
      if (HIWORD(lParam) == CTLCOLOR_STATIC) {
        // The row-state picture and the labels sit on the ribbon's face.
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
      }
      if (HIWORD(lParam) == CTLCOLOR_LISTBOX) {
        HWND control = WordToHandle<HWND>(LOWORD(lParam));
        // Restricts the ribbon's colours to a control that has a child with id 1001; other list
        // boxes get the default colours.
        if (control && GetDlgItem(control, 1001)) {
          auto dc = reinterpret_cast<HDC>(wParam);
          SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
          SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
          POINT origin{0, 0};
          ClientToScreen(ribbon, &origin);
          // A pattern brush is laid out from the device context's brush origin, so the origin is
          // derived from the ribbon's position before the brush is returned.
          SetBrushOrg(dc, origin.x, origin.y);
          return reinterpret_cast<LRESULT>(formModule.faceBrush ? formModule.faceBrush : GetSysColorBrush(COLOR_BTNFACE));
        }
      }
      return DefWindowProc(ribbon, message, wParam, lParam);
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      return dis && dis->CtlType == ODT_BUTTON ? CtrlOwnerDraw(dis) : FALSE;
    }
    case WM_MOUSEMOVE:
      if (ribbonId == RIBBON_RUN) {
        // Back on the bare ribbon: resetting the id lets the same button show its hint again when
        // the mouse returns to it. The call below writes text id 0 to the status line.
        if (RibbonState* state = StateOf(ribbon)) state->hoverId = ribbonId;
        STRGWRITETEXT(ribbon, FormModuleInstance(), STRG_STATUS, nullptr, 0, 0, 0);
      }
      return 0;
    case WM_PARENTNOTIFY:
      // A click on a child control activates the form just as a click on the bare ribbon does;
      // other parent notifications are ignored.
      if (LOWORD(wParam) != WM_LBUTTONDOWN) return 0;
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (HWND parent = GetParent(ribbon)) FormActivateForm(parent);
      return 0;
    case RBM_GETNAMELENGTH: return GetWindowTextLength(GetDlgItem(ribbon, kNameEdit));
    case RBM_GETNAME: {
      HWND edit = GetDlgItem(ribbon, kNameEdit);
      // wParam is the size of the caller's buffer, lParam the buffer; without either the edit or
      // the buffer the length returned is 0.
      return edit && lParam ? GetWindowText(edit, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam)) : 0;
    }
    case RBM_SETNAME: {
      HWND edit = GetDlgItem(ribbon, kNameEdit);
      if (!edit) return 0;
      LPCSTR name = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
      SetWindowText(edit, name);
      // Selected with the caret at its start: a name longer than the box shows its
      // beginning, not a tail that reads like another name.
      SendMessage(edit, EM_SETSEL, 0, MAKELONG(std::strlen(name), 0));
      auto next = reinterpret_cast<HWND>(wParam);
      // The focus moves on only if it is in the name box, so setting a name from elsewhere does
      // not disturb the user's place.
      if (next && IsWindow(next) && GetFocus() == edit) SetFocus(next);
      return 1;
    }
    case RBM_GETFONT:
      if (lParam) RbnReadFontControls(ribbon, reinterpret_cast<FomFontSummary*>(lParam));
      return lParam != 0;
    case RBM_SETFONT:
      if (ribbonId == RIBBON_LABEL) return 0;
      RbnWriteFontControls(ribbon, reinterpret_cast<const FomFontSummary*>(lParam));
      return 1;
    case RBM_SETROWSTATE: {
      if (ribbonId != RIBBON_RUN) return 0;
      // Any other value, including the 0 that FrtRowStateOf gives for an unchanged row, shows the
      // empty picture.
      HBITMAP picture = wParam == RBN_ROWCHANGED  ? rbn.bitmaps.edited
                        : wParam == RBN_ROWNEW    ? rbn.bitmaps.inserted
                        : wParam == RBN_ROWDELETED ? rbn.bitmaps.deleted
                                                   : rbn.bitmaps.empty;
      HWND indicator = GetDlgItem(ribbon, RBC_ROWSTATE);
      if (!indicator) return 0;
      CtrlSetBitmap(indicator, picture);
      InvalidateRect(indicator, nullptr, TRUE);
      return 1;
    }
    case RBM_DELETECHAR: {
      HWND edit = GetDlgItem(ribbon, kNameEdit);
      // Answers 0 when the name box lacks the focus, so the caller can tell that the key was not
      // used here.
      if (!edit || GetFocus() != edit) return 0;
      auto selection = static_cast<DWORD>(SendMessage(edit, EM_GETSEL, 0, 0));
      // With no selection the character behind the caret is selected first: a caret at 3 becomes
      // the selection 3 to 4, which the empty replacement then deletes.
      if (LOWORD(selection) == HIWORD(selection))
        SendMessage(edit, EM_SETSEL, 0, MAKELONG(LOWORD(selection), LOWORD(selection) + 1));
      SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
      return 1;
    }
    case RBM_HASFOCUS: return HasFocusInside(ribbon) ? 1 : 0;
    case KDM_ROWSTATE:
      if (HWND parent = GetParent(ribbon)) return SendMessage(parent, message, wParam, lParam);
      return 0;
    case 1027:
    case 1028:
    case 1029: return 0;
    default: return DefWindowProc(ribbon, message, wParam, lParam);
  }
}

extern "C" LRESULT CALLBACK EDITSUBCLASSPROC(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND parent = GetParent(edit);
  // The procedure serves a free-standing edit and one inside a combo box; Enter, Escape and Tab
  // are handled differently for the two.
  bool inCombo = parent && (ClassIs(parent, "combobox") || ClassIs(parent, "QZComboBox21"));
  switch (message) {
    case WM_KEYDOWN:
      if (wParam == VK_RETURN && !inCombo) {
        HWND ribbon = RibbonOf(edit);
        if (ribbon && GetParent(ribbon))
          PostMessage(GetParent(ribbon), WM_COMMAND, GetDlgCtrlID(ribbon), MAKELONG(HandleToWord(ribbon), kEditNameEntered));
        return 0;
      }
      if (inCombo && wParam == VK_ESCAPE) {
        PostMessage(parent, WM_COMMAND, GetDlgCtrlID(edit), MAKELONG(HandleToWord(edit), kComboEscape));
      } else if (inCombo && wParam == VK_TAB) {
        PostMessage(parent, WM_NEXTDLGCTL, 0, 0);
      }
      break;
    case WM_CHAR:
      // Enter in a combo box is reported to the combo's parent here and swallowed, because a
      // single-line edit would beep at the character.
      if (inCombo && wParam == VK_RETURN) {
        if (HWND owner = GetParent(parent))
          PostMessage(owner, WM_COMMAND, GetDlgCtrlID(parent), MAKELONG(HandleToWord(parent), 0));
        return 0;
      }
      break;
    case WM_NCPAINT: {
      // The original procedure paints its border first; the sunken frame has to go on top of it.
      LRESULT r = CallKept(rbn.editProc, edit, message, wParam, lParam);
      DrawSunkenFrame(edit);
      return r;
    }
    default: break;
  }
  return CallKept(rbn.editProc, edit, message, wParam, lParam);
}

extern "C" LRESULT CALLBACK STATICSUBCLASSPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT r = CallKept(rbn.staticProc, window, message, wParam, lParam);
  if (message == WM_NCPAINT) DrawSunkenFrame(window);
  return r;
}

extern "C" LRESULT CALLBACK SPINSUBCLASSPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT r = CallKept(rbn.spinProc, window, message, wParam, lParam);
  if (message == WM_NCPAINT) DrawSunkenFrame(window);
  return r;
}

extern "C" LRESULT CALLBACK BUTTONSUBCLASSPROC(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  // The slot is chosen by window class, by the same test RbnBuildControls used to fill it. A
  // mix-up would run a button on the other class's procedure.
  WNDPROC kept = ClassIs(button, "QZOptionButton21") ? rbn.optionProc : rbn.buttonProc;
  if (message == WM_MOUSEMOVE) {
    HWND ribbon = GetParent(button);
    RibbonState* state = ribbon ? StateOf(ribbon) : nullptr;
    auto id = static_cast<WORD>(GetDlgCtrlID(button));
    // Mouse moves arrive in streams; the status line is written only when the mouse reaches
    // another button.
    if (state && state->hoverId != id) {
      state->hoverId = id;
      Status(ribbon, HintOf(id));
    }
  }
  return CallKept(kept, button, message, wParam, lParam);
}

extern "C" LRESULT CALLBACK FRAMESUBCLASSPROC(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
  // Copied first, because the module field is cleared before this call is over.
  WNDPROC kept = rbn.frameProc;
  if (message == WM_SETCURSOR) rbn.lastUnderCursor = reinterpret_cast<HWND>(wParam);
  // Three signs that the user is leaving the combo box: a mouse press in a child of the frame,
  // deactivation (wParam 0), or a system command.
  bool leave = (message == WM_PARENTNOTIFY && LOWORD(wParam) == WM_LBUTTONDOWN) ||
               (message == WM_ACTIVATE && wParam == 0) || message == WM_SYSCOMMAND;
  if (leave) {
    HWND focus = GetFocus();
    HWND under = rbn.lastUnderCursor;
    // The hook stays while the user points at the focused control or at its parent, the case of a
    // combo box whose inner edit has the focus.
    if (!focus || (focus != under && GetParent(focus) != under)) {
      // The frame gets its own procedure back before the message is passed on, and both fields are
      // cleared so that the next combo box focus can hook again.
      SetWindowLongPtr(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(kept));
      LRESULT r = CallKept(kept, frame, message, wParam, lParam);
      rbn.frameProc = nullptr;
      rbn.hookedFrame = nullptr;
      // The focus goes where the user pointed, away from the ribbon's list.
      if (under && IsWindow(under)) SetFocus(under);
      return r;
    }
  }
  return CallKept(kept, frame, message, wParam, lParam);
}

// ---- Run-ribbon state, browse and edit ----

WORD FrtRowStateOf(WORD flags) {
  if (flags & ROW_DELETED) return RBN_ROWDELETED;
  if (flags & ROW_INSERTED) return RBN_ROWNEW;
  if (flags & ROW_UPDATED) return RBN_ROWCHANGED;
  return 0;
}

void FrtShowRowState(FormDocument* document) {
  if (!document || !document->runRibbon || !IsWindow(document->runRibbon)) return;
  SqleStatement* s = document->form ? SqleGetObjectQuery(document->form, nullptr) : nullptr;
  WORD flags = 0;
  // Each flag is asked for separately. Without a statement the flags stay 0 and the empty picture
  // is shown.
  for (WORD bit : {WORD(ROW_DELETED), WORD(ROW_INSERTED), WORD(ROW_UPDATED)})
    if (s && SqleSend(s, SQLEM_TESTROWFLAGS, bit, 0)) flags |= bit;
  SendMessage(document->runRibbon, RBM_SETROWSTATE, FrtRowStateOf(flags), 0);
}

// Refreshes the groups of buttons named in mask and leaves the other groups as they are. The row
// picture is refreshed in any case.
void FrtUpdateRunRibbon(FormDocument* document, WORD mask) {
  if (!document || !document->form || !document->runRibbon || !IsWindow(document->runRibbon)) return;
  HWND ribbon = document->runRibbon;
  FormObject* form = document->form;
  SqleStatement* s = SqleGetObjectQuery(form, nullptr);
  auto access = s ? static_cast<WORD>(SqleSend(s, SQLEM_GETACCESS, 0, 0)) : 0;
  bool rows = s && SqleGetInfo(s, 5) != 0;
  // Rows can be neither added nor deleted in browse or query-by-example mode, whatever access the
  // statement grants.
  bool blocked = (document->flagsA & (FORMA_BROWSE | FORMA_QBE)) != 0;
  bool readOnly = (document->flagsB & FORMB_NOEDIT) != 0;
  bool newRowsView = (document->flagsA & FORMA_DETAILROW) != 0;
  if (mask & FRT_RIBBON_MODE) {
    Enable(ribbon, RBC_EDIT, !readOnly);
    // Offered only for a form on a single table whose query has rows.
    Enable(ribbon, RBC_TOGGLE, !FrtHasSeveralTables(form) && FrtQueryHasRows(form));
  }
  if (mask & FRT_RIBBON_APPLY) {
    bool pending = FomEnumObjects(form, nullptr, TRUE, PendingStep, 0, 0,
                                  FOME_INCLUDESELF | FOME_HASCHILDREN | FOME_STOPONNONZERO | FOME_WINDOWED) != 0;
    Enable(ribbon, RBC_APPLY, pending);
    Enable(ribbon, RBC_DISCARD, pending);
  }
  if (mask & FRT_RIBBON_ROWS) {
    Enable(ribbon, RBC_ADDROW, s && !blocked && (access & kAccessInsert));
    Enable(ribbon, RBC_DELETEROW, s && !blocked && rows && (access & kAccessDelete));
    FormObject* source = FrtCountContainers(form) ? FrtGetDataSource(form) : nullptr;
    SqleStatement* detail = source ? SqleGetObjectQuery(source, nullptr) : nullptr;
    // A source that shares the form's own statement is no separate detail, so the detail buttons
    // stay disabled.
    if (detail == s) detail = nullptr;
    auto detailAccess = detail ? static_cast<WORD>(SqleSend(detail, SQLEM_GETACCESS, 0, 0)) : 0;
    bool detailRows = detail && SqleGetInfo(detail, 5) != 0;
    Enable(ribbon, RBC_ADDDETAILROW, detail && !blocked && (detailAccess & kAccessInsert));
    Enable(ribbon, RBC_DELETEDETAILROW, detail && !blocked && !newRowsView && detailRows && (detailAccess & kAccessDelete));
  }
  // NOMOVES wins when both bits are set.
  if (mask & FRT_RIBBON_NOMOVES) {
    for (WORD id = RBC_FIRSTROW; id <= RBC_LASTROW; ++id) Enable(ribbon, id, false);
  } else if (mask & FRT_RIBBON_MOVES) {
    if (newRowsView && FrtHasSeveralTables(form)) {
      for (WORD id = RBC_FIRSTROW; id <= RBC_LASTROW; ++id) Enable(ribbon, id, false);
    } else {
      LONG row = s ? SignedRow(SqleSend(s, SQLEM_GETROW, 0, 0)) : 0;
      bool last = s && SqleSend(s, SQLEM_ISLASTROW, row, 0);
      // Row numbers below 0 are new rows: at -1 the first-row button is enabled but the
      // previous-row button is not. At row 0 both are disabled.
      Enable(ribbon, RBC_FIRSTROW, s && row != 0 && rows);
      Enable(ribbon, RBC_PREVIOUSROW, row > 0 && rows);
      Enable(ribbon, RBC_NEXTROW, !last && rows);
      Enable(ribbon, RBC_LASTROW, !last && rows);
    }
  }
  // The picture follows every move, edit and apply, all of which come here.
  FrtShowRowState(document);
}

// Switches the document between browse and edit mode. The flag is changed before the fields and
// buttons are refreshed, because their state is derived from it.
void FrtSetBrowseMode(HWND window, BOOL browse, BOOL force) {
  FormDocument* document = FormDocumentOf(window);
  // The window may belong to an object inside the form; its document is then found through that
  // object.
  if (!document) document = FrtGetObjectDocument(FrtFindObjectByWindow(window));
  if (!document || !document->form) return;
  HWND documentWindow = document->documentWindow;
  // Without force, a request for the mode already in effect does nothing.
  if (!force && ((document->flagsA & FORMA_BROWSE) != 0) == (browse != FALSE)) return;
  // A document that may not be edited is turned to browse mode even when edit mode was asked for.
  if (document->flagsB & FORMB_NOEDIT) browse = TRUE;
  // Edit mode needs the edit token, which is requested only if not yet held. Refusal tells the
  // user and falls back to browse mode; any answer other than refused or granted leaves the mode
  // as it was.
  if (!browse && !(document->flagsB & FORMB_EDITTOKEN)) {
    DWORD answer = DOCGETEDITTOKEN(documentWindow, document->database, formModule.typeIndex, kFormDocumentType);
    if (LOWORD(answer) == EDITTOKEN_REFUSED) {
      STRGWRITETEXT(documentWindow, FormModuleInstance(), STRG_MESSAGEBOX5, nullptr, IDS_FORM_ERRORCAPTION,
                    IDS_FRT_EDITBUSY, MB_OK | MB_ICONSTOP);
      browse = TRUE;
    } else if (LOWORD(answer) == EDITTOKEN_GRANTED) {
      document->flagsB |= FORMB_EDITTOKEN;
    } else {
      return;
    }
  }
  if (browse)
    document->flagsA |= FORMA_BROWSE;
  else
    document->flagsA &= ~FORMA_BROWSE;
  if (document->runRibbon && IsWindow(document->runRibbon)) {
    CheckDlgButton(document->runRibbon, RBC_EDIT, browse ? 0 : 1);
    CheckDlgButton(document->runRibbon, RBC_BROWSE, browse ? 1 : 0);
  }
  FrtUpdateFieldStates(document->form, TRUE);
  if (!browse) {
    FrtFocusFirstField(document->form);
    DGTLSETDOCMODELESS(document->formWindow, formModule.typeIndex);
  } else {
    DGTLSETDOCMODELESS(nullptr, formModule.typeIndex);
  }
  // Adding and deleting rows depends on the browse flag just changed, so these buttons are
  // recomputed at once.
  FrtUpdateRunRibbon(document, FRT_RIBBON_ROWS | FRT_RIBBON_APPLY);
}

// Answers 0 when no token was held, 1 when it was given up, and 2 when the pending edits were not
// settled; in that last case token and mode are kept.
LRESULT FrtReleaseEditToken(HWND window) {
  constexpr UINT kFlashTimer = 1, kFlashMs = 500;
  FormDocument* document = FormDocumentOf(window);
  if (!document || !(document->flagsB & FORMB_EDITTOKEN)) return 0;
  // The window flashes while the user is asked about its pending edits.
  SetTimer(window, kFlashTimer, kFlashMs, nullptr);
  BOOL settled = FrtCheckPendingEdits(window, document->form, TRUE);
  KillTimer(window, kFlashTimer);
  // Puts the title bar back to its normal look, in whichever phase the timer left it.
  FlashWindow(window, FALSE);
  document->flagsB &= ~FORMB_FLASH;
  if (!settled) return 2;
  document->flagsB &= ~FORMB_EDITTOKEN;
  // Forced, so that fields and buttons are refreshed even if the document was already in browse
  // mode. The token flag is cleared first.
  FrtSetBrowseMode(window, TRUE, TRUE);
  return 1;
}
