# shellcheck shell=dash # Debian's sh: POSIX and local (policy 10.4)
# Sourced by the scripts of tools/, bench/ and fuzz/: what more than one of
# them does. The functions expect the top of the checkout as
# the current directory. docs/building.md says why they work as they do.

# Work started in the background, so that a signal is acted on at once (a
# shell runs its trap only once its foreground command has ended), and
# ended whole when the script stops early. Jobs stay in the caller's
# process group, so that a KILL to that group ends them too. stop_jobs
# sends TERM to each job and to every process below it at once (a
# compiler under ninja, a build under sbuild), waits up to 30 s for them
# to clean up, and KILLs what is left. docs/building.md says why.
started=	# the jobs' process ids
spawn() {	# spawn COMMAND [ARG ...]: sets job
	# (A background command ignores INT and QUIT: env gives them back.)
	env --default-signal=INT,QUIT "$@" &
	job=$!
	started="$started $job"
}
await() {	# await JOB: its status
	local status
	status=0
	wait "$1" || status=$?
	started=$(echo "$started" | sed "s/ $1\( \|\$\)/\1/")
	return "$status"
}
as_job() {	# as_job COMMAND [ARG ...]: runs it as a job and waits for it
	spawn "$@"
	await "$job"
}
# The process $1 and every process below it, one a line.
tree() {	# tree PID
	ps -e -o pid= -o ppid= | awk -v top="$1" '
		{ parent[$1] = $2 }
		END {
			print top
			n = 1; want[top]
			while (n > 0) {
				n = 0
				for (p in parent)
					if ((parent[p] in want) && !(p in want)) { want[p]; print p; n++ }
			}
		}'
}
stop_jobs() {
	local j pids left tries
	pids=
	for j in $started; do
		pids="$pids $(tree "$j" | paste -sd ' ')"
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
	for j in $started; do
		wait "$j" 2>/dev/null || :
	done
	started=
}
# The traps of a script that starts work: on INT, TERM or HUP it exits
# with 130, 143 or 129, as a shell user expects, and on every exit it ends
# its jobs and then runs CLEANUP (a function that removes what the script
# half made), ignoring further signals meanwhile.
traps() {	# traps CLEANUP
	on_exit=$1
	trap 'trap "" INT TERM HUP; stop_jobs; "$on_exit"' EXIT
	trap 'exit 130' INT
	trap 'exit 143' TERM
	trap 'exit 129' HUP
}
# Runs COMMAND as a job, its output into LOG, and waits for it; says every
# 30 s that it still runs, with the last line it wrote. Its status.
run_logged() {	# run_logged LOG WHAT COMMAND [ARG ...]
	local log what start last now
	log=$1 what=$2
	shift 2
	spawn "$@" >"$log" 2>&1 </dev/null
	start=$(date +%s)
	last=$start
	# (Until it has ended: an ended job stays, a zombie, until it is
	# waited for.)
	while [ -r "/proc/$job/stat" ] && ! grep -q '^[0-9]* (.*) Z ' "/proc/$job/stat"; do
		sleep 1
		now=$(date +%s)
		if [ $((now - last)) -ge 30 ]; then
			last=$now
			echo "$what: still running after $((now - start)) s: $(awk 'NF { l = $0 } END { print substr(l, 1, 100) }' "$log")"
		fi
	done
	await "$job"
}

# A scratch directory under TMPDIR for a run of script NAME, which becomes
# TMPDIR, so that the suite's own scratch goes with it; others may enter it
# (a test runs a program as nobody on files there). The script's cleanup
# removes it and build/NAME.scratch. A KILL, which no trap sees, leaves it:
# build/NAME.scratch names it, and the next run removes it.
run_scratch() {	# run_scratch NAME: sets scratch
	local stale
	mkdir -p build
	if [ -f "build/$1.scratch" ]; then
		IFS= read -r stale <"build/$1.scratch" || stale=
		case $stale in
		*/"tools-$1".*) rm -rf "$stale" ;;
		esac
	fi
	scratch=$(mktemp -d -t "tools-$1.XXXXXXXX")
	chmod 755 "$scratch"
	printf '%s\n' "$scratch" >"build/$1.scratch"
	TMPDIR=$scratch
	export TMPDIR
}

