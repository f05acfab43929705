/*
 * Preloaded into a program: the close of the stream on descriptor FAILCLOSE
 * fails with errno FAILCLOSE_ERRNO (EIO when unset) once its bytes have been
 * written, as a close on NFS reports a write that the server refused. The
 * C library's fclose closes the descriptor through a call of its own, which
 * no preloaded close(2) replaces, so fclose itself is replaced: it closes
 * the stream as ever, and when that succeeds, fails as the close would.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

int
fclose(FILE *f)
{
	static int (*next)(FILE *);
	const char *fd = getenv("FAILCLOSE");
	const char *e = getenv("FAILCLOSE_ERRNO");
	int failing = fd != NULL && fileno(f) == atoi(fd);

	/* POSIX's way to turn dlsym's object pointer into a function
	 * pointer. */
	if (next == NULL)
		*(void **)&next = dlsym(RTLD_NEXT, "fclose");
	if (next(f) != 0)
		return EOF;
	if (!failing)
		return 0;
	errno = e != NULL ? atoi(e) : EIO;
	return EOF;
}
