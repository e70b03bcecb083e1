// Control ids of the links dialog "OBXLINKS" (platform/objlib/resources/objlib.rc).
#pragma once

#define IDC_OBX_LINKLIST 101
#define IDC_OBX_UPDATELINK 102
#define IDC_OBX_BREAKLINK 103
