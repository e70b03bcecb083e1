// String ids of the window layer's own texts: common dialogs, message boxes, the system
// menu and the MDI window list (shared by the resource script and the code).
#pragma once

// Message-box buttons and the caption of a box without one.
#define IDS_BOX_OK 1
#define IDS_BOX_CANCEL 2
#define IDS_BOX_ABORT 3
#define IDS_BOX_RETRY 4
#define IDS_BOX_IGNORE 5
#define IDS_BOX_YES 6
#define IDS_BOX_NO 7
#define IDS_BOX_ERROR 8

// Buttons every common dialog shares.
#define IDS_DLG_OK 20
#define IDS_DLG_CANCEL 21
#define IDS_DLG_HELP 22

// The system menu.
#define IDS_SYS_RESTORE 40
#define IDS_SYS_MOVE 41
#define IDS_SYS_SIZE 42
#define IDS_SYS_MINIMIZE 43
#define IDS_SYS_MAXIMIZE 44
#define IDS_SYS_CLOSECHILD 45
#define IDS_SYS_NEXTCHILD 46
#define IDS_SYS_CLOSE 47
#define IDS_SYS_SWITCHTO 48

// The MDI window list.
#define IDS_MDI_MOREWINDOWS 60
#define IDS_MDI_SELECTCAPTION 61
#define IDS_MDI_SELECTLABEL 62

// Open and Save As.
#define IDS_FILE_OPEN 100
#define IDS_FILE_SAVEAS 101
#define IDS_FILE_NAME 102
#define IDS_FILE_FOLDERS 103
#define IDS_FILE_SAVETYPE 104
#define IDS_FILE_OPENTYPE 105
#define IDS_FILE_DRIVES 106
#define IDS_FILE_READONLY 107
#define IDS_FILE_BADNAME 108
#define IDS_FILE_NOPATH 109
#define IDS_FILE_NOTFOUND 110
#define IDS_FILE_CREATE 111
#define IDS_FILE_REPLACE 112
#define IDS_FILE_NOFOLDER 113

// Color.
#define IDS_COLOR_CAPTION 200
#define IDS_COLOR_BASIC 201
#define IDS_COLOR_CUSTOM 202
#define IDS_COLOR_RED 203
#define IDS_COLOR_GREEN 204
#define IDS_COLOR_BLUE 205
#define IDS_COLOR_ADD 206

// Font: captions, the four styles (regular, italic, bold, bold italic) and the sixteen
// colour names in the order of the colour list.
#define IDS_FONT_CAPTION 300
#define IDS_FONT_FACE 301
#define IDS_FONT_STYLE 302
#define IDS_FONT_SIZE 303
#define IDS_FONT_APPLY 304
#define IDS_FONT_EFFECTS 305
#define IDS_FONT_STRIKEOUT 306
#define IDS_FONT_UNDERLINE 307
#define IDS_FONT_COLOR 308
#define IDS_FONT_SAMPLE 309
#define IDS_FONT_CHOOSE 310
#define IDS_FONT_NOSUCHFACE 311
#define IDS_FONT_SIZENUMBER 312
#define IDS_FONT_SIZERANGE 313
#define IDS_FONT_STYLE0 320
#define IDS_FONT_COLOR0 330

// Print, Print Setup and the printer's own set-up dialog.
#define IDS_PRINT_CAPTION 400
#define IDS_PRINT_PRINTER 401
#define IDS_PRINT_RANGE 402
#define IDS_PRINT_ALL 403
#define IDS_PRINT_SELECTION 404
#define IDS_PRINT_PAGES 405
#define IDS_PRINT_FROM 406
#define IDS_PRINT_TO 407
#define IDS_PRINT_COPIES 408
#define IDS_PRINT_TOFILE 409
#define IDS_PRINT_COLLATE 410
#define IDS_PRINT_SETUPBUTTON 411
#define IDS_PRINT_BADCOPIES 412
#define IDS_PRINT_BADRANGE 413
#define IDS_PRINT_NODEFAULT 414
#define IDS_PRINT_ON 415
#define IDS_SETUP_CAPTION 420
#define IDS_SETUP_PRINTER 421
#define IDS_SETUP_DEFAULT 422
#define IDS_SETUP_SPECIFIC 423
#define IDS_SETUP_ORIENTATION 424
#define IDS_SETUP_PORTRAIT 425
#define IDS_SETUP_LANDSCAPE 426
#define IDS_SETUP_PAPER 427
#define IDS_SETUP_SIZE 428
#define IDS_SETUP_SOURCE 429
#define IDS_SETUP_CURRENT 430
#define IDS_SETUP_NONE 431
#define IDS_DEVMODE_SIZE 440
#define IDS_DEVMODE_SOURCE 441
#define IDS_DEVMODE_BADCOPIES 442

// The help window (WinHelp).
#define IDS_HELP_CAPTION 450
#define IDS_HELP_NOTOPIC 451
