// GDI: device contexts, coordinates, drawing objects, fonts and text, shapes,
// bitmaps and raster operations, regions, metafiles, printers and print jobs.
//
// Windows 3.x shapes throughout: 16-bit fields in every record that reaches a
// file or another module (LOGFONT, TEXTMETRIC, DEVMODE, BITMAPINFOHEADER,
// METAHEADER, METAFILEPICT), DWORD-packed answers where Windows 3.x packs them
// (MoveTo, GetTextExtent, SetWindowOrg, ...). Drawing goes to cairo image
// surfaces (screen, memory bitmaps) or PDF surfaces (the PDF printer); fonts are
// the Liberation faces, measured with FreeType without hinting so that every
// machine measures the same text the same way.
#pragma once

#include "platform/win/win_types.h"

// ---- Mapping modes ----
#define MM_TEXT 1
// From here to MM_TWIPS one logical unit is a fixed physical length and y grows upward, unlike
// MM_TEXT. With the origin at the top left, a point 10 mm down the page is y = -100 here.
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
// Here and in MM_ANISOTROPIC the program sets the extents itself. This mode then shrinks one
// viewport extent so that both axes keep the same scale, which is why SetWindowExt has to come
// before SetViewportExt.
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

// ---- GetDeviceCaps ----
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
// The SIZE answers are in millimetres and the RES answers in pixels; mixing the two gives a wrong
// scale.
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMMARKERS 20
#define NUMFONTS 22
#define NUMCOLORS 24
#define PDEVICESIZE 26
#define CURVECAPS 28
#define LINECAPS 30
#define POLYGONALCAPS 32
#define TEXTCAPS 34
#define CLIPCAPS 36
#define RASTERCAPS 38
#define ASPECTX 40
#define ASPECTY 42
#define ASPECTXY 44
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108

// The answers of TECHNOLOGY share their prefix and numbers with the DrawText flags below:
// DT_RASPRINTER and DT_RIGHT are both 2. Compare these with ==, since they are not bits.
#define DT_PLOTTER 0
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2
#define DT_RASCAMERA 3
#define DT_CHARSTREAM 4
#define DT_METAFILE 5
#define DT_DISPFILE 6

// Bits of the RASTERCAPS answer, tested with &.
#define RC_BITBLT 0x0001
#define RC_BANDING 0x0002
#define RC_SCALING 0x0004
#define RC_BITMAP64 0x0008
#define RC_GDI20_OUTPUT 0x0010
#define RC_DI_BITMAP 0x0080
#define RC_PALETTE 0x0100
#define RC_DIBTODEV 0x0200
#define RC_BIGFONT 0x0400
#define RC_STRETCHBLT 0x0800
#define RC_FLOODFILL 0x1000
#define RC_STRETCHDIB 0x2000

#define TC_OP_CHARACTER 0x0001
#define TC_CP_STROKE 0x0004
#define TC_CR_ANY 0x0010
#define TC_SA_DOUBLE 0x0020
#define TC_SA_INTEGER 0x0040
#define TC_SA_CONTIN 0x0080
#define TC_EA_DOUBLE 0x0100
#define TC_IA_ABLE 0x0200
#define TC_UA_ABLE 0x0400
#define TC_SO_ABLE 0x0800
#define TC_RA_ABLE 0x1000
#define CP_RECTANGLE 1

// ---- Pens, brushes, stock objects ----
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6

// Values for LOGBRUSH.lbStyle. The button styles of win_dialog.h use the same prefix and numbers
// (BS_PATTERN and BS_AUTOCHECKBOX are both 3), so a mix-up compiles without a word.
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2
#define BS_PATTERN 3
#define BS_INDEXED 4
#define BS_DIBPATTERN 5

#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5

// Indexes for GetStockObject. The numbers 9 and, between the fonts and the last font, 15 are not
// fonts: 9 is unassigned and 15 is the palette.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16

// GetObject/GetObjectType kinds (used by the metafile player too).
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_METADC 4
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_METAFILE 9
#define OBJ_MEMDC 10

// ---- Regions, fills, modes ----
#define ERROR 0
// An empty result is a success with a nonzero code, so testing a region call for nonzero finds
// failure but not emptiness; compare with NULLREGION for that.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// ALTERNATE fills the areas reached over an odd number of edges, WINDING those with a nonzero
// winding number. A five-pointed star drawn in one stroke has a hollow centre with the first and a
// full one with the second.
#define ALTERNATE 1
#define WINDING 2

#define TRANSPARENT 1
#define OPAQUE 2

