// Resource ids of the designer's preview, page navigation and data link.
#pragma once

// ---- Strings ----
#define IDS_RDX_CSVOPENFAILED 6   // "Öffnen der CSV-Datei fehlgeschlagen."
#define IDS_RDX_CSVNOINPUTS 7     // no inputs defined
#define IDS_RDX_LINKCAPTION 8     // caption of the link file dialog, followed by the name
#define IDS_RDX_CSVOPENERROR 9    // "... Fehler beim Öffnen der Datei %s"
#define IDS_RDX_LINKTITLE 32      // "Dateiverknüpfung"
#define IDS_RDX_LOWMEMORYOP 33    // an operation failed for lack of memory or resources
#define IDS_RDX_GOTOPREVIOUS 39   // "Gehe zur vorherigen Seite: %d"
#define IDS_RDX_GOTOLAST 40       // "Gehe zur letzten Seite"
#define IDS_RDX_GOTOPAGE 41       // "Gehe zur Seite: %d"

// ---- Dialogs ----
#define RDX_GOTO_PAGESHOWN 301    // run-to-page dialog "RDXDLGGO": the page reached
#define RDX_GETGOTO_EDIT 300      // go-to-page dialog "RDXDLGGG": the page asked for
