/*
 * Preloaded into gridload: every file is mapped with an inaccessible page
 * right after it, so that a read past the end of the contents faults wherever
 * the mapping lands (the page after it is otherwise often another readable
 * mapping).
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

void *
mmap(void *addr, size_t len, int prot, int flags, int fd, off_t off)
{
	void *(*real)(void *, size_t, int, int, int, off_t);
	size_t pg = (size_t)sysconf(_SC_PAGESIZE), span;
	char *p;

	*(void **)&real = dlsym(RTLD_NEXT, "mmap");
	if (fd < 0 || addr != NULL || len == 0)
		return real(addr, len, prot, flags, fd, off);
	span = (len + pg - 1) / pg * pg;
	p = real(NULL, span + pg, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (p == MAP_FAILED)
		return p;
	return real(p, len, prot, flags | MAP_FIXED, fd, off);
}