// The code less one is a truth table whose bit number is 2 * pen + destination. R2_XORPEN is 7, so
// 6 = 0110: bits 1 and 2 are set, and the result is 1 just where pen and destination differ.
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// Bits 16 to 23 are a truth table indexed by 4 * pattern + 2 * source + destination. SRCAND has
// 0x88 there: bits 3 and 7, the two cases in which source and destination are both 1, whatever the
// pattern.
#define SRCCOPY 0x00CC0020L
#define SRCPAINT 0x00EE0086L
#define SRCAND 0x008800C6L
#define SRCINVERT 0x00660046L
#define SRCERASE 0x00440328L
#define NOTSRCCOPY 0x00330008L
#define NOTSRCERASE 0x001100A6L
#define MERGECOPY 0x00C000CAL
#define MERGEPAINT 0x00BB0226L
#define PATCOPY 0x00F00021L
#define PATPAINT 0x00FB0A09L
#define PATINVERT 0x005A0049L
#define DSTINVERT 0x00550009L
#define BLACKNESS 0x00000042L
#define WHITENESS 0x00FF0062L

// These say what becomes of rows and columns dropped when a bitmap shrinks: combined by AND (black
// survives), combined by OR (white survives), or left out. The first two suit monochrome art and
// spoil colour pictures.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR

#define ABSOLUTE 1
#define RELATIVE 2

// ---- Text ----
#define TA_NOUPDATECP 0
// With this bit the text calls start at the current position, ignore their x and y, and move the
// position past the text.
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// The value contains the bit of TA_RIGHT (6 = 4 + 2), so a plain test for TA_RIGHT also hits
// centred text. Mask with TA_CENTER first, then compare.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
// Contains the bit of TA_BOTTOM (24 = 16 + 8); mask with TA_BASELINE before comparing.
#define TA_BASELINE 24

#define ETO_GRAYED 0x0001
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// DT_TOP and DT_LEFT are 0, so they cannot be tested with &; they hold when the other bits of
// their axis are absent. DT_VCENTER and DT_BOTTOM work together with DT_SINGLELINE.
#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
// With this flag the high byte of the low word of the format is the tab width in characters. The
// flags from DT_NOCLIP to DT_NOPREFIX lie in that same byte and cannot be combined with it.
#define DT_TABSTOP 0x0080
#define DT_NOCLIP 0x0100
#define DT_EXTERNALLEADING 0x0200
// Measures instead of drawing: the rectangle is changed to fit the text and nothing is painted.
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
#define DT_INTERNAL 0x1000

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_ULTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_DEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_ULTRABOLD 800
#define FW_HEAVY 900
#define FW_BLACK 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define SHIFTJIS_CHARSET 128
#define OEM_CHARSET 255

#define OUT_DEFAULT_PRECIS 0
#define OUT_STRING_PRECIS 1
#define OUT_CHARACTER_PRECIS 2
#define OUT_STROKE_PRECIS 3
#define OUT_TT_PRECIS 4
#define OUT_DEVICE_PRECIS 5
#define OUT_RASTER_PRECIS 6
#define OUT_TT_ONLY_PRECIS 7

#define CLIP_DEFAULT_PRECIS 0
#define CLIP_CHARACTER_PRECIS 1
#define CLIP_STROKE_PRECIS 2

#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2

// The pitch takes the low two bits and the family the high four, so one of each is joined by |:
// VARIABLE_PITCH | FF_SWISS is 0x22.
#define DEFAULT_PITCH 0x00
#define FIXED_PITCH 0x01
#define VARIABLE_PITCH 0x02
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50

// tmPitchAndFamily bits; TMPF_FIXED_PITCH set means variable pitch, as in Windows.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define TMPF_DEVICE 0x08

#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

// Counts the closing zero, so a face name has at most 31 characters.
#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64

// ---- Bitmaps and DIBs ----
#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define DIB_RGB_COLORS 0
// The colour table then holds 16-bit indexes into the palette selected in the device context
// instead of RGBQUAD entries, which halves the size of the table.
#define DIB_PAL_COLORS 1
#define CBM_INIT 0x04L

// System bitmaps for LoadBitmap(NULL, MAKEINTRESOURCE(OBM_...)).
#define OBM_COMBO 32738
#define OBM_LFARROW 32750
#define OBM_RGARROW 32751
#define OBM_DNARROW 32752
#define OBM_UPARROW 32753
#define OBM_CHECK 32760

