// Control ids, strings and bitmaps of the design window's format ribbon and ruler.
#pragma once

// The ribbon's controls are children of the design window (ids 302 to 322, kept at
// id - 302 in the instance); the odd ids 303, 305, 307, 317 and 319 name no window.
#define IDC_RIBBON_POSITION 302
#define IDC_RIBBON_WIDTH 304
#define IDC_RIBBON_FONT 306
#define IDC_RIBBON_SIZE 308
#define IDC_RIBBON_LEFT 309
#define IDC_RIBBON_CENTRE 310
#define IDC_RIBBON_RIGHT 311
#define IDC_RIBBON_BOLD 312
#define IDC_RIBBON_ITALIC 313
#define IDC_RIBBON_UNDERLINE 314
#define IDC_RIBBON_STRIKEOUT 315
#define IDC_RIBBON_CONTENT 316
#define IDC_RIBBON_FORMAT 318
#define IDC_RIBBON_EDITOR 320
#define IDC_RIBBON_RULER 321
#define IDC_RIBBON_RULERZERO 322

// The edit child of a drop-down combo box.
#define IDC_COMBO_EDIT 1001

#define IDS_RDX_VALUEPROMPT 1
#define IDS_RDX_FORMATERROR 11
#define IDS_RDX_BADNUMBERFORMAT 12
#define IDS_RDX_BADDATEFORMAT 13
#define IDS_RDX_LABELPOSITION 18
#define IDS_RDX_LABELWIDTH 19
#define IDS_RDX_LABELFONT 20
#define IDS_RDX_LABELSIZE 21
#define IDS_RDX_LABELCONTENT 22
#define IDS_RDX_LABELFORMAT 23
#define IDS_RDX_POINTSIZE 38
