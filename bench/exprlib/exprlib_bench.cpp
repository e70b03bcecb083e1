// Evaluating a report expression of ten terms once per row, as the report run does for
// a field: item values come through the item callback for every row.
#include <benchmark/benchmark.h>

#include <cstring>

#include "platform/exprlib/exprlib.h"

namespace {

DbNumber g_values[8];
const char* const kNames[8] = {"Amount", "Quantity", "Price", "Discount", "Freight", "Tax", "Bonus", "Fee"};

// Looks the item up by the name it is called with, as the report engine's callback does.
BOOL CALLBACK Value(HEXPRCTX, WORD, WORD size, LPVOID result, LPCSTR name) {
  for (int i = 0; i < 8; ++i)
    if (strcmp(name, kNames[i]) == 0) {
      memcpy(result, &g_values[i], sizeof(DbNumber));
      return TRUE;
    }
  return FUNSTRVARRESULT(result, size, "Customer Meier");
}

HEXPRCTX MakeContext() {
  HEXPRCTX c = XEVCREATEEC(nullptr, nullptr, nullptr, 0);
  FUNDEFINEFUNCTIONS(c);
  for (int i = 0; i < 9; ++i) {
    EXPRITEM item{};
    item.kind = XEV_NAMEDITEM;
    item.type = i < 8 ? XEV_NUMBER : XEV_TEXT;
    item.callback = reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&Value));
    strcpy(item.name, i < 8 ? kNames[i] : "Name");
    XEVADDEXPRESSIONITEM(c, &item);
  }
  return c;
}

void Run(benchmark::State& state, const char* text) {
  HEXPRCTX c = MakeContext();
  EXPRERROR error{};
  HEXPR e = XEVPARSESTRING(c, text, "", &error, nullptr);
  if (!e) {
    state.SkipWithError(error.message);
    return;
  }
  int64_t row = 0;
  char out[256];
  for (auto _ : state) {
    // A new row: the values change as they would from the database.
    NumFromInt64(row % 1000, &g_values[0]);
    NumFromInt64(row % 7 + 1, &g_values[1]);
    NumFromText("19.95", &g_values[2]);
    NumFromText("2.5", &g_values[3]);
    NumFromText("4.9", &g_values[4]);
    NumFromText("0.19", &g_values[5]);
    NumFromInt64(row % 3, &g_values[6]);
    NumFromText("1.25", &g_values[7]);
    if (!XEVEVALUATEEXPRESSION(c, e, out, sizeof out)) state.SkipWithError("evaluation failed");
    benchmark::DoNotOptimize(out);
    ++row;
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(row), benchmark::Counter::kIsRate);
  XEVDESTROYEC(c);
}

// Ten terms over eight items, with a standard function.
void BM_TenTermNumber(benchmark::State& state) {
  Run(state,
      "Amount * 1.19 + Quantity * Price - Discount + Round(Amount / 3, 2) + Freight + Tax * Price "
      "+ Bonus - Fee + Quantity * 2");
}
// A condition as report blocks have them.
void BM_Condition(benchmark::State& state) {
  Run(state, "Amount > 500 AND Quantity BETWEEN 2 AND 5 OR Bonus = 0");
}
// A text field: concatenation with a text item and a formatted number.
void BM_TextField(benchmark::State& state) {
  Run(state, "Upper(Name) || ': ' || ToText(Round(Amount * Price, 2)) || ' EUR'");
}

}  // namespace

BENCHMARK(BM_TenTermNumber)->Iterations(1000000)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Condition)->Iterations(1000000)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TextField)->Iterations(1000000)->Unit(benchmark::kNanosecond);
BENCHMARK_MAIN();