// ---- Metafile records ----
#define META_SETBKCOLOR 0x0201
// The low byte identifies the function and the high byte gives its nominal number of parameter
// words; records with text, points or bitmaps are longer, so take the length from rdSize.
// Parameters stand in reverse order of the call: META_SETWINDOWORG (0x020B) has two words, y and
// then x.
#define META_SETBKMODE 0x0102
#define META_SETMAPMODE 0x0103
#define META_SETROP2 0x0104
#define META_SETRELABS 0x0105
#define META_SETPOLYFILLMODE 0x0106
#define META_SETSTRETCHBLTMODE 0x0107
#define META_SETTEXTCHAREXTRA 0x0108
#define META_SETTEXTCOLOR 0x0209
#define META_SETTEXTJUSTIFICATION 0x020A
#define META_SETWINDOWORG 0x020B
#define META_SETWINDOWEXT 0x020C
#define META_SETVIEWPORTORG 0x020D
#define META_SETVIEWPORTEXT 0x020E
#define META_OFFSETWINDOWORG 0x020F
#define META_SCALEWINDOWEXT 0x0410
#define META_OFFSETVIEWPORTORG 0x0211
#define META_SCALEVIEWPORTEXT 0x0412
#define META_LINETO 0x0213
#define META_MOVETO 0x0214
#define META_EXCLUDECLIPRECT 0x0415
#define META_INTERSECTCLIPRECT 0x0416
#define META_ARC 0x0817
#define META_ELLIPSE 0x0418
#define META_FLOODFILL 0x0419
#define META_PIE 0x081A
#define META_RECTANGLE 0x041B
#define META_ROUNDRECT 0x061C
#define META_PATBLT 0x061D
#define META_SAVEDC 0x001E
#define META_SETPIXEL 0x041F
#define META_OFFSETCLIPRGN 0x0220
#define META_TEXTOUT 0x0521
#define META_BITBLT 0x0922
#define META_STRETCHBLT 0x0B23
#define META_POLYGON 0x0324
#define META_POLYLINE 0x0325
#define META_ESCAPE 0x0626
#define META_RESTOREDC 0x0127
#define META_FILLREGION 0x0228
#define META_FRAMEREGION 0x0429
#define META_INVERTREGION 0x012A
#define META_PAINTREGION 0x012B
#define META_SELECTCLIPREGION 0x012C
// The parameter is an index into the player's handle table, not a handle. A create record puts its
// object in the lowest free slot and META_DELETEOBJECT frees one, so skipping a create record
// shifts the later indexes.
#define META_SELECTOBJECT 0x012D
#define META_SETTEXTALIGN 0x012E
#define META_CHORD 0x0830
#define META_SETMAPPERFLAGS 0x0231
#define META_EXTTEXTOUT 0x0A32
#define META_SETDIBTODEV 0x0D33
#define META_SELECTPALETTE 0x0234
#define META_REALIZEPALETTE 0x0035
#define META_ANIMATEPALETTE 0x0436
#define META_SETPALENTRIES 0x0037
#define META_POLYPOLYGON 0x0538
#define META_RESIZEPALETTE 0x0139
#define META_DIBBITBLT 0x0940
#define META_DIBSTRETCHBLT 0x0B41
#define META_DIBCREATEPATTERNBRUSH 0x0142
#define META_STRETCHDIB 0x0F43
#define META_EXTFLOODFILL 0x0548
#define META_DELETEOBJECT 0x01F0
#define META_CREATEPALETTE 0x00F7
#define META_CREATEPATTERNBRUSH 0x01F9
#define META_CREATEPENINDIRECT 0x02FA
#define META_CREATEFONTINDIRECT 0x02FB
#define META_CREATEBRUSHINDIRECT 0x02FC
#define META_CREATEREGION 0x06FF

// ---- Printers: DEVMODE, ExtDeviceMode, DeviceCapabilities, Escape ----
#define CCHDEVICENAME 32
#define CCHFORMNAME 32
#define DM_SPECVERSION 0x0300

// Bits for DEVMODE.dmFields. A member counts only when its bit is set, so setting dmCopies without
// DM_COPIES has no effect.
#define DM_ORIENTATION 0x0000001L
#define DM_PAPERSIZE 0x0000002L
#define DM_PAPERLENGTH 0x0000004L
#define DM_PAPERWIDTH 0x0000008L
#define DM_SCALE 0x0000010L
#define DM_COPIES 0x0000100L
#define DM_DEFAULTSOURCE 0x0000200L
#define DM_PRINTQUALITY 0x0000400L
#define DM_COLOR 0x0000800L
#define DM_DUPLEX 0x0001000L

#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A3 8
#define DMPAPER_A4 9
#define DMPAPER_A5 11
#define DMPAPER_USER 256
#define DMBIN_UPPER 1
#define DMBIN_ONLYONE 1
#define DMBIN_LOWER 2
#define DMBIN_MANUAL 4
#define DMBIN_AUTO 7
// The named qualities are negative because a positive dmPrintQuality is a resolution in dots per
// inch.
#define DMRES_DRAFT (-1)
#define DMRES_LOW (-2)
#define DMRES_MEDIUM (-3)
#define DMRES_HIGH (-4)
#define DMCOLOR_MONOCHROME 1
#define DMCOLOR_COLOR 2
#define DMDUP_SIMPLEX 1
#define DMDUP_VERTICAL 2
#define DMDUP_HORIZONTAL 3

