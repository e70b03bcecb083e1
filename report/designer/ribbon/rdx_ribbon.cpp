// The format ribbon: building its controls on the design window, laying them out,
// showing and hiding them, filling their lists and showing the selection's common
// format in them.
#include "report/designer/canvas/rdx_canvas.h"
#include "report/designer/ribbon/rdx_ribbon.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/ctrllib/ctrllib.h"
#include "platform/toolslib/toolslib.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/rptdsgn.h"
#include "platform/exprlib/exprlib.h"
#include "report/engine/rpteng.h"

namespace {

// Builds the format ribbon as child windows of the design window and keeps it in step with the
// selection. ComputeLayout measures the boxes once, RdxCreateRibbon makes the controls from a
// table and fills their lists, and RdxShowRibbon switches them on and off. RdxRefreshRibbon then
// reduces the selection to common values and writes these, or the report's defaults, into the
// controls. Control windows sit in the instance's ribbonControls, indexed by control id less
// RDX_RIBBONFIRSTID, while the layout is shared by all instances. Lists must be filled before a
// value is selected in them.
constexpr int kButtonWidth = 24, kButtonHeight = 22;

// Positions of the controls and labels, measured once per process in the ribbon font.
struct ControlBox {
  int x = 0, y = 0, width = 0, height = 0;
  int right() const { return x + width; }
};
struct RibbonLayout {
  bool made = false;
  // Indexed by control id less RDX_RIBBONFIRSTID. The entries of the ruler and its zero button
  // stay empty, because CreateControl asks for their rectangles per instance.
  ControlBox box[RDX_RIBBONCONTROLS];
  int labelX[4] = {};  // position, width, content, format: where each label is drawn
};
RibbonLayout g_layout;

constexpr UINT kLabelIds[4] = {IDS_RDX_LABELPOSITION, IDS_RDX_LABELWIDTH, IDS_RDX_LABELCONTENT, IDS_RDX_LABELFORMAT};
constexpr int kLabelY[4] = {5, 5, 29, 29};

ControlBox& Box(WORD id) { return g_layout.box[id - RDX_RIBBONFIRSTID]; }

std::string LoadText(UINT id) {
  // A string longer than 127 characters is cut, and a missing one gives an empty label.
  char buf[128] = {};
  LoadString(RdxLibrary().module, id, buf, sizeof buf);
  return buf;
}

int TextWidth(HDC dc, const std::string& s) {
  SIZE size{};
  GetTextExtentPoint(dc, s.c_str(), static_cast<int>(s.size()), &size);
  return size.cx;
}

// Works from left to right, each box starting from the right edge of the one before, so the order
// of the assignments matters. Everything is measured in the ribbon font, which RdxPaintRibbon also
// uses for the labels.
void ComputeLayout(HWND design) {
  HDC dc = GetDC(design);
  HGDIOBJ old = SelectObject(dc, RdxLibrary().ribbonFont);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  const int H = tm.tmHeight, V = GetSystemMetrics(SM_CXVSCROLL);
  auto T = [&](const std::string& s) { return TextWidth(dc, s); };
  std::string label[4];
  for (int i = 0; i < 4; ++i) label[i] = LoadText(kLabelIds[i]);

  // Row 1: position, width, font, size, alignment and styles.
  int base = 1;
  g_layout.labelX[0] = base + 4;
  // Wide enough for the longer of a sample number and the word Linked, plus 8 pixels for the
  // edges.
  Box(IDC_RIBBON_POSITION) = {base + T(label[0]) + 1, 2, std::max(T("99.999"), T("Linked")) + 8, H + 5};
  base = Box(IDC_RIBBON_POSITION).right() + 2;
  g_layout.labelX[1] = base + 4;
  // A combo box's height includes its dropped list, so 5 and 10 text heights set the length of the
  // list and not of the closed box.
  Box(IDC_RIBBON_WIDTH) = {base + T(label[1]) + 1, 2, T("Dynamic") + V + 18, 5 * H};
  Box(IDC_RIBBON_FONT) = {Box(IDC_RIBBON_WIDTH).right() + 6, 2, T("XTTX New Times Roman") + V + 8, 10 * H};
  Box(IDC_RIBBON_SIZE) = {Box(IDC_RIBBON_FONT).right() + 4, 2, T(" 999.9 ") + V + 11, 10 * H};
  int x = Box(IDC_RIBBON_SIZE).right() + 4;
  for (WORD id = IDC_RIBBON_LEFT; id <= IDC_RIBBON_STRIKEOUT; ++id) {
    Box(id) = {x, 2, kButtonWidth, kButtonHeight};
    // The alignment buttons touch each other, and 4 extra pixels set them off from the styles.
    // Example: left at 500 gives centre 524, right 548 and bold 576.
    x += id == IDC_RIBBON_RIGHT ? 28 : kButtonWidth;
  }
  // A narrow screen takes the excess off the font combo and everything right of it.
  int excess = Box(IDC_RIBBON_STRIKEOUT).x + 27 - GetSystemMetrics(SM_CXFULLSCREEN);
  if (excess > 0) {
    // Example: strikeout at 640 on a screen 640 wide gives an excess of 667 - 640 = 27. The font
    // combo becomes 27 narrower and the controls from size to strikeout move 27 to the left.
    Box(IDC_RIBBON_FONT).width -= excess;
    for (WORD id = IDC_RIBBON_SIZE; id <= IDC_RIBBON_STRIKEOUT; ++id) Box(id).x -= excess;
  }

  // Row 2: content with the editor button, format picture.
  base = 1;
  g_layout.labelX[2] = base + 4;
  ControlBox& editor = Box(IDC_RIBBON_EDITOR);
  // Row 2 hangs on row 1: the editor button ends where the font combo ends, so it is placed only
  // after the narrow-screen correction.
  editor = {Box(IDC_RIBBON_FONT).right() - 64, H / 2 + 21, 64, 16};
  ControlBox& content = Box(IDC_RIBBON_CONTENT);
  content.x = base + T(label[2]) + 1;
  content.y = 26;
  // The content combo takes what is left between its label and the editor button, less a gap of 6
  // pixels.
  content.width = editor.x - 6 - content.x;
  content.height = 132;
  base = editor.right() + 2;
  g_layout.labelX[3] = base + 4;
  ControlBox& format = Box(IDC_RIBBON_FORMAT);
  format.x = base + T(label[3]) + 1;
  format.y = 26;
  // Ends flush with the last button of row 1.
  format.width = Box(IDC_RIBBON_STRIKEOUT).right() - format.x;
  format.height = 132;

  SelectObject(dc, old);
  ReleaseDC(design, dc);
  g_layout.made = true;
}

struct ControlKind {
  WORD id;
  const char* cls;
  DWORD style;
  const char* caption;
  int limit;  // 0: none
};
// Creation order matters: it is the windows' z-order and the subclassing order.
const ControlKind kControls[] = {
    {IDC_RIBBON_POSITION, "QZEdit21", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, "", 10},
    {IDC_RIBBON_WIDTH, "QZComboBox21", WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN, "", 7},
    {IDC_RIBBON_FONT, "QZComboBox21", WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | CBS_SORT, "", 0},
    {IDC_RIBBON_SIZE, "QZComboBox21", WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN, "", 6},
    {IDC_RIBBON_LEFT, "QZOptionButton21", WS_GROUP | WS_TABSTOP, "adjustl|0x00c0c0c0", 0},
    {IDC_RIBBON_CENTRE, "QZOptionButton21", 0, "adjustc|0x00c0c0c0", 0},
    {IDC_RIBBON_RIGHT, "QZOptionButton21", WS_GROUP, "adjustr|0x00c0c0c0", 0},
    {IDC_RIBBON_BOLD, "QZOptionButton21", WS_TABSTOP | QZBS_TOGGLE, "bold|0x00c0c0c0", 0},
    {IDC_RIBBON_ITALIC, "QZOptionButton21", WS_TABSTOP | QZBS_TOGGLE, "italic|0x00c0c0c0", 0},
    {IDC_RIBBON_UNDERLINE, "QZOptionButton21", WS_TABSTOP | QZBS_TOGGLE, "underln|0x00c0c0c0", 0},
    {IDC_RIBBON_STRIKEOUT, "QZOptionButton21", WS_TABSTOP | QZBS_TOGGLE, "strike|0x00c0c0c0", 0},
    {IDC_RIBBON_CONTENT, "QZComboBox21", WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL, "", 0},
    {IDC_RIBBON_EDITOR, "QZCommandButton21", 0, "editor|0x00c0c0c0", 0},
    {IDC_RIBBON_FORMAT, "QZComboBox21", WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL, "", 64},
    {IDC_RIBBON_RULER, "Orvek:Ruler21", 0, "", 0},
    {IDC_RIBBON_RULERZERO, "QZOptionButton21", WS_TABSTOP | QZBS_TOGGLE, "rulzero|0x00ffffff", 0},
};

bool IsButton(WORD id) { return (id >= IDC_RIBBON_LEFT && id <= IDC_RIBBON_STRIKEOUT) || id == IDC_RIBBON_EDITOR || id == IDC_RIBBON_RULERZERO; }
bool IsCombo(WORD id) {
  return id == IDC_RIBBON_WIDTH || id == IDC_RIBBON_FONT || id == IDC_RIBBON_SIZE || id == IDC_RIBBON_CONTENT ||
         id == IDC_RIBBON_FORMAT;
}

// Answers a reference, so RdxCreateRibbon can store the new window through it. The id is not
// checked and has to be one of the ribbon's.
HWND& Slot(DesignerInstance* inst, WORD id) { return inst->ribbonControls[id - RDX_RIBBONFIRSTID]; }

HWND CreateControl(DesignerInstance* inst, const ControlKind& kind) {
  ControlBox b = Box(kind.id);
  if (kind.id == IDC_RIBBON_RULER || kind.id == IDC_RIBBON_RULERZERO) {
    RECT rc = kind.id == IDC_RIBBON_RULER ? RdxRulerRect(inst) : RdxRulerZeroRect(inst);
    b = {rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top};
  }
  // Buttons load their bitmaps from the module that creates them.
  HINSTANCE module = IsButton(kind.id) ? RdxLibrary().module : inst->creatorInstance;
  CtrlRulerCreate param = RdxRulerCreateParam(inst);
  // Created without WS_VISIBLE; the windows stay hidden until RdxShowRibbon shows them together.
  // Only the ruler gets creation data.
  HWND w = CreateWindow(kind.cls, kind.caption, WS_CHILD | kind.style, b.x, b.y, b.width, b.height,
                        inst->designWindow, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kind.id)), module,
                        kind.id == IDC_RIBBON_RULER ? &param : nullptr);
  if (!w) return nullptr;
  if (!IsButton(kind.id) && kind.id != IDC_RIBBON_RULER)
    SendMessage(w, WM_SETFONT, reinterpret_cast<WPARAM>(RdxLibrary().ribbonFont), 0);
  // The position field is a plain edit and the other limited controls are combos, hence the two
  // messages.
  if (kind.limit) SendMessage(w, kind.id == IDC_RIBBON_POSITION ? EM_LIMITTEXT : CB_LIMITTEXT, kind.limit, 0);
  return w;
}

