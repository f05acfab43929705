# shellcheck shell=dash # Debian's sh: POSIX and local (policy 10.4)
# Sourced by tools/test and tools/test-cross: what a run of the suite left
# out, and why.

# Names the tests that the run in build directory $1 left out, one line
# each, after a line that counts them (none when none was): those that
# skipped, with the reason each gave (GTEST_SKIP's message, in ctest's log
# of the run), and those of the build that the test preset's filter kept
# from running (not in the log at all; the preset's description says why).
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
		# Why: the description of the test preset.
		!($0 in ran) { out[++n] = "   not run " $0 ": left out by the filter of test preset " run " (CMakePresets.json says why)" }
		END {
			if (n > 0)
				printf "== %s: %d of %d tests left out\n", run, n, all
			for (i = 1; i <= n; i++)
				print out[i]
		}
	' "$log" "$keep.all"
	rm -f "$keep.all"
}