// Bits for the mode of ExtDeviceMode, joined by |; a mode of 0 asks for the size of the buffer
// needed. They are unrelated to the dmFields bits, though the numbers meet: DM_COPY and
// DM_PAPERSIZE are both 2.
#define DM_UPDATE 1
#define DM_COPY 2
#define DM_PROMPT 4
#define DM_MODIFY 8
#define DM_IN_BUFFER DM_MODIFY
#define DM_IN_PROMPT DM_PROMPT
#define DM_OUT_BUFFER DM_COPY
#define DM_OUT_DEFAULT DM_UPDATE

// Values for the capability argument of DeviceCapabilities. They are plain numbers, one to a call,
// not bits.
#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18

#define NEWFRAME 1
#define ABORTDOC 2
#define NEXTBAND 3
#define SETCOLORTABLE 4
#define GETCOLORTABLE 5
#define FLUSHOUTPUT 6
#define DRAFTMODE 7
#define QUERYESCSUPPORT 8
#define SETABORTPROC 9
#define STARTDOC 10
#define ENDDOC 11
#define GETPHYSPAGESIZE 12
#define GETPRINTINGOFFSET 13
#define GETSCALINGFACTOR 14
#define SETCOPYCOUNT 17
#define GETSETPAPERORIENT 30
#define BANDINFO 24

// A bit to test within a negative answer: it is set when the user has not yet been told of the
// error. The codes below have it set as they stand, for -1 to -5 are 0xFFFF to 0xFFFB in 16 bits.
#define SP_NOTREPORTED 0x4000
#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)
#define SP_OUTOFMEMORY (-5)

// A handle kept in a 16-bit record field (METAFILEPICT.hMF): reads and writes as
// the handle type, occupies two bytes.
template <class H>
struct HANDLE16 {
  // The sole member, so the object is exactly two bytes. One more member, or a virtual function,
  // would break the 8-byte check on METAFILEPICT.
  WORD value;
  // Defaulted to keep the type trivial, so that a record holding it can be laid over raw global
  // memory. A local variable without an initializer has an undefined value.
  HANDLE16() = default;
  // Not explicit on purpose of use: `pict.hMF = handle` converts through here, and the operator
  // below turns the word back into a handle on reading. Neither step owns or frees the metafile.
  HANDLE16(H h) : value(HandleToWord(h)) {}
  operator H() const { return WordToHandle<H>(value); }
};

#pragma pack(push, 1)
// Packed to 2 + 4 + 4 = 10 bytes. Only the x of lopnWidth is the width; y is ignored.
struct LOGPEN {
  WORD lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
};
// Packing puts lbColor at offset 2. With natural alignment it would move to 4 and the record would
// grow from 8 bytes to 12.
struct LOGBRUSH {
  WORD lbStyle;
  COLORREF lbColor;
  // An HS_ value when lbStyle is BS_HATCHED; BS_SOLID and BS_NULL ignore it.
  SHORT lbHatch;
};
struct LOGFONT {
  // Positive asks for a cell height, negative for the height of the characters without internal
  // leading, 0 for a default size. A 12-point font at 96 dots per inch is -MulDiv(12, 96, 72) =
  // -16.
  SHORT lfHeight;
  SHORT lfWidth;
  // In tenths of a degree, counterclockwise: 900 writes upward.
  SHORT lfEscapement;
  SHORT lfOrientation;
  SHORT lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};
