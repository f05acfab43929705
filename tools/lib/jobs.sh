# shellcheck shell=dash # Debian's sh: POSIX and local (policy 10.4)
# Sourced by the scripts that start long work: jobs that a signal ends at
# once, the traps that end them and clean up, and the run's own scratch.
# The functions expect the top of the checkout as the current directory.
# docs/building.md#scripts says why they work as they do.

# Work started in the background, so that a signal is acted on at once (a
# shell runs its trap only once its foreground command has ended), and
# ended whole when the script stops early. Jobs stay in the caller's
# process group, so that a KILL to that group ends them too.
jobs_started=	# the jobs' process ids
spawn() {	# spawn COMMAND [ARG ...]: sets job
	# (A background command ignores INT and QUIT: env gives them back.)
	env --default-signal=INT,QUIT "$@" &
	job=$!
	jobs_started="$jobs_started $job"
}
await() {	# await JOB: its status
	local status
	status=0
	wait "$1" || status=$?
	jobs_started=$(echo "$jobs_started" | sed "s/ $1\( \|\$\)/\1/")
	return "$status"
}
as_job() {	# as_job COMMAND [ARG ...]: runs it as a job and waits for it
	spawn "$@"
	await "$job"
}
# stop_jobs sends TERM to each job and to every process below it at once
# (a compiler under make, a build under sbuild), waits up to 30 s for them
# to clean up, and KILLs what is left.
stop_jobs() {
	local j pids generation parents left tries
	# The jobs and every process below them, a generation at a time
	# (pgrep -P takes the parents with commas between them).
	pids=
	generation=$jobs_started
	while [ -n "$generation" ]; do
		pids="$pids $generation"
		parents=
		for j in $generation; do
			parents=$parents${parents:+,}$j
		done
		generation=$(pgrep -d ' ' -P "$parents") || [ $? = 1 ]
	done
	[ -n "$pids" ] || return 0
	# shellcheck disable=SC2086 # the ids are words
	kill -TERM $pids 2>/dev/null || :
	tries=0
	while [ $tries -lt 60 ]; do
		left=
		for j in $pids; do
			! kill -0 "$j" 2>/dev/null || left="$left $j"
		done
		[ -n "$left" ] || break
		sleep 0.5
		tries=$((tries + 1))
	done
	# shellcheck disable=SC2086 # the ids are words
	[ -z "$left" ] || kill -KILL $left 2>/dev/null || :
	for j in $jobs_started; do
		wait "$j" 2>/dev/null || :
	done
	jobs_started=
}
# The traps of a script that starts work: on INT, TERM or HUP it exits
# with 130, 143 or 129, as a shell user expects, and on every exit it ends
# its jobs and then runs CLEANUP (a function that removes what the script
# half made), ignoring further signals meanwhile.
traps() {	# traps CLEANUP
	jobs_cleanup=$1
	trap 'trap "" INT TERM HUP; stop_jobs; "$jobs_cleanup"' EXIT
	trap 'exit 130' INT
	trap 'exit 143' TERM
	trap 'exit 129' HUP
}

# A scratch directory under TMPDIR (or /tmp) for a run of script NAME,
# which becomes TMPDIR, so that the scratch of what it runs goes with it;
# others may enter it (a test runs a program as nobody on files there, and
# the clean systems' users are subordinate ids). The script's cleanup
# removes it with remove_scratch. A KILL, which no trap sees, leaves it:
# build/NAME.scratch names it, and the next run removes it.
run_scratch() {	# run_scratch NAME: sets scratch
	local stale
	mkdir -p build
	if [ -f "build/$1.scratch" ]; then
		IFS= read -r stale <"build/$1.scratch" || stale=
		case $stale in
		*/"tools-$1".*) remove_tree "$stale" ;;
		esac
	fi
	scratch=$(mktemp -d -t "tools-$1.XXXXXXXX")
	chmod 755 "$scratch"
	printf '%s\n' "$scratch" >"build/$1.scratch"
	TMPDIR=$scratch
	export TMPDIR
}
remove_scratch() {	# remove_scratch NAME
	remove_tree "$scratch"
	rm -f "build/$1.scratch"
}
# Removes a tree, through a user namespace that maps the subordinate ids
# where it holds their files (a clean system that a stopped tool had
# unpacked), which the user may not remove otherwise.
remove_tree() {	# remove_tree DIR
	[ -e "$1" ] || return 0
	rm -rf "$1" 2>/dev/null || unshare --map-auto --map-root-user rm -rf "$1" || :
}