// Band windows take the ruler by this message.
constexpr WORD kBandTakeRuler = 1027;

LONG Printable(const DesignerInstance* inst) {
  RdxReportPage page = RdxRibbonReportPage(inst);
  return page.pageWidth - page.left - page.right;
}

void SetText(HWND w, const char* text) {
  // Text that is already shown is not set again, which spares the control a needless update.
  char now[96] = {};
  GetWindowText(w, now, sizeof now);
  if (std::strcmp(now, text) != 0) SetWindowText(w, text);
}

// A measurement in the report's unit: centimetres, or inches with 3 decimals.
std::string Measure(const DesignerInstance* inst, LONG value) {
  char buf[32] = {};
  if (inst->units)
    ToolsFormatMetric(value, 0, buf);
  else
    ToolsFormatScaled(value, 0, buf, 3);
  return buf;
}

// The common values of the selected fields; kDiffers where they differ.
constexpr SHORT kDiffers = -9;
// Differences are marked in three ways: kDiffers in the numbers, an empty string in face and
// format, and -1 in expr. Whoever receives the summary owns the tabs block and must free it.
struct FieldSummary {
  WORD visited = 0, fields = 0, backgroundTexts = 0;
  char face[LF_FACESIZE] = {};
  char format[64] = {};
  SHORT pointSize = 0, bold = 0, italic = 0, strikeout = 0, underline = 0;
  SHORT position = 0;  // the x code: -1 linked
  LONG left = 0;
  SHORT width = 0;  // -1 dynamic, -2 maximum
  LONG right = 0;
  SHORT align = 0;
  SHORT expr = 0;  // -1 when the fields differ
  HLOCAL tabs = 0;  // common tab stops
};

