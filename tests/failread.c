/*
 * Preloaded into wordmask: the first FAILREAD reads of standard input fail
 * with EIO; the later ones read descriptor 0. With FAILREAD_AFTER=K set, a
 * first read delivers K bytes before them, so that the failures come in the
 * middle of a line. It replaces read(2) itself, which wordmask calls, and
 * reads through the system call, so that no other library's read (a
 * sanitizer's) stands between.
 */
#define _GNU_SOURCE
#include <sys/syscall.h>

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

static long failing;	/* reads still to fail */
static long before = -1;	/* bytes of the read before them, -1 for none */

ssize_t
read(int fd, void *buf, size_t n)
{
	if (fd == 0 && before >= 0) {
		n = n < (size_t)before ? n : (size_t)before;
		before = -1;
	} else if (fd == 0 && failing > 0) {
		failing--;
		errno = EIO;
		return -1;
	}
	return syscall(SYS_read, fd, buf, n);
}

__attribute__((constructor)) static void
start(void)
{
	const char *n = getenv("FAILREAD");
	const char *k = getenv("FAILREAD_AFTER");

	if (n == NULL)
		return;
	failing = strtol(n, NULL, 10);
	if (k != NULL)
		before = strtol(k, NULL, 10);
}
