# shellcheck shell=dash # Debian's sh: POSIX and local (policy 10.4)
# Sourced by every script that needs Debian packages: need (a command not
# on PATH, and its package), need_build (the build dependencies of
# debian/control) and as_root (a step that only root may take) note what
# is missing; needed takes it all in one round where it may, or ends the
# script naming it and the line that takes it. docs/building.md says how
# and why. The functions expect the top of the checkout as the current
# directory.

# Debian puts tools that users run too in /usr/sbin (update-binfmts), which
# is not on a user's PATH: every script looks there as well.
case :$PATH: in
*:/usr/sbin:*) ;;
*) PATH=$PATH:/usr/sbin:/sbin ;;
esac

need_missing=	# what is missing, for the message
need_packages=	# the Debian packages that bring what is missing
need_deps=	# the profile of the build dependencies that are missing, if any
need_steps=	# the steps as root that are still to take, joined by " && "
need_whys=	# what each of those is for, for the message
need() {	# need COMMAND PACKAGE
	command -v "$1" >/dev/null 2>&1 && return 0
	need_missing="$need_missing${need_missing:+, }$1 (Debian package $2)"
	# (Each package once in the install line: need_line.)
	need_packages="$need_packages${need_packages:+ }$2"
}
# The build dependencies of debian/control, with build-essential, of a
# build with the suite (full) or without (nocheck, a profile), as
# dpkg-checkbuilddeps sees them: without it (dpkg-dev) they are all missing,
# for build-essential brings it. (No dependency is marked with a profile
# named full: as one, it leaves them all in, for dpkg and apt alike.)
need_build() {	# need_build full|nocheck
	local profile
	# A full build, which needs the most, wins over one without the
	# suite.
	profile=$1
	[ "$need_deps" != full ] || profile=full
	if ! command -v dpkg-checkbuilddeps >/dev/null 2>&1 ||
		! dpkg-checkbuilddeps -P "$profile" >/dev/null 2>&1; then
		need_deps=$profile
	fi
}
# A step that needs root, taken by needed after the install (its packages
# are there by then): COMMAND is a line of sh, WHY what it is for.
as_root() {	# as_root WHY COMMAND
	case " && $need_steps && " in
	*" && $2 && "*) return 0 ;;
	esac
	need_whys="$need_whys${need_whys:+; }$1"
	need_steps="$need_steps${need_steps:+ && }$2"
}
# The line of sh that takes what is missing: the install, then the steps
# as root, joined by " && ". mk-build-deps installs everything as the dependencies
# of one metapackage, SOURCE-build-deps, so that one purge takes it all
# back. It is made of debian/control (of the profile asked for, or of its
# Source line alone where no build dependencies are), the other packages
# added as its Build-Depends-Indep with all that the one installed before
# held (a new one replaces it), and devscripts and equivs, which
# mk-build-deps needs: where they are missing, they are installed first
# and marked as installed automatically, so that the purge takes them too.
need_line() {	# need_line
	local boot source previous list entry held ifs top control profile line
	line=
	if [ -n "$need_deps$need_packages" ]; then
		line="apt-get update"
		boot=
		command -v mk-build-deps >/dev/null 2>&1 || boot=devscripts
		command -v equivs-build >/dev/null 2>&1 || boot="$boot${boot:+ }equivs"
		[ -z "$boot" ] || line="$line && apt-get install -y --no-install-recommends $boot && apt-mark auto $boot"
		# The name from debian/control itself: dpkg-parsechangelog (dpkg-dev)
		# may be among what is missing.
		source=$(sed -n 's/^Source: *//p' debian/control)
		previous=$(dpkg-query -W -f '${db:Status-Status} ${Depends}' "$source-build-deps" 2>/dev/null) || :
		case $previous in
		"installed "*) previous=${previous#installed } ;;
		*) previous= ;;
		esac
		# Each entry once, so that the list does not grow with each
		# install (mk-build-deps keeps what Build-Depends repeats).
		list="devscripts,equivs,$previous,$(echo "$need_packages" | tr ' ' ',')"
		held=
		ifs=$IFS
		IFS=,
		for entry in $list; do
			entry=${entry# }
			case $entry in
			# (mk-build-deps adds build-essential itself.)
			'' | build-essential | build-essential:*) ;;
			*) case "$held," in *" $entry,"*) ;; *) held="$held $entry," ;; esac ;;
			esac
		done
		IFS=$ifs
		top=$(pwd | sed "s/'/'\\\\''/g")
		control="cat '$top/debian/control'"
		[ -n "$need_deps" ] || control="grep '^Source:' '$top/debian/control'"
		profile=
		[ "$need_deps" != nocheck ] || profile=' -P nocheck'
		line="$line && d=\$(mktemp -d) && { echo 'Build-Depends-Indep:${held%,}'; $control; } >\"\$d/control\" && (cd \"\$d\" && mk-build-deps --install --remove --tool 'apt-get -y --no-install-recommends'$profile control) && rm -r \"\$d\""
	fi
	printf '%s\n' "$line${line:+${need_steps:+ && }}$need_steps"
}
# What apt would remove to install them (a package that conflicts with one
# of them, as qemu-user-static does with qemu-user-binfmt), as a list;
# nothing when apt cannot tell (no package lists yet).
need_removals() {	# need_removals
	{
		[ -z "$need_deps" ] || apt-get -s build-dep --no-install-recommends -P "$need_deps" ./ || :
		# shellcheck disable=SC2086 # the packages are words
		[ -z "$need_packages" ] || apt-get -s install --no-install-recommends $need_packages || :
	} 2>/dev/null | sed -n 's/^Remv \([^ ]*\) .*/\1/p' | sort -u | paste -sd ' ' | sed 's/ /, /g'
}
needed() {	# needed SCRIPT
	local sudo removes line what
	[ -n "$need_deps$need_packages$need_steps" ] || return 0
	removes=$(need_removals)
	line=$(need_line)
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
		echo "$1: as root${removes:+ (apt removes $removes)}: $line" >&2
		# Its output is shown as it goes; apt's status says whether all is
		# there.
		# shellcheck disable=SC2086 # sudo's words
		$sudo env DEBIAN_FRONTEND=noninteractive sh -c "$line" >&2 ||
			{ echo "$1: that failed (its output is above)" >&2; exit 1; }
		need_missing='' need_packages='' need_deps='' need_steps='' need_whys=''
		return 0
	fi
	# The line as one can paste it, with sudo for a member of the group
	# sudo, which Debian's sudoers lets run every command, otherwise as root.
	if [ "$(id -u)" != 0 ] && id -nG | tr ' ' '\n' | grep -qx sudo; then
		line="take them with: sudo sh -c '$(printf '%s\n' "$line" | sed "s/'/'\\\\''/g")'"
	else
		line="take them as root with: $line"
	fi
	what=$need_missing
	[ -z "$need_deps" ] || what="$what${what:+, }the build dependencies of debian/control"
	[ -z "$need_whys" ] || what="$what${what:+; }to do as root: $need_whys"
	echo "$1: missing $what${removes:+; installing them, apt removes $removes}; $line" >&2
	exit 1
}
