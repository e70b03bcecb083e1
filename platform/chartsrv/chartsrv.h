// CHARTSRV: the chart library the graph document draws through. A caller opens a session,
// opens a port on a window, selects it, defines one chart between ChartBegin and ChartEnd
// and draws it; the port keeps what was drawn last (its scene) so that the same chart can be
// printed, copied to the clipboard and saved as a picture. Everything is drawn through the
// window layer's GDI, so the screen, the PDF printer, metafiles and bitmaps show the same
// picture at their own resolution.
//
// State machine:
//   no session --ChartOpenSession--> session (counted: every open needs a close)
//   session: ChartOpenPort -> port n (>= 0); ChartSelectPort(n) makes it current; the
//     calls below act on the current port and answer CHART_ERR_NOPORT without one.
//   port: ChartClearPort empties the scene (and paints the background);
//     ChartBegin -> defining: ChartSet... fill the definition; ChartDraw draws it and
//     appends it to the scene; ChartEnd ends the definition (whatever was not drawn is
//     dropped). ChartDrawText appends a text to the scene at any time.
//   print: ChartStartPrint -> printing (a job on the default printer for the current port's
//     scene); ChartGetPage.../ChartGetPrint... measure; ChartSetPrintViewport and
//     ChartSetPrintOption place it; ChartEndPrint prints one page and ends the job.
// Invariants: at most CHART_MAX_PORTS ports; a port's window is the one it was opened on;
// a scene holds copies of everything it draws (no caller memory is kept after a call).
//
// Coordinates of a port ("port units"): x runs from 0 at the left to the port extent (the
// `extent` passed to ChartOpenPort, 1000.0 for the graph) at the right; units are square, so
// y runs from 0 at the bottom to extent × height / width at the top (ChartGetPortExtent).
//
// Values the caller passes and what they mean here (no caller fixes them):
//   chart types       1 pie, 2 three-dimensional pie, 3 bars, 4 three-dimensional bars,
//                     6 lines, 7 lines on a logarithmic value axis, 8 areas, 11 high-low-close
//                     (exactly three series: high, low, close); others draw nothing and fail.
//   draw options      CHART_OPT_*, below; bits a type does not know are ignored.
//   statistics        CHART_STAT_* lines over each series of a line chart.
//   colours           the 16 standard colours, 0 black ... 7 light grey ... 15 white.
//   series attrs      a colour (0-15) per series; unset series take a default sequence
//                     that skips the background colour.
//   series styles     0/1 the type's default; 2 solid; 3 thick lines without point marks;
//                     4 dashed; 5 dotted. Filled shapes of a monochrome chart take a hatch
//                     by style: 2 "/", 3 "+", 4 "\", 5 "x"; in colour, styles only change lines.
//   NaN values        gaps: no bar, no point, a break in a line; pies skip them.
//   text kind         3 (the only one): the port's text font, sans serif.
//   text alignment    CHART_ALIGN_* bits; 272 = left | top.
//   text size         a percentage of the normal size (100), which is 1/30 of the port's
//                     smaller side.
//   picture formats   CHART_PICTURE_*; flag CHART_PICTURE_PLACEABLE (256) with the metafile.
//   clipboard format  CF_METAFILEPICT (3): a metafile picture of the scene, and CF_BITMAP.
#pragma once

#include "platform/win/win_types.h"

#define CHART_MAX_PORTS 16

// Answers: 0 is success everywhere.
#define CHART_OK 0
#define CHART_ERR_NOSESSION 1
#define CHART_ERR_NOPORT 2     // no such port, or none selected
#define CHART_ERR_ARGUMENT 3   // a value out of range, or a null where a value is needed
#define CHART_ERR_STATE 4      // outside ChartBegin/ChartEnd, or no print job
#define CHART_ERR_MEMORY 5
#define CHART_ERR_OUTPUT 6     // the printer, the clipboard or the file failed

// Port flags.
#define CHART_PORT_WINDOW 0x0800  // the port draws into its window as calls arrive
#define CHART_PORT_RETAIN 0x1000  // the port keeps its scene for print, copy and save
#define CHART_PORT_MONO 0x0080    // black on white: patterns and dashes tell series apart

