# Sourced by the scripts of tools/, bench/ and fuzz/: what more than one of
# them does. The functions but own_group expect the top of the checkout as
# the current directory. docs/building.md says why they work as they do.

# Runs the script again as the first process of a session and process
# group of its own, and waits for it, so that INT, TERM or HUP to this
# shell ends all of it: the shell sends TERM to the whole group, waits
# for the script to clean up after its own trap, and exits with its
# status. (A shell's trap runs only once its foreground command has
# ended, so a script could not stop what it runs in the foreground at
# once.) The script runs with its standard input as here. Called with the
# script's $0 and arguments, before the script changes directory; it
# returns in the script run again.
own_group() {	# own_group "$0" "$@"
	local group status signalled again
	[ "${TOOLS_OWN_GROUP:-}" != "$$" ] || return 0
	# (An asynchronous command's standard input is /dev/null unless it is
	# redirected, and it ignores INT and QUIT, which the script then could
	# not trap: env gives them back their defaults.)
	exec 3<&0
	setsid env --default-signal=INT,QUIT sh -c 'TOOLS_OWN_GROUP=$$; export TOOLS_OWN_GROUP; exec sh "$0" "$@"' "$@" <&3 3<&- &
	group=$!
	exec 3<&-
	signalled=
	trap 'signalled=yes; kill -TERM "-$group" 2>/dev/null || :' INT TERM HUP
	status=0
	wait "$group" || status=$?
	# A wait that the trap cut short returns before the script has ended.
	while [ -n "$signalled" ]; do
		signalled=
		again=0
		wait "$group" || again=$?
		[ "$again" = 127 ] && ! kill -0 "$group" 2>/dev/null || status=$again
	done
	exit "$status"
}

# What a script needs, each with the Debian package that brings it: need
# notes a command that is not on PATH, need_gtest GoogleTest when it cannot
# be built with, need_libs the C and C++ libraries of another architecture
# (at the machine's own versions), optional a command that the script uses
# where it is installed but can do without. needed then installs all that
# is missing, the optional ones with it, where it may (as root, or through
# sudo without a password), saying what it installs, and checks again; it
# ends the script when something is still missing, naming it all and the
# one line that installs it. docs/building.md says why.
missing=	# what is missing, for the message
packages=	# the Debian packages that bring what is missing
wanted=		# the optional commands that are absent, for the message
optionals=	# the Debian packages of those
archs=		# the architectures that dpkg must add for what is missing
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
need_libs() {	# need_libs ARCH
	checks="${checks}need_libs $1
"
	check need_libs "$1"
}
add_package() {	# add_package PACKAGE
	case " $packages " in *" $1 "*) ;; *) packages="$packages${packages:+ }$1" ;; esac
}
check() {	# check need|optional COMMAND PACKAGE, check need_gtest, check need_libs ARCH
	local probe lib libs native version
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
	need_libs)
		# A library of several architectures is one version for all of
		# them: each is asked for at the version of the machine's own.
		native=$(dpkg --print-architecture)
		libs=
		for lib in libc6 libstdc++6 libgcc-s1; do
			dpkg-query -W -f '${Status}\n' "$lib:$2" 2>/dev/null | grep -q ' installed$' && continue
			version=$(dpkg-query -W -f '${Version}' "$lib:$native")
			libs="$libs${libs:+ }$lib:$2"
			add_package "$lib:$2=$version"
		done
		[ -n "$libs" ] || return 0
		missing="$missing${missing:+, }the $2 libraries that its Depends is read from (Debian packages $libs)"
		case " $archs " in *" $2 "*) ;; *) archs="$archs${archs:+ }$2" ;; esac
		;;
	esac
}
needed() {	# needed [--install] SCRIPT
	local install sudo tried updated new p a log kind name package line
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
		for a in $archs; do
			case " $(dpkg --print-foreign-architectures | paste -sd ' ') " in
			*" $a "*) ;;
			*)
				echo "$1: adding the architecture $a to dpkg" >&2
				${sudo:+sudo -n} dpkg --add-architecture "$a"
				updated=
				;;
			esac
		done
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
		archs=
		while read -r kind name package; do
			[ -z "$kind" ] || check "$kind" "$name" "$package"
		done <<-EOF
		$checks
		EOF
	done
	if [ -n "$missing" ]; then
		# The line as one can run it: with sudo where there is sudo,
		# otherwise as root.
		line="apt-get update && apt-get install --no-install-recommends $packages${optionals:+ }$optionals"
		for a in $archs; do
			line="dpkg --add-architecture $a && $line"
		done
		if [ -n "$sudo" ] && command -v sudo >/dev/null 2>&1; then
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

# Where tools/lib/root keeps the clean roots. debootstrap cannot make a
# root under a path with a blank (its first stage leaves out the scripts
# of the second), so roots_refused fails there, naming the path.
roots_cache() {
	printf '%s\n' "${XDG_CACHE_HOME:-$HOME/.cache}/halfsum-wordmask-gridload/roots"
}
roots_refused() {	# roots_refused SCRIPT
	local cache
	cache=$(roots_cache)
	case $cache in
	*[[:space:]]*)
		echo "$1: the clean roots would be made in '$cache', whose path has a blank, and debootstrap cannot make a root under a blank: set XDG_CACHE_HOME to a directory without one" >&2
		return 0
		;;
	esac
	return 1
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
	"$1/halfsum" <"$2/marks.txt" >"$s/halfsum.out" 2>"$s/halfsum.err" &&
		"$1/wordmask" 'm**a' <"$2/words.txt" >"$s/wordmask.out" 2>"$s/wordmask.err" &&
		"$1/gridload" "$2/grid.txt" >"$s/gridload.out" 2>"$s/gridload.err" ||
		{ rm -rf "$s"; echo "$1: a program on its sample in $2 failed" >&2; return 1; }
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

# The cases on which a release's programs are compared with the machine's
# own package build: a line each, run in the programs' directory (so that
# the usage line names the program alike), in sh syntax. $e is the
# examples' directory as the program sees it, $E the same as the shell
# that redirects sees it (they differ when the program runs in another
# root), $t a scratch directory that holds an empty file "empty" and no
# "missing". The first, fifth and ninth are the README's examples.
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
# streams and status into directory $2 as K.out, K.err and K.status. With
# a root directory $3, $1 is a directory of that root, and each program
# runs there (unshare --root), the shell's redirections staying here. Only
# the cases' own text goes through eval: the paths stay in variables.
run_cases() {	# run_cases BIN OUT [ROOT]
	local case_bin case_root k c
	case_bin=$1 case_root=${3:-}
	mkdir -p "$2"
	k=0
	echo "$cases" | while IFS= read -r c; do
		k=$((k + 1))
		(
			[ -n "$case_root" ] || cd "$case_bin"
			set +e
			eval "in_case $c" >"$2/$k.out" 2>"$2/$k.err"
			echo $? >"$2/$k.status"
		)
	done
}
in_case() {	# in_case PROGRAM [ARG ...], for run_cases
	if [ -n "$case_root" ]; then
		unshare --root="$case_root" --wd="$case_bin" "$@"
	else
		"$@"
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
