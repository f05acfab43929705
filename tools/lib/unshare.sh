# shellcheck shell=dash # Debian's sh: POSIX and local (policy 10.4)
# Sourced by the scripts that make clean Debian systems with mmdebstrap,
# sbuild and autopkgtest, in user namespaces, without real root
# (tools/dist, tools/lib/check-fresh): what those need of the machine and
# the user, and the Debian mirror they are made from. docs/release.md says
# why.

# Fails when user namespaces are refused, naming the way out; notes with
# as_root (need.sh) the subordinate ids that the user lacks, which the
# namespaces map to the clean systems' users (root needs them too): the
# next free range of 65536, in /etc/subuid and /etc/subgid.
need_namespaces() {	# need_namespaces SCRIPT
	local why hint user f start add
	if ! why=$(unshare --user --map-root-user true 2>&1); then
		hint="inside a chroot or a container that forbids them, run it outside, on the host or in a virtual machine of Debian 12 or 13"
		[ "$(cat /proc/sys/user/max_user_namespaces 2>/dev/null || echo 1)" != 0 ] ||
			hint="as root: sysctl -w user.max_user_namespaces=15000"
		[ "$(cat /proc/sys/kernel/unprivileged_userns_clone 2>/dev/null || echo 1)" != 0 ] ||
			hint="as root: sysctl -w kernel.unprivileged_userns_clone=1"
		echo "$1: mmdebstrap, sbuild and autopkgtest need user namespaces, which this system refuses ($why); $hint" >&2
		exit 1
	fi
	user=$(id -un)
	start=$(cat /etc/subuid /etc/subgid 2>/dev/null |
		awk -F: 'BEGIN { n = 100000 } $2 + $3 > n { n = $2 + $3 } END { print n }')
	add=
	for f in uid gid; do
		awk -F: -v u="$user" -v id="$(id -u)" '($1 == u || $1 == id) && $3 >= 65536 { ok = 1 } END { exit !ok }' \
			"/etc/sub$f" 2>/dev/null || add="$add --add-sub${f}s $start-$((start + 65535))"
	done
	[ -z "$add" ] || as_root "give $user a range of 65536 subordinate ids, which the clean systems' user namespaces map" \
		"usermod$add $user"
	# unshare --map-auto of util-linux 2.38 (Debian 12), which autopkgtest
	# calls, reads a name in /etc/subuid as the number 0: root gets the
	# first line's range, whoever's it is.
	[ "$(id -u)" = 0 ] || return 0
	# (as_root notes the one step once, whichever file needs it.)
	for f in /etc/subuid /etc/subgid; do
		[ ! -s "$f" ] || [ "$(sed -n '1s/:.*//p' "$f")" = root ] ||
			as_root "put root's line first in /etc/subuid and /etc/subgid, where unshare --map-auto (util-linux 2.38) takes it" \
				"for f in /etc/subuid /etc/subgid; do { grep '^root:' \$f; grep -v '^root:' \$f; } >\$f.new && mv \$f.new \$f; done"
	done
}

# The Debian mirror that the clean systems are made from: DEBIAN_MIRROR
# where it is set, otherwise the machine's own, as apt reads its sources
# (one-line and deb822 files alike; an entry disabled or commented out is
# none, and no Release file need have been fetched): the URI of the first
# entry of type deb whose suite is a Debian release, one word such as
# trixie or stable, not -updates, -backports or security's -security.
# Ends the script, naming DEBIAN_MIRROR, where there is none.
debian_mirror() {	# debian_mirror SCRIPT
	local targets uri
	if [ -n "${DEBIAN_MIRROR:-}" ]; then
		echo "$DEBIAN_MIRROR"
		return 0
	fi
	# shellcheck disable=SC2016 # apt-get expands the $(FIELD)s
	if ! targets=$(apt-get indextargets --no-release-info --format '$(TARGET_OF) $(RELEASE) $(REPO_URI)' 2>&1); then
		echo "$1: apt-get cannot list the machine's apt sources ($targets): set DEBIAN_MIRROR to the URI of a Debian mirror" >&2
		exit 1
	fi
	uri=$(printf '%s\n' "$targets" | awk '$1 == "deb" && $2 ~ /^[a-z]+$/ { sub(/\/$/, "", $3); print $3; exit }')
	if [ -z "$uri" ]; then
		echo "$1: no Debian mirror in the machine's apt sources (no entry of type deb for a Debian release such as trixie or stable, security's aside): set DEBIAN_MIRROR to the URI of one" >&2
		exit 1
	fi
	echo "$uri"
}
