/*
 * Preloaded into gridload: every file is mapped with an inaccessible page
 * right after it, so that a read past the end of the contents faults wherever
 * the mapping lands (the page after it is otherwise often another readable
 * mapping).
 *
 * A build with a 64-bit off_t (_FILE_OFFSET_BITS=64) calls mmap64, one
 * without calls mmap: both are interposed, each passing on to the C
 * library's function of its own name. This file is compiled with the C
 * library's own off_t, whatever the build asks, so that mmap here is the
 * function of that name and not mmap64 under another.
 */
#undef _FILE_OFFSET_BITS
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

/*
 * Where a file mapping of len bytes goes: an inaccessible reservation of
 * len rounded up to whole pages, and one page more, that the mapping then
 * replaces from its start. A length that leaves no room for the rounding
 * and the guard fits in no address space.
 */
static void *
reserve(size_t len)
{
	void *(*real)(void *, size_t, int, int, int, off_t);
	size_t pg = (size_t)sysconf(_SC_PAGESIZE);

	if (len > SIZE_MAX - 2 * pg) {
		errno = ENOMEM;
		return MAP_FAILED;
	}
	/* POSIX's way to turn dlsym's object pointer into a function pointer. */
	*(void **)&real = dlsym(RTLD_NEXT, "mmap");
	return real(NULL, (len + pg - 1) / pg * pg + pg, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
}

void *
mmap(void *addr, size_t len, int prot, int flags, int fd, off_t off)
{
	void *(*real)(void *, size_t, int, int, int, off_t);
	void *p;

	*(void **)&real = dlsym(RTLD_NEXT, "mmap");
	if (fd < 0 || addr != NULL || len == 0)
		return real(addr, len, prot, flags, fd, off);
	if ((p = reserve(len)) == MAP_FAILED)
		return p;
	return real(p, len, prot, flags | MAP_FIXED, fd, off);
}

void *
mmap64(void *addr, size_t len, int prot, int flags, int fd, off64_t off)
{
	void *(*real)(void *, size_t, int, int, int, off64_t);
	void *p;

	*(void **)&real = dlsym(RTLD_NEXT, "mmap64");
	if (fd < 0 || addr != NULL || len == 0)
		return real(addr, len, prot, flags, fd, off);
	if ((p = reserve(len)) == MAP_FAILED)
		return p;
	return real(p, len, prot, flags | MAP_FIXED, fd, off);
}