struct TEXTMETRIC {
  // The sum of tmAscent and tmDescent. It includes tmInternalLeading, so the em height is tmHeight
  // - tmInternalLeading, but not tmExternalLeading, which has to be added for the distance between
  // lines.
  SHORT tmHeight;
  SHORT tmAscent;
  SHORT tmDescent;
  SHORT tmInternalLeading;
  SHORT tmExternalLeading;
  SHORT tmAveCharWidth;
  SHORT tmMaxCharWidth;
  SHORT tmWeight;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
  // Eight 16-bit fields and nine bytes come before it, so it lies at the odd offset 25. Read it
  // through the record; an ordinary SHORT pointer to it would be misaligned.
  SHORT tmOverhang;
  SHORT tmDigitizedAspectX;
  SHORT tmDigitizedAspectY;
};
// Begins with a whole TEXTMETRIC, so a pointer to this record can also be read as one. The fields
// after it start at offset 31.
struct NEWTEXTMETRIC {
  TEXTMETRIC tm;
  DWORD ntmFlags;
  WORD ntmSizeEM;
  WORD ntmCellHeight;
  WORD ntmAvgWidth;
};
// The LOGFONT comes first, so a font family callback can hand the same pointer to
// CreateFontIndirect.
struct ENUMLOGFONT {
  LOGFONT elfLogFont;
  char elfFullName[LF_FULLFACESIZE];
  char elfStyle[LF_FACESIZE];
};
struct PALETTEENTRY {
  BYTE peRed;
  BYTE peGreen;
  BYTE peBlue;
  BYTE peFlags;
};
// The array is really palNumEntries long and the memory must be allocated for it: 4 + 4 * 256 =
// 1028 bytes for 256 colours, while sizeof gives 8.
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};
// Blue comes first, whereas COLORREF has red in its lowest byte and PALETTEENTRY begins with red.
// Convert field by field; copying the four bytes swaps red and blue.
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
struct RGBTRIPLE {
  BYTE rgbtBlue;
  BYTE rgbtGreen;
  BYTE rgbtRed;
};
// Rows of the pixels are padded to 4 bytes: ((biWidth * biBitCount + 31) / 32) * 4. Five pixels at
// 24 bits take 15 bytes and occupy 16.
struct BITMAPINFOHEADER {
  // Tells the header kinds apart: 40 for this one, 12 for BITMAPCOREHEADER. Read it before
  // touching another field.
  DWORD biSize;
  LONG biWidth;
  // Positive means that the first row in memory is the bottom row of the picture.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  // May be 0 for BI_RGB, as the size follows from the row length and the height; compressed bits
  // need the real size.
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // 0 means the full table for the depth, 2 to the power of biBitCount, when that is 8 or less:
  // 256 entries at 8 bits.
  DWORD biClrUsed;
  DWORD biClrImportant;
};
// bmiColors is as long as the colour table. A full 8-bit table makes the record 40 + 4 * 256 =
// 1064 bytes, though sizeof gives 44, so do not use sizeof to find the pixels.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
struct BITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  // Counted from the start of the file: 14 + 40 = 54 for a 24-bit bitmap without a colour table.
  DWORD bfOffBits;
};
// Sizes in this record are counted in 16-bit words: mtHeaderSize is 9 for the 18 bytes, and
// mtMaxRecord is the length of the longest record. mtNoObjects gives the number of handle table
// slots a player needs.
struct METAHEADER {
  WORD mtType;
  WORD mtHeaderSize;
  WORD mtVersion;
  DWORD mtSize;
  WORD mtNoObjects;
  DWORD mtMaxRecord;
  WORD mtNoParameters;
};
struct METARECORD {
  // In words and including itself, so the next record begins rdSize words after this one. A
  // META_SETWINDOWORG record is 2 + 1 + 2 = 5 words; the closing record has size 3 and function 0.
  DWORD rdSize;
  WORD rdFunction;
  WORD rdParm[1];
};
struct METAFILEPICT {
  SHORT mm;
  // For MM_ISOTROPIC and MM_ANISOTROPIC the two extents are a suggested size in hundredths of a
  // millimetre; for the other modes they are in the units of the mode.
  SHORT xExt;
  SHORT yExt;
  HANDLE16<HMETAFILE> hMF;
};
struct DEVMODE {
  char dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  // The number of bytes of private driver data after the record. Copy and allocate dmSize +
  // dmDriverExtra; copying sizeof(DEVMODE) loses the driver's part.
  WORD dmDriverExtra;
  DWORD dmFields;
  SHORT dmOrientation;
  SHORT dmPaperSize;
  // Length and width are in tenths of a millimetre, so A4 is 2970 by 2100 and the longest sheet a
  // SHORT can hold is 3276.7 mm.
  SHORT dmPaperLength;
  SHORT dmPaperWidth;
  SHORT dmScale;
  SHORT dmCopies;
  SHORT dmDefaultSource;
  SHORT dmPrintQuality;
  SHORT dmColor;
  SHORT dmDuplex;
};
struct BANDINFOSTRUCT {
  BOOL fGraphics;
  BOOL fText;
  RECT rcGraphics;
};
#pragma pack(pop)

// These checks stop the build when packing or the width of a basic type changes a record. LOGPEN
// comes to 10 only while POINT has two 16-bit fields.
static_assert(sizeof(LOGPEN) == 10 && sizeof(LOGBRUSH) == 8);
static_assert(sizeof(LOGFONT) == 50 && offsetof(LOGFONT, lfCharSet) == 13 &&
              offsetof(LOGFONT, lfPitchAndFamily) == 17 && offsetof(LOGFONT, lfFaceName) == 18);
