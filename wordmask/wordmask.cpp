// wordmask: writes every line of standard input that matches the pattern over
// its whole length. A "*" in the pattern stands for any one byte but a line
// feed; every other byte stands for itself.
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <bit>
#include <memory>

int
main(int argc, char *argv[])
{
	const char *vzorec;	// the pattern
	int l;			// its length in bytes
	int d, r;		// its first byte that is no "*", and the place after
				// its last such byte: all a compare needs to look at
	bool prvi[256];		// the bytes that a matching line can start with
	std::unique_ptr<char[]> buf; // l + 1 bytes for the start of a line
				// that crosses a block's end, the block, 64 zeros
	char *b;		// the block, where each read puts it
	char *e;		// the block's end
	int m = 0;		// the bytes of a line's start held just before b
	bool dolga = false;	// the line at the block's end is longer than the
				// pattern, and the next block skips its rest
	ssize_t n;		// the bytes that the read gave
	char *c;		// the start of the line being looked at
	char *a, *o;		// the block's matching lines, moved up together
				// to lie from a to o
	char *s;		// the 64 bytes being scanned for line feeds
	const unsigned char *q;	// eight of them
	char *z;		// the line feed that ends the line at c
	std::uint64_t w;	// the eight, the first lowest
	std::uint64_t t;	// a bit for each of the 64 that is a line feed
	int i, k;		// the place being compared; the word being scanned
	int j;			// failed reads in a row
	bool p;			// at the end, bytes still in the output's buffer

	if (argc != 2) {
		fprintf(stderr, "uporaba: %s vzorec < slovar.txt\n",
		    argv[0] != nullptr ? argv[0] : "tamvik");
		return 1;
	}

	// Linux limits one argument to 32 pages (128 KiB with pages of 4 KiB,
	// 2 MiB with 64 KiB), so l and the buffer's size fit an int.
	vzorec = argv[1];
	l = static_cast<int>(strlen(vzorec));
	for (d = 0; d < l && vzorec[d] == '*'; d++)
		;
	for (r = l; r > d && vzorec[r - 1] == '*'; r--)
		;
	for (i = 0; i < 256; i++)
		prvi[i] = d > 0 || l == 0 || i == static_cast<unsigned char>(vzorec[0]);
	buf.reset(new char[l + 1 + (1 << 18) + 64]);
	b = buf.get() + l + 1;

	// One forward pass over blocks of 256 KiB, a read each. Only a line
	// of the pattern's length is compared, in place in the block. A line
	// that runs past the block's end is moved to just before b while it
	// can still match (l bytes at most), so that the next block goes on
	// with it; a longer one is skipped up to its line feed. Memory stays
	// fixed by the pattern, however long the line.
	for (;;) {
		// A read that fails is made again three times, then reported.
		// Nothing read is lost by a failure: the line goes on after it.
		// The messages name the reading as they always have.
		for (j = 0; (n = read(0, b, 1 << 18)) < 0; j++) {
			if (j == 3) {
				perror("fgets");
				return 2;
			}
		}
		// The end of input: an unterminated last line never matches.
		if (n == 0)
			break;
		c = b - m;
		e = b + n;
		if (dolga) {
			z = static_cast<char *>(memchr(b, '\n', n));
			if (z == nullptr)
				continue;
			c = z + 1;
			dolga = false;
		}
		a = o = c;

		// The line feeds are found 64 bytes at a time, in eight words
		// of eight bytes: on a list of short words one memchr per line
		// would cost more than the rest of the work. In each word,
		// every byte that is no line feed gets its top bit set (no
		// carry crosses from byte to byte), and a multiply gathers
		// those eight bits into t, the first byte lowest, whatever the
		// machine's byte order; turned over, t has a bit for each line
		// feed. The 64 bytes after e are zeros, which are no line feeds.
		memset(e, 0, 64);
		for (s = c; s < e;) {
			t = 0;
			for (k = 0; k < 8; k++) {
				q = reinterpret_cast<const unsigned char *>(s + 8 * k);
				w = static_cast<std::uint64_t>(q[0]) | static_cast<std::uint64_t>(q[1]) << 8 |
				    static_cast<std::uint64_t>(q[2]) << 16 | static_cast<std::uint64_t>(q[3]) << 24 |
				    static_cast<std::uint64_t>(q[4]) << 32 | static_cast<std::uint64_t>(q[5]) << 40 |
				    static_cast<std::uint64_t>(q[6]) << 48 | static_cast<std::uint64_t>(q[7]) << 56;
				w ^= 0x0a0a0a0a0a0a0a0a;
				w = (((w & 0x7f7f7f7f7f7f7f7f) + 0x7f7f7f7f7f7f7f7f) | w) & 0x8080808080808080;
				t |= (w * 0x0002040810204081 >> 56) << 8 * k;
			}
			t = ~t;

			// 64 bytes without a line feed, in a line that is longer
			// than the pattern already: the rest of that line is
			// skipped at once, as memchr costs less than words there.
			if (t == 0 && s + 64 - c > l) {
				z = static_cast<char *>(memchr(s, '\n', e - s));
				if (z == nullptr)
					break;
				s = c = z + 1;
				continue;
			}

			// Bytes may be NUL: a line is measured by its line feed
			// alone, and a matching one is written whole. The first
			// byte is tested before the length: on lines of one or two
			// letters, half of them have the pattern's length, and a
			// test of the length first would leave the processor a
			// coin toss at every line.
			for (; t != 0; t &= t - 1) {
				z = s + std::countr_zero(t);
				if (prvi[static_cast<unsigned char>(*c)] && z - c == l) {
					for (i = d; i < r && (vzorec[i] == '*' || c[i] == vzorec[i]); i++)
						;
					// Moved up behind the block's earlier
					// matches, over bytes already scanned.
					if (i == r) {
						memmove(o, c, l + 1);
						o += l + 1;
					}
				}
				c = z + 1;
			}
			s += 64;
		}

		// The block's matching lines go out in one call: a call for
		// each would cost more than the line.
		if (o > a && fwrite_unlocked(a, o - a, 1, stdout) != 1) {
			// A reader that has gone ends a filter quietly.
			if (errno != EPIPE)
				perror("fwrite");
			return 3;
		}

		// The start of the line that the next block goes on with.
		m = 0;
		if (e - c <= l) {
			m = static_cast<int>(e - c);
			memmove(b - m, c, m);
		} else {
			dolga = true;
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
