// The printer drivers' set-up dialog, which ExtDeviceMode shows for DM_PROMPT: its
// caption is "<device> on <port>" and these are its controls, for scripts and tests.
#pragma once

#define DMDLG_PAPER 1101      // combo box: the papers of DC_PAPERNAMES
#define DMDLG_SOURCE 1102     // combo box: the paper sources of DC_BINNAMES
#define DMDLG_COPIES 1103     // edit: 1 to DC_COPIES (disabled when the driver prints one)
#define DMDLG_PORTRAIT 1104   // radio button
#define DMDLG_LANDSCAPE 1105  // radio button (disabled when DC_ORIENTATION answers 0)
