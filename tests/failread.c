/*
 * Preloaded into wordmask: the first FAILREAD reads of standard input fail
 * with EIO; the later ones read descriptor 0. The C library's streams read
 * through an internal call that no preloaded read replaces, so standard
 * input becomes a stream whose reads come here.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static long failing;	/* reads still to fail */

static ssize_t
failread(void *cookie, char *buf, size_t n)
{
	(void)cookie;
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
	FILE *f;

	if (n == NULL || (f = fopencookie(NULL, "r", io)) == NULL)
		return;
	failing = strtol(n, NULL, 10);
	stdin = f;
}
