// Two loops over the same rows measured in turns within one process: A B, B A, A B, ...
// The machine's speed swings with the other work on it; passes measured back to back
// share the swing, so the ratio of each pair holds where two separate runs would not.
// The figure to read is the median of the pairs' ratios.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace bench {

enum class Clock { kThreadCpu, kWall };

inline double Seconds(Clock clock) {
  timespec t;
  clock_gettime(clock == Clock::kWall ? CLOCK_MONOTONIC : CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Page faults of the calling thread so far (memory taken anew shows as faults).
inline double ThreadFaults() {
  rusage u;
  getrusage(RUSAGE_THREAD, &u);
  return static_cast<double>(u.ru_minflt + u.ru_majflt);
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Pairs measured: ORVEK_BENCH_PAIRS where set (few under callgrind), else `pairs`.
inline int PairCount(int pairs) {
  const char* e = getenv("ORVEK_BENCH_PAIRS");
  int n = e ? atoi(e) : 0;
  return n > 0 ? n : pairs;
}

// One unmeasured pass of each (caches, one-time set-up), then `pairs` measured pairs,
// the order turning each pair. Each pass returns the rows it read (< 0: failure); both
// must read the same rows. `prepare` and `finish`, where given, run before and after
// each pass of the subject, unmeasured, and `prepare_baseline` before each pass of the
// baseline. Counters: the median times and page faults of
// each loop, the median ratio baseline / subject (1.0: the subject is as fast as the
// baseline) and its range.
inline void PairedRuns(benchmark::State& state, Clock clock, int pairs, const std::function<long()>& subject,
                       const std::function<long()>& baseline, const std::function<void()>& prepare = {},
                       const std::function<void()>& finish = {},
                       const std::function<void()>& prepare_baseline = {}) {
  pairs = PairCount(pairs);
  std::vector<double> subject_faults, baseline_faults;
  auto once = [&](const std::function<long()>& pass) {
    if (&pass == &subject && prepare) prepare();
    if (&pass == &baseline && prepare_baseline) prepare_baseline();
    double f0 = ThreadFaults();
    double t0 = Seconds(clock);
    long rows = pass();
    double t = Seconds(clock) - t0;
    (&pass == &subject ? subject_faults : baseline_faults).push_back(ThreadFaults() - f0);
    if (&pass == &subject && finish) finish();
    return std::pair<long, double>(rows, t);
  };
  for (auto _ : state) {
    long rows = once(subject).first;
    if (rows <= 0 || once(baseline).first != rows) return state.SkipWithError("the two loops did not read the same rows");
    std::vector<double> subject_s, baseline_s, ratios;
    subject_faults.clear();  // the measured passes' only
    baseline_faults.clear();
    auto timed = [&once](const std::function<long()>& pass) { return once(pass).second; };
    for (int k = 0; k < pairs; ++k) {
      double s, b;
      if (k % 2 == 0) {
        s = timed(subject);
        b = timed(baseline);
      } else {
        b = timed(baseline);
        s = timed(subject);
      }
      subject_s.push_back(s);
      baseline_s.push_back(b);
      ratios.push_back(b / s);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["pairs"] = pairs;
    state.counters["subject_ms"] = Median(subject_s) * 1e3;
    state.counters["baseline_ms"] = Median(baseline_s) * 1e3;
    state.counters["subject_faults"] = Median(subject_faults);
    state.counters["baseline_faults"] = Median(baseline_faults);
    state.counters["ratio"] = Median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  }
}

}  // namespace bench