static_assert(sizeof(TEXTMETRIC) == 31 && offsetof(TEXTMETRIC, tmOverhang) == 25);
static_assert(sizeof(RGBQUAD) == 4 && sizeof(BITMAPINFOHEADER) == 40 && sizeof(BITMAPFILEHEADER) == 14);
static_assert(sizeof(BITMAPCOREHEADER) == 12);
static_assert(sizeof(METAHEADER) == 18 && offsetof(METARECORD, rdParm) == 6);
static_assert(sizeof(METAFILEPICT) == 8);
// 32 bytes of name and four words give offset 40 for dmFields; its 4 bytes give 44, and nine
// 16-bit fields later dmDuplex is at 62.
static_assert(sizeof(DEVMODE) == 64 && offsetof(DEVMODE, dmFields) == 40 &&
              offsetof(DEVMODE, dmOrientation) == 44 && offsetof(DEVMODE, dmDuplex) == 62);

// BITMAP holds a pointer to the bits; it only lives in memory, so the pointer is native.
struct BITMAP {
  SHORT bmType;
  SHORT bmWidth;
  SHORT bmHeight;
  // Rows of these bitmaps are padded to 2 bytes, not to the 4 of a DIB: 33 monochrome pixels need
  // 5 bytes and take 6 here but 8 in a DIB, so bits cannot be copied across in one block.
  SHORT bmWidthBytes;
  BYTE bmPlanes;
  BYTE bmBitsPixel;
  void* bmBits;
};

// GDI objects passed to EnumMetaFile's callback and PlayMetaFileRecord.
struct HANDLETABLE {
  // Stands for as many slots as the count passed beside the table; the declared length of 1 is no
  // bound.
  HGDIOBJ objectHandle[1];
};

// Called during printing so that the program can handle messages. Nonzero goes on with the job, 0
// cancels it.
typedef BOOL(CALLBACK* ABORTPROC)(HDC, int);
struct DOCINFO {
  SHORT cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;
};

// For this and the two callbacks below, returning 0 ends the enumeration early.
typedef int(CALLBACK* FONTENUMPROC)(const LOGFONT*, const TEXTMETRIC*, int, LPARAM);
typedef int(CALLBACK* FONTFAMPROC)(const ENUMLOGFONT*, const NEWTEXTMETRIC*, int, LPARAM);
typedef int(CALLBACK* MFENUMPROC)(HDC, HANDLETABLE*, METARECORD*, int, LPARAM);

typedef LOGPEN* LPLOGPEN;
typedef LOGBRUSH* LPLOGBRUSH;
typedef LOGFONT* LPLOGFONT;
typedef TEXTMETRIC* LPTEXTMETRIC;
typedef BITMAPINFO* LPBITMAPINFO;
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;
typedef DEVMODE* LPDEVMODE;
typedef METAFILEPICT* LPMETAFILEPICT;

extern "C" {

// ---- Arithmetic and rectangles ----
// a * b / c with a 32-bit product, rounded half away from zero; -32768 when c is 0
// or the result does not fit in 16 bits.
int MulDiv(int a, int b, int c);
void SetRect(RECT* r, int left, int top, int right, int bottom);
void SetRectEmpty(RECT* r);
void CopyRect(RECT* dst, const RECT* src);
// Moves each side, so the width changes by 2 * dx; negative values shrink the rectangle.
void InflateRect(RECT* r, int dx, int dy);
void OffsetRect(RECT* r, int dx, int dy);
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
// An empty rectangle adds nothing to the union, even if its corners lie far outside the other one.
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL IsRectEmpty(const RECT* r);
// The right and bottom edges are outside: in a rectangle from 0 to 10, x = 9 is in and x = 10 is
// not.
BOOL PtInRect(const RECT* r, POINT pt);

// ---- Device contexts ----
HDC CreateDC(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODE* init);
HDC CreateIC(LPCSTR driver, LPCSTR device, LPCSTR port, const DEVMODE* init);
// The new context has a 1 by 1 monochrome bitmap selected; select a real bitmap before drawing.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
int SaveDC(HDC hdc);
// `saved` is an answer of SaveDC, or -1 for the latest state. Going back to an older state
// discards the ones saved after it.
BOOL RestoreDC(HDC hdc, int saved);
int GetDeviceCaps(HDC hdc, int index);
DWORD GetDCOrg(HDC hdc);
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
// For contexts from GetDC and GetWindowDC; those from CreateDC, CreateIC and CreateCompatibleDC go
// to DeleteDC.
int ReleaseDC(HWND hwnd, HDC hdc);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HWND WindowFromDC(HDC hdc);
void ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);
BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
              RECT* updateRect);

