// The engine window: its window procedure (rpteng.h) hands every engine message to
// the dispatcher, which runs the model's handlers, the run and the dialogs in the
// order the engine's protocol fixes (modifying messages refused during a run, the
// run's own messages, then the handler families).
#pragma once

#include "report/engine/model/rpx_model.h"

LRESULT RpxEngineDispatch(ReportInstance* inst, UINT message, WPARAM wParam, LPARAM lParam);
