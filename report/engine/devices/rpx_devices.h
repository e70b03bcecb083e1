// Output devices, logical fonts, realised and measuring fonts and the caches of
// pens and brushes. The tables are process-wide, shared by every engine window;
// report objects hold only their 1-based ids (0 = none). An entry whose reference
// count is 0 is free and is reused before a table grows; ids stay stable while an
// entry is referenced.
//
// Lengths are thousandths of an inch: measuring fonts are realised on the output
// device in MM_HIENGLISH and their character widths cached, so that line layout
// sums widths by table look-up; output fonts are display fonts that reproduce the
// device's character height at a zoom.
#pragma once

#include "platform/win/win.h"

// Library start and exit of the device and font tables and of the object caches.
BOOL RpxInitDeviceTables();
void RpxFreeDeviceTables();
void RpxInitObjectCaches();
void RpxFreeObjectCaches();
// The border unit: one screen pixel down in thousandths of an inch (10 at 96 dpi).
int RpxBorderUnit();

// Devices.
WORD RpxAcquireDevice(LPCSTR device, LPCSTR driver, LPCSTR port);
BOOL RpxReleaseDevice(WORD id);
HDC RpxGetDeviceDC(WORD id);
HDC RpxGetDisplayDC();
BOOL RpxLookupDeviceFace(WORD id, LPCSTR face, BYTE* pitchAndFamily, BYTE* charSet);
int RpxDeviceCount();  // entries in use

// Logical fonts.
WORD RpxAddFont(const LOGFONT* lf);
WORD RpxFindFont(const LOGFONT* lf);
BOOL RpxGetFontRecord(WORD id, LOGFONT* out);
BOOL RpxReleaseFont(WORD id);

// Realised output fonts.
WORD RpxGetOutputFont(WORD device, WORD font, WORD zoomMul, WORD zoomDiv);
HFONT RpxGetOutputFontHandle(WORD id);
BOOL RpxGetOutputFontWidths(WORD id, SHORT* out256);
WORD RpxFindOutputFont(HFONT font);
BOOL RpxReleaseOutputFont(WORD id);

// Measuring fonts.
WORD RpxGetMeasureFont(WORD device, WORD font);
HFONT RpxGetMeasureFontHandle(WORD id);
WORD RpxGetMeasureFontHeight(WORD id);
WORD RpxFindMeasureFont(HFONT font);
BOOL RpxGetMeasureTextMetrics(WORD id, TEXTMETRIC* out);
BOOL RpxReleaseMeasureFont(WORD id);
DWORD RpxMeasureTextExtent(WORD id, LPCSTR text, int length);
LONG RpxMeasureText(WORD id, LPCSTR text, int length, WORD* lineHeight);
int RpxFitChars(WORD id, LPCSTR text, LONG limit);

// Pens and brushes by colour.
HBRUSH RpxGetBrush(COLORREF color);
BOOL RpxReleaseBrush(COLORREF color);
HPEN RpxGetPen(COLORREF color);
BOOL RpxReleasePen(COLORREF color);
HPEN RpxGetThickPen(COLORREF color);
BOOL RpxReleaseThickPen(COLORREF color);
HBRUSH RpxFindBrush(COLORREF color);
HPEN RpxFindPen(COLORREF color);
int RpxCachedObjectCount();  // slots in use over the three caches

// Screen units: thousandths of an inch and pixels of the display, at its resolution.
SHORT RpxPixelsToInches(SHORT value, BOOL vertical);
SHORT RpxInchesToPixels(SHORT value, BOOL vertical);
void RpxSetScreenResolution(LONG perInchX, LONG perInchY);
