#!/usr/bin/env python3
"""Runs the fetch benchmarks and prints each figure against its raw loop measured in the
same run, one block per run:

    bench/fetch_ratios.py [build-dir] [runs] [--instructions]

The paired cases (the kernel's fetch against sqlite3_step and libpq, the fetch into the
table, the documents' background fetch) measure the two loops in turns within one
process and give the median of the pairs' ratios (and their range); the other figures
are CPU times of separate cases.
--instructions also counts, by callgrind, the instructions a row of each loop of the
paired cases (one measured pair after the unmeasured one; takes a few minutes).

Needs the benchmarks built (cmake --build build --target db_bench sql_bench query_bench
table_bench) and, for --instructions, valgrind.
"""
import json
import os
import re
import shutil
import subprocess
import sys

args = [a for a in sys.argv[1:] if not a.startswith("--")]
build = args[0] if len(args) > 0 else "build"
runs = int(args[1]) if len(args) > 1 else 3
instructions = "--instructions" in sys.argv

# (program, figure, case, baseline case, goal): CPU times of two separate cases.
FIGURES = [
    ("sql_bench", "SQL document, background fetch to the cap", "BM_SqlBackgroundFetchToCap", "BM_RawSqliteStepToCap", 0.5),
    ("query_bench", "query document, background fetch to the cap", "BM_BackgroundFetchToCap", "BM_RawSqliteStepToCap", 0.5),
    ("table_bench", "fetch into the table, no drawing", "BM_FetchIntoTable", "BM_RawSqliteStep", 0.7),
    ("table_bench", "paging through every row, drawn", "BM_PageThroughTable", "BM_RawSqliteStep", 0.5),
]
# (program, figure, paired case, goal): median ratio of passes in turns.
PAIRED = [
    ("db_bench", "kernel fetch vs raw sqlite3_step (CPU)", "BM_PairedSqlite", 0.8),
    ("db_bench", "kernel fetch vs raw libpq single-row (wall)", "BM_PairedPostgres", 0.7),
    ("sql_bench", "kernel result-set fetch by position vs raw sqlite3_step (CPU)", "BM_KernelScrollFetchPaired", None),
    ("table_bench", "fetch into the table, no drawing, vs raw sqlite3_step (CPU)", "BM_FetchIntoTablePaired", 0.7),
    ("query_bench", "query document, background fetch to the cap, vs raw sqlite3_step (CPU)", "BM_BackgroundFetchPaired",
     0.5),
    ("query_bench", "query document, active window (row in the status line), background fetch, vs raw (CPU)",
     "BM_BackgroundFetchActivePaired", 0.5),
    ("sql_bench", "SQL document, background fetch to the cap, vs raw sqlite3_step (CPU)", "BM_SqlBackgroundFetchPaired",
     0.5),
]
# (program, filter, [(label, pass function)]): instructions a row by callgrind.
COUNTED = [
    ("db_bench", "BM_PairedSqlite", [("kernel fetch, SQLite", "KernelPass"), ("raw sqlite3_step", "RawSqlitePass")]),
    ("sql_bench", "BM_KernelScrollFetchPaired",
     [("kernel fetch by position", "KernelScrollPass"), ("raw sqlite3_step", "RawStepPass")]),
    ("table_bench", "BM_FetchIntoTablePaired",
     [("fetch into the table, no drawing", "TableFetchPass"), ("raw sqlite3_step", "RawTablePass")]),
    ("query_bench", "BM_BackgroundFetchPaired",
     [("query document, background fetch (timer ticks and message loop)", "BackgroundFetchPass"),
      ("raw sqlite3_step", "RawStepPass")]),
    ("sql_bench", "BM_SqlBackgroundFetchPaired",
     [("SQL document, background fetch (timer ticks and message loop)", "BackgroundFetchPass"),
      ("raw sqlite3_step", "RawStepPass")]),
]


made = []


