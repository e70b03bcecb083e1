// Axis scaling in long double, so that ranges near the ends of double (1e308 and -1e308
// together, or 1e-300 steps) neither overflow nor lose their step.
#include "platform/chartsrv/chart_scale.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

namespace chartsrv {

namespace {

constexpr int kMaxIntervals = 8;

// Multiples of a step, forgiving the last bits of a quotient that should be whole.
long double Up(long double q) { return std::ceil(q - 1e-9L); }
long double Down(long double q) { return std::floor(q + 1e-9L); }

// The smallest step of 1, 2 or 5 times a power of ten that covers [lo, hi] in at most
// kMaxIntervals intervals between multiples of itself.
long double NiceStep(long double lo, long double hi) {
  long double range = hi - lo;
  if (!(range > 0)) return 1;
  long double power = std::pow(10.0L, std::floor(std::log10(range)) - 2);
  for (;;) {
    for (long double k : {1.0L, 2.0L, 5.0L}) {
      long double step = k * power;
      if (Up(hi / step) - Down(lo / step) <= kMaxIntervals) return step;
    }
    power *= 10;
  }
}

double Clamp(long double v) {
  if (v > DBL_MAX) return DBL_MAX;
  if (v < -DBL_MAX) return -DBL_MAX;
  return static_cast<double>(v);
}

AxisScale Round(long double lo, long double hi) {
  long double step = NiceStep(lo, hi);
  long double a = Down(lo / step) * step, b = Up(hi / step) * step;
  if (b - a < step) b = a + step;
  AxisScale s;
  s.minimum = Clamp(a);
  s.maximum = Clamp(b);
  s.step = static_cast<double>(step);
  return s;
}

}  // namespace

int AxisScale::Ticks() const {
  if (log) return static_cast<int>(std::lround(std::log10(maximum) - std::log10(minimum)));
  if (!(step > 0)) return 1;
  long double n = (static_cast<long double>(maximum) - minimum) / step;
  return n < 1 ? 1 : static_cast<int>(std::lround(static_cast<double>(n)));
}

AxisScale ScaleLinear(double min, double max, bool includeZero) {
  if (!(min <= max)) return Round(0, 1);
  long double lo = min, hi = max;
  if (!includeZero && lo > 0 && (hi - lo) / hi > 1.0L / 6) includeZero = true;
  if (!includeZero && hi < 0 && (hi - lo) / -lo > 1.0L / 6) includeZero = true;
  if (includeZero) {
    if (lo > 0) lo = 0;
    if (hi < 0) hi = 0;
  }
  if (lo == hi) {
    // One value: a range around it (it can only be 0 here when every value is 0).
    if (lo == 0) return Round(0, 1);
    long double mag = std::fabs(lo);
    return Round(lo - mag / 2, lo + mag / 2);
  }
  return Round(lo, hi);
}

AxisScale ScaleLog(double min, double max) {
  AxisScale s;
  s.log = true;
  if (!(min <= max) || !(max > 0)) {
    s.minimum = 1;
    s.maximum = 10;
    s.step = 10;
    return s;
  }
  if (!(min > 0)) min = max;
  int a = static_cast<int>(std::floor(std::log10(min) + 1e-12));
  int b = static_cast<int>(std::ceil(std::log10(max) - 1e-12));
  if (b <= a) b = a + 1;
  if (a < DBL_MIN_10_EXP) a = DBL_MIN_10_EXP;
  if (b > DBL_MAX_10_EXP) b = DBL_MAX_10_EXP;
  s.minimum = std::pow(10.0, a);
  s.maximum = std::pow(10.0, b);
  s.step = 10;
  return s;
}

AxisScale ScaleFixed(double min, double max) {
  if (!(min < max)) return ScaleLinear(min, max, false);
  AxisScale s;
  s.minimum = min;
  s.maximum = max;
  s.step = static_cast<double>(NiceStep(min, max));
  return s;
}

}  // namespace chartsrv