// Once the values differ the result stays kDiffers. Example: sizes 1000, 1000, 1200 give 1000,
// 1000, -9.
void Merge(SHORT* value, SHORT v) {
  if (*value != v) *value = kDiffers;
}

// The tab stops of a field in a new local block, or 0 when it has none.
HLOCAL ReadTabs(DesignerInstance* inst, WORD field) {
  // The caller frees the block. A count of 0 or less, a failed allocation and a failed lock all
  // look like a field without tab stops.
  SHORT count = static_cast<SHORT>(SendMessage(inst->engineWindow, RPXM_GETFIELDTABCOUNT, field, 0));
  if (count <= 0) return 0;
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, RPX_TABBLOCKSIZE(count));
  if (!h) return 0;
  auto* p = static_cast<RpxTabBlock*>(LocalLock(h));
  if (!p) {
    LocalFree(h);
    return 0;
  }
  p->count = count;
  SendMessage(inst->engineWindow, RPXM_GETFIELDTABS, field, reinterpret_cast<LPARAM>(p));
  LocalUnlock(h);
  return h;
}

bool SameTabs(HLOCAL a, HLOCAL b) {
  auto* pa = static_cast<const RpxTabBlock*>(LocalLock(a));
  auto* pb = static_cast<const RpxTabBlock*>(LocalLock(b));
  // The counts are compared first, so memcmp never reads past the shorter block. A null handle
  // locks to null and makes the answer false.
  bool same = pa && pb && pa->count == pb->count && std::memcmp(pa, pb, RPX_TABBLOCKSIZE(pa->count)) == 0;
  if (pa) LocalUnlock(a);
  if (pb) LocalUnlock(b);
  return same;
}

// The first selected field supplies the starting values and then every selected field is merged
// into them, the first one included, which changes nothing. When the first field can't be read,
// the summary stays at its zero values.
FieldSummary SummariseFields(DesignerInstance* inst) {
  FieldSummary s;
  HWND engine = inst->engineWindow;
  RpxFieldInfo first{};
  if (!SendMessage(engine, RPXM_GETFIELDINFO, RdxFirstSelectedOfKind(inst, RPXK_FIELD), reinterpret_cast<LPARAM>(&first)))
    return s;
  std::memcpy(s.face, first.font.lfFaceName, LF_FACESIZE);
  s.face[LF_FACESIZE - 1] = 0;
  std::memcpy(s.format, first.format, sizeof s.format);
  s.format[63] = 0;
  s.pointSize = first.font.lfHeight;
  s.bold = first.font.lfWeight == FW_BOLD;
  s.italic = first.font.lfItalic != 0;
  s.underline = first.font.lfUnderline != 0;
  s.strikeout = first.font.lfStrikeOut != 0;
  s.align = static_cast<SHORT>(first.align);
  s.position = first.x;
  s.left = first.left;
  s.width = first.width;
  s.right = first.right;
  s.expr = static_cast<SHORT>(first.expr);
  bool tabsLost = false;
  RdxForEachSelectedId(inst, [&](WORD id) {
    // Counts every selected object, whatever its kind; fields counts only those that could be read
    // as fields.
    ++s.visited;
    RpxKindInfo kind{};
    SendMessage(engine, RPXM_GETKIND, id, reinterpret_cast<LPARAM>(&kind));
    if (kind.kind != RPXK_FIELD) return;
    RpxFieldInfo f{};
    if (!SendMessage(engine, RPXM_GETFIELDINFO, id, reinterpret_cast<LPARAM>(&f))) return;
    ++s.fields;
    if (f.flags & 1) ++s.backgroundTexts;
    // An emptied face differs from any real face name, so it stays empty for the rest of the loop.
    // The format works the same way.
    if (std::strncmp(s.face, f.font.lfFaceName, LF_FACESIZE) != 0) s.face[0] = 0;
    if (std::strncmp(s.format, f.format, 64) != 0) s.format[0] = 0;
    Merge(&s.pointSize, f.font.lfHeight);
    Merge(&s.bold, f.font.lfWeight == FW_BOLD);
    Merge(&s.italic, f.font.lfItalic != 0);
    Merge(&s.underline, f.font.lfUnderline != 0);
    Merge(&s.strikeout, f.font.lfStrikeOut != 0);
    Merge(&s.align, static_cast<SHORT>(f.align));
    Merge(&s.position, f.x);
    Merge(&s.width, f.width);
    if (s.expr != static_cast<SHORT>(f.expr)) s.expr = -1;
    // Tab stops are common only when every selected field has the same ones.
    if (tabsLost || (s.visited > 1 && !s.tabs)) return;
    HLOCAL mine = ReadTabs(inst, id);
    // The first field's block becomes the common one, and an equal block from a later field is
    // freed at once. The first mismatch frees the common block as well and sets tabsLost, so no
    // further field's tab stops are read.
    if (!s.tabs && s.visited == 1) {
      if (mine) s.tabs = mine;
      else tabsLost = true;
    } else if (mine && SameTabs(s.tabs, mine)) {
      LocalFree(mine);
    } else {
      if (mine) LocalFree(mine);
      LocalFree(s.tabs);
      s.tabs = 0;
      tabsLost = true;
    }
  });
  return s;
}