// Draw options.
#define CHART_OPT_NOLABELS 0x0001      // no category labels (the caller also hides them)
#define CHART_OPT_LEGENDCOLOR 0x0002   // legend texts in their series' colour
#define CHART_OPT_VGRID 0x0004         // grid lines across the category axis
#define CHART_OPT_HGRID 0x0008         // grid lines across the value axis
#define CHART_OPT_SYMBOLS 0x0010       // lines: a mark at every point
#define CHART_OPT_MONO 0x0020          // draw this chart in black and patterns
#define CHART_OPT_NOLEGEND 0x0040      // no legend box
#define CHART_OPT_3D 0x0080            // (types 2 and 4 carry it; not needed in the options)
#define CHART_OPT_HORIZONTAL 0x0200    // bars: horizontal bars
#define CHART_OPT_SAMECOLOR 0x0400     // pie: every segment one colour; bars: series behind
                                       // each other in depth (3-D bars)
#define CHART_OPT_PIEPERCENT 0x0800    // pie: with 0x1000, percent values beside the labels
#define CHART_OPT_DROPLINES 0x0800     // lines: a line from each point down to the axis
#define CHART_OPT_PERCENT 0x1000       // pie: percent values; bars: stacked to 100 %
#define CHART_OPT_THICK 0x1000         // high-low: thick lines
#define CHART_OPT_STACKED 0x2000       // bars: stacked; areas: stacked to 100 %
#define CHART_OPT_LABELCOLOR 0x2000    // pie: labels in their segment's colour
#define CHART_OPT_LINES3D 0x2000       // lines: ribbons with depth
#define CHART_OPT_NOHLMARKS 0x2000     // high-low: no marks at the high and low ends
#define CHART_OPT_NOLEADERS 0x4000     // pie: no lines from labels to segments
#define CHART_OPT_CONNECTED 0x4000     // lines: points joined by lines
#define CHART_OPT_ABSOLUTE 0x4000      // areas: each series from zero, not stacked
#define CHART_OPT_NOCLOSEMARK 0x4000   // high-low: no mark at the close value

// Statistics of line charts, each a line per series in the series' colour (dashed).
#define CHART_STAT_MEAN 0x0001
#define CHART_STAT_MINMAX 0x0002
#define CHART_STAT_STDDEV 0x0004  // mean plus and minus one standard deviation
#define CHART_STAT_FIT 0x0008     // least-squares straight line

// Axes: 0 the top edge of the plot, 1 the value axis, 2 the category axis, 3 the right
// edge. ChartSetAxisScale mode 0 hides an axis's labels, mode 1 fixes its range to
// [minimum, maximum]; ChartResetAxisScale gives the axis back its labels and automatic
// range. ChartSetAxisOption option 0 hides the axis line, 1 draws it, 2 draws it with tick
// marks (the default of axes 1 and 2; axes 0 and 3 with option >= 1 close the plot's frame).

// Text alignment bits of ChartDrawText.
#define CHART_ALIGN_LEFT 0x0010
#define CHART_ALIGN_CENTER 0x0020
#define CHART_ALIGN_RIGHT 0x0040
#define CHART_ALIGN_TOP 0x0100
#define CHART_ALIGN_MIDDLE 0x0200
#define CHART_ALIGN_BOTTOM 0x0400

// Picture files.
#define CHART_PICTURE_BMP 2        // a Windows bitmap file, 24 bits
#define CHART_PICTURE_PNG 3
#define CHART_PICTURE_METAFILE 4   // a Windows metafile
#define CHART_PICTURE_PLACEABLE 256  // flag: with the placeable header (its size in inches)

#pragma pack(push, 1)
// The 8-byte extent a caller receives and passes on to ChartOpenPort: a size in pixels.
struct ChartExtent {
  LONG cx;
  LONG cy;
};
#pragma pack(pop)
static_assert(sizeof(ChartExtent) == 8);

