# shellcheck shell=dash # Debian's sh: POSIX and local (policy 10.4)
# Sourced by the scripts that build or test for several architectures:
# what cmake/architectures.txt, the one table of them, says. The functions
# expect the top of the checkout as the current directory.

# The architectures, in the table's order, on one line.
archs() {
	arch_table | awk '$1 != "arch" { print $1 }' | paste -sd ' '
}
# Those whose COLUMN holds WORD (among its words split at commas).
archs_with() {	# archs_with COLUMN WORD
	arch_table | awk -v column="$1" -v word="$2" '
		$1 == "arch" { for (i = 1; i <= NF; i++) at[$i] = i; next }
		{ n = split($at[column], w, ","); for (i = 1; i <= n; i++) if (w[i] == word) print $1 }
	' | paste -sd ' '
}
# What COLUMN of the table says of ARCH; fails for an architecture that is
# not in the table.
arch_field() {	# arch_field ARCH COLUMN
	arch_table | awk -v arch="$1" -v column="$2" '
		$1 == "arch" { for (i = 1; i <= NF; i++) at[$i] = i; next }
		$1 == arch { print $at[column]; found = 1 }
		END { exit !found }'
}
# The table's rows, and its heading as the first with "arch" first.
arch_table() {
	sed -n 's/^# arch /arch /p; /^[^#]/p' cmake/architectures.txt
}
# Fails, naming the table's architectures, unless ARCH is one of them.
arch_known() {	# arch_known SCRIPT ARCH
	case " $(archs) " in
	*" $2 "*) ;;
	*) echo "$1: no architecture $2 (cmake/architectures.txt has: $(archs))" >&2; return 2 ;;
	esac
}
