// The chart library's own records: a chart definition, the scene a port keeps, and the
// drawing of a scene into any DC rectangle (chart_render.cpp), shared by the session calls,
// printing and the picture outputs.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "platform/chartsrv/chartsrv.h"
#include "platform/win/win_gdi.h"

namespace chartsrv {

struct AxisSetting {
  bool labels = true;       // ChartSetAxisScale mode 0 hides them
  bool fixed = false;       // mode 1: [minimum, maximum]
  double minimum = 0, maximum = 0;
  int line = 2;             // ChartSetAxisOption: 0 none, 1 line, 2 line with ticks
};

struct ChartDefinition {
  int rows = 0, series = 0;
  std::vector<double> values;  // rows × series, row-major
  std::vector<std::string> labels, legends;
  std::string title, xTitle, yTitle;
  AxisSetting axes[4];
  std::vector<WORD> attrs, styles;
  ChartDefinition() { axes[0].line = axes[3].line = 0; }
  double At(int r, int s) const { return values[static_cast<size_t>(r) * series + s]; }
};

struct DrawnChart {
  ChartDefinition def;
  WORD type = 0, options = 0, statistics = 0;
};

struct DrawnText {
  double x = 0, y = 0;
  WORD align = 0, colour = 0;
  int size = 100;
  std::string text;
};

struct SceneItem {
  bool isChart = false;
  DrawnChart chart;
  DrawnText text;
};

// What a port shows: its background and everything drawn since the last clear.
struct Scene {
  WORD background = 7;
  bool mono = false;  // the port's monochrome flag
  std::vector<SceneItem> items;
};

// Where a scene lands on a DC: the device rectangle the port's units map onto.
struct Target {
  HDC dc = nullptr;
  RECT rect{};
  double extent = 1000.0;  // port units across the rectangle
  double originX = 0, originY = 0;
  bool mono = false;
  bool paintBackground = true;
  bool whiteBackground = false;
};

// The 16 standard colours.
COLORREF StandardColor(int index);
// Black or white, whichever reads on the background.
int ContrastColor(int background);
// The font of text kind 3 at a size percentage, for a target of that smaller side in pixels.
int TextPixels(const RECT& rect, int size);
HFONT CreateChartFont(int pixels, bool bold);

// Draws the scene (background, charts and texts in order) into the target.
void RenderScene(const Target& target, const Scene& scene);
// Draws one item only (the port's incremental drawing into its window).
void RenderItem(const Target& target, const Scene& scene, const SceneItem& item);
void RenderBackground(const Target& target, const Scene& scene);

// The number text of an axis value with the session's separators.
std::string FormatAxisNumber(double value, double step);
void SetNumberSeparators(char decimal, char thousands);

}  // namespace chartsrv
