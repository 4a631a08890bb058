#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Runs each job of a benchmark round by round (A B C, A B C, ...), so that a busy machine
# slows them alike, and prints a Markdown table of the median wall time and the peak
# resident memory of each, with the ratios to the reference job and the bars.
#
#   measure.py ROUNDS WORK_DIR JOBS.json
#
# JOBS.json: [{"name", "argv" (run with stdout to a file in WORK_DIR), "check" (a text
# the output must hold), "ref" (the job ratios are taken against), "bars": {"time":
# [[job, factor], ...], "rss": [[job, factor], ...]}}, ...]. Wall time: spawn to exit,
# measured here. CPU time: the user and system time of the job and the processes it
# waited for (wait4), which a busy machine disturbs less than the wall time. Peak RSS:
# GNU time's %M in a second run of each round (a child started by this Python process
# would report the interpreter's own pages before exec).
import json
import os
import statistics
import subprocess
import sys
import time


def run_timed(argv, out_path):
    """Returns the wall time and the CPU time in seconds."""
    with open(out_path, "wb") as out, open(out_path + ".err", "wb") as err:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdout=out, stderr=err)
        _, _, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        proc.returncode = 0  # reaped here; Popen must not wait for it again
        return wall, usage.ru_utime + usage.ru_stime


def run_rss(argv, out_path):
    rss_file = out_path + ".rss"
    with open(out_path, "wb") as out, open(out_path + ".err", "wb") as err:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss_file] + argv, stdout=out,
                       stderr=err, check=False)
    with open(rss_file) as f:
        return int(f.read().split()[-1])  # KiB


def main():
    rounds = int(sys.argv[1])
    work = sys.argv[2]
    with open(sys.argv[3]) as f:
        jobs = json.load(f)
    times = {job["name"]: [] for job in jobs}
    cpu = {job["name"]: [] for job in jobs}
    rss = {job["name"]: [] for job in jobs}
    # One unmeasured run of each first: the font files and programs into the page cache.
    for job in jobs:
        out = os.path.join(work, job["name"].replace(" ", "_") + ".out")
        run_timed(job["argv"], out)
        with open(out, "rb") as f:
            if job["check"].encode() not in f.read():
                sys.exit(f"{job['name']}: the output lacks {job['check']!r}; see {out}")
    for r in range(rounds):
        for job in jobs:
            out = os.path.join(work, job["name"].replace(" ", "_") + ".out")
            wall, used = run_timed(job["argv"], out)
            times[job["name"]].append(wall * 1000)
            cpu[job["name"]].append(used * 1000)
            rss[job["name"]].append(run_rss(job["argv"], out))
        print(f"round {r + 1}/{rounds}", file=sys.stderr)

    med = {name: statistics.median(v) for name, v in times.items()}
    peak = {name: max(v) / 1024 for name, v in rss.items()}
    print("| job | median wall ms [min–max] | median CPU ms | peak RSS MiB | bar | measured | met |")
    print("|---|---|---|---|---|---|---|")
    for job in jobs:
        name = job["name"]
        v = times[name]
        bars = []
        for kind, (other, factor) in [("time", b) for b in job.get("bars", {}).get("time", [])] + \
                                     [("rss", b) for b in job.get("bars", {}).get("rss", [])]:
            ratio = med[name] / med[other] if kind == "time" else peak[name] / peak[other]
            what = "wall" if kind == "time" else "RSS"
            bars.append((f"{what} ≤ {factor:.2f} × {other}", f"{ratio:.3f}",
                         "yes" if ratio <= factor else "**no**"))
        first = bars[0] if bars else ("–", "–", "–")
        print(f"| {name} | {med[name]:.1f} [{min(v):.1f}–{max(v):.1f}] | "
              f"{statistics.median(cpu[name]):.1f} | {peak[name]:.2f} | "
              f"{first[0]} | {first[1]} | {first[2]} |")
        for bar in bars[1:]:
            print(f"| | | | | {bar[0]} | {bar[1]} | {bar[2]} |")


if __name__ == "__main__":
    main()