// ---- Coordinates ----
int SetMapMode(HDC hdc, int mode);
int GetMapMode(HDC hdc);
// Answers the old origin with x in the low word and y in the high word. Cast each half to SHORT,
// or -5 is read as 65531.
DWORD SetWindowOrg(HDC hdc, int x, int y);
DWORD SetWindowExt(HDC hdc, int x, int y);
DWORD SetViewportOrg(HDC hdc, int x, int y);
DWORD SetViewportExt(HDC hdc, int x, int y);
DWORD GetWindowOrg(HDC hdc);
DWORD GetWindowExt(HDC hdc);
DWORD GetViewportOrg(HDC hdc);
DWORD GetViewportExt(HDC hdc);
DWORD OffsetWindowOrg(HDC hdc, int dx, int dy);
DWORD OffsetViewportOrg(HDC hdc, int dx, int dy);
DWORD ScaleWindowExt(HDC hdc, int xNum, int xDenom, int yNum, int yDenom);
DWORD ScaleViewportExt(HDC hdc, int xNum, int xDenom, int yNum, int yDenom);
// Converts the points in place: (x - window origin) * viewport extent / window extent + viewport
// origin. With origins 100 and 10 and extents 1 and 2, x = 150 becomes 50 * 2 + 10 = 110.
BOOL LPtoDP(HDC hdc, POINT* points, int count);
BOOL DPtoLP(HDC hdc, POINT* points, int count);

// ---- Objects ----
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* lp);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int style, COLORREF color);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* lb);
HBRUSH CreateDIBPatternBrush(HGLOBAL dib, UINT usage);
HGDIOBJ GetStockObject(int index);
// Answers the object that was selected before. Keep it and select it back before deleting the new
// one or the context.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
int GetObject(HGDIOBJ object, int size, void* buffer);
BOOL UnrealizeObject(HGDIOBJ object);
BOOL IsGDIObject(HGDIOBJ object);
DWORD SetBrushOrg(HDC hdc, int x, int y);
DWORD GetBrushOrg(HDC hdc);
HPALETTE CreatePalette(const LOGPALETTE* lp);
HPALETTE SelectPalette(HDC hdc, HPALETTE pal, BOOL background);
UINT RealizePalette(HDC hdc);
UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT count, const PALETTEENTRY* entries);
UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF color);
COLORREF GetNearestColor(HDC hdc, COLORREF color);

// ---- Attributes ----
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
int SetROP2(HDC hdc, int mode);
int GetROP2(HDC hdc);
int SetPolyFillMode(HDC hdc, int mode);
int GetPolyFillMode(HDC hdc);
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);
UINT SetTextAlign(HDC hdc, UINT align);
UINT GetTextAlign(HDC hdc);
int SetTextCharacterExtra(HDC hdc, int extra);
int GetTextCharacterExtra(HDC hdc);
// Spreads breakExtra over breakCount break characters in the following text output. Measure the
// line with no justification set, and set 0, 0 afterwards so that the next line starts without a
// carried rounding rest.
int SetTextJustification(HDC hdc, int breakExtra, int breakCount);
DWORD GetCurrentPosition(HDC hdc);
HGDIOBJ GetCurrentObject(HDC hdc, UINT kind);

// ---- Fonts and text ----
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight,
                 BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                 BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR face);
HFONT CreateFontIndirect(const LOGFONT* lf);
int GetTextFace(HDC hdc, int size, LPSTR face);
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm);
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, int* widths);
DWORD GetTextExtent(HDC hdc, LPCSTR text, int count);
BOOL GetTextExtentPoint(HDC hdc, LPCSTR text, int count, SIZE* size);
BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count);
BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                const int* dx);
LONG TabbedTextOut(HDC hdc, int x, int y, LPCSTR text, int count, int tabCount,
                   const int* tabStops, int tabOrigin);
DWORD GetTabbedTextExtent(HDC hdc, LPCSTR text, int count, int tabCount, const int* tabStops);
// A count of -1 means that the text ends with a zero. The answer is the height of the text.
int DrawText(HDC hdc, LPCSTR text, int count, RECT* rect, UINT format);
int EnumFonts(HDC hdc, LPCSTR face, FONTENUMPROC proc, LPARAM data);
int EnumFontFamilies(HDC hdc, LPCSTR family, FONTFAMPROC proc, LPARAM data);
DWORD SetMapperFlags(HDC hdc, DWORD flags);

// ---- Lines and shapes ----
DWORD MoveTo(HDC hdc, int x, int y);
// The end point itself is not drawn but becomes the current position, so joined lines do not paint
// the shared point twice.
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL Polygon(HDC hdc, const POINT* points, int count);
BOOL PolyPolygon(HDC hdc, const POINT* points, const int* counts, int polygons);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
void InvertRect(HDC hdc, const RECT* rect);
// Drawn by exclusive or: a second call with the same rectangle removes it, so calls must be
// paired.
void DrawFocusRect(HDC hdc, const RECT* rect);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);

