// Library start (LIBMAIN) and exit (WEP) of the designer: the window classes, the
// engine library, and the GDI objects, fonts, cursors and metrics that all design
// windows share (rdx_base.h).
//
// States: not started (module 0) -> started (LIBMAIN answered 1) -> stopped (WEP). A
// second LIBMAIN while started answers 1 and makes nothing again. A start that fails
// releases what it made, so a later start begins from nothing.
#include <cstdlib>
#include <cstring>

#include "platform/toolslib/toolslib.h"
#include "platform/win/exports.h"
#include "platform/win/invariant.h"
#include "platform/win/win.h"
#include "report/designer/canvas/rdx_canvas.h"
#include "report/designer/base/rdx_base.h"
#include "report/designer/window/rdx_window.h"
#include "report/designer/commands/rdx_commands.h"
#include "report/designer/rdx_resource.h"
#include "report/designer/ribbon/rdx_ribbon.h"
#include "report/engine/rpteng.h"

namespace {

constexpr int kDesignWindowBytes = 10;

void UnregisterClasses(HINSTANCE module) {
  RdxUnregisterCanvasClasses(module);
  UnregisterClass(RDX_CLASSNAME, module);
}

// A font of the display from a face string and a point-size string of the table.
HFONT MakeFont(HDC ic, HINSTANCE module, UINT faceId, UINT pointsId, int weight, bool ribbon, bool underline) {
  LOGFONT lf{};
  char points[8] = {};
  LoadString(module, faceId, lf.lfFaceName, ribbon ? LF_FACESIZE : 32);
  LoadString(module, pointsId, points, ribbon ? sizeof points : 5);
  // The size is read in hundredths of a point; without a display it stays as read.
  lf.lfHeight = static_cast<SHORT>(std::atoi(points) * 100);
  if (ic) {
    ToolsPointsToHeight(ic, &lf);
  } else {
    lf.lfHeight = static_cast<SHORT>(std::atoi(points));
  }
  lf.lfWeight = static_cast<SHORT>(weight);
  if (ribbon) {
    lf.lfClipPrecision = 2;
    lf.lfQuality = 2;
    lf.lfPitchAndFamily = 2;
    lf.lfCharSet = 0;
    lf.lfUnderline = underline ? 1 : 0;
  }
  return CreateFontIndirect(&lf);
}

void ReleaseAll(RdxShared& lib) {
  RdxDeleteSharedObjects();
  if (lib.module) UnregisterClasses(lib.module);
  if (lib.engineLibrary) FreeLibrary(lib.engineLibrary);
  lib = RdxShared{};
}

}  // namespace

