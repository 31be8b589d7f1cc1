#!/usr/bin/env python3
"""Times whole processes side by side: the commands run in turn (A B C A B C ...), so a drift in
the machine's speed touches all alike; prints the median wall seconds and the median processor
seconds (user + system, the process and its children) of each, and the ratios to the first.
On a busy machine the processor seconds are the steadier figure.

    whole_process.py RUNS NAME=COMMAND [NAME=COMMAND ...]      (COMMAND is run by /bin/sh)
"""
import os
import statistics
import subprocess
import sys
import time


def run(cmd):
    """(wall seconds, processor seconds) of one run."""
    t0 = time.perf_counter()
    proc = subprocess.Popen(cmd, shell=True, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - t0
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise SystemExit(f"{cmd} failed with {proc.returncode}")
    return wall, usage.ru_utime + usage.ru_stime


def main():
    runs = int(sys.argv[1])
    cmds = [a.split("=", 1) for a in sys.argv[2:]]
    wall = {name: [] for name, _ in cmds}
    cpu = {name: [] for name, _ in cmds}
    for name, cmd in cmds:  # one warm-up each
        run(cmd)
    for _ in range(runs):
        for name, cmd in cmds:
            w, c = run(cmd)
            wall[name].append(w)
            cpu[name].append(c)
    first = cmds[0][0]
    base_w, base_c = statistics.median(wall[first]), statistics.median(cpu[first])
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")
    for name, _ in cmds:
        w, c = statistics.median(wall[name]), statistics.median(cpu[name])
        print(f"{name:40s} wall {w:7.3f} s (min {min(wall[name]):.3f})  {w / base_w:6.2f} x   "
              f"cpu {c:7.3f} s (min {min(cpu[name]):.3f})  {c / base_c:6.2f} x {first}")


if __name__ == "__main__":
    main()
