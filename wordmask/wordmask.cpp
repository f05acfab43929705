// wordmask: writes every line of standard input that matches the pattern over
// its whole length. A "*" in the pattern stands for any one byte but a line
// feed; every other byte stands for itself.
#include <stdio_ext.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int
main(int argc, char *argv[])
{
	const char *vzorec;	// the pattern
	int l;			// its length in bytes
	std::vector<char> buf;	// one candidate line: l bytes, a line feed, a NUL
	char ostanek[1 << 16];	// the rest of a longer line, read away in blocks
	bool dolga = false;	// the line being read is longer than the pattern, or
				// a failed read lost its start: the rest is read away
	char *d;		// where the next read goes: buf or ostanek
	int n;			// the limit of that read, its NUL included
	int i;			// the place being compared
	int j;			// failed reads in a row; bytes skipped one by one
	bool p;			// at the end, bytes still in the output's buffer
	int k;			// a byte skipped

	if (argc != 2) {
		fprintf(stderr, "uporaba: %s vzorec < slovar.txt\n",
		    argv[0] != nullptr ? argv[0] : "tamvik");
		return 1;
	}

	// Long lines are read away through the stream: a larger buffer than
	// the default page makes that one system call per 256 KiB. It is
	// held until exit, as the stream is.
	setvbuf(stdin, static_cast<char *>(malloc(1 << 18)), _IOFBF, 1 << 18);

	// Linux limits one argument to 128 KiB, so l + 2 fits an int.
	vzorec = argv[1];
	l = static_cast<int>(strlen(vzorec));
	buf.resize(l + 2);

	// One forward pass. A line starts with a read into buf; when those
	// l + 1 bytes hold no line feed, the line is longer than the pattern,
	// cannot match, and the rest of it is skipped (below) without being
	// held.
	for (;;) {
		// A read that delivers nothing before the end of input has
		// failed; it is made again a few times, then reported. A failed
		// read that had taken bytes of a line has lost them: the stream
		// has passed them, yet none is delivered, so the rest of that
		// line is read away as the rest of a longer line is. The C
		// library stores the bytes from d on as it takes them, so the
		// first replaces the line feed put there before each try; it
		// cannot be a line feed itself, at which the read would have
		// ended with success.
		for (j = 0;; j++) {
			d = dolga ? ostanek : buf.data();
			n = dolga ? static_cast<int>(sizeof ostanek) : l + 2;
			*d = '\n';
			if (fgets_unlocked(d, n, stdin) != nullptr || feof_unlocked(stdin))
				break;
			if (j == 3) {
				perror("fgets");
				return 2;
			}
			dolga = dolga || *d != '\n';
			clearerr(stdin);
		}
		// A read that set the end-of-input mark delivered at most an
		// unterminated last line, which never matches.
		if (feof_unlocked(stdin))
			break;
		// A read that failed after delivering some bytes (a non-blocking
		// input ran dry) may have cut its piece short, and what follows
		// the piece in the buffer is left from an earlier line.
		if (ferror_unlocked(stdin)) {
			perror("fgets");
			return 2;
		}

		// Bytes may be NUL, so a piece is measured by its line feed:
		// a read without one filled its buffer, and the line goes on.
		if (dolga) {
			dolga = memchr(ostanek, '\n', sizeof ostanek - 1) == nullptr;
			continue;
		}
		for (i = 0; i < l && buf[i] != '\n' && (vzorec[i] == '*' || buf[i] == vzorec[i]); i++)
			;
		if (i == l && buf[l] == '\n') {
			// The whole line, NUL bytes and line feed included.
			if (fwrite_unlocked(buf.data(), l + 1, 1, stdout) != 1) {
				// A reader that has gone ends a filter quietly.
				if (errno != EPIPE)
					perror("fwrite");
				return 3;
			}
		} else {
			// The piece's line feed, if it has one, is the first at or
			// after i: what follows it in buf is left from before.
			for (; i <= l && buf[i] != '\n'; i++)
				;
			if (i <= l)
				continue;
			// The line is longer than the pattern. A short rest is
			// taken byte by byte from the stream's buffer, which costs
			// less than a read; a long one is read away in blocks. A
			// failure or the end of input here shows at the next read.
			for (j = 0; j < 64 && (k = getc_unlocked(stdin)) != '\n' && k != EOF; j++)
				;
			dolga = j == 64;
		}
	}

	// A write that failed ended the run above, so what is lost now is what
	// the close could not write. A descriptor that was shut from the start
	// fails the close with EBADF even when no line matched: nothing lost.
	p = __fpending(stdout) != 0;
	if (fclose(stdout) != 0 && (p || errno != EBADF)) {
		if (errno != EPIPE)
			perror("fclose");
		return 3;
	}
	return 0;
}
