#!/usr/bin/python3
# The figures and tables of bench/run, which says what each measures:
# bench/tables.py DIR COMMAND ARG..., DIR being its scratch directory.
# Each command but "show" and "targets" adds rows to DIR/rows.TABLE, which
# "show" prints as a markdown table and clears; each figure that
# bench/targets has a target for goes to DIR/measured, KEY and figure,
# which "targets" compares with that file. RUNS and WARMUP come from the
# environment, as bench/run checked them.
import json
import os
import statistics
import subprocess
import sys

HEADS = {	# table: the rows it shows, its columns
    "times": ("times", "| input | command | median s | ours / this | peak KB |\n|---|---|---:|---:|---:|"),
    "cores": ("times", "| list | command | median s | speed-up | peak KB |\n|---|---|---:|---:|---:|"),
    "scaling": ("times", "| program, input | size | median s | s per GB | peak KB |\n|---|---|---:|---:|---:|"),
    "halfsum": ("halfsum", "| marks | timed on | halfsum CPU s | mawk CPU s | ours / mawk "
                "| counted on | instructions | trace lines | per trace line |\n"
                "|---|---|---:|---:|---:|---|---:|---:|---:|"),
    "paired": ("paired", "| case | wordmask CPU s | peer CPU s | ours / peer |\n|---|---:|---:|---:|"),
    "count": ("count", "| command | instructions | lines | per line |\n|---|---:|---:|---:|"),
    "length": ("length", "| length | pattern | file: wordmask s | / grep | / wc -l "
               "| pipe: wordmask s | / grep | / wc -l |\n|---:|---|---:|---:|---:|---:|---:|---:|"),
}


def ratio(a, b):
    # hyperfine can give a median of 0 s to a command far shorter than the
    # shell's start, which it subtracts (--quick's cat, say)
    return a / b if b else float("nan") if a == 0 else float("inf")


def row(table, *cells):
    with open(os.path.join(DIR, "rows." + table), "a") as f:
        print("| %s |" % " | ".join(str(c) for c in cells), file=f)


def measured(key, figure):
    if key:
        with open(os.path.join(DIR, "measured"), "a") as f:
            print("%s\t%s" % (key, figure), file=f)


def hyperfine(name):	# the results of a run of hyperfine's, --export-json DIR/name
    with open(os.path.join(DIR, name)) as f:
        return json.load(f)["results"]


def peak(*cmd):	# the peak memory, KB, of a run of cmd (GNU time's %M)
    out = os.path.join(DIR, "mem")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out, *cmd], stdout=subprocess.DEVNULL, check=True)
    with open(out) as f:
        return int(f.read())


def cpu(cmd):
    # The CPU time of cmd through sh: user and system, of the shell and of
    # everything it waited for (cat before a pipe, too). A status above 1
    # (grep's 1 is "no line matched") stops the benchmark.
    pid = os.fork()
    if pid == 0:
        os.execv("/bin/sh", ["sh", "-c", cmd])
    _, status, use = os.wait4(pid, 0)
    code = os.waitstatus_to_exitcode(status)
    if code > 1 or code < 0:
        sys.exit("bench/tables.py: %s ended with status %d" % (cmd, code))
    return use.ru_utime + use.ru_stime


def rounds(cmds):
    # Each of WARMUP + RUNS rounds runs every command once, in turn,
    # starting with the next one each round, so that a change of the
    # machine's load between rounds falls on all of them alike. Gives, for
    # the counted rounds, the median CPU seconds of each command, then for
    # each command after the first the median of the rounds' ratios of the
    # first's time to its time, which such a change moves little.
    runs, warmup = int(os.environ["RUNS"]), int(os.environ["WARMUP"])
    times = [[] for c in cmds]
    for k in range(warmup + runs):
        t = [0.0] * len(cmds)
        for i in range(len(cmds)):
            j = (i + k) % len(cmds)
            t[j] = cpu(cmds[j])
        if k >= warmup:
            for j in range(len(cmds)):
                times[j].append(t[j])
    return ([statistics.median(t) for t in times],
            [statistics.median(ratio(a, b) for a, b in zip(times[0], t)) for t in times[1:]])


def instructions(out):	# the instructions that callgrind counted, from its output file
    with open(out) as f:
        for line in f:
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    sys.exit("bench/tables.py: no count in " + out)


def lines(name):
    with open(name, "rb") as f:
        return sum(block.count(b"\n") for block in iter(lambda: f.read(1 << 20), b""))


