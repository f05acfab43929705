/*
 * Preloaded into a program that runs under valgrind: valgrind starts the
 * program with argv[0] set to the path it was given, so this puts back the
 * argv[0] the test asked for, taken from HARNESS_ARGV0.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>

typedef int (*mainfn)(int, char **, char **);
typedef int (*startfn)(mainfn, int, char **, void (*)(void), void (*)(void),
		       void (*)(void), void *);

int
__libc_start_main(mainfn main, int argc, char **argv, void (*init)(void),
		  void (*fini)(void), void (*rtld_fini)(void), void *stack_end)
{
	startfn real;
	char *a = getenv("HARNESS_ARGV0");

	*(void **)&real = dlsym(RTLD_NEXT, "__libc_start_main");
	if (a != NULL && argc > 0)
		argv[0] = a;
	return real(main, argc, argv, init, fini, rtld_fini, stack_end);
}
