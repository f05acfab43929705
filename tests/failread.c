/*
 * Preloaded into wordmask: the first FAILREAD reads of standard input fail
 * with EIO; the later ones read descriptor 0. With FAILREAD_AFTER=K set, a
 * first read delivers K bytes before them, so that the failures come in the
 * middle of a line. The C library's streams read
 * through an internal call that no preloaded read replaces, so standard
 * input becomes a stream whose reads come here.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static long failing;	/* reads still to fail */
static long before = -1;	/* bytes of the read before them, -1 for none */

static ssize_t
failread(void *cookie, char *buf, size_t n)
{
	(void)cookie;
	if (before >= 0) {
		n = n < (size_t)before ? n : (size_t)before;
		before = -1;
		return read(0, buf, n);
	}
	if (failing > 0) {
		failing--;
		errno = EIO;
		return -1;
	}
	return read(0, buf, n);
}

__attribute__((constructor)) static void
start(void)
{
	cookie_io_functions_t io = {failread, NULL, NULL, NULL};
	const char *n = getenv("FAILREAD");
	const char *k = getenv("FAILREAD_AFTER");
	FILE *f;

	if (n == NULL || (f = fopencookie(NULL, "r", io)) == NULL)
		return;
	failing = strtol(n, NULL, 10);
	if (k != NULL)
		before = strtol(k, NULL, 10);
	stdin = f;
}
