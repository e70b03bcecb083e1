// The designer's base, the one header every room of the designer includes: the state
// record of a design window (DesignerInstance) and the routines that reach it, the host
// and the engine; what all design windows of the process share (the library's objects);
// and the expressions shown as text. It calls no other room.
#pragma once

#include <string>

#include "platform/win/win.h"
#include "report/designer/rptdsgn.h"

// The state record of one design window (DesignerInstance) and the routines every
// module of the designer reaches it and the host through.
//
// Life: the record is allocated zero-filled from the library's local heap in WM_CREATE
// of the design window; its 16-bit handle is window word 0 (and the engine's report
// client long, so that the designer's fetch callbacks find it), and it is freed in
// WM_NCDESTROY. Between the two, RdxInstanceOf(design window) answers it; before and
// after, null. The record lives in memory only: procedures and pointers are native.
//
// Invariants while the window exists:
//   - designWindow is the window whose word 0 holds the record's handle;
//   - engineWindow is the engine the designer drives (made by it or given by the host);
//     the design window destroys it in WM_NCDESTROY;
//   - windowProc and commandProc are never null (DefWindowProc, an always-0 procedure),
//     titleProc never null (the built-in title);
//   - option bit RDXO_ATTACHED is set exactly while REPORTNOTIFYPROC is registered with
//     the engine.

// Rows and columns of the block slots: the level slot (0 detail, 1 to 8 break groups,
// 9 report, 10 page) and the block kind (0 header, 1 detail, 2 footer).
#define RDX_LEVELROWS 11
#define RDX_BLOCKCOLUMNS 3

// View flags.
#define RDXV_RIBBON 0x01
#define RDXV_LAIDOUT 0x02
#define RDXV_PALETTE 0x04
#define RDXV_FROMPAGEEDGE 0x08
#define RDXV_PAGEOUTLINE 0x10
#define RDXV_BLOCKGAPS 0x20
#define RDXV_TALLRULER 0x40

// Option byte.
#define RDXO_AUTOSELECTOR 0x01
#define RDXO_HOSTOPTION 0x02  // RDXM_SETOPTION
#define RDXO_ATTACHED 0x04    // engine notifications attached

// Selection counters, by kind.
enum RdxSelectionCounter {
  RDXSEL_BLOCKS,
  RDXSEL_BOXES,
  RDXSEL_PICTURES,
  RDXSEL_FIELDS,
  RDXSEL_TEXTS,
  RDXSEL_LINES,
  RDXSEL_KINDS
};

// Ribbon controls have ids 302 to 322; their windows are kept at id - 302.
#define RDX_RIBBONFIRSTID 302
#define RDX_RIBBONLASTID 322
#define RDX_RIBBONCONTROLS (RDX_RIBBONLASTID - RDX_RIBBONFIRSTID + 1)

struct RdxBlockSlot {
  HWND band;
  HWND caption;
  WORD blockId;
  WORD collapsed;
  WORD lineCount;
  WORD spare;
};

struct RdxLevelSlot {
  WORD levelId;
  WORD shown;
};

// The design view's share of the DesignerInstance: the report's page layout as the
// enumeration read it and the scroll state, in report units.
struct RdxViewState {
  WORD margins[4];  // left, top, right, bottom
  WORD columns;
  WORD columnWidth;
  WORD columnGap;
  WORD firstObject;
  WORD fittedWidth, fittedHeight;  // fit-page zoom
  LONG clientWidth, clientHeight;  // canvas or preview client area
  struct Pair {
    LONG x, y;
  };
  Pair minimum, maximum;  // scroll ranges; the position is the instance's scroll
  WORD repaintBandsOnLayout;
};

struct DesignerInstance {
  HWND designWindow;
  HWND engineWindow;
  HINSTANCE creatorInstance;  // creates the canvas
  DWORD hostValue;            // handed to every band window

  // Host procedures.
  WNDPROC windowProc;
  RdxInitiateReportProc initiateReportProc;
  RdxBeforeSaveProc beforeSaveProc;
  RdxCommandProc commandProc;
  RdxTitleProc titleProc;
  RdxNotifyProc notifyProc;  // null: WM_COMMAND to the parent
  RdxExprHookProc exprHook;  // RDXM_SETHOOK type 6

