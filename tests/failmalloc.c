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
	const char *s = getenv("FAILMALLOC");

	/* POSIX's way to turn dlsym's object pointer into a function
	 * pointer. The limit is read at every call: a sanitizer's start
	 * allocates before the environment is set. */
	if (next == NULL)
		*(void **)&next = dlsym(RTLD_NEXT, "malloc");
	if (s != NULL && n >= strtoul(s, NULL, 10)) {
		errno = ENOMEM;
		return NULL;
	}
	return next(n);
}
