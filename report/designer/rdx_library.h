// What every design window of the process shares: the library's instance, the engine
// library, the window classes, GDI objects, fonts, cursors and display metrics made
// once at library start (LIBMAIN) and released at library exit (WEP).
//
// The design windows and their children only read these. The system-colour brushes
// (button face, the two window brushes, caption colours, window hatch) are made again
// on WM_SYSCOLORCHANGE (RdxMakeColorBrushes), so holders take them from here each time
// they paint.
#pragma once

#include <string>

#include "platform/win/win.h"

struct DesignerInstance;

#define RDX_CANVASCLASS "Orvek:Report:Designer21"
#define RDX_BANDCLASS "Orvek:Report:Block21"
#define RDX_CAPTIONCLASS "Orvek:Report:Caption21"
#define RDX_PREVIEWCLASS "Orvek:Preview21"
#define RDX_CURSORS 12

struct RdxShared {
  HINSTANCE module;  // 0 until the first start
  HINSTANCE engineLibrary;
  BOOL doubleByte;

  // Procedure instances made at start (the ribbon subclasses, the band enumerations,
  // the notification procedure, the selection enumerations, the tool palette).
  FARPROC comboProc, comboEditProc, editProc;
  FARPROC blockEnumChildProc, blockEnumSetTrackProc;
  FARPROC reportNotifyProc;
  // The ribbon's part of a rebuilt design view (RdxRefillRibbonForView), set at start.
  void (*refillRibbon)(DesignerInstance* inst) = nullptr;
  FARPROC enumObjectProc, enumObjectSelectAllProc;
  FARPROC toolPaletteProc;
  // Made on first use by the data link.
  FARPROC linkFetchRecordProc, linkFetchInputProc;
  FARPROC boxNotifyProc, pictureNotifyProc;

  // GDI objects.
  HBRUSH patternBrush;  // from bitmap 1
  HBITMAP bitmap2, bitmap3;
  HBITMAP xtabFieldBitmap;
  int xtabFieldWidth, xtabFieldHeight;
  HBRUSH blackHatchBrush;
  HBRUSH buttonFaceBrush, windowBrush, windowBrush2, activeCaptionBrush, inactiveCaptionBrush;
  HBRUSH windowHatchBrush;
  HBRUSH stockBlackBrush, stockGrayBrush, stockLightGrayBrush, stockNullBrush;
  HPEN stockBlackPen, stockWhitePen;
  HBRUSH blackBrush;
  HPEN blackPen, redPen, cyanPen, bluePen, yellowPen;

  // Caption measuring, on the display.
  int systemCharWidth;
  int systemLineHeight;
  int captionLineHeight;

  HFONT captionFont, ribbonFont, ribbonUnderlineFont;

  HCURSOR waitCursor;
  HCURSOR cursors[RDX_CURSORS];

  // Scroll bars in thousandths of an inch.
  int hScrollHeight, vScrollWidth;

  // The preview's buttons (set when the preview class is registered / first created).
  int previewButtonWidth, previewButtonHeight;
  int previewBarHeight;

  // The engine's private clipboard format (RPXN_CLIPFORMAT).
  WORD engineClipFormat;
};

RdxShared& RdxLibrary();

// A string of the library's string table ("" for an id it has not).
std::string RdxLoadText(UINT id);

// Shows the library's wait cursor for as long as it lives, then the cursor before it.
class RdxWaitCursor {
 public:
  RdxWaitCursor();
  ~RdxWaitCursor();
  RdxWaitCursor(const RdxWaitCursor&) = delete;
  RdxWaitCursor& operator=(const RdxWaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

// Deletes and makes again the brushes of system colours (library start and
// WM_SYSCOLORCHANGE).
void RdxMakeColorBrushes();
// Deletes the shared GDI objects and forgets the cursors (the library exit).
void RdxDeleteSharedObjects();
