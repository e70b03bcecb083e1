// Formats 1,000,000 numbers and dates with a picture to text and parses them back,
// against snprintf/strtod (and snprintf/strtol for dates) of the same values in the same
// run. Every round trip is checked: the "mismatches" counter must stay 0.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/toolslib/toolslib.h"

namespace {

// One timed iteration covers this many values, so a reported 50 ms per iteration means 50 ns per
// value.
constexpr int kCount = 1000000;

// numbers[i] and doubles[i] hold the same amount, built from one cents value, so the library and
// the C runtime work on equal input at each index. The dates are drawn independently of the
// amounts.
struct Data {
  std::vector<DbNumber> numbers;
  std::vector<double> doubles;
  std::vector<NumDateParts> dates;
  std::vector<std::string> numberTexts, doubleTexts, dateTexts, cDateTexts;
};

// Built on the first call and shared by all benchmarks, which fetch it ahead of their timed loops
// so that generation is not measured. The object is allocated once and lives until the process
// ends. Each benchmark must call this before its first toolslib call, because the configuration
// directory is set in here.
const Data& TheData() {
  static Data* data = [] {
    // A WIN.INI of the benchmark's own: the German defaults.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "orvek-numlib-bench";
    std::filesystem::create_directories(dir);
    // The final 1 overwrites an inherited value, so a developer's own settings directory is not
    // used.
    setenv("ORVEK_CONFIG_HOME", dir.c_str(), 1);
    auto* d = new Data;
    // The fixed seed gives the same values on every run, which keeps timings comparable. Adding,
    // removing or reordering the draws below changes all values that follow.
    std::mt19937_64 rng(42);
    for (int i = 0; i < kCount; ++i) {
      // Amounts with two decimals, up to a billion, both signs: what reports show.
      long long cents = static_cast<long long>(rng() % 100000000000ULL);
      if (rng() & 1) cents = -cents;
      char t[32];
      // Division truncates toward zero and the remainder is taken from the magnitude, so the sign
      // appears once: -12345 gives -123 and 45, hence "-123.45".
      snprintf(t, sizeof t, "%lld.%02lld", cents / 100, (cents < 0 ? -cents : cents) % 100);
      // Between -99 and -1 cents the quotient is 0 and carries no sign, so the text is written
      // again with an explicit minus: -5 becomes "-0.05" instead of "0.05".
      if (cents < 0 && cents > -100) snprintf(t, sizeof t, "-0.%02lld", -cents);
      DbNumber n;
      NumFromText(t, &n);
      d->numbers.push_back(n);
      d->doubles.push_back(static_cast<double>(cents) / 100.0);
      // Members not assigned below start at zero. That matters because the parse benchmarks
      // compare the whole struct byte by byte.
      NumDateParts p{};
      p.year = static_cast<WORD>(1900 + rng() % 200);
      p.month = static_cast<WORD>(1 + rng() % 12);
      // Stopping at 28 makes the day valid in every month, February included, with no leap year
      // check.
      p.day = static_cast<WORD>(1 + rng() % 28);
      p.hour = static_cast<WORD>(rng() % 24);
      p.minute = static_cast<WORD>(rng() % 60);
      p.second = static_cast<WORD>(rng() % 60);
      d->dates.push_back(p);
    }
    return d;
  }();
  return *data;
}

const char* const kNumberPicture = "#,##0.00";
// Has the same field order and separators as the snprintf format in the date baselines, so both
// sides produce the same kind of text.
const char* const kDatePicture = "dd.MM.yyyy HH:mm:ss";

// The descriptor is set up once outside the timing, and only its number changes per call. Each
// call writes over the same buffer, and the length it reports is summed.
void BM_FormatNumberPicture(benchmark::State& state) {
  const Data& d = TheData();
  ValueConvDesc desc;
  ToolsConvInit(&desc);
  char out[64];
  desc.wKind = TCK_PICTURE;
  desc.lpszPicture = kNumberPicture;
  desc.lpszDest = out;
  size_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      desc.number = d.numbers[i];
      ToolsFormatNumber(&desc);
      bytes += desc.wLength;
    }
  }
  // Keeps the sum observable, so the compiler cannot discard it as an unused result.
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * kCount);
}

