// Resource ids of the command executor, the file and edit commands and the selection.
#pragma once

#define IDS_RDX_QUICKREPORTASK 2   // the confirmation before a quick report clears the layout
#define IDS_RDX_SAVECHANGES 4      // close prompt: "Änderungen speichern unter: "
#define IDS_RDX_SAVECAPTION 5      // close prompt caption
#define IDS_RDX_NEXTPAGECAPTION 14
#define IDS_RDX_REPORTEND 15
#define IDS_RDX_RUNFAILED 31       // caption of the box when a run cannot start
#define IDS_RDX_SAVEDINPREVIEW 42  // close prompt: stored design while previewing
#define IDS_RDX_SAVEDINDESIGN 43   // close prompt: stored preview while designing
#define IDS_RDX_REPORTFILTER 20201 // "*.JRP"
