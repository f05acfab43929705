/*
 * Preloaded into a program: fwrite_unlocked on the stream of descriptor
 * FAILWRITE fails as on /dev/full (ENOSPC, and the stream's error mark),
 * while every other write to that descriptor, such as perror's, goes
 * through, as on a pipe that was full and has drained. The descriptor is
 * pointed at /dev/full for the length of the call.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

/* An optimized C build has a macro of this name, which C++ has not. */
#undef fwrite_unlocked

size_t
fwrite_unlocked(const void *p, size_t size, size_t n, FILE *f)
{
	static size_t (*next)(const void *, size_t, size_t, FILE *);
	const char *fd = getenv("FAILWRITE");
	int kept, full;
	size_t r;

	/* POSIX's way to turn dlsym's object pointer into a function
	 * pointer. */
	if (next == NULL)
		*(void **)&next = dlsym(RTLD_NEXT, "fwrite_unlocked");
	if (fd == NULL || fileno(f) != atoi(fd))
		return next(p, size, n, f);
	kept = dup(fileno(f));
	full = open("/dev/full", O_WRONLY);
	if (kept == -1 || full == -1 || dup2(full, fileno(f)) == -1)
		abort();
	r = next(p, size, n, f);
	if (dup2(kept, fileno(f)) == -1)
		abort();
	close(kept);
	close(full);
	return r;
}
