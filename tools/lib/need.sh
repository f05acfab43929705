# shellcheck shell=dash # Debian's sh: POSIX and local (policy 10.4)
# Sourced by every script that needs Debian packages: need notes a command
# that is not on PATH with the package that brings it, need_build the
# build dependencies of debian/control (their one list), as_root a step
# that only root may take (a registration with the kernel, say). needed
# then takes them all in one round, where it may (as root, or through sudo
# without a password), saying what it does, and checks again; otherwise,
# or when something is still missing, it ends the script naming it all and
# the one line that does it, which a shell runs unattended. What it
# installs is noted in the list that docs/building.md says how to purge.
# The functions expect the top of the checkout as the current directory.

# Debian puts tools that users run too in /usr/sbin (update-binfmts), which
# is not on a user's PATH: every script looks there as well.
case :$PATH: in
*:/usr/sbin:*) ;;
*) PATH=$PATH:/usr/sbin:/sbin ;;
esac

need_checks=	# each check asked for, one a line, to run again after an install
need_missing=	# what is missing, for the message
need_packages=	# the Debian packages that bring what is missing
need_deps=	# the profile of the build dependencies that are missing, if any
need_steps=	# the steps as root that are still to take, one a line
need_whys=	# what each of those is for, for the message
need() {	# need COMMAND PACKAGE
	need_checks="${need_checks}need $1 $2
"
	need_check need "$1" "$2"
}
# The build dependencies of debian/control, with build-essential, of a
# build with the suite (full) or without (nocheck, a profile), as
# dpkg-checkbuilddeps sees them: without it (dpkg-dev) they are all missing,
# for build-essential brings it.
need_build() {	# need_build full|nocheck
	need_checks="${need_checks}build $1
"
	need_check build "$1"
}
# A step that needs root, taken by needed after the install (its packages
# are there by then): COMMAND is a line of sh, WHY what it is for.
as_root() {	# as_root WHY COMMAND
	case $need_steps in
	*"$2
"*) return 0 ;;
	esac
	need_whys="$need_whys${need_whys:+; }$1"
	need_steps="$need_steps$2
"
}
need_check() {	# need_check need COMMAND PACKAGE, need_check build PROFILE
	local profile
	case $1 in
	need)
		command -v "$2" >/dev/null 2>&1 && return 0
		need_missing="$need_missing${need_missing:+, }$2 (Debian package $3)"
		need_add "$3"
		;;
	build)
		# A full build, which needs the most, wins over one without the
		# suite.
		profile=$2
		[ "$need_deps" != full ] || profile=full
		if ! command -v dpkg-checkbuilddeps >/dev/null 2>&1; then
			need_deps=$profile
		elif [ "$profile" = full ]; then
			dpkg-checkbuilddeps >/dev/null 2>&1 || need_deps=full
		else
			dpkg-checkbuilddeps -P "$profile" >/dev/null 2>&1 || need_deps=$profile
		fi
		;;
	esac
}
need_add() {	# need_add PACKAGE
	case " $need_packages " in
	*" $1 "*) ;;
	*) need_packages="$need_packages${need_packages:+ }$1" ;;
	esac
}
# The commands that take what is missing, one a line: the install, then
# the steps as root.
need_commands() {	# need_commands
	local top
	if [ -n "$need_deps$need_packages" ]; then
		echo "apt-get update"
		top=$(pwd | sed "s/'/'\\\\''/g")
		case $need_deps in
		'') ;;
		full) echo "apt-get build-dep -y --no-install-recommends '$top'" ;;
		*) echo "apt-get build-dep -y --no-install-recommends -P $need_deps '$top'" ;;
		esac
		[ -z "$need_packages" ] || echo "apt-get install -y --no-install-recommends $need_packages"
	fi
	printf '%s' "$need_steps"
}
# What apt would remove to install them (a package that conflicts with one
# of them, as qemu-user-static does with qemu-user-binfmt), as a list;
# nothing when apt cannot tell (no package lists yet).
need_removals() {	# need_removals
	local sim
	sim=$(mktemp)
	case $need_deps in
	'') ;;
	full) apt-get -s build-dep --no-install-recommends ./ ;;
	*) apt-get -s build-dep --no-install-recommends -P "$need_deps" ./ ;;
	esac >"$sim" 2>/dev/null || :
	# shellcheck disable=SC2086 # the packages are words
	[ -z "$need_packages" ] ||
		apt-get -s install --no-install-recommends $need_packages >>"$sim" 2>/dev/null || :
	sed -n 's/^Remv \([^ ]*\) .*/\1/p' "$sim" | sort -u | paste -sd ' ' | sed 's/ /, /g'
	rm -f "$sim"
}
# Its input's lines on one, joined by SEPARATOR.
need_join() {	# need_join SEPARATOR
	awk -v s="$1" 'NR > 1 { printf "%s", s } { printf "%s", $0 } END { print "" }'
}
# The installed packages, as PACKAGE:ARCH, a line each, sorted.
need_installed() {
	dpkg-query -W -f '${db:Status-Status} ${Package}:${Architecture}\n' |
		sed -n 's/^installed //p' | LC_ALL=C sort
}
needed() {	# needed SCRIPT
	local sudo source_name list before log removes kind name package line what
	[ -n "$need_deps$need_packages$need_steps" ] || { need_checks=; return 0; }
	removes=$(need_removals)
	# TOOLS_NO_INSTALL=1: name what is missing, take no step.
	sudo=no
	if [ "${TOOLS_NO_INSTALL:-}" = 1 ] || ! command -v apt-get >/dev/null 2>&1; then
		:
	elif [ "$(id -u)" = 0 ]; then
		sudo=
	elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
		sudo="sudo -n"
	fi
	if [ "$sudo" != no ]; then
		# The list lies in the cache directory named after the package.
		source_name=$(sed -n 's/^Source: *//p' debian/control)
		[ -n "$source_name" ] || { echo "$1: debian/control names no Source" >&2; exit 1; }
		list=${XDG_CACHE_HOME:-$HOME/.cache}/$source_name/installed
		mkdir -p "${list%/*}"
		before=$(mktemp)
		log=$(mktemp)
		need_installed >"$before"
		echo "$1: as root${removes:+ (apt removes $removes)}: $(need_commands | need_join '; ')" >&2
		# The output is shown only when a step fails; what apt installed is
		# noted, whether it failed or not.
		while IFS= read -r line; do
			# shellcheck disable=SC2086 # sudo's words
			[ -z "$line" ] || $sudo env DEBIAN_FRONTEND=noninteractive sh -c "$line" >>"$log" 2>&1 || {
				need_installed | comm -13 "$before" - >>"$list"
				tail -n 20 "$log" >&2
				rm -f "$before" "$log"
				echo "$1: this failed (its output is above): $line" >&2
				exit 1
			}
		done <<-EOF
		$(need_commands)
		EOF
		need_installed | comm -13 "$before" - >>"$list"
		rm -f "$before" "$log"
		need_missing='' need_packages='' need_deps='' need_steps='' need_whys='' removes=''
		while read -r kind name package; do
			[ -z "$kind" ] || need_check "$kind" "$name" "$package"
		done <<-EOF
		$need_checks
		EOF
	fi
	need_checks=
	[ -n "$need_deps$need_packages$need_steps" ] || return 0
	# The line as one can paste it, with sudo for a member of the group
	# sudo, which Debian's sudoers lets run every command, otherwise as root.
	if [ "$(id -u)" != 0 ] && id -nG | tr ' ' '\n' | grep -qx sudo; then
		line="take them with: sudo sh -c '$(need_commands | need_join ' && ' | sed "s/'/'\\\\''/g")'"
	else
		line="take them as root with: $(need_commands | need_join ' && ')"
	fi
	what=$need_missing
	[ -z "$need_deps" ] || what="$what${what:+, }the build dependencies of debian/control"
	[ -z "$need_whys" ] || what="$what${what:+; }to do as root: $need_whys"
	echo "$1: missing $what${removes:+; installing them, apt removes $removes}; $line" >&2
	exit 1
}
