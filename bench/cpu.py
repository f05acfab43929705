#!/usr/bin/python3
# The CPU time of commands in rounds, for bench/run, which says where it is
# used: bench/cpu.py RUNS WARMUP COMMAND COMMAND...
#
# Each COMMAND runs through sh; its CPU time is user and system time, of
# the shell and of everything it waited for (cat before a pipe, too). Each
# of WARMUP + RUNS rounds runs every command once, in turn, starting with
# the next one each round, so that a change of the machine's load between
# rounds falls on all of them alike. Prints, for the RUNS counted rounds,
# the median CPU seconds of each command, then for each command after the
# first the median of the rounds' ratios of the first's time to its time,
# which such a change moves little. A command that ends with a status above
# 1 (grep's 1 is "no line matched") stops it.
import os
import statistics
import sys


def cpu(cmd):
    pid = os.fork()
    if pid == 0:
        os.execv("/bin/sh", ["sh", "-c", cmd])
    _, status, use = os.wait4(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    if code > 1 or code < 0:
        sys.exit("bench/cpu.py: %s ended with status %d" % (cmd, code))
    return use.ru_utime + use.ru_stime


def main():
    if len(sys.argv) < 5 or not sys.argv[1].isdigit() or not sys.argv[2].isdigit():
        print("usage: bench/cpu.py RUNS WARMUP COMMAND COMMAND...", file=sys.stderr)
        sys.exit(2)
    runs, warmup, cmds = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    times = [[] for c in cmds]
    for k in range(warmup + runs):
        t = [0.0] * len(cmds)
        for i in range(len(cmds)):
            j = (i + k) % len(cmds)
            t[j] = cpu(cmds[j])
        if k >= warmup:
            for j in range(len(cmds)):
                times[j].append(t[j])
    figures = [statistics.median(t) for t in times]
    figures += [statistics.median(a / b for a, b in zip(times[0], t)) for t in times[1:]]
    print(" ".join("%.3f" % f for f in figures))


main()