  WORD zoom[2];  // numerator, denominator; RPXM_SETZOOM gets a pointer to the pair
  WORD tool;
  WORD toolParameter;

  // Selection.
  HGLOBAL selection;  // SelectionArray: 16-bit object ids, 0 = free slot
  WORD selectNew;     // set while the designer itself creates objects
  WORD selected[RDXSEL_KINDS];
  WORD savedSelected[RDXSEL_KINDS];  // RDXM_TEMPSELECT

  WORD hostWords[4];

  BYTE viewFlags;
  HWND palette;
  WORD layoutValue;
  WORD previewMode;
  WORD reportId;
  WORD pageWidth;  // thousandths of an inch
  WORD pageHeight;
  SHORT relativeOrigin;

  RdxBlockSlot blocks[RDX_LEVELROWS][RDX_BLOCKCOLUMNS];
  RdxLevelSlot levels[RDX_LEVELROWS];

  char reportName[144];
  char reportPath[144];

  DWORD userLong;

  HWND preview;
  HWND canvas;
  HWND ribbon;
  HWND ruler;
  HWND ribbonControls[RDX_RIBBONCONTROLS];

  HWND activeEdit;
  LPARAM activeEditData;

  WORD commandMap[RDX_COMMANDMAPSIZE];

  // Link and test data.
  WORD linkDisplay;
  WORD testData;
  HFILE linkFile;
  WORD linkReader;  // CSV reader handle of the link
  WORD testRecords;
  WORD testRecordsMod12;

  WORD busy;
  WORD gridOn;
  LONG gridSpacing;  // inch units: ten-thousandths of an inch; centimetre units: the grid code
  WORD units;        // 0 inch, 1 centimetre
  WORD pendingObjectRebuilds;
  WORD pendingReportRebuilds;
  BYTE options;  // RDXO_
  WORD autoReturn;
  WORD designOption;  // create record bit RDXCR_DESIGNOPTION

  char helpFile[288];  // handed to the file, link, view-groups and crosstab dialogs
  char iniFile[144];
  char iniSection[40];

  RdxHelpProc helpProc;
  WORD maxWidth;  // thousandths of an inch; 0 = none
  WORD maxHeight;
  WORD dateFormatSet;

  // State the notification, command and view modules keep beside the above.
  WORD exprContext;          // the report's expression context (RPXM_GETREPORTINFO)
  WORD runActive;            // between RPXN_RUNSTARTED and RPXN_RUNENDED
  WORD suppressPageRepaint;  // page-ready notices do not repaint the preview
  HDWP deferredMoves[RDX_LEVELROWS][RDX_BLOCKCOLUMNS];  // per band, while busy
  WORD zoomMode;             // 36 actual size, 37 fit in window
  WORD ribbonCreated;
  WORD ribbonHiddenForPreview;
  DWORD objectClient;
  WORD outputDevice[2];
  WORD printerUsable;
  WORD inputCount;
  WORD pageCache;
  POINT scroll;        // the canvas origin in report units
  POINT designScroll;  // saved while previewing
  LONG ownerDrawItemHeight;  // WM_MEASUREITEM, computed once
  WORD lastPrintResult;      // the print record's result code of the last RDXM_PRINT
  RdxViewState view;         // the design view: page layout and scroll ranges
  // The tool palette's screen position; (0, 0) puts it at its default place.
  SHORT paletteX, paletteY;

  // Format ribbon (rdx_ribbon.cpp): text typed into a control and not yet applied, and
  // the content expression the last refresh showed (0 none).
  struct {
    WORD position, width, size, content, format;
  } ribbonTyped;
  WORD ribbonExpr;
};

// The record of a design window, or null (not a design window, or before WM_CREATE
// stored it / after WM_NCDESTROY freed it).
DesignerInstance* RdxInstanceOf(HWND design);
// The record behind a 16-bit instance handle (window word 0, the report client long).
DesignerInstance* RdxInstanceFromHandle(WORD handle);
WORD RdxInstanceHandle(const DesignerInstance* inst);

// Tells the host a code (RDXN_): its notify procedure, else WM_COMMAND to the parent.
// Answers what the host answered (0 without notify procedure or parent).
LONG RdxNotifyHost(DesignerInstance* inst, WORD code);

// The designer's one allocator of global memory that can fail: on failure a system-modal
// "Low Memory" box, RDXN_LOWMEMORY to the host, and a null handle.
HGLOBAL RdxGlobalAlloc(DesignerInstance* inst, UINT flags, DWORD size);