# Debian puts tools that users run too in /usr/sbin (update-binfmts), which
# is not on a user's PATH: every script looks there as well.
case :$PATH: in
*:/usr/sbin:*) ;;
*) PATH=$PATH:/usr/sbin:/sbin ;;
esac

# What a script needs, each with the Debian package that brings it: need
# notes a command that is not on PATH, need_gtest GoogleTest when it
# cannot be built with, optional a command that the script uses where it is
# installed but can do without. needed then installs all that
# is missing, the optional ones with it, where it may (as root, or through
# sudo without a password), saying what it installs, and checks again; it
# ends the script when something is still missing, naming it all and the
# one line that installs it. docs/building.md says why.
missing=	# what is missing, for the message
packages=	# the Debian packages that bring what is missing
wanted=		# the optional commands that are absent, for the message
optionals=	# the Debian packages of those
checks=		# each check asked for, one a line, to run again after an install
need() {	# need COMMAND PACKAGE
	checks="${checks}need $1 $2
"
	check need "$1" "$2"
}
optional() {	# optional COMMAND PACKAGE
	checks="${checks}optional $1 $2
"
	check optional "$1" "$2"
}
need_build() {	# what every build of the programs needs
	need cmake cmake
	need ctest cmake
	need make make
	need gcc gcc
	need g++ g++
	need gzip gzip
}
need_gtest() {
	checks="${checks}need_gtest
"
	check need_gtest
}
add_package() {	# add_package PACKAGE
	case " $packages " in *" $1 "*) ;; *) packages="$packages${packages:+ }$1" ;; esac
}
check() {	# check need|optional COMMAND PACKAGE, check need_gtest
	local probe
	case $1 in
	need)
		command -v "$2" >/dev/null 2>&1 && return 0
		missing="$missing${missing:+, }$2 (Debian package $3)"
		add_package "$3"
		;;
	optional)
		command -v "$2" >/dev/null 2>&1 && return 0
		case " $packages $optionals " in
		*" $3 "*) ;;
		*)
			wanted="$wanted${wanted:+, }$2 (Debian package $3)"
			optionals="$optionals${optionals:+ }$3"
			;;
		esac
		;;
	need_gtest)
		# Without the compiler nothing can be built with it, so its header
		# stands for it until the compiler is there for the probe.
		if ! command -v g++ >/dev/null 2>&1; then
			[ -e /usr/include/gtest/gtest.h ] || check need GoogleTest libgtest-dev
			return 0
		fi
		probe=$(mktemp -d)
		printf '#include <gtest/gtest.h>\nTEST(T, t) {}\n' >"$probe/t.cpp"
		g++ -o "$probe/t" "$probe/t.cpp" -lgtest_main -lgtest -pthread >/dev/null 2>&1 ||
			check need GoogleTest libgtest-dev
		rm -rf "$probe"
		;;
	esac
}
needed() {	# needed [--install] SCRIPT
	local install sudo tried updated new p log kind name package line
	install=
	if [ "$1" = --install ]; then
		install=yes
		shift
	fi
	# TOOLS_NO_INSTALL=1: name what is missing, install nothing.
	[ "${TOOLS_NO_INSTALL:-}" != 1 ] || install=
	sudo=sudo
	[ "$(id -u)" != 0 ] || sudo=
	# Each round installs what the last check found and no earlier round
	# tried: the GoogleTest probe can fail only once the compiler is in.
	tried=
	updated=
	while [ -n "$install" ] && [ -n "$packages$optionals" ]; do
		new=
		for p in $packages $optionals; do
			case " $tried " in *" $p "*) ;; *) new="$new${new:+ }$p" ;; esac
		done
		[ -n "$new" ] || break
		command -v apt-get >/dev/null 2>&1 || break
		if [ -n "$sudo" ] && ! { command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; }; then
			break
		fi
		log=$(mktemp)
		echo "$1: installing $new with apt-get" >&2
		# apt-get's own output is shown only when it fails.
		# shellcheck disable=SC2086 # the packages are words
		if { [ -n "$updated" ] || ${sudo:+sudo -n} env DEBIAN_FRONTEND=noninteractive apt-get update; } >"$log" 2>&1 &&
			${sudo:+sudo -n} env DEBIAN_FRONTEND=noninteractive \
				apt-get install -y --no-install-recommends $new >"$log" 2>&1
		then
			updated=yes
		else
			# Only what is missing stops the script; without an optional
			# command, it goes on.
			tail -n 20 "$log" >&2
			echo "$1: apt-get could not install $new" >&2
		fi
		rm -f "$log"
		tried="$tried $new"
		missing=
		packages=
		wanted=
		optionals=
		while read -r kind name package; do
			[ -z "$kind" ] || check "$kind" "$name" "$package"
		done <<-EOF
		$checks
		EOF
	done
	if [ -n "$missing" ]; then
		# The line as one can run it: with sudo for a member of the group
		# sudo, which Debian's sudoers lets run every command, otherwise
		# as root.
		line="apt-get update && apt-get install --no-install-recommends $packages${optionals:+ }$optionals"
		if [ -n "$sudo" ] && command -v sudo >/dev/null 2>&1 && id -nG | tr ' ' '\n' | grep -qx sudo; then
			line="install them with: sudo $(echo "$line" | sed 's/ && / \&\& sudo /g')"
		else
			line="install them as root with: $line"
		fi
		echo "$1: missing $missing${wanted:+; wanted too, used where installed: }$wanted; $line" >&2
		exit 1
	fi
	# The state of this round, so that a script may ask again.
	checks=
}