// x and width of the selected boxes (or pictures): the first one's, unless they differ.
struct ItemSummary {
  bool any = false;
  SHORT x = 0, width = 0;
  bool xDiffers = false, widthDiffers = false;
};
// The first object that can be read gives x and width, and later ones only raise the differs
// flags. With none readable, any stays false and the ribbon shows both values as blank.
ItemSummary SummariseItems(DesignerInstance* inst, WORD wantKind) {
  ItemSummary s;
  RdxForEachSelectedId(inst, [&](WORD id) {
    RpxKindInfo kind{};
    SendMessage(inst->engineWindow, RPXM_GETKIND, id, reinterpret_cast<LPARAM>(&kind));
    if (kind.kind != wantKind) return;
    SHORT x, w;
    if (wantKind == RPXK_PICTURE) {
      RpxPictureInfo p{};
      if (!SendMessage(inst->engineWindow, RPXM_GETPICTURE, id, reinterpret_cast<LPARAM>(&p))) return;
      x = p.graphic.x, w = p.graphic.width;
    } else {
      RpxGraphicInfo g{};
      if (!SendMessage(inst->engineWindow, RPXM_GETGRAPHIC, id, reinterpret_cast<LPARAM>(&g))) return;
      x = g.x, w = g.width;
    }
    if (!s.any) {
      s.any = true, s.x = x, s.width = w;
      return;
    }
    if (x != s.x) s.xDiffers = true;
    if (w != s.width) s.widthDiffers = true;
  });
  return s;
}

void ShowPosition(DesignerInstance* inst, bool differs, bool linked, LONG x) {
  HWND edit = Slot(inst, IDC_RIBBON_POSITION);
  // x is counted from the left margin. When the ribbon shows distances from the page edge, the
  // margin is added: x = 500 with a margin of 1000 shows the measure of 1500.
  if (differs) SetText(edit, "");
  else if (linked) SetText(edit, "Linked");
  else SetText(edit, Measure(inst, x + ((inst->viewFlags & RDXV_FROMPAGEEDGE) ? RdxRibbonReportPage(inst).left : 0)).c_str());
  inst->ribbonTyped.position = 0;
}

