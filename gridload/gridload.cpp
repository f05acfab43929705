// gridload: maps a file of rows of decimal integers, parses it into a table
// of rows of varying length, reports each row read on standard error and then
// writes the table back there, one row per line.
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int
main(int argc, char *argv[])
{
	// The input, held to the end.
	int fd;			// the input file
	struct stat statbuf;	// its status: only the size is used
	char *vhod;		// the whole contents, mapped read-only
	const char *konec;	// the end of the contents: never read at or
				// past it

	// The state of the pass, and the table that it fills, held to the
	// exit, which releases it.
	const char *c;		// the read cursor
	int **vrstice = nullptr;	// the table: entry k points to row k
	int *dolžine = nullptr;		// entry k is the number of integers
					// in row k
	int vrstic = 0;		// rows in the table
	bool nova = true;	// the next number starts a new row

	// One number's scratch.
	const char *s;		// the number's first digit, after its sign
	long long z;		// the digits read so far; stops growing past
				// INT_MAX
	bool m;			// the number has a minus sign
	int x;			// the number's value, clamped to an int
	int l;			// the length of the row being filled
	long long k;		// a line number, when there is no number: a
				// file can hold more than 2^31 lines

	// The echo's scratch.
	char o[1 << 16];	// the echo, made here a block at a time
	char *u;		// the end of what o holds
	int i, j;		// row and entry in the echo
	bool p;			// at the end, bytes still in standard error's
				// buffer

	// The echo writes one short piece per number: one write each would
	// dominate the run. The buffer is held to the exit: the close at the
	// end flushes the stream through it (the exit does, after an early
	// return), and the exit releases it.
	setvbuf(stderr, static_cast<char *>(malloc(1 << 16)), _IOFBF,
	    1 << 16);

	if (argc != 2) {
		fprintf(stderr, "uporaba: %s polje.txt\n",
		    argv[0] != nullptr ? argv[0] : "tamvik");
		return 1;
	}

	// Acquire the input: the whole file, mapped. A FIFO cannot be mapped:
	// without O_NONBLOCK its open would wait for a writer first.
	if ((fd = open(argv[1], O_RDONLY | O_NONBLOCK)) == -1) {
		perror("open");
		return 2;
	}
	if (fstat(fd, &statbuf) == -1) {
		perror("fstat");
		return 3;
	}
	// The length of a mapping is a size_t: on a 32-bit target a file of
	// 4 GiB or more would be mapped short, its size cut to its low bits.
	// A mapping that is had lies within the address space, so its end
	// does not wrap.
	if (static_cast<uintmax_t>(statbuf.st_size) > SIZE_MAX) {
		errno = EOVERFLOW;
		perror("mmap");
		return 4;
	}
	vhod = static_cast<char *>(mmap(nullptr,
	    static_cast<size_t>(statbuf.st_size), PROT_READ, MAP_SHARED, fd,
	    0));
	if (vhod == MAP_FAILED) {
		perror("mmap");
		return 4;
	}
	konec = vhod + statbuf.st_size;

	// The one pass. The mapping holds no terminating byte, so every step
	// checks the end first. A row ends at a line feed that directly follows
	// a number, or at the end of the contents; every other line feed
	// separates numbers like a blank does, so blank lines add no rows and a
	// line whose last number is followed by white space runs on into the
	// next line.
	for (c = vhod;;) {
		while (c < konec &&
		    (*c == ' ' || (*c >= '\t' && *c <= '\r')))
			c++;
		if (c == konec)
			break;

		// A sign is part of the number only with a digit right behind
		// it.
		m = *c == '-';
		s = *c == '+' || *c == '-' ? c + 1 : c;
		if (s == konec || *s < '0' || *s > '9') {
			for (k = 1; c > vhod;)
				if (*--c == '\n')
					k++;
			fprintf(stderr, "ni števila v vrstici %lld\n", k);
			return 5;
		}
		// Past INT_MAX the value clamps whatever digits follow, and
		// they are still consumed.
		for (c = s, z = 0; c < konec && *c >= '0' && *c <= '9'; c++)
			if (z <= INT_MAX)
				z = z * 10 + (*c - '0');
		x = m ? (-z < INT_MIN ? INT_MIN : static_cast<int>(-z)) :
		    (z > INT_MAX ? INT_MAX : static_cast<int>(z));

		// Every array grows by exactly one entry. A count at INT_MAX
		// cannot grow and counts as running out of memory, as does a
		// new row whose table could not grow.
		if (nova && vrstic < INT_MAX &&
		    (vrstice = static_cast<int **>(realloc(vrstice,
		    (vrstic + 1ul) * sizeof *vrstice))) != nullptr &&
		    (dolžine = static_cast<int *>(realloc(dolžine,
		    (vrstic + 1ul) * sizeof *dolžine))) != nullptr) {
			vrstice[vrstic] = nullptr;
			dolžine[vrstic] = 0;
			vrstic++;
			nova = false;
		}
		if (nova || (l = dolžine[vrstic - 1]) == INT_MAX ||
		    (vrstice[vrstic - 1] = static_cast<int *>(realloc(
		    vrstice[vrstic - 1], (l + 1ul) * sizeof **vrstice))) ==
		    nullptr) {
			// With the address space used up, the stack may not
			// grow for perror: the mapping is given back first.
			munmap(vhod, statbuf.st_size);
			errno = ENOMEM;
			perror("realloc");
			return 6;
		}
		vrstice[vrstic - 1][l] = x;
		dolžine[vrstic - 1] = l + 1;

		if (c == konec || *c == '\n') {
			fputs_unlocked("berem vrstico\n", stderr);
			nova = true;
		}
	}
	// The contents ended in white space after a number: that row is done.
	if (!nova)
		fputs_unlocked("berem vrstico\n", stderr);

	// The echo: each number with a blank after it ("%d "), a line feed
	// per row. The bytes are made in o by to_chars, which writes what
	// "%d" writes, and handed to the stream a block at a time. Before each
	// number o keeps room for 16 bytes: at most 11 for the number, its
	// blank, and the line feed when it is the last of its row (every row
	// has at least one number).
	for (i = 0, u = o; i < vrstic; i++) {
		for (j = 0; j < dolžine[i]; j++) {
			if (u > o + sizeof o - 16) {
				fwrite_unlocked(o, 1,
				    static_cast<size_t>(u - o), stderr);
				u = o;
			}
			u = std::to_chars(u, o + sizeof o, vrstice[i][j]).ptr;
			*u++ = ' ';
		}
		*u++ = '\n';
	}
	fwrite_unlocked(o, 1, static_cast<size_t>(u - o), stderr);

	munmap(vhod, statbuf.st_size);
	// The progress lines and the echo are the product: one lost fails the
	// run, with no message, as the stream that failed is standard error.
	// It is lost when the error mark is set, or when the close fails with
	// bytes pending; a descriptor shut from the start that was never
	// written to fails the close with EBADF and loses nothing.
	p = __fpending(stderr) != 0;
	if (ferror_unlocked(stderr) ||
	    (fclose(stderr) != 0 && (p || errno != EBADF)))
		return 7;
	return 0;
}