# A value that an architecture's toolchain file sets (CROSS_TRIPLET,
# CROSS_QEMU, ...).
toolchain() {	# toolchain ARCH VARIABLE
	sed -n "s/^set($2 \(.*\))\$/\1/p" "cmake/toolchains/$1.cmake"
}

# Names the tests that the run in build directory $1 left out, one line
# each, after a line that counts them (none when none was): those that
# skipped, with the reason each gave (GTEST_SKIP's message, in ctest's log
# of the run), and those of the build that the test preset's filter kept
# from running (not in the log at all).
left_out() {	# left_out DIR
	local log keep
	log=$1/Testing/Temporary/LastTest.log
	keep=$(mktemp)
	cp "$log" "$keep"
	# ctest -N writes a log of its own over the run's: the run's goes back.
	ctest --test-dir "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p' >"$keep.all"
	mv "$keep" "$log"
	awk -v run="${1#build/}" '
		FNR == NR {
			if ($0 ~ /^[0-9]+\/[0-9]+ Test: /) {
				name = $3
				ran[name]
			} else if ($0 ~ /:[0-9]+: Skipped$/) {
				skip = 1
				why[name] = ""
			} else if (skip && $0 ~ /^\[  SKIPPED \] /) {
				skip = 0
			} else if (skip) {
				# The lines of the message, joined with a blank, without the
				# blanks and empty lines around them.
				sub(/^[ \t]+/, "")
				sub(/[ \t\r]+$/, "")
				if ($0 != "")
					why[name] = why[name] (why[name] == "" ? "" : " ") $0
			}
			next
		}
		{ all++ }
		$0 in why { out[++n] = "   skipped " $0 ": " (why[$0] != "" ? why[$0] : "no reason given") }
		!($0 in ran) {
			out[++n] = "   not run " $0 ": left out by the test preset'"'"'s filter"
			if ($0 == "Gridload.TableOutOfMemory")
				out[n] = out[n] " (its 8 Mi one-entry reallocs each copy the row under valgrind)"
		}
		END {
			if (n > 0)
				printf "== %s: %d of %d tests left out\n", run, n, all
			for (i = 1; i <= n; i++)
				print out[i]
		}
	' "$log" "$keep.all"
	rm -f "$keep.all"
}