// Sends a message to the engine window of the instance.
inline LRESULT RdxSendEngine(const DesignerInstance* inst, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return inst->engineWindow ? SendMessage(inst->engineWindow, message, wParam, lParam) : 0;
}

// The designer command a host menu id maps to (first entry 1..127 holding it), 0 none.
WORD RdxCommandOfHostId(const DesignerInstance* inst, WORD hostId);

// A horizontal pixel position snapped to the grid (unchanged when the grid is off).
LONG RdxSnapToGrid(DesignerInstance* inst, SHORT pixels);
// The same snapping as RdxSnapToGrid for a position in thousandths of an inch.
LONG RdxSnapReportUnits(DesignerInstance* inst, LONG thousandths);
// Attaches the instance to the engine's notifications (RDXO_ATTACHED set) or detaches it.
void RdxAttachEngine(DesignerInstance* inst);
void RdxDetachEngine(DesignerInstance* inst);

// Sets the report name and full path and calls the title procedure.
void RdxSetReportNames(DesignerInstance* inst, LPCSTR name, LPCSTR path);
// Sends the host's print order to the engine (RDXM_PRINT); the engine's answer, and its
// result code of the job in *resultCode (0 printed, 0xFFFF when nothing was sent).
LRESULT RdxPrint(DesignerInstance* inst, const RdxPrintOrder* order, WORD* resultCode);
// A ribbon control's window, 0 while there is none.
HWND RdxRibbonControl(const DesignerInstance* inst, WORD id);
// The report's expression context, page width and margins, as the engine has them now.
struct RdxReportPage {
  WORD context;
  LONG pageWidth, left, right;
};
RdxReportPage RdxRibbonReportPage(const DesignerInstance* inst);

// Band lookup: the slot whose block id matches and whose band window exists, or null.
RdxBlockSlot* RdxFindBlockSlot(DesignerInstance* inst, WORD blockId, int* row = nullptr, int* column = nullptr);

// What every design window of the process shares: the library's instance, the engine
// library, the window classes, GDI objects, fonts, cursors and display metrics made
// once at library start (LIBMAIN) and released at library exit (WEP).
//
// The design windows and their children only read these. The system-colour brushes
// (button face, the two window brushes, caption colours, window hatch) are made again
// on WM_SYSCOLORCHANGE (RdxMakeColorBrushes), so holders take them from here each time
// they paint.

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

// How every list, combo and dialog of the designer shows the report's expressions as
// text and finds or parses them back, so that one expression always reads the same.
//
// Display text: a user-named expression shows as its name and "()", any other as its
// source text. Simple references that the engine named itself (single inputs) are not
// offered to the user.

// Writes the display text into buffer (size bytes, always terminated). Answers 1.
int ExpressionDisplayText(WORD context, WORD expression, LPSTR buffer, int size);
// The larger of the name's and the source text's length; a display text needs it + 3 bytes.
int ExpressionDisplayLength(WORD context, WORD expression);
// The first expression by ordinal whose display text is exactly text; 0 when none.
WORD FindExpressionByText(WORD context, LPCSTR text);
// FindExpressionByText, else a new unnamed expression parsed from text. A parse error
// is shown, its span selected in `window` (an edit or combo) and the focus put there; 0.
WORD ParseOrFindExpression(WORD context, LPCSTR text, HWND window);
// A new expression parsed from the source text of `expression`, to edit without touching
// it; 0 for expression 0 or a parse error (shown when a window is given).
WORD CopyExpression(WORD context, WORD expression, HWND window);
// A simple input reference of sub-class 2.
BOOL IsCrosstabReference(WORD context, WORD expression);
// Not both simple and named by the engine.
BOOL IsOfferedExpression(WORD context, WORD expression);
// Refills a list box (listBox) or combo with the offered expressions (only numbers when
// asked), optionally hidden while it is reset and with the "none" entry first. With
// `handles`, a zero-filled moveable block of one expression word per item (0 for "none")
// is handed out; the caller frees it. Answers 0 without a window, else 1.
int FillExpressionList(WORD context, HWND window, BOOL numbersOnly, BOOL hideWhileFilling, BOOL noneEntry,
                       HGLOBAL* handles, BOOL listBox);
