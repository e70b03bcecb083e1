// Resource ids of the form module (resources/frmdoc/frmdoc.rc).
#pragma once

#define IDS_FORM_NOTECAPTION 8
#define IDS_FORM_WARNINGCAPTION 9
#define IDS_FORM_ERRORCAPTION 10
#define IDS_FORM_NOMEMORY 11
#define IDS_FORM_READERROR 25
#define IDS_FORM_NAMEINUSE 701
