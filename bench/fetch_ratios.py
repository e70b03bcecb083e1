#!/usr/bin/env python3
"""Runs the fetch benchmarks and prints each figure against the plain sqlite3_step loop
measured in the same run (CPU time), one line per run:

    bench/fetch_ratios.py [build-dir] [runs]

Needs the benchmarks built (cmake --build build --target sql_bench query_bench table_bench).
"""
import json
import os
import subprocess
import sys

build = sys.argv[1] if len(sys.argv) > 1 else "build"
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3

# (program, figure, case, baseline case, goal)
FIGURES = [
    ("sql_bench", "SQL document, background fetch to the cap", "BM_SqlBackgroundFetchToCap", "BM_RawSqliteStepToCap", 0.5),
    ("sql_bench", "kernel result-set fetch by position", "BM_KernelScrollFetchToCap", "BM_RawSqliteStepToCap", None),
    ("query_bench", "query document, background fetch to the cap", "BM_BackgroundFetchToCap", "BM_RawSqliteStepToCap", 0.5),
    ("table_bench", "fetch into the table, no drawing", "BM_FetchIntoTable", "BM_RawSqliteStep", 0.7),
    ("table_bench", "paging through every row, drawn", "BM_PageThroughTable", "BM_RawSqliteStep", 0.5),
]


def run(program):
    env = dict(os.environ)
    env.setdefault("ORVEK_BENCH_TMP", "/tmp/orvek-" + program)
    out = subprocess.run([os.path.join(build, "bench", program), "--benchmark_format=json"], env=env,
                         capture_output=True, text=True, check=True).stdout
    times = {}
    for b in json.loads(out[out.index("{"):])["benchmarks"]:
        times[b["name"].split("/")[0]] = b["cpu_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]
    return times


for n in range(runs):
    measured = {p: run(p) for p in sorted({f[0] for f in FIGURES})}
    print(f"run {n + 1}")
    for program, label, case, base, goal in FIGURES:
        t, b = measured[program].get(case), measured[program].get(base)
        if not t or not b:
            print(f"  {label}: not measured")
            continue
        ratio = b / t
        mark = "" if goal is None else ("  met" if ratio >= goal else f"  (goal {goal})")
        print(f"  {label}: {t:.1f} ms against {b:.1f} ms raw: {ratio:.2f}{mark}")