// The list holds the measured width, Dynamic and Maximum, in this order. Code -1 selects entry 1
// and any other code the measured width at entry 0. When the widths differ, only the two words are
// listed and none is selected.
void ShowWidth(DesignerInstance* inst, bool differs, SHORT code, LONG width) {
  HWND combo = Slot(inst, IDC_RIBBON_WIDTH);
  inst->ribbonTyped.width = 0;
  if (differs) {
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Dynamic"));
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Maximum"));
    return;
  }
  std::string m = Measure(inst, width);
  char first[32] = {};
  // The list is rebuilt only when its first entry is no longer the wanted measure. The length is
  // asked before the text, so a long entry can't overrun the buffer.
  bool keep = SendMessage(combo, CB_GETCOUNT, 0, 0) == 3 &&
              SendMessage(combo, CB_GETLBTEXTLEN, 0, 0) < static_cast<LRESULT>(sizeof first) &&
              SendMessage(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first)) >= 0 && m == first;
  if (!keep) {
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    for (const char* t : {m.c_str(), "Dynamic", "Maximum"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  }
  SendMessage(combo, CB_SETCURSEL, code == -1 ? 1 : 0, 0);
}

void CheckButton(DesignerInstance* inst, WORD id, SHORT state) {
  SendMessage(Slot(inst, id), BM_SETCHECK, state == kDiffers ? BST_INDETERMINATE : (state ? 1 : 0), 0);
}

// Font face, size, styles and alignment, from a field summary or the report's defaults.
void ShowFont(DesignerInstance* inst, const char* face, SHORT size, SHORT bold, SHORT italic, SHORT underline,
              SHORT strikeout, SHORT align) {
  HWND font = Slot(inst, IDC_RIBBON_FONT);
  // An index of -1 makes the search cover the whole list. A blank face, meaning the fields differ,
  // or one that is not listed leaves the combo without a selection.
  if (!face[0] || SendMessage(font, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(face)) < 0)
    SendMessage(font, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  HWND sizes = Slot(inst, IDC_RIBBON_SIZE);
  if (size == kDiffers) {
    SendMessage(sizes, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  } else {
    char text[16] = {};
    ToolsFormatScaled(size, 0, text, 2);
    // The list holds whole points only, and sizes are in hundredths: 1200 is looked up in the
    // list, while 1050 leaves a rest of 50 and is written as text.
    if (size % 100 != 0 ||
        SendMessage(sizes, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text)) < 0)
      SetWindowText(sizes, text);
  }
  inst->ribbonTyped.size = 0;
  CheckButton(inst, IDC_RIBBON_BOLD, bold);
  CheckButton(inst, IDC_RIBBON_ITALIC, italic);
  CheckButton(inst, IDC_RIBBON_UNDERLINE, underline);
  CheckButton(inst, IDC_RIBBON_STRIKEOUT, strikeout);
  // Alignment codes 0, 1 and 2 match the order of the three buttons. With kDiffers none matches,
  // so all three are off.
  for (WORD id = IDC_RIBBON_LEFT; id <= IDC_RIBBON_RIGHT; ++id)
    SendMessage(Slot(inst, id), BM_SETCHECK, align == id - IDC_RIBBON_LEFT ? 1 : 0, 0);
}

void ShowFormat(DesignerInstance* inst, const char* format) {
  // Refilled first because the choice of pictures depends on the data type of the selected fields.
  RdxFillFormatList(inst);
  HWND combo = Slot(inst, IDC_RIBBON_FORMAT);
  if (!format[0]) {
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  } else if (SendMessage(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(format)) < 0) {
    SetWindowText(combo, format);  // a picture of the user's own
  }
  inst->ribbonTyped.format = 0;
}

}  // namespace



// Builds the ribbon once per instance. The created mark is set before the first window, so calls
// that arrive while the controls are being made don't start a second build. A control that can't
// be made ends the work there, which RdxRibbonBuilt reports by answering FALSE.
void RdxCreateRibbon(DesignerInstance* inst) {
  if (inst->ribbonCreated) return;
  RdxReadPreferences(inst);  // the unit and the display flags the ruler is laid out by
  inst->ribbonCreated = 1;
  if (!g_layout.made) ComputeLayout(inst->designWindow);
  inst->viewFlags |= RDXV_RIBBON | RDXV_TALLRULER;
  for (const ControlKind& kind : kControls) {
    HWND w = CreateControl(inst, kind);
    if (!w) return;
    Slot(inst, kind.id) = w;
    if (kind.id == IDC_RIBBON_POSITION) RdxSubclassRibbonEdit(w);
    if (kind.id == IDC_RIBBON_FONT) RdxSubclassRibbonFontCombo(w);
    if (kind.id == IDC_RIBBON_RULER) SendMessage(w, RULM_SETNOTIFY, 1, reinterpret_cast<LPARAM>(&RDXRULERNOTIFYPROC));
  }
  // These four combos have an edit part that needs its own subclass. The font combo is a drop-down
  // list without one, so it is subclassed as a whole above.
  for (WORD id : {IDC_RIBBON_WIDTH, IDC_RIBBON_SIZE, IDC_RIBBON_CONTENT, IDC_RIBBON_FORMAT})
    if (HWND edit = GetDlgItem(Slot(inst, id), IDC_COMBO_EDIT)) RdxSubclassRibbonComboEdit(edit);
  inst->ruler = Slot(inst, IDC_RIBBON_RULER);
  // Bands keep the ruler's window themselves, so the new one is sent to all of them through the
  // design window.
  RdxForwardRecord toBands{kBandTakeRuler, HandleToWord(inst->ruler), 0};
  SendMessage(inst->designWindow, RDXM_SENDTOBLOCKS, 0, reinterpret_cast<LPARAM>(&toBands));

  HWND sizes = Slot(inst, IDC_RIBBON_SIZE);
  // Sizes in hundredths of a point: 400 to 12700 in steps of 100 lists 4 to 127 points, 124
  // entries.
  for (LONG size = 400; size <= 12700; size += 100) {
    char text[16] = {};
    ToolsFormatScaled(size, 0, text, 2);
    SendMessage(sizes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  // The search matches beginnings and the list is not sorted, so 10 is found before 100.
  SendMessage(sizes, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("10"));
  SendMessage(Slot(inst, IDC_RIBBON_LEFT), BM_SETCHECK, 1, 0);
  RdxFillFontList(inst);
  RdxFillFormatList(inst);
  RdxFillContentList(inst);
  // Comes after the lists are filled, since it selects entries in them, and before
  // RdxSendRibbonFont, which reads the face, size and styles back from the controls.
  RdxRefreshRibbon(inst);
  RdxSendRibbonFont(inst);
  for (WPARAM row = 0; row < RDX_LEVELROWS; ++row) SendMessage(inst->designWindow, RDXM_SETLEVELSHOWN, row, 1);
  RdxLayoutRuler(inst);
  RdxShowRibbon(inst, (inst->viewFlags & RDXV_RIBBON) != 0);
}

BOOL RdxRibbonBuilt(const DesignerInstance* inst) {
  if (!inst->ribbonCreated) return FALSE;
  for (const ControlKind& kind : kControls)
    if (!inst->ribbonControls[kind.id - RDX_RIBBONFIRSTID]) return FALSE;
  return TRUE;
}

void RdxShowRibbon(DesignerInstance* inst, BOOL show) {
  if (show && !inst->ribbonCreated) {
    // The build ends by calling this function again with ribbonCreated set, so that inner call
    // takes the path below.
    RdxCreateRibbon(inst);  // shows it
    return;
  }
  if (show) inst->viewFlags |= RDXV_RIBBON;
  else inst->viewFlags &= ~RDXV_RIBBON;
  if (!inst->ribbonCreated) return;
  // The canvas starts below the ribbon: the design window lays its children out again.
  RECT client;
  GetClientRect(inst->designWindow, &client);
  // The window's size has not changed, so WM_SIZE is sent by hand.
  SendMessage(inst->designWindow, WM_SIZE, SIZE_RESTORED, MAKELONG(client.right, client.bottom));
  for (HWND w : inst->ribbonControls)
    if (w) ShowWindow(w, show ? SW_SHOWNOACTIVATE : SW_HIDE);
  if (show) {
    UpdateWindow(Slot(inst, IDC_RIBBON_FONT));
    UpdateWindow(Slot(inst, IDC_RIBBON_CONTENT));
  }
  RECT strip{0, 0, client.right, static_cast<SHORT>(RdxRulerRect(inst).bottom)};
  InvalidateRect(inst->designWindow, &strip, TRUE);
}


void RdxPaintRibbon(DesignerInstance* inst, HDC hdc) {
  if (!inst->ribbonCreated || !(inst->viewFlags & RDXV_RIBBON) || !g_layout.made) return;
  RECT client;
  GetClientRect(inst->designWindow, &client);
  RECT strip{0, 0, client.right, static_cast<SHORT>(RdxRibbonHeight(inst))};
  // The controls are children of this window, which does not clip them: painting the
  // strip over them would wipe out whatever of them is not painted again.
  int saved = SaveDC(hdc);
  for (HWND w : inst->ribbonControls) {
    if (!w || !IsWindowVisible(w)) continue;
    RECT rc;
    GetWindowRect(w, &rc);
    POINT corners[2] = {{rc.left, rc.top}, {rc.right, rc.bottom}};
    // Window rectangles come in screen coordinates, while the clip region of this DC works in the
    // design window's client coordinates.
    ScreenToClient(inst->designWindow, &corners[0]);
    ScreenToClient(inst->designWindow, &corners[1]);
    ExcludeClipRect(hdc, corners[0].x, corners[0].y, corners[1].x, corners[1].y);
  }
  FillRect(hdc, &strip, RdxLibrary().buttonFaceBrush ? RdxLibrary().buttonFaceBrush : GetSysColorBrush(COLOR_BTNFACE));
  CtrlDraw3DRect(hdc, &strip, TRUE, 1);
  HGDIOBJ old = SelectObject(hdc, RdxLibrary().ribbonFont);
  COLORREF oldBack = SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
  COLORREF oldText = SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
  for (int i = 0; i < 4; ++i) {
    std::string text = LoadText(kLabelIds[i]);
    RECT rc{static_cast<SHORT>(g_layout.labelX[i]), static_cast<SHORT>(kLabelY[i]),
            static_cast<SHORT>(g_layout.labelX[i] + 200), static_cast<SHORT>(kLabelY[i] + 20)};
    // The 200 pixel rectangle is only an upper bound. Where it runs under a control, the clipping
    // set up above keeps the label off it.
    DrawText(hdc, text.c_str(), -1, &rc, DT_LEFT | DT_TOP | DT_SINGLELINE);
  }
  SetTextColor(hdc, oldText);
  SetBkColor(hdc, oldBack);
  SelectObject(hdc, old);
  // Also lifts the exclusions from the clip region, so later painting in the same DC is not cut.
  RestoreDC(hdc, saved);
}

void RdxRefillRibbonLists(DesignerInstance* inst) {
  RdxFillFontList(inst);
  RdxFillFormatList(inst);
  RdxFillContentList(inst);
}

// Sends the font now set in the ribbon to the engine, but only when the size text is a valid
// number and a face is selected. Otherwise nothing is sent.
void RdxSendRibbonFont(DesignerInstance* inst) {
  if (!inst->ribbonCreated) return;
  WORD valid = 0;
  LONG size = ToolsGetDlgMeasure(inst->designWindow, IDC_RIBBON_SIZE, &valid, 0, 0, 2);
  LOGFONT lf;
  if (valid && RdxBuildRibbonFont(inst, &lf, size))
    SendMessage(inst->engineWindow, RPXM_COMPLETEFONT, 0, reinterpret_cast<LPARAM>(&lf));
}

void RdxCloseRibbonDropDown(DesignerInstance* inst) {
  if (!inst->ribbonCreated) return;
  HWND focus = GetFocus();
  if (!focus) return;
  // The focus can be on the combo itself, as with the font list, or on the edit inside it, which
  // the second loop finds through its parent.
  for (WORD id : {IDC_RIBBON_FONT, IDC_RIBBON_SIZE})
    if (focus == Slot(inst, id)) SendMessage(focus, CB_SHOWDROPDOWN, 0, 0);
  for (WORD id : {IDC_RIBBON_WIDTH, IDC_RIBBON_SIZE, IDC_RIBBON_CONTENT, IDC_RIBBON_FORMAT})
    if (GetParent(focus) == Slot(inst, id)) SendMessage(Slot(inst, id), CB_SHOWDROPDOWN, 0, 0);
}

namespace {

// Adds the faces of a device; a face already listed is not listed twice.
void AddFaces(HWND combo, HDC dc, bool printer) {
  if (!dc) return;
  HGLOBAL block = ToolsEnumFonts(dc);
  if (!block) return;
  if (const BYTE* p = static_cast<const BYTE*>(GlobalLock(block))) {
    WORD count;
    // The block is a 2-byte count followed by packed entries, entry i starting at 2 + i times the
    // entry size. Entries are copied out because they may lie unaligned.
    std::memcpy(&count, p, 2);
    for (WORD i = 0; i < count; ++i) {
      ToolsFontEntry e;
      std::memcpy(&e, p + 2 + sizeof(ToolsFontEntry) * i, sizeof e);
      char face[LF_FACESIZE + 1] = {};
      std::memcpy(face, e.lf.lfFaceName, LF_FACESIZE);
      if (!face[0] || SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(face)) >= 0)
        continue;
      // 1 marks a TrueType face, 2 a printer's own font and 0 all others. The kind goes into the
      // high word, which DropDuplicateFaces reads.
      WORD kind = (e.bFontType & TRUETYPE_FONTTYPE) ? 1 : (printer && (e.bFontType & DEVICE_FONTTYPE)) ? 2 : 0;
      ToolsComboAddString(combo, face, MAKELONG(0, kind));
    }
    GlobalUnlock(block);
  }
  GlobalFree(block);
}

// The report's own faces come once per field; a sorted list holds equal names side by
// side, of which the one with a face kind is kept.
void DropDuplicateFaces(HWND combo) {
  auto text = [&](int i) {
    char buf[LF_FACESIZE + 1] = {};
    if (SendMessage(combo, CB_GETLBTEXTLEN, i, 0) < static_cast<LRESULT>(sizeof buf))
      SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf));
    return std::string(buf);
  };
  // After a deletion the index stays, so a run of three equal names shrinks to one, and the count
  // is asked anew each time. Example: Arial without kind, Arial with kind 1, Courier: entry 0
  // goes, then the remaining Arial differs from Courier and the loop moves on.
  for (int i = 0; i + 1 < static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));) {
    if (lstrcmpi(text(i).c_str(), text(i + 1).c_str()) != 0) {
      ++i;
      continue;
    }
    int drop = HIWORD(SendMessage(combo, CB_GETITEMDATA, i, 0)) ? i + 1 : i;
    SendMessage(combo, CB_DELETESTRING, drop, 0);
  }
}

}  // namespace

