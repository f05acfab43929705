/*
 * Preloaded into a program to start its main with argc 0 and argv[0] a null
 * pointer: Linux puts an empty string into an empty argument vector, so this
 * case cannot be had through execve alone.
 */
#define _GNU_SOURCE
#include <dlfcn.h>

typedef int (*mainfn)(int, char **, char **);
typedef int (*startfn)(mainfn, int, char **, void (*)(void), void (*)(void),
		       void (*)(void), void *);

int
__libc_start_main(mainfn main, int argc, char **argv, void (*init)(void),
		  void (*fini)(void), void (*rtld_fini)(void), void *stack_end)
{
	startfn real;

	/* POSIX's way to turn dlsym's object pointer into a function pointer. */
	*(void **)&real = dlsym(RTLD_NEXT, "__libc_start_main");

	/* argv + argc is the vector's terminating null entry; the
	 * environment still follows it, where the C library looks for it. */
	return real(main, 0, argv + argc, init, fini, rtld_fini, stack_end);
}