extern "C" {

// application: a name (unused); numbers: "C" writes axis numbers with a decimal point,
// anything else with WIN.INI [intl] sDecimal and sThousand.
int ChartOpenSession(LPCSTR application, LPCSTR numbers);
void ChartCloseSession(void);

int ChartGetWindowExtent(HWND window, ChartExtent* out);
int ChartGetClientExtent(HWND window, ChartExtent* out);
// The port covers the window's client area (clientExtent); left/bottom offset the port's
// origin in port units. font: the text kind (3). Answers the port number, or -1 without a
// session, -2 for a window that is not one or an empty client extent, -3 when all ports
// are taken.
int ChartOpenPort(HWND window, double left, double bottom, ChartExtent windowExtent,
                  ChartExtent clientExtent, double extent, WORD flags, WORD font, LPCSTR name);
HWND ChartGetPortHandle(int port);
int ChartClosePort(int port);
int ChartSelectPort(int port, WORD reserved);
int ChartSetPortAttr(WORD background);
// erase 1 paints the background into the window at once.
int ChartClearPort(WORD erase);

int ChartBegin(void);
int ChartEnd(void);
// rows × series values, row-major: the value of row r of series s is values[r * series + s].
int ChartSetData(WORD rows, WORD series, const double* values);
int ChartSetLabels(WORD count, const LPCSTR* texts);
int ChartSetLegends(WORD count, const LPCSTR* texts);
int ChartSetTitle(LPCSTR text);
int ChartSetXTitle(LPCSTR text);
int ChartSetYTitle(LPCSTR text);
int ChartSetAxisScale(WORD axis, WORD mode, WORD divisions, double minimum, double maximum);
int ChartResetAxisScale(WORD axis, WORD mode, WORD divisions, double minimum, double maximum);
int ChartSetAxisOption(WORD axis, WORD option, WORD reserved1, WORD reserved2);
int ChartSetSeriesAttrs(WORD count, const WORD* attrs);
int ChartSetSeriesStyles(WORD count, const WORD* styles);
int ChartDraw(WORD type, WORD options, WORD statistics);

// Text measuring in port units, for the current text size.
int ChartGetCharHeight(double* out);
int ChartGetCharWidth(double* out);   // the average character width
int ChartGetPortExtent(double* out);  // the port's height: the y of its top edge
int ChartSetTextSize(WORD kind, WORD reserved1, WORD size, WORD reserved2);
int ChartGetTextWidth(WORD kind, WORD reserved, LPCSTR text, double* out);
int ChartGetTextHeight(WORD kind, WORD reserved, LPCSTR text, double* out);  // lines × line height
int ChartDrawText(double x, double y, WORD kind, WORD align, WORD colour, LPCSTR text);

// Printing the current port's scene on the default printer (one page). device: a printer
// name of WIN.INI [devices] instead of the default ("" for the default); document: the
// job's name ("" gives "Chart").
int ChartStartPrint(LPCSTR device, LPCSTR document, WORD reserved);
// The chart's natural size on the page (the port's size at the printer's resolution), in
// printer device units. which 0 and 1 are accepted.
int ChartGetPageWidth(WORD reserved, WORD which, double* out);
int ChartGetPageHeight(WORD reserved, WORD which, double* out);
// The printable area, in printer device units.
int ChartGetPrintWidth(WORD which, double* out);
int ChartGetPrintHeight(WORD which, double* out);
// units 1: printer device units from the printable area's top-left corner; mode 4 keeps the
// chart's aspect ratio inside the rectangle (centred), other modes fill it.
int ChartSetPrintViewport(double left, double top, double right, double bottom, WORD units, WORD mode);
// option 0: copies = value (1-99). flags: 0x0002 prints on white instead of the
// background colour; 0x0004 draws a thin frame around the chart.
int ChartSetPrintOption(WORD option, WORD value, WORD flags);
int ChartEndPrint(void);

// left/top/right/bottom all 0 take the whole port. format CF_METAFILEPICT (3).
int ChartCopyToClipboard(double left, double top, double right, double bottom, WORD format, WORD flags);
int ChartSaveToFile(double left, double top, double right, double bottom, WORD format, WORD flags,
                    LPCSTR file);

}  // extern "C"