// The screen's faces go in before the printer's, so a face both have keeps the kind found for the
// screen. The report's own faces come last and may repeat names, so the duplicates are dropped at
// the end.
void RdxFillFaceList(DesignerInstance* inst, HWND combo) {
  SendMessage(combo, CB_RESETCONTENT, 0, 0);
  HDC display = GetDC(inst->designWindow);
  AddFaces(combo, display, false);
  ReleaseDC(inst->designWindow, display);
  HDC output = WordToHandle<HDC>(LOWORD(SendMessage(inst->engineWindow, RPXM_GETOUTPUTDC, 0, 0)));
  if (output) AddFaces(combo, output, true);
  SendMessage(inst->engineWindow, RPXM_FILLFIELDFONTLIST, reinterpret_cast<WPARAM>(combo), 0);
  DropDuplicateFaces(combo);
}

void RdxFillFontList(DesignerInstance* inst) {
  HWND combo = RdxRibbonControl(inst, IDC_RIBBON_FONT);
  if (!combo) return;
  // The combo is hidden while its list is rebuilt and shown again only if the ribbon is on, so a
  // refill doesn't bring up a hidden ribbon's control.
  const bool shown = (inst->viewFlags & RDXV_RIBBON) != 0;
  if (shown) ShowWindow(combo, SW_HIDE);
  RdxFillFaceList(inst, combo);
  LOGFONT lf{};
  SendMessage(inst->engineWindow, RPXM_GETDEFAULTFONT, 0, reinterpret_cast<LPARAM>(&lf));
  if (!lf.lfFaceName[0] ||
      SendMessage(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(lf.lfFaceName)) < 0)
    SendMessage(combo, CB_SETCURSEL, 0, 0);
  if (shown) ShowWindow(combo, SW_SHOWNOACTIVATE);
}

