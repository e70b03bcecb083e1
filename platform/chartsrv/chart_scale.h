// Value-axis scaling: a data range becomes an axis range with round tick steps (1, 2 and
// 5 times a power of ten, at most eight intervals), or whole decades on a logarithmic
// axis. Pure functions, so that every chart type scales alike and tests can name the cases.
#pragma once

namespace chartsrv {

struct AxisScale {
  double minimum = 0, maximum = 1, step = 0.2;
  bool log = false;  // minimum and maximum are powers of ten; a tick per decade
  int Ticks() const;  // intervals between minimum and maximum
};

// min/max of the finite data values (min > max when there are none). includeZero puts the
// baseline 0 inside the range (bars and areas); lines include it when the data lie close
// enough to it that leaving it out would exaggerate differences.
AxisScale ScaleLinear(double min, double max, bool includeZero);
// Only values above 0 count; min/max of those.
AxisScale ScaleLog(double min, double max);
// A fixed range from the caller: the steps are chosen for it, the ends kept.
AxisScale ScaleFixed(double min, double max);

}  // namespace chartsrv