// Baseline for the picture formatting: two decimals as well, but without the digit grouping that
// the picture asks for.
void BM_SnprintfDouble(benchmark::State& state) {
  const Data& d = TheData();
  char out[64];
  size_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) bytes += snprintf(out, sizeof out, "%.2f", d.doubles[i]);
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * kCount);
}

// The texts are produced by the library's own formatter before timing starts, so the loop measures
// parsing alone while still checking the full round trip.
void BM_ParseNumberPicture(benchmark::State& state) {
  const Data& d = TheData();
  std::vector<std::string> texts(kCount);
  ValueConvDesc desc;
  ToolsConvInit(&desc);
  char out[64];
  desc.wKind = TCK_PICTURE;
  desc.lpszPicture = kNumberPicture;
  desc.lpszDest = out;
  for (int i = 0; i < kCount; ++i) {
    desc.number = d.numbers[i];
    ToolsFormatNumber(&desc);
    texts[i] = out;
  }
  long mismatches = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counter shows the last pass only and cannot exceed kCount.
    mismatches = 0;
    for (int i = 0; i < kCount; ++i) {
      desc.lpszSource = texts[i].c_str();
      // A failed parse counts as one mismatch and skips the comparison. The comparison is on
      // bytes, so an equal value stored in a different representation would count too.
      if (!ToolsParseNumberPicture(&desc) ||
          std::memcmp(&desc.number, &d.numbers[i], sizeof desc.number) != 0)
        ++mismatches;
    }
  }
  state.counters["mismatches"] = static_cast<double>(mismatches);
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_Strtod(benchmark::State& state) {
  const Data& d = TheData();
  std::vector<std::string> texts(kCount);
  char out[64];
  for (int i = 0; i < kCount; ++i) {
    // Seventeen significant digits identify any IEEE double uniquely, which is why the exact
    // comparison below is valid. The texts are often longer than the picture's: 0.1 is written as
    // 0.10000000000000001.
    snprintf(out, sizeof out, "%.17g", d.doubles[i]);
    texts[i] = out;
  }
  long mismatches = 0;
  for (auto _ : state) {
    mismatches = 0;
    for (int i = 0; i < kCount; ++i)
      if (strtod(texts[i].c_str(), nullptr) != d.doubles[i]) ++mismatches;
  }
  state.counters["mismatches"] = static_cast<double>(mismatches);
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_FormatDatePicture(benchmark::State& state) {
  const Data& d = TheData();
  ValueConvDesc desc;
  ToolsConvInit(&desc);
  char out[64];
  desc.wKind = TCK_DATETIME;
  // Formatting is given its picture through lpszOutPicture, whereas the parse benchmark sets
  // lpszPicture.
  desc.lpszOutPicture = kDatePicture;
  desc.lpszDest = out;
  size_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      desc.parts = d.dates[i];
      ToolsFormatDateTime(&desc);
      bytes += desc.wLength;
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_SnprintfDate(benchmark::State& state) {
  const Data& d = TheData();
  char out[64];
  size_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      const NumDateParts& p = d.dates[i];
      // The WORD members are promoted to int when passed as variable arguments, so %d fits them.
      bytes += snprintf(out, sizeof out, "%02d.%02d.%04d %02d:%02d:%02d", p.day, p.month, p.year,
                        p.hour, p.minute, p.second);
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * kCount);
}

// Works in two phases with one descriptor: untimed formatting fills the texts, then timed parsing
// reads them back and compares every part with the source date.
void BM_ParseDatePicture(benchmark::State& state) {
  const Data& d = TheData();
  std::vector<std::string> texts(kCount);
  ValueConvDesc desc;
  ToolsConvInit(&desc);
  char out[64];
  desc.wKind = TCK_DATETIME;
  desc.lpszOutPicture = kDatePicture;
  desc.lpszDest = out;
  for (int i = 0; i < kCount; ++i) {
    desc.parts = d.dates[i];
    ToolsFormatDateTime(&desc);
    texts[i] = out;
  }
  // Starts the descriptor afresh for parsing, so the output picture and destination buffer of the
  // first phase have to be set again if they are ever needed here.
  ToolsConvInit(&desc);
  desc.wKind = TCK_DATETIME;
  desc.lpszPicture = kDatePicture;
  long mismatches = 0;
  for (auto _ : state) {
    mismatches = 0;
    for (int i = 0; i < kCount; ++i) {
      desc.lpszSource = texts[i].c_str();
      if (!ToolsParseDateTimePicture(&desc) ||
          std::memcmp(&desc.parts, &d.dates[i], sizeof desc.parts) != 0)
        ++mismatches;
    }
  }
  state.counters["mismatches"] = static_cast<double>(mismatches);
  state.SetItemsProcessed(state.iterations() * kCount);
}

// Baseline for date parsing. It relies on the fixed layout written just below and does no
// validation beyond comparing the result.
void BM_StrtolDate(benchmark::State& state) {
  const Data& d = TheData();
  std::vector<std::string> texts(kCount);
  char out[64];
  for (int i = 0; i < kCount; ++i) {
    const NumDateParts& p = d.dates[i];
    snprintf(out, sizeof out, "%02d.%02d.%04d %02d:%02d:%02d", p.day, p.month, p.year, p.hour,
             p.minute, p.second);
    texts[i] = out;
  }
  long mismatches = 0;
  for (auto _ : state) {
    mismatches = 0;
    for (int i = 0; i < kCount; ++i) {
      char* e;
      const char* s = texts[i].c_str();
      NumDateParts p{};
      // strtol stops at the first non-digit and leaves e on the separator, so e + 1 starts the
      // next field. In "07.03.1994 09:05:02" the first call yields 7 and leaves e on the dot, and
      // the next reads 3. The explicit base 10 keeps "08" and "09" from being read as octal.
      p.day = static_cast<WORD>(strtol(s, &e, 10));
      p.month = static_cast<WORD>(strtol(e + 1, &e, 10));
      p.year = static_cast<WORD>(strtol(e + 1, &e, 10));
      p.hour = static_cast<WORD>(strtol(e + 1, &e, 10));
      p.minute = static_cast<WORD>(strtol(e + 1, &e, 10));
      p.second = static_cast<WORD>(strtol(e + 1, &e, 10));
      if (std::memcmp(&p, &d.dates[i], sizeof p) != 0) ++mismatches;
    }
  }
  state.counters["mismatches"] = static_cast<double>(mismatches);
  state.SetItemsProcessed(state.iterations() * kCount);
}

// Times both directions together, without a picture and without storing the texts: each value is
// written to the buffer and read back at once.
void BM_NumToTextAndBack(benchmark::State& state) {
  const Data& d = TheData();
  char out[NUM_TEXT_MAX];
  long mismatches = 0;
  for (auto _ : state) {
    mismatches = 0;
    for (int i = 0; i < kCount; ++i) {
      NumToText(&d.numbers[i], out, sizeof out);
      DbNumber back;
      // back is compared only after a successful parse, since it has no initial value of its own.
      if (!NumFromText(out, &back) || std::memcmp(&back, &d.numbers[i], sizeof back) != 0)
        ++mismatches;
    }
  }
  state.counters["mismatches"] = static_cast<double>(mismatches);
  state.SetItemsProcessed(state.iterations() * kCount);
}

// Counterpart of the round trip above, again with 17 digits so that strtod must return exactly the
// same double.
void BM_SnprintfStrtodRoundTrip(benchmark::State& state) {
  const Data& d = TheData();
  char out[64];
  long mismatches = 0;
  for (auto _ : state) {
    mismatches = 0;
    for (int i = 0; i < kCount; ++i) {
      snprintf(out, sizeof out, "%.17g", d.doubles[i]);
      if (strtod(out, nullptr) != d.doubles[i]) ++mismatches;
    }
  }
  state.counters["mismatches"] = static_cast<double>(mismatches);
  state.SetItemsProcessed(state.iterations() * kCount);
}

// Each library benchmark is registered directly before its baseline, so the two results appear
// next to each other in the report.
BENCHMARK(BM_FormatNumberPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnprintfDouble)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseNumberPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strtod)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatDatePicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnprintfDate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseDatePicture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrtolDate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumToTextAndBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnprintfStrtodRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
