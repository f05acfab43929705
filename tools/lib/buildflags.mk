# Read with debian/rules (make -f debian/rules -f tools/lib/buildflags.mk
# buildflags DEB_HOST_ARCH=ARCH): the flags that dpkg-buildflags gives the
# package's build under the options that debian/rules exports, a
# VARIABLE=FLAGS line each, so that a build outside dpkg (the static
# archives) is made with the package's own flags.
buildflags:
	@for f in CPPFLAGS CFLAGS CXXFLAGS LDFLAGS; do echo "$$f=$$(dpkg-buildflags --get $$f)"; done