# Runs each program of directory $1 on its sample in directory $2, as the
# README's examples do, and compares what each writes on each stream with what they show;
# fails naming the first program and stream that differ. Each run must end
# with status 0.
samples() {	# samples BIN EXAMPLES
	local s f stream
	s=$(mktemp -d)
	printf '2\n' >"$s/want.halfsum.out"
	printf 'sadi, 2, 0.500000\nsadi, 8, 0.625000\nsadi, 2, 1.125000\nsadi, 4, 1.375000\n' >"$s/want.halfsum.err"
	printf 'miza\nmuha\nmama\nmaja\n' >"$s/want.wordmask.out"
	: >"$s/want.wordmask.err"
	: >"$s/want.gridload.out"
	printf 'berem vrstico\nberem vrstico\nberem vrstico\n1 2 3 \n-4 5 \n7 10 3 -4 \n' >"$s/want.gridload.err"
	if ! { "$1/halfsum" <"$2/marks.txt" >"$s/halfsum.out" 2>"$s/halfsum.err" &&
		"$1/wordmask" 'm**a' <"$2/words.txt" >"$s/wordmask.out" 2>"$s/wordmask.err" &&
		"$1/gridload" "$2/grid.txt" >"$s/gridload.out" 2>"$s/gridload.err"; }; then
		rm -rf "$s"
		echo "$1: a program on its sample in $2 failed" >&2
		return 1
	fi
	for f in halfsum.out halfsum.err wordmask.out wordmask.err gridload.out gridload.err; do
		if ! cmp -s "$s/want.$f" "$s/$f"; then
			stream=output
			[ "${f#*.}" = out ] || stream=error
			rm -rf "$s"
			echo "$1: ${f%.*} on its sample in $2 wrote other bytes on standard $stream than the README shows" >&2
			return 1
		fi
	done
	rm -rf "$s"
}

# What an installation holds: a line per member, its mode and its path
# below the prefix, directories ending in "/". "package" is an install from
# source as well as the Debian package: both hold Debian's copyright file
# and the changelog. "archive" is the static build's archive, which holds
# the licence and its README at its top instead.
holds() {	# holds package|archive
	{
		echo 'drwxr-xr-x bin/
-rwxr-xr-x bin/gridload
-rwxr-xr-x bin/halfsum
-rwxr-xr-x bin/wordmask
drwxr-xr-x share/
drwxr-xr-x share/doc/
drwxr-xr-x share/doc/halfsum-wordmask-gridload/
drwxr-xr-x share/doc/halfsum-wordmask-gridload/examples/
-rw-r--r-- share/doc/halfsum-wordmask-gridload/examples/grid.txt
-rw-r--r-- share/doc/halfsum-wordmask-gridload/examples/marks.txt
-rw-r--r-- share/doc/halfsum-wordmask-gridload/examples/words.txt
drwxr-xr-x share/man/
drwxr-xr-x share/man/man1/
-rw-r--r-- share/man/man1/gridload.1.gz
-rw-r--r-- share/man/man1/halfsum.1.gz
-rw-r--r-- share/man/man1/wordmask.1.gz'
		case $1 in
		package)
			echo '-rw-r--r-- share/doc/halfsum-wordmask-gridload/changelog.gz
-rw-r--r-- share/doc/halfsum-wordmask-gridload/copyright'
			;;
		archive)
			echo '-rw-r--r-- LICENSE
-rw-r--r-- README'
			;;
		esac
	} | LC_ALL=C sort -k2
}