void RdxFillFormatList(DesignerInstance* inst) {
  HWND combo = RdxRibbonControl(inst, IDC_RIBBON_FORMAT);
  if (!combo) return;
  HEXPRCTX context = WordToHandle<HEXPRCTX>(RdxRibbonReportPage(inst).context);
  int type = -1;
  bool mixed = false, any = false;
  RdxForEachSelectedId(inst, [&](WORD id) {
    RpxKindInfo kind{};
    SendMessage(inst->engineWindow, RPXM_GETKIND, id, reinterpret_cast<LPARAM>(&kind));
    if (kind.kind != RPXK_FIELD) return;
    RpxFieldInfo f{};
    SendMessage(inst->engineWindow, RPXM_GETFIELDINFO, id, reinterpret_cast<LPARAM>(&f));
    // A field without an expression counts as type -1. Next to a number field it makes the
    // selection mixed, and alone it leaves the list disabled.
    int t = f.expr ? static_cast<SHORT>(XEVGETEXPRESSIONDATATYPE(context, WordToHandle<HEXPR>(f.expr))) : -1;
    if (!any) type = t;
    else if (t != type) mixed = true;
    any = true;
  });
  // Pictures are offered only when all selected fields share one type and that type is number or
  // date; otherwise the list is emptied and disabled.
  if (!any || mixed || (type != XEV_NUMBER && type != XEV_DATE)) {
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    EnableWindow(combo, FALSE);
    return;
  }
  EnableWindow(combo, TRUE);
  SendMessage(inst->engineWindow, RPXM_FILLFORMATCOMBO, reinterpret_cast<WPARAM>(combo), type);
}

void RdxFillContentList(DesignerInstance* inst) {
  HWND combo = RdxRibbonControl(inst, IDC_RIBBON_CONTENT);
  if (!combo) return;
  FillExpressionList(RdxRibbonReportPage(inst).context, combo, FALSE, (inst->viewFlags & RDXV_RIBBON) != 0, FALSE, nullptr, FALSE);
}

void RdxUpdateRibbonText(DesignerInstance* inst, WORD expr) {
  HWND combo = RdxRibbonControl(inst, IDC_RIBBON_CONTENT);
  if (!combo) return;
  if (!expr) {
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    SetWindowText(combo, "");
    return;
  }
  int length = ExpressionDisplayLength(RdxRibbonReportPage(inst).context, expr);
  // The buffer gets 4 bytes beyond the reported length, and the string is then cut at its
  // terminator.
  std::string text(static_cast<size_t>(length) + 4, '\0');
  ExpressionDisplayText(RdxRibbonReportPage(inst).context, expr, text.data(), static_cast<WORD>(text.size()));
  text.resize(std::strlen(text.c_str()));
  // Only an exact match selects an entry; any other expression appears as plain text in the edit
  // part.
  LRESULT at = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
  if (at >= 0) SendMessage(combo, CB_SETCURSEL, at, 0);
  else SetWindowText(combo, text.c_str());
}

