// The long-cell record the result table passes with its long-value messages (1225,
// 1226) to the query's owner hook.
#pragma once

#include "platform/appkrn/appkrn_table.h"

using QryLongCellRecord = TblLongRequest;