# The cases on which each static build's programs are compared with the
# amd64 package's: a line each, run in the programs' directory (so that
# the usage line names the program alike), in sh syntax. $e and $E are the
# examples' directory (as the program and as the shell that redirects see
# it), $t a scratch directory that holds an empty file "empty" and no
# "missing". The first, fifth and ninth are the README's examples.
# shellcheck disable=SC2016 # the variables are expanded by run_cases
cases='./halfsum <"$E/marks.txt"
./halfsum <"$E/marks.txt" >/dev/full
./halfsum <"$E/marks.txt" 2>/dev/full
./halfsum <"$E"
./wordmask "m**a" <"$E/words.txt"
./wordmask <"$E/words.txt"
./wordmask "m**a" <"$E/words.txt" >/dev/full
./wordmask "*" <"$E"
./gridload "$e/grid.txt"
./gridload
./gridload a b
./gridload "$t/missing"
./gridload "$e/words.txt"
./gridload "$t/empty"
./gridload "$e"
./gridload "$e/grid.txt" 2>/dev/full'
# Runs every case with the programs of directory $1, writing each one's
# streams and status into directory $2 as K.out, K.err and K.status; with
# an emulator $3 (qemu-ARCH-static), each program runs through it. Only
# the cases' own text goes through eval: the paths stay in variables.
run_cases() {	# run_cases BIN OUT [EMULATOR]
	local case_emulator k c
	case_emulator=${3:-}
	mkdir -p "$2"
	k=0
	while IFS= read -r c; do
		k=$((k + 1))
		(
			cd "$1" || exit
			set +e
			eval "in_case $c" >"$2/$k.out" 2>"$2/$k.err" </dev/null
			echo $? >"$2/$k.status"
		)
	done <<-EOF
	$cases
	EOF
}
in_case() {	# in_case PROGRAM [ARG ...], for run_cases
	if [ -n "$case_emulator" ]; then
		env -i "$case_emulator" "$@"
	else
		env -i "$@"
	fi
}

# The README's first example block (its first fenced block that shows a
# "$ " command), as it stands: the commands that tools/examples runs and
# what they write.
readme_block() {
	awk '/^```/ { if (block && found) exit; block = !block; next }
		block && (found || /^\$ /) { found = 1; print }' README.md
}

# Configures build directory $1 of the source tree here as a release, its
# warnings errors, with Debian's build flags for architecture $2 (all of
# dpkg-buildflags's hardening, bind-now included) and what Debian 13's
# compilers add by default and Debian 12's dpkg-buildflags does not give:
# stack clash protection, and branch protection where the architecture has
# it (Intel's CET on amd64, pointer authentication and BTI on arm64). The
# fixfilepath feature maps the source tree's path to ".", so the programs
# do not depend on where the tree lies. The rest of the arguments go to
# cmake.
hardening_options=hardening=+all
debian_configure() {	# debian_configure DIR ARCH [CMAKE-ARGUMENT ...]
	local dir arch more
	dir=$1 arch=$2
	shift 2
	case $arch in
	amd64) more="-fstack-clash-protection -fcf-protection" ;;
	arm64) more="-fstack-clash-protection -mbranch-protection=standard" ;;
	*) more=-fstack-clash-protection ;;
	esac
	# dpkg-buildflags leaves out the map of the source tree's path where
	# the path has a blank: there it is put in as dpkg would, quoted, for
	# the flags are words of a command line that make or ninja hand to
	# the shell.
	flags() {
		local f
		f=$(DEB_BUILD_MAINT_OPTIONS=$hardening_options DEB_HOST_ARCH=$arch dpkg-buildflags --get "$1")
		case $1:$PWD in
		CFLAGS:*[[:space:]]* | CXXFLAGS:*[[:space:]]*) f="${f%%-O2 *}-O2 '-ffile-prefix-map=$PWD=.' ${f#*-O2 }" ;;
		esac
		printf '%s\n' "$f"
	}
	cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
		-DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS) $more" \
		-DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS) $more" \
		-DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" "$@"
}