// Picks one of three views: common field values if any field is selected, position and width if
// the selection is purely boxes or purely pictures, and the report's default font otherwise.
// Controls are enabled and cleared first and filled afterwards.
void RdxRefreshRibbon(DesignerInstance* inst) {
  if (!inst->ribbonCreated) return;
  inst->ribbonExpr = 0;
  WORD mask = 0;
  RdxSelectionKindMask(inst, &mask);
  bool enable[RDX_RIBBONCONTROLS] = {};
  auto on = [&](WORD id) { enable[id - RDX_RIBBONFIRSTID] = true; };

  enum { kFields, kItems, kDefaults } show;
  FieldSummary fields;
  ItemSummary items;
  if (mask & RPXK_FIELD) {
    show = kFields;
    for (bool& e : enable) e = true;
    fields = SummariseFields(inst);
    // Fields with different expressions leave no common one, which 0 stands for and which shows as
    // empty content.
    inst->ribbonExpr = fields.expr == -1 ? 0 : static_cast<WORD>(fields.expr);
  } else if (mask == RPXK_GRAPHIC || mask == RPXK_PICTURE) {
    show = kItems;
    on(IDC_RIBBON_POSITION);
    on(IDC_RIBBON_WIDTH);
    items = SummariseItems(inst, mask);
  } else {
    show = kDefaults;
    on(IDC_RIBBON_FONT);
    on(IDC_RIBBON_SIZE);
    for (WORD id = IDC_RIBBON_LEFT; id <= IDC_RIBBON_STRIKEOUT; ++id) on(id);
  }

  // A control that is switched off shows no stale value.
  for (WORD id = RDX_RIBBONFIRSTID; id <= IDC_RIBBON_EDITOR; ++id) {
    HWND w = Slot(inst, id);
    if (!w) continue;
    bool e = enable[id - RDX_RIBBONFIRSTID];
    if (!e) {
      if (id == IDC_RIBBON_POSITION) SetWindowText(w, "");
      else if (IsCombo(id)) SendMessage(w, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
      else if (IsButton(id)) SendMessage(w, BM_SETCHECK, 0, 0);
    }
    // Has to come before the switch below, because the field view may disable the content, editor
    // and format controls again.
    EnableWindow(w, e);
  }

  switch (show) {
    case kFields: {
      ShowPosition(inst, fields.position == kDiffers, fields.position == -1, fields.left);
      ShowWidth(inst, fields.width == kDiffers, fields.width, fields.right - fields.left);
      // One background text among the selected fields is enough to empty and disable the content
      // combo and its editor button.
      if (fields.backgroundTexts) {
        HWND content = Slot(inst, IDC_RIBBON_CONTENT);
        SendMessage(content, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        SetWindowText(content, "");
        EnableWindow(content, FALSE);
        EnableWindow(Slot(inst, IDC_RIBBON_EDITOR), FALSE);
      } else {
        RdxUpdateRibbonText(inst, inst->ribbonExpr);
      }
      inst->ribbonTyped.content = 0;
      ShowFont(inst, fields.face, fields.pointSize, fields.bold, fields.italic, fields.underline, fields.strikeout,
               fields.align);
      ShowFormat(inst, fields.format);
      // The span runs from the common left edge; a dynamic width reaches the right margin.
      bool common = fields.position != kDiffers && fields.width != kDiffers;
      int x = common ? fields.left : 0;
      // Example: left 1000 and right 3000 give a span of 2000. With a dynamic width and 6500
      // printable the span is 6500 - 1000 = 5500. Without a common position and width it is 0.
      int width = !common ? 0
                  : fields.width == -1 ? Printable(inst) - fields.left
                                       : fields.right - fields.left;
      RdxRulerShowSpan(inst, x, width);
      RdxRulerShowTabs(inst, fields.tabs);
      // The summary's tab block ends here, after the ruler has been given it.
      if (fields.tabs) LocalFree(fields.tabs);
      break;
    }
    case kItems:
      ShowPosition(inst, !items.any || items.xDiffers, false, items.x);
      // Code 0 selects the measured width, as the item summary carries no dynamic code.
      ShowWidth(inst, !items.any || items.widthDiffers, 0, items.width);
      RdxRulerShowSpan(inst, 0, 0);
      RdxRulerShowTabs(inst, 0);
      break;
    case kDefaults: {
      LOGFONT lf{};
      SendMessage(inst->engineWindow, RPXM_GETDEFAULTFONT, 0, reinterpret_cast<LPARAM>(&lf));
      SHORT align = static_cast<SHORT>(SendMessage(inst->engineWindow, RPXM_GETDEFAULTALIGN, 0, 0));
      char face[LF_FACESIZE + 1] = {};
      std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
      ShowFont(inst, face, lf.lfHeight, lf.lfWeight == FW_BOLD, lf.lfItalic != 0, lf.lfUnderline != 0,
               lf.lfStrikeOut != 0, align);
      RdxRulerShowSpan(inst, 0, 0);
      RdxRulerShowTabs(inst, 0);
      break;
    }
  }
}

// Reads the face and styles from the controls and takes the size from the caller. Answers FALSE
// when no face is selected or its name would not fit lfFaceName with its terminator, that is, from
// 32 characters on.
BOOL RdxBuildRibbonFont(DesignerInstance* inst, LOGFONT* lf, LONG size) {
  std::memset(lf, 0, sizeof *lf);
  HWND font = Slot(inst, IDC_RIBBON_FONT);
  LRESULT at = SendMessage(font, CB_GETCURSEL, 0, 0);
  if (at < 0 || SendMessage(font, CB_GETLBTEXTLEN, at, 0) >= LF_FACESIZE) return FALSE;
  SendMessage(font, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(lf->lfFaceName));
  // The engine keeps report fonts in hundredths of a point, whatever the device.
  lf->lfHeight = static_cast<SHORT>(size);
  // Only a state of exactly 1 counts as on, so a style shown as indeterminate goes into the font
  // as off.
  auto checked = [&](WORD id) { return SendMessage(Slot(inst, id), BM_GETCHECK, 0, 0) == 1; };
  lf->lfWeight = checked(IDC_RIBBON_BOLD) ? FW_BOLD : FW_NORMAL;
  lf->lfItalic = checked(IDC_RIBBON_ITALIC);
  lf->lfUnderline = checked(IDC_RIBBON_UNDERLINE);
  lf->lfStrikeOut = checked(IDC_RIBBON_STRIKEOUT);
  lf->lfQuality = 2;
  return TRUE;
}

// Refilling the font list selects the default face again, so the font is sent to the engine only
// after the refill.
void RdxRefillRibbonForView(DesignerInstance* inst) {
  RdxRefillRibbonLists(inst);
  RdxSendRibbonFont(inst);
}
