/*
 * Preloaded into a program: every malloc of FAILMALLOC bytes or more fails
 * with ENOMEM, as when the address space is used up; a smaller one goes on
 * to the next malloc, the C library's or a sanitizer's. The start of a C++
 * program asks for less than 128 KiB at a time (its largest, libstdc++'s
 * pool for exceptions, about 72 KiB), halfsum's and wordmask's buffers for
 * more.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>

void *
malloc(size_t n)
{
	static void *(*next)(size_t);
	static size_t most;
	const char *s;

	if (next == NULL) {
		/* POSIX's way to turn dlsym's object pointer into a
		 * function pointer. */
		*(void **)&next = dlsym(RTLD_NEXT, "malloc");
		s = getenv("FAILMALLOC");
		most = s != NULL ? strtoul(s, NULL, 10) : 0;
	}
	if (most != 0 && n >= most) {
		errno = ENOMEM;
		return NULL;
	}
	return next(n);
}
