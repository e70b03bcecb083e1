// Resource ids of the mailing-label layouts (resources/frmdoc/form_labels.rc).
#pragma once

#define IDS_FORM_LABELSECTION 603
#define IDS_FORM_NOLABEL 604
#define IDS_FORM_LABELNAME 640
#define IDS_FORM_LABELSAVE 641
// Datei > Beschriftungen...: the label layouts' dialog.
#define IDM_FORM_LABELLAYOUTS 7213
