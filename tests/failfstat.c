/*
 * Preloaded into gridload: fstat fails, as it cannot be made to on demand.
 *
 * A build with a 64-bit off_t (_FILE_OFFSET_BITS=64) calls fstat64, one
 * without calls fstat: both fail. This file is compiled with the C
 * library's own off_t, whatever the build asks, so that fstat here is the
 * function of that name and not fstat64 under another.
 */
#undef _FILE_OFFSET_BITS
#define _GNU_SOURCE
#include <errno.h>
#include <sys/stat.h>

int
fstat(int fd, struct stat *st)
{
	(void)fd;
	(void)st;
	errno = EIO;
	return -1;
}

int
fstat64(int fd, struct stat64 *st)
{
	(void)fd;
	(void)st;
	errno = EIO;
	return -1;
}
