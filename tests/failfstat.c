/* Preloaded into gridload: fstat fails, as it cannot be made to on demand. */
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
