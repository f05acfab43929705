/*
 * Preloaded to hand a program's main the argument vector a test asks for
 * where execve alone cannot:
 * - HARNESS_ARGC0 set: argc 0 and argv[0] a null pointer (Linux puts an
 *   empty string into an empty argument vector);
 * - HARNESS_ARGV0 set: argv[0] becomes its value (valgrind starts the
 *   program with argv[0] set to the path it was given).
 * The C library's entry point, which the start files call with the vector
 * and main, is interposed; its arguments differ on PowerPC.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>

/* The vector as asked for. argv + argc is the vector's terminating null
 * entry; the environment still follows it, where the C library looks for
 * it. */
static void
choose(int *argc, char ***argv)
{
	char *a = getenv("HARNESS_ARGV0");

	if (getenv("HARNESS_ARGC0") != NULL) {
		*argv += *argc;
		*argc = 0;
	} else if (a != NULL && *argc > 0) {
		(*argv)[0] = a;
	}
}

#if defined(__powerpc__)
/* argc, argv, the environment and the auxiliary vector as the dynamic
 * linker gives them; main is in the start files' block. */
struct startup_info;
typedef int (*startfn)(int, char **, char **, void *, void (*)(void),
		       struct startup_info *, char **);

int
__libc_start_main(int argc, char **argv, char **envp, void *auxv,
		  void (*rtld_fini)(void), struct startup_info *info, char **stack)
{
	startfn real;

	/* POSIX's way to turn dlsym's object pointer into a function pointer. */
	*(void **)&real = dlsym(RTLD_NEXT, "__libc_start_main");
	choose(&argc, &argv);
	return real(argc, argv, envp, auxv, rtld_fini, info, stack);
}
#else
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
	choose(&argc, &argv);
	return real(main, argc, argv, init, fini, rtld_fini, stack_end);
}
#endif
