# shellcheck shell=dash # Debian's sh: POSIX and local (policy 10.4)
# Sourced by tools/dist and tools/install-check: the configure of a
# release build with the Debian package's own build flags.

# Configures build directory DIR of the source tree here as a release, its
# warnings errors, with the flags that debian/rules gives the package of
# architecture ARCH (tools/lib/buildflags.mk reads them). The fixfilepath
# feature maps the source tree's path to ".", so the programs do not
# depend on where the tree lies. The rest of the arguments go to cmake.
debian_configure() {	# debian_configure DIR ARCH [CMAKE-ARGUMENT ...]
	local dir arch flags cppflags cflags cxxflags ldflags
	dir=$1 arch=$2
	shift 2
	flags=$(mktemp)
	make -s -f debian/rules -f tools/lib/buildflags.mk buildflags DEB_HOST_ARCH="$arch" >"$flags"
	cppflags=$(sed -n 's/^CPPFLAGS=//p' "$flags")
	cflags=$(sed -n 's/^CFLAGS=//p' "$flags")
	cxxflags=$(sed -n 's/^CXXFLAGS=//p' "$flags")
	ldflags=$(sed -n 's/^LDFLAGS=//p' "$flags")
	rm -f "$flags"
	# dpkg-buildflags leaves out the map of the source tree's path where
	# the path has a blank: there it is put in as dpkg would, quoted, for
	# the flags are words of a command line that make hands to the shell.
	case $PWD in
	*[[:space:]]*)
		cflags="${cflags%%-O2 *}-O2 '-ffile-prefix-map=$PWD=.' ${cflags#*-O2 }"
		cxxflags="${cxxflags%%-O2 *}-O2 '-ffile-prefix-map=$PWD=.' ${cxxflags#*-O2 }"
		;;
	esac
	cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
		-DCMAKE_C_FLAGS="$cppflags $cflags" -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" \
		-DCMAKE_EXE_LINKER_FLAGS="$ldflags" "$@"
}