extern "C" {

int LIBMAIN(HINSTANCE module, WORD dataSegment, WORD heapSize, LPSTR commandLine) {
  RdxShared& lib = RdxLibrary();
  if (lib.module) return 1;
  lib.module = module;
  lib.doubleByte = ToolsIsDbcsSystem();

  lib.engineLibrary = LoadLibrary("rpteng.dll");
  if (reinterpret_cast<uintptr_t>(lib.engineLibrary) < 32) {
    lib.engineLibrary = nullptr;
    ReleaseAll(lib);
    return 0;
  }

  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = RDXWNDPROC;
  wc.cbWndExtra = kDesignWindowBytes;
  wc.hInstance = module;
  wc.hIcon = LoadIcon(module, "rdxicon");
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  wc.lpszClassName = RDX_CLASSNAME;
  bool ok = RegisterClass(&wc) != 0;
  if (!ok && wc.hbrBackground) DeleteObject(wc.hbrBackground);
  ok = ok && RdxRegisterCanvasClasses(module);
  lib.bitmap2 = ok ? LoadBitmap(module, MAKEINTRESOURCE(IDB_RDX_TRUETYPE)) : nullptr;
  lib.bitmap3 = ok ? LoadBitmap(module, MAKEINTRESOURCE(IDB_RDX_PRINTERFONT)) : nullptr;
  HBITMAP pattern = ok ? LoadBitmap(module, MAKEINTRESOURCE(IDB_RDX_PATTERN)) : nullptr;
  if (pattern) {
    lib.patternBrush = CreatePatternBrush(pattern);
    DeleteObject(pattern);
  }
  ok = ok && lib.bitmap2 && lib.bitmap3 && lib.patternBrush;
  if (!ok) {
    ReleaseAll(lib);
    return 0;
  }

  lib.reportNotifyProc = MakeProcInstance(win::AsFarProc(&REPORTNOTIFYPROC), module);
  lib.refillRibbon = RdxRefillRibbonForView;
  lib.waitCursor = LoadCursor(nullptr, IDC_WAIT);
  lib.blackHatchBrush = CreateHatchBrush(HS_FDIAGONAL, RGB(0, 0, 0));
  RdxMakeColorBrushes();
  lib.stockBlackBrush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  lib.stockGrayBrush = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  lib.stockLightGrayBrush = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  lib.stockNullBrush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  lib.stockBlackPen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  lib.stockWhitePen = static_cast<HPEN>(GetStockObject(WHITE_PEN));
  lib.blackBrush = CreateSolidBrush(RGB(0, 0, 0));
  lib.blackPen = CreatePen(PS_SOLID, 1, 0x000000);
  lib.redPen = CreatePen(PS_SOLID, 1, 0x0000FF);
  lib.cyanPen = CreatePen(PS_SOLID, 1, 0xFFFF00);
  lib.bluePen = CreatePen(PS_SOLID, 1, 0xFF0000);
  lib.yellowPen = CreatePen(PS_SOLID, 1, 0x00FFFF);
  lib.xtabFieldBitmap = LoadBitmap(module, "XTABFLD");
  if (lib.xtabFieldBitmap) {
    BITMAP bm{};
    GetObject(lib.xtabFieldBitmap, sizeof bm, &bm);
    lib.xtabFieldWidth = bm.bmWidth;
    lib.xtabFieldHeight = bm.bmHeight;
  }

  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  if (ic) {
    TEXTMETRIC tm{};
    GetTextMetrics(ic, &tm);
    lib.systemCharWidth = tm.tmAveCharWidth;
    lib.systemLineHeight = tm.tmHeight + tm.tmExternalLeading;
    lib.captionFont = MakeFont(ic, module, IDS_RDX_CAPTIONFACE, IDS_RDX_CAPTIONPOINTS, 400, false, false);
    HGDIOBJ old = SelectObject(ic, lib.captionFont);
    lib.captionLineHeight = HIWORD(GetTextExtent(ic, "Header", 6)) + 1;
    SelectObject(ic, old);
  }

  lib.cursors[0] = LoadCursor(nullptr, IDC_ARROW);
  for (int id : {IDC_RDX_TEXT, IDC_RDX_LINE, IDC_RDX_FIELD, IDC_RDX_BOX, IDC_RDX_PICTURE, IDC_RDX_MOVE, IDC_RDX_NODROP})
    lib.cursors[id] = LoadCursor(module, MAKEINTRESOURCE(id));
  lib.cursors[6] = lib.cursors[8] = LoadCursor(nullptr, IDC_SIZEWE);
  lib.cursors[7] = lib.cursors[9] = LoadCursor(nullptr, IDC_SIZENS);

  lib.ribbonFont = MakeFont(ic, module, IDS_RDX_RIBBONFACE, IDS_RDX_RIBBONPOINTS, 700, true, false);
  lib.ribbonUnderlineFont = MakeFont(ic, module, IDS_RDX_RIBBONFACE, IDS_RDX_RIBBONPOINTS, 700, true, true);
  if (ic) DeleteDC(ic);

  lib.hScrollHeight = RPXGETSCREENINCHES(static_cast<SHORT>(GetSystemMetrics(SM_CYHSCROLL)), TRUE);
  lib.vScrollWidth = RPXGETSCREENINCHES(static_cast<SHORT>(GetSystemMetrics(SM_CXVSCROLL)), FALSE);

  // The preview class, with the size of its buttons (rdx_preview.cpp).
  if (!RdxRegisterPreviewClass(module)) {
    ReleaseAll(lib);
    return 0;
  }
  return 1;
}

int WEP(int exitKind) {
  RdxShared& lib = RdxLibrary();
  if (!lib.module) return 1;
  FreeProcInstance(lib.reportNotifyProc);
  ReleaseAll(lib);
  return 1;
}

}  // extern "C"

// Each module of the designer lists its own exports beside its code.
ORVEK_EXPORTS(
  ORVEK_EXPORT_AS("LibMain", LIBMAIN)
  ORVEK_EXPORT(WEP)
  ORVEK_EXPORT(RDXWNDPROC)
  ORVEK_EXPORT(REPORTNOTIFYPROC))
