#!/usr/bin/env python3
"""Runs benchmarks at their default size and at four times it, and prints each
figure's ratio at both sizes and how its time grew.

  bench/scale.py [--build DIR] [--runs N] [--factor F] [--logs DIR] [NAME ...]

NAME is a benchmark's folder under bench/ (invoicequery) or its program
(bench_invoicequery); without names every bench_* program of BUILD/bin runs.
Each benchmark runs first without arguments (its default size, which it
prints) and then with that size times the factor, N times in turn; the table
shows the median ratio of the runs with their spread, and the growth: the
median time at the larger size over the median at the default.

The server is a workstation's: MariaDB's default buffer pool of 128M. When
TAVIMO_TEST_DB_PORT is set the benchmarks use that server as it is (start one
with TAVIMO_DB_BUFFER_POOL=128M scripts/db.sh start DIR); otherwise one is
started here with scripts/db.sh in $TMPDIR/tavimo-bench-db and stopped at the
end.

A figure is marked "!" when a ratio is above its goal or the time grew more
than 1.125 times the factor (4.5x for 4x the data); the exit status is 1 when
any figure is marked or any run failed. The time a benchmark takes to fill
its database ("fixture") is shown and never marked.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)

SIZE = re.compile(r"^size (\d+)\s*(.*)$")
TIME = re.compile(r"^time (.+?) \| ([0-9.]+) ms$")
RATIO = re.compile(r"^ratio (.+?) \| ([0-9.]+) ms \| bare ([0-9.]+) ms \| ([0-9.]+)x \| goal ([0-9.]+x|none)$")


def parse(text):
    """The size and the figures of one run: {label: (ms, bare ms or None, goal or None)}."""
    size, unit, figures = None, "", {}
    for line in text.splitlines():
        m = SIZE.match(line)
        if m:
            size, unit = int(m.group(1)), m.group(2)
            continue
        m = TIME.match(line)
        if m:
            figures[m.group(1)] = (float(m.group(2)), None, None)
            continue
        m = RATIO.match(line)
        if m:
            goal = None if m.group(5) == "none" else float(m.group(5)[:-1])
            figures[m.group(1)] = (float(m.group(2)), float(m.group(3)), goal)
    return size, unit, figures


def start_server(env):
    folder = os.path.join(tempfile.gettempdir(), "tavimo-bench-db")
    server_env = dict(env, TAVIMO_DB_BUFFER_POOL="128M")
    out = subprocess.run([os.path.join(SOURCE, "scripts", "db.sh"), "start", folder], env=server_env,
                         check=True, capture_output=True, text=True).stdout
    return folder, out.strip().splitlines()[-1]


def stop_server(folder, env):
    subprocess.run([os.path.join(SOURCE, "scripts", "db.sh"), "stop", folder], env=env, check=False)


def run(program, args, env, log):
    started = time.monotonic()
    done = subprocess.run([program] + args, env=env, capture_output=True, text=True)
    with open(log, "w") as f:
        f.write(done.stdout)
        f.write(done.stderr)
    return done.returncode, done.stdout, time.monotonic() - started


def spread(values, fmt):
    if not values:
        return "-"
    mid = statistics.median(values)
    if len(values) == 1:
        return fmt % mid
    return (fmt % mid) + " (" + (fmt % min(values)) + "-" + (fmt % max(values)) + ")"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("names", nargs="*")
    parser.add_argument("--build", default=os.path.join(SOURCE, "build"))
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--factor", type=int, default=4)
    parser.add_argument("--logs", default=os.path.join(tempfile.gettempdir(), "tavimo-bench-logs"))
    options = parser.parse_args()

    bindir = os.path.join(options.build, "bin")
    if options.names:
        programs = ["bench_" + n[len("bench_"):] if n.startswith("bench_") else "bench_" + n for n in options.names]
    else:
        programs = sorted(p for p in os.listdir(bindir) if p.startswith("bench_"))
    os.makedirs(options.logs, exist_ok=True)

    env = dict(os.environ)
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    env.setdefault("TAVIMO_DB_PASSWORD", "tvn#kqw_ZRT%")
    folder = None
    if not env.get("TAVIMO_TEST_DB_PORT"):
        folder, port = start_server(env)
        env.update(TAVIMO_TEST_DB_HOST="127.0.0.1", TAVIMO_TEST_DB_PORT=port,
                   TAVIMO_TEST_DB_PASSWORD=env["TAVIMO_DB_PASSWORD"],
                   TAVIMO_REGISTRY_DIR=os.path.join(folder, "registry"))

    rows, failed = [], []
    try:
        for program in programs:
            path = os.path.join(bindir, program)
            name = program[len("bench_"):]
            runs = {1: [], options.factor: []}
            sizes = {}
            for n in range(options.runs):
                for factor in (1, options.factor):
                    args = [] if factor == 1 else [str(sizes[1][0] * factor)]
                    log = os.path.join(options.logs, "%s-x%d-%d.log" % (name, factor, n + 1))
                    code, out, seconds = run(path, args, env, log)
                    size, unit, figures = parse(out)
                    print("%-22s x%d run %d: %s, %.0f s%s" % (name, factor, n + 1,
                          "size %s %s" % (size, unit) if size is not None else "no size",
                          seconds, "" if code == 0 else "  FAILED (%d), see %s" % (code, log)),
                          file=sys.stderr, flush=True)
                    if code != 0 or size is None:
                        failed.append("%s x%d" % (name, factor))
                        break
                    sizes[factor] = (size, unit)
                    runs[factor].append(figures)
                if len(runs[1]) != len(runs[options.factor]):
                    break
            labels = []
            for figures in runs[1]:
                labels += [label for label in figures if label not in labels]
            for label in labels:
                rows.append(figure_row(name, label, runs, options.factor))
    finally:
        if folder:
            stop_server(folder, env)

    print_table(rows, options.factor)
    if failed:
        print("failed: " + ", ".join(failed))
    return 1 if failed or any(r["marked"] for r in rows) else 0


def figure_row(name, label, runs, factor):
    def values(f, index):
        return [run[label][index] for run in runs[f] if label in run and run[label][index] is not None]

    goal = next((run[label][2] for run in runs[1] if label in run and run[label][2] is not None), None)
    scaled = any(label in run and run[label][1] is not None for run in runs[1])
    ratios = {f: [run[label][0] / max(run[label][1], 0.001) for run in runs[f]
                  if label in run and run[label][1] is not None] for f in (1, factor)}
    ms = {f: values(f, 0) for f in (1, factor)}
    growth = None
    if ms[1] and ms[factor]:
        growth = statistics.median(ms[factor]) / max(statistics.median(ms[1]), 0.001)
    marked = label != "fixture" and growth is not None and growth > factor * 1.125
    if goal is not None:
        marked = marked or any(statistics.median(ratios[f]) > goal for f in (1, factor) if ratios[f])
    return dict(name=name, label=label, goal=goal, scaled=scaled, ratios=ratios, ms=ms, growth=growth, marked=marked)


def print_table(rows, factor):
    head = ("benchmark", "figure", "ratio x1", "ratio x%d" % factor, "goal", "ms x1", "ms x%d" % factor, "growth", "")
    lines = [head]
    for r in rows:
        lines.append((r["name"], r["label"],
                      spread(r["ratios"][1], "%.2fx") if r["scaled"] else "",
                      spread(r["ratios"][factor], "%.2fx") if r["scaled"] else "",
                      "%gx" % r["goal"] if r["goal"] is not None else ("none" if r["scaled"] else ""),
                      "%.1f" % statistics.median(r["ms"][1]) if r["ms"][1] else "-",
                      "%.1f" % statistics.median(r["ms"][factor]) if r["ms"][factor] else "-",
                      "%.2fx" % r["growth"] if r["growth"] is not None else "-",
                      "!" if r["marked"] else ""))
    widths = [max(len(line[i]) for line in lines) for i in range(len(head))]
    for line in lines:
        print("  ".join(cell.ljust(widths[i]) if i < 2 else cell.rjust(widths[i]) for i, cell in enumerate(line)).rstrip())


if __name__ == "__main__":
    sys.exit(main())