// ---- Bitmaps and raster operations ----
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bm);
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP CreateDiscardableBitmap(HDC hdc, int width, int height);
LONG GetBitmapBits(HBITMAP bitmap, LONG size, void* bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD size, const void* bits);
DWORD GetBitmapDimension(HBITMAP bitmap);
DWORD SetBitmapDimension(HBITMAP bitmap, int x, int y);
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop);
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info,
              UINT usage);
int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage);
int SetDIBitsToDevice(HDC hdc, int x, int y, int width, int height, int xSrc, int ySrc,
                      UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
int StretchDIBits(HDC hdc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth,
                  int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name);

// ---- Regions and clipping ----
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
// `dst` must already be a region, for instance an empty one from CreateRectRgn; its old shape is
// replaced.
int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
void SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
BOOL EqualRgn(HRGN a, HRGN b);
BOOL PtInRegion(HRGN rgn, int x, int y);
BOOL RectInRegion(HRGN rgn, const RECT* rect);
int GetRgnBox(HRGN rgn, RECT* rect);
int OffsetRgn(HRGN rgn, int dx, int dy);
// Takes a copy, so the caller still owns the region and may delete it. The region is in device
// units, while IntersectClipRect takes logical ones; a null region removes the clipping.
int SelectClipRgn(HDC hdc, HRGN rgn);
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC hdc, int dx, int dy);
int GetClipBox(HDC hdc, RECT* rect);
BOOL PtVisible(HDC hdc, int x, int y);
BOOL RectVisible(HDC hdc, const RECT* rect);
BOOL InvertRgn(HDC hdc, HRGN rgn);
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush);
BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int width, int height);
BOOL PaintRgn(HDC hdc, HRGN rgn);

// ---- Metafiles ----
HDC CreateMetaFile(LPCSTR file);
// Ends the recording context, which is not to be used or deleted afterwards, and answers the
// metafile, which DeleteMetaFile frees.
HMETAFILE CloseMetaFile(HDC hdc);
BOOL PlayMetaFile(HDC hdc, HMETAFILE mf);
BOOL DeleteMetaFile(HMETAFILE mf);
HMETAFILE CopyMetaFile(HMETAFILE mf, LPCSTR file);
HMETAFILE GetMetaFile(LPCSTR file);
HGLOBAL GetMetaFileBits(HMETAFILE mf);
HMETAFILE SetMetaFileBits(HGLOBAL bits);
BOOL EnumMetaFile(HDC hdc, HMETAFILE mf, MFENUMPROC proc, LPARAM data);
void PlayMetaFileRecord(HDC hdc, HANDLETABLE* table, METARECORD* record, UINT objects);

// ---- Printers and print jobs ----
int ExtDeviceMode(HWND owner, HINSTANCE driver, DEVMODE* out, LPCSTR device, LPCSTR port,
                  const DEVMODE* in, LPCSTR profile, UINT mode);
DWORD DeviceCapabilities(LPCSTR device, LPCSTR port, WORD capability, LPSTR output,
                         const DEVMODE* devmode);
int Escape(HDC hdc, int escape, int inSize, LPCSTR in, void* out);
// An answer above 0 means success. The order of a job is StartDoc, then StartPage and EndPage
// around each page, then EndDoc, or AbortDoc to give it up.
int StartDoc(HDC hdc, const DOCINFO* info);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
// Told the file (a host path, UTF-8) of every print job that ended with its file kept
// (error 0), so that the program can tell the user where the printout went, and of every
// job that failed to write it (error: the errno; nothing of the job is left, an older
// file of that name is whole); one observer, or none.
typedef void (*PRINTJOBDONEPROC)(LPCSTR file, int error);
// A new observer takes the place of the earlier one.
void WinSetPrintJobObserver(PRINTJOBDONEPROC observer);
int AbortDoc(HDC hdc);
// Call it before StartDoc, so that the procedure is in place when the job begins.
int SetAbortProc(HDC hdc, ABORTPROC proc);

// ---- The screen ----
// Writes the virtual screen (hwnd NULL) or one window's rectangle on it to a PNG
// file; TRUE on success.
BOOL WinWriteScreenPng(HWND hwnd, LPCSTR path);
// The screen's pixels for a display backend: 32-bit words 0x00RRGGBB, rows of
// *stride bytes; valid until the next drawing call.
const void* WinScreenPixels(int* width, int* height, int* stride);
// The rectangles of the screen that drawing may have changed since the last call, at
// most `max` (the rest joined into the last), and forgets them: what a display backend
// shows anew. A new screen size is one rectangle of the whole screen.
int WinTakeScreenDamage(RECT* rects, int max);
}
