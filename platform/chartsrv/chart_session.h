// The session's ports, shared by the drawing calls (chart_session.cpp) and the outputs
// (chart_output.cpp).
#pragma once

#include "platform/chartsrv/chart_model.h"

namespace chartsrv {

struct Port {
  bool open = false;
  HWND window = nullptr;
  ChartExtent client{};
  double extent = 1000.0, originX = 0, originY = 0;
  WORD flags = 0;
  Scene scene;
};

// The current port, or null (no session, none selected).
Port* CurrentPort();
bool SessionOpen();
// The port's own window rectangle as a target.
Target WindowTarget(const Port& port, HDC dc);

}  // namespace chartsrv
