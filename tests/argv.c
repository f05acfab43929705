/*
 * Preloaded to hand a program's main the argument vector a test asks for
 * where execve alone cannot:
 * - HARNESS_ARGC0 set: argc 0 and argv[0] a null pointer (Linux puts an
 *   empty string into an empty argument vector);
 * - HARNESS_ARGV0 set: argv[0] becomes its value (valgrind starts the
 *   program with argv[0] set to the path it was given).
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

	/* POSIX's way to turn dlsym's object pointer into a function pointer. */
	*(void **)&real = dlsym(RTLD_NEXT, "__libc_start_main");
	/* argv + argc is the vector's terminating null entry; the environment
	 * still follows it, where the C library looks for it. */
	if (getenv("HARNESS_ARGC0") != NULL)
		return real(main, 0, argv + argc, init, fini, rtld_fini, stack_end);
	if (a != NULL && argc > 0)
		argv[0] = a;
	return real(main, argc, argv, init, fini, rtld_fini, stack_end);
}
