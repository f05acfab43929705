# shellcheck shell=dash # Debian's sh: POSIX and local (policy 10.4)
# Sourced by the fuzz scripts: the campaign's targets, the cores it runs
# on, what the programs need under AFL++, and the scripts' arguments.

# "targets F [ARG...]" calls F ARG... NAME SEEDS PROGRAM ARGS... for each
# one. halfsum and wordmask read standard input; wordmask runs with the
# empty pattern, all "*", a mixed one, the two bytes of a letter as two "*",
# a two-byte letter ("ž") itself, and "a" and 63 "*", as long as the 64
# bytes that it scans for line feeds at a time; gridload maps the file given
# as its argument (@@).
targets() {
	"$@" halfsum halfsum halfsum
	"$@" wordmask-empty wordmask wordmask ""
	"$@" wordmask-stars wordmask wordmask "***"
	"$@" wordmask-mixed wordmask wordmask "a*c*"
	"$@" wordmask-utf8 wordmask wordmask "mre**a"
	"$@" wordmask-letter wordmask wordmask "$(printf '\305\276*')"
	"$@" wordmask-long wordmask wordmask "a***************************************************************"
	"$@" gridload gridload gridload @@
}

# The cores of FUZZ_CPUS, a list as taskset -c takes it ("6-14", "6,7,8",
# blanks for commas too; default all), as the kernel then reports them: a
# list for taskset in $cpu_list, one after another in $cpus and their count
# in $ncpus, for the callers. A list that taskset refuses ends the script
# with status 2.
# shellcheck disable=SC2086 # split at blanks and commas
cpu_list=$(IFS=', '; set -- ${FUZZ_CPUS:-0-$(($(nproc) - 1))}; IFS=,; echo "$*")
cpu_list=$(taskset -c "$cpu_list" sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status) ||
	{ echo "FUZZ_CPUS: no list of cores that taskset takes: ${FUZZ_CPUS-}" >&2; exit 2; }
cpus=
for c in $(printf '%s\n' "$cpu_list" | tr , ' '); do
	cpus="$cpus $(seq -s ' ' "${c%-*}" "${c#*-}")"
done
# shellcheck disable=SC2034,SC2086 # the cores are words; the callers use these
ncpus=$(set -- $cpus; echo $#)

# What the instrumented programs need to run under AFL++ and in the replay:
# sanitizer reports abort, and no leak check at exit (it would cost more
# than the run, and gridload never frees its table: the exit releases it).
# afl-fuzz binds each instance to its core itself (-b).
export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1
export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1

# usage: ends the script with the usage line that it set in $usage, and
# status 2.
usage() {
	# shellcheck disable=SC2154 # each script sets it before sourcing this
	echo "usage: $usage" >&2
	exit 2
}
# dir_arg DEFAULT [DIR]: sets dir to DIR, or to DEFAULT when none is given,
# for the scripts that take one directory; an option or a second argument
# ends the script with its usage.
dir_arg() {
	# shellcheck disable=SC2034 # dir is the caller's
	case $#:${2-} in
	1: | 2:[!-]* | 2:) dir=${2-$1} ;;
	*) usage ;;
	esac
}
