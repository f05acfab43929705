# shellcheck shell=dash # Debian's sh: POSIX and local (policy 10.4)
# Sourced by the scripts that build or test for several architectures:
# what cmake/architectures.txt, the one table of them, says. Every reading
# of the table is here (the cross builds get what they need of it from
# tools/test-cross). The functions expect the top of the checkout as the
# current directory; each reads the file itself, so that a table that
# cannot be read fails it.

# The architectures, in the table's order, on one line.
archs() {
	awk '!/^#/ && NF { printf "%s%s", s, $1; s = " " } END { print "" }' cmake/architectures.txt
}
# Those whose COLUMN is WORD, on one line.
archs_with() {	# archs_with COLUMN WORD
	local n
	n=$(arch_column "$1") || return
	awk -v n="$n" -v word="$2" '!/^#/ && $n == word { printf "%s%s", s, $1; s = " " } END { print "" }' cmake/architectures.txt
}
# What COLUMN of the table says of ARCH; fails, saying so, for an
# architecture or a column that the table has not.
arch_field() {	# arch_field ARCH COLUMN
	local n
	n=$(arch_column "$2") || return
	awk -v arch="$1" -v n="$n" '
		!/^#/ && $1 == arch { print $n; found = 1 }
		END {
			if (!found)
				print "cmake/architectures.txt has no architecture " arch >"/dev/stderr"
			exit !found
		}' cmake/architectures.txt
}
# The number of COLUMN in the table's heading (the last comment line that
# starts with "# arch", after the legend's); fails, naming the columns, for
# one that it has not.
arch_column() {	# arch_column COLUMN
	awk -v column="$1" '
		/^# arch / { heading = $0 }
		END {
			n = split(heading, h, " ")
			for (i = 2; i <= n; i++)
				if (h[i] == column) { print i - 1; exit }
			sub(/^# /, "", heading)
			gsub(/ +/, " ", heading)
			print "cmake/architectures.txt has no column " column " (its columns: " heading ")" >"/dev/stderr"
			exit 1
		}' cmake/architectures.txt
}
# Fails, naming the table's architectures, unless ARCH is one of them.
arch_known() {	# arch_known SCRIPT ARCH
	local all
	all=$(archs) || return
	case " $all " in
	*" $2 "*) ;;
	*) echo "$1: no architecture $2 (cmake/architectures.txt has: $all)" >&2; return 2 ;;
	esac
}