def times(title, target, *entries):
    # Rows of DIR/h.json, the hyperfine run of NAME=COMMAND entries, ours
    # first: each median, ours over it, and the peak memory of each.
    runs = hyperfine("h.json")
    ours = runs[0]["median"]
    for k, (r, entry) in enumerate(zip(runs, entries)):
        row("times", title if k == 0 else "", r["command"], "%.3f" % r["median"],
            "" if k == 0 else "%.3f" % ratio(ours, r["median"]), "{:,}".format(peak("bash", "-c", entry.split("=", 1)[1])))
    measured(target, "%.3f" % ratio(ours, runs[1]["median"]))


def scaling(title, size):
    # The row of DIR/h.json, a hyperfine run on SIZE bytes of input whose
    # peak memory is in DIR/mem: the median, and per GB of input.
    r = hyperfine("h.json")[0]
    size = int(size)
    with open(os.path.join(DIR, "mem")) as f:
        mem = int(f.read())
    row("times", title, "%d GB" % (size // 10**9) if size >= 10**9 else "%d MB" % (size // 10**6),
        "%.3f" % r["median"], "%.3f" % (r["median"] / (size / 1e9)), "{:,}".format(mem))


def halfsum(pct, timed, counted, out=None, traces=None):
    # halfsum's and mawk's CPU time in DIR/h.json (the mean of the counted
    # runs) and, with callgrind's output, its instructions per trace line.
    cpu = [r["user"] + r["system"] for r in hyperfine("h.json")[:2]]
    measured("halfsum-%s-mawk-cpu" % pct, "%.3f" % ratio(cpu[0], cpu[1]))
    count = ["(valgrind not installed)", "", "", ""]
    if out:
        ir, n = instructions(out), lines(traces)
        count = [counted, "{:,}".format(ir), "{:,}".format(n), "%.1f" % (ir / n)]
        measured("halfsum-%s-per-trace" % pct, count[3])
    row("halfsum", pct + "% S", timed, "%.3f" % cpu[0], "%.3f" % cpu[1], "%.3f" % ratio(cpu[0], cpu[1]), *count)


def count(title, key, out, input):	# the instructions of a run on INPUT, per line of it
    ir, n = instructions(out), lines(input)
    row("count", title, "{:,}".format(ir), "{:,}".format(n), "%.1f" % (ir / n))
    measured(key, "%.1f" % (ir / n))


def paired(title, key, ours, peer):
    (a, b), (r,) = rounds([ours, peer])
    row("paired", title, "%.3f" % a, "%.3f" % b, "%.3f" % r)
    measured(key, "%.3f" % r)


def length(n, pattern, *cmds):	# wordmask, grep and wc -l from the file, then through a pipe
    cells = [n, "`%s`" % pattern]
    for three in (cmds[:3], cmds[3:]):
        medians, ratios = rounds(list(three))
        cells += ["%.3f" % medians[0]] + ["%.3f" % r for r in ratios]
    row("length", *cells)


def memory(key, what, *cmd):
    # The peak memory of a run of cmd on this standard input, started
    # without a shell, whose own would be the floor.
    kb = peak(*cmd)
    measured(key, kb)
    print("\nPeak memory of %s: %d KB." % (what, kb))


def show(table, heading):
    rows, head = HEADS[table]
    name = os.path.join(DIR, "rows." + rows)
    print("\n### %s\n\n%s" % (heading, head))
    if os.path.exists(name):
        with open(name) as f:
            sys.stdout.write(f.read())
        os.remove(name)


def targets(name):
    # Each target whose figure this run measured, in that file's order:
    # the figure, and whether it is at most the target.
    got = {}
    if os.path.exists(os.path.join(DIR, "measured")):
        with open(os.path.join(DIR, "measured")) as f:
            got = dict(line.rstrip("\n").split("\t") for line in f)
    print("\n### Against the targets (bench/targets)\n\n| case | target | measured | |\n|---|---:|---:|---|")
    with open(name) as f:
        for line in f:
            if line.startswith("#"):
                continue
            key, most, what = line.rstrip("\n").split("\t")
            if key in got:
                print("| %s | <= %s | %s | %s |" % (
                    what, most, got[key], "met" if float(got[key]) <= float(most) else "missed"))


COMMANDS = {f.__name__: f for f in (times, scaling, halfsum, count, paired, length, memory, show, targets)}
if len(sys.argv) < 3 or sys.argv[2] not in COMMANDS:
    sys.exit("usage: bench/tables.py DIR %s ARG..." % "|".join(COMMANDS))
DIR = sys.argv[1]
COMMANDS[sys.argv[2]](*sys.argv[3:])