def environment(program):
    # A folder of this run's own: another run at the same time would write its database
    # over this one's.
    env = dict(os.environ)
    if "ORVEK_BENCH_TMP" not in env:
        env["ORVEK_BENCH_TMP"] = f"/tmp/orvek-{program}-{os.getpid()}"
        made.append(env["ORVEK_BENCH_TMP"])
    return env


def run(program):
    out = subprocess.run([os.path.join(build, "bench", program), "--benchmark_format=json"], env=environment(program),
                         capture_output=True, text=True, check=True).stdout
    cases = {}
    for b in json.loads(out[out.index("{"):])["benchmarks"]:
        b["cpu_ms"] = b["cpu_time"] * {"ms": 1, "us": 1e-3, "ns": 1e-6}[b["time_unit"]]
        cases[b["name"].split("/")[0]] = b
    return cases


def goal_mark(ratio, goal):
    return "" if goal is None else ("  met" if ratio >= goal else f"  (goal {goal})")


def count_instructions(program, case, passes):
    out_file = f"/tmp/fetch-ratios-{program}.callgrind"
    command = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out_file}"]
    command += [f"--toggle-collect=*{function}*" for _, function in passes]
    command += [os.path.join(build, "bench", program), f"--benchmark_filter={case}", "--benchmark_format=json"]
    env = environment(program)
    env["ORVEK_BENCH_PAIRS"] = "1"
    out = subprocess.run(command, env=env, capture_output=True, text=True, check=True).stdout
    case_result = json.loads(out[out.index("{"):])["benchmarks"][0]
    if "rows" not in case_result:
        print(f"  {program} {case}: not measured ({case_result.get('error_message', 'no rows')})")
        return None
    listing = subprocess.run(["callgrind_annotate", "--inclusive=yes", out_file], capture_output=True, text=True,
                             check=True).stdout
    counted = {}
    for line in listing.splitlines():
        m = re.match(r"\s*([\d,]+)\s.*:\(anonymous namespace\)::(\w+)\(", line)
        if m and m.group(2) not in counted:
            counted[m.group(2)] = int(m.group(1).replace(",", ""))
    # Two passes of each: the unmeasured one and one measured pair.
    return {function: counted.get(function, 0) / (2 * case_result["rows"]) for _, function in passes}


for n in range(runs):
    measured = {p: run(p) for p in sorted({f[0] for f in FIGURES} | {f[0] for f in PAIRED})}
    print(f"run {n + 1}")
    for program, label, case, goal in PAIRED:
        b = measured[program].get(case)
        if not b or "ratio" not in b:
            print(f"  {label}: not measured")
            continue
        print(f"  {label}: {b['subject_ms']:.1f} ms against {b['baseline_ms']:.1f} ms raw, median of "
              f"{int(b['pairs'])} pairs {b['ratio']:.2f} ({b['ratio_min']:.2f}-{b['ratio_max']:.2f})"
              f"{goal_mark(b['ratio'], goal)}")
    for program, label, case, base, goal in FIGURES:
        t, b = measured[program].get(case), measured[program].get(base)
        if not t or not b:
            print(f"  {label}: not measured")
            continue
        ratio = b["cpu_ms"] / t["cpu_ms"]
        print(f"  {label}: {t['cpu_ms']:.1f} ms against {b['cpu_ms']:.1f} ms raw: {ratio:.2f}{goal_mark(ratio, goal)}")

if instructions:
    print("instructions a row (callgrind, both passes of each loop)")
    for program, case, passes in COUNTED:
        per_row = count_instructions(program, case, passes)
        if per_row is None:
            continue
        (subject_label, subject), (base_label, base) = passes
        s, b = per_row[subject], per_row[base]
        ratio = b / s if s else 0
        print(f"  {subject_label}: {s:,.0f}; {base_label}: {b:,.0f}; ratio {ratio:.2f}")

for folder in set(made):
    shutil.rmtree(folder, ignore_errors=True)
