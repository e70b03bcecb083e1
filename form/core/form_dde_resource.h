// Resource ids of the form's DDE server (resources/frmdoc/form_dde.rc).
#pragma once

#define IDS_FORM_DDENOMEMORY 70
#define IDS_FORM_DDEDESIGNMODE 623
