# shellcheck shell=dash # Debian's sh: POSIX and local (policy 10.4)
# Sourced by the scripts that run the README's examples (tools/examples,
# tools/install-check, debian/tests/examples): its first example block,
# the one home of what the programs write on the samples.

# The README's first example block (its first fenced block that shows a
# "$ " command), as it stands: the commands and what they write.
readme_block() {
	awk '/^```/ { if (block && found) exit; block = !block; next }
		block && (found || /^\$ /) { found = 1; print }' README.md
}
# Runs the block's commands in directory DIR, which holds the samples in
# examples/, with the programs of directory BIN first on PATH and no other
# variable set, and prints each command after "$ " and what it writes on
# both streams, as a terminal shows them: the block itself when they write
# what the README says.
readme_examples() {	# readme_examples BIN DIR
	local commands c
	commands=$(mktemp)
	readme_block >"$commands.block"
	sed -n 's/^\$ //p' "$commands.block" >"$commands"
	rm -f "$commands.block"
	(
		cd "$2" || exit
		while IFS= read -r c; do
			printf '$ %s\n' "$c"
			env -i PATH="$1:/usr/bin:/bin" sh -c "$c" </dev/null 2>&1
		done <"$commands"
	)
	rm -f "$commands"
}
