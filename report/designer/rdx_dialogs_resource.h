// Resource ids of the designer's dialogs module (resources/rptdsgn/dialogs.rc).
#pragma once

#include "report/designer/rdx_resource.h"  // IDS_RDX_NONE

#define IDS_RDX_BLOCKTITLE 34  // "Block formatieren: "
#define IDS_RDX_KEEPCOLUMN 36  // "In Spalte"
#define IDS_RDX_KEEPPAGE 37    // "Auf Seite"
#define IDS_RDX_GROUPREPORT 4201
#define IDS_RDX_GROUPPAGE 4202
#define IDS_RDX_GROUPDETAIL 4203
#define IDS_RDX_WIDTHDYNAMIC 4204
#define IDS_RDX_WIDTHMAXIMUM 4205
#define IDS_RDX_POSITIONLINKED 4206
