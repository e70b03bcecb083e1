// Moving and sizing objects with the mouse inside a band window, and drawing new boxes
// and pictures; the box and picture windows ("Orvek:Picture21" children of a band).
//
// Each band window has one tracking state (made on first use, kept in the band's
// property "RdxTrack" and freed with RdxReleaseTracking when the band goes). At most one
// of move, resize, new box and new picture runs in a band at a time: each begins with a
// button-down, holds the mouse capture and a band DC, and ends with the button-up or the
// band's end. While a move or resize runs, the design window's selection is reduced to
// the tracked object (RDXM_TEMPSELECT) and restored at its end.
//
// Frames are drawn by inverting through the library's pattern brush, so drawing a frame
// twice erases it: every frame drawn is erased once before the tracking ends.
//
// Points are in the client coordinates of the window the mouse message came to: the
// tracked child for move and resize, the band for new boxes and pictures.
#pragma once

#include "platform/win/win.h"
#include "report/engine/rpteng.h"

// Hit zones of an object; they index the cursor table.
#define RDX_ZONE_LEFT 6
#define RDX_ZONE_TOP 7
#define RDX_ZONE_RIGHT 8
#define RDX_ZONE_BOTTOM 9
#define RDX_ZONE_INSIDE 10

// Band messages that hand a record to RdxEnumSetTrack over the band's children.
#define RDX_BAND_TRACKFRAMES 1028  // data: 4 words dx1, dy1, dx2, dy2 (dx 32770 = none)
#define RDX_BAND_TRACKLIMITS 1029  // data: 4 words smallest left, top, largest right, bottom slack
#define RDX_NODELTA 32770

// The record BLKENUMSETTRACKPROC gets as its lParam.
struct RdxTrackEnumRecord {
  UINT message;  // RDX_BAND_TRACKFRAMES or RDX_BAND_TRACKLIMITS
  SHORT* data;   // 4 words
};

// ---- Pure rules (also used by the tests) ----
// The zone of a point in a child of client size w x h with frame sizes f, g.
int RdxHitZone(int w, int h, int f, int g, bool field, int x, int y);
// A length or position in report units snapped to tenths of an inch when it lies one or
// two thousandths away from one.
int RdxSnapToTenths(int v);
// Where a picture's object is drawn in its frame: percent mode (flags 4 and 8), fit
// mode (flags 1 and 2), else stretched to the frame.
RECT RdxPictureTarget(const RECT& frame, SIZE object, WORD mode, WORD hPercent, WORD vPercent);

// ---- Band-side entry points ----
// Hit test of a child of kind 16 (box), 64 (field) or 256 (picture): stores the zone in
// the band's state and sets its cursor.
int RdxTrackHitTest(HWND band, HWND child, POINT point, WORD kind);
// The zone the last hit test of the band found.
int RdxTrackZone(HWND band);
// True while a move, resize or new box or picture runs in the band.
bool RdxTrackBusy(HWND band);
bool RdxTrackMoving(HWND band);
bool RdxTrackResizing(HWND band);
// Resize (zones 6 to 9) and move (zone 10) of child `id` of the band.
void RdxStartResize(HWND band, HWND child, WORD id, WORD kind, POINT point);
void RdxFollowResize(HWND band, HWND child, POINT point);
void RdxEndResize(HWND band, HWND child, POINT point);
void RdxStartMove(HWND band, HWND child, WORD id, WORD kind, WPARAM keys, POINT point);
void RdxFollowMove(HWND band, HWND child, POINT point);
void RdxEndMove(HWND band, HWND child, POINT point);
// New box (tool 5) or picture (tool 6) in block `blockId`, drawn in the band.
void RdxStartNewItem(HWND band, WORD tool, WORD blockId, POINT point);
void RdxFollowNewItem(HWND band, POINT point);
// Answers the new item's id, 0 when nothing was made.
WORD RdxEndNewItem(HWND band, POINT point);
// The band's end: DCs, regions and capture of a tracking still under way are released.
void RdxReleaseTracking(HWND band);

// Box and picture windows of a band (band painting, band messages 1030 and 1031).
HWND RdxCreateBoxWindow(HWND band, WORD graphicId, const RpxGraphicInfo* graphic);
HWND RdxCreatePictureWindow(HWND band, WORD pictureId, const RpxPictureInfo* picture);
// Which kind of "Orvek:Picture21" child a window is.
bool RdxIsPictureWindow(HWND window);
bool RdxIsBoxWindow(HWND window);

extern "C" {
BOOL CALLBACK BLKENUMSETTRACKPROC(HWND child, LPARAM record);
LRESULT CALLBACK BLKBOXNOTIFYPROC(HWND window, UINT code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK BLKPICTURENOTIFYPROC(HWND window, UINT code, WPARAM wParam, LPARAM lParam);
}
