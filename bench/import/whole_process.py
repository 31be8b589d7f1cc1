#!/usr/bin/env python3
"""Times whole processes side by side: the commands run in turn (A B C A B C ...), so a drift in
the machine's speed touches all alike; prints the median wall seconds of each and the ratios.

    whole_process.py RUNS NAME=COMMAND [NAME=COMMAND ...]      (COMMAND is run by /bin/sh)
"""
import statistics
import subprocess
import sys
import time


def main():
    runs = int(sys.argv[1])
    cmds = [a.split("=", 1) for a in sys.argv[2:]]
    times = {name: [] for name, _ in cmds}
    for name, cmd in cmds:  # one warm-up each
        subprocess.run(cmd, shell=True, check=True, stdout=subprocess.DEVNULL)
    for _ in range(runs):
        for name, cmd in cmds:
            t0 = time.perf_counter()
            subprocess.run(cmd, shell=True, check=True, stdout=subprocess.DEVNULL)
            times[name].append(time.perf_counter() - t0)
    first = cmds[0][0]
    base = statistics.median(times[first])
    for name, _ in cmds:
        m = statistics.median(times[name])
        print(f"{name:40s} median {m:7.3f} s  (min {min(times[name]):.3f}, max {max(times[name]):.3f})  {m / base:6.2f} x {first}")


if __name__ == "__main__":
    main()
