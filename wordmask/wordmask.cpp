// wordmask: writes every line of standard input that matches the pattern over
// its whole length. A "*" in the pattern stands for any one byte but a line
// feed; every other byte stands for itself.
#include <stdio_ext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <bit>
#include <memory>

int
main(int argc, char *argv[])
{
	using u64 = std::uint64_t;
	const int blok = 1 << 18;	// the most that one read takes

	// The pattern, and what a compare needs of it.
	const char *vzorec;	// the pattern
	int l;			// its length in bytes
	int d, r;		// its first byte that is no "*", and the place
				// after its last such byte: all a compare reads
	bool prvi[256] = {};	// the bytes that a matching line can start with
	int i;			// the place being compared

	// The state that lives from one block to the next.
	std::unique_ptr<char[], void (*)(void *)> buf(nullptr, free);
				// the carry's room, the block, 64 zeros
	size_t stran;		// the page size
	char *b;		// the block, on the first page boundary after
				// the l + 1 bytes
	int m = 0;		// the bytes of a line's start, carried from the
				// block before, that lie just in front of b

	// One block's scratch.
	int j;			// failed reads in a row
	ssize_t n;		// the bytes that the read gave
	char *e;		// the block's end
	char *c;		// the start of the line being looked at
	char *z;		// the line feed that ends it
	char *a, *o;		// the block's matching lines, moved up together
				// to lie from a to o
	char *s;		// the 64 bytes being scanned for line feeds
	const unsigned char *q;	// eight of them
	u64 w;			// the eight in one word, the first lowest
	u64 t;			// a bit for each of the 64 that is a line feed
	int k;			// the place of the eight among the 64

	bool p;			// at the end, bytes left in the output's buffer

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
		prvi[i] = d > 0 || l == 0 ||
		    i == static_cast<unsigned char>(vzorec[0]);
	// The block starts on a page boundary, as the kernel copies into one
	// fastest (a destination a few bytes past one took 1.7 times as long
	// on some processors), with room for the carry just before it. The
	// page comes from the system: 4 KiB, 16 KiB or 64 KiB, by machine.
	stran = static_cast<size_t>(sysconf(_SC_PAGESIZE));
	buf.reset(static_cast<char *>(malloc(l + stran + blok + 64)));
	if (buf == nullptr) {
		perror("malloc");
		return 4;
	}
	b = buf.get() + l + 1;
	b += (stran - reinterpret_cast<uintptr_t>(b) % stran) % stran;

	// One forward pass over blocks, a read each. Only a line of the
	// pattern's length is compared, in place in the block. The start of a
	// line that runs past the block's end is carried to just in front of
	// b, so that the next block goes on with it: the whole line while it
	// can still match, which is l bytes at most, and l + 1 bytes of a
	// longer one, enough to tell that it is too long. Memory stays fixed
	// by the pattern, however long the line.
	for (;;) {
		// A read that fails is made again three times, then reported.
		// Nothing read is lost by a failure: the line goes on after it.
		// The message names the reading as it always has.
		for (j = 0; (n = read(0, b, blok)) < 0; j++) {
			if (j == 3) {
				perror("fgets");
				return 2;
			}
		}
		// The end of input: an unterminated last line never matches.
		if (n == 0)
			break;
		e = b + n;
		c = a = o = b - m;

		// The line feeds are found 64 bytes at a time, in eight words
		// of eight bytes: on a list of short words one memchr per line
		// would cost more than the rest of the work. In each word,
		// every byte that is no line feed gets its top bit set (no
		// carry crosses from byte to byte), and a multiply gathers
		// those eight bits into t, the first byte lowest, whatever the
		// machine's byte order; turned over, t has a bit for each line
		// feed. The 64 bytes after e are zeros, no line feeds.
		memset(e, 0, 64);
		for (s = c; s < e;) {
			q = reinterpret_cast<const unsigned char *>(s);
			for (t = 0, k = 0; k < 64; k += 8, q += 8) {
				w = u64{q[0]} | u64{q[1]} << 8 |
				    u64{q[2]} << 16 | u64{q[3]} << 24 |
				    u64{q[4]} << 32 | u64{q[5]} << 40 |
				    u64{q[6]} << 48 | u64{q[7]} << 56;
				w ^= 0x0a0a0a0a0a0a0a0a;
				w = (((w & 0x7f7f7f7f7f7f7f7f) +
				    0x7f7f7f7f7f7f7f7f) | w) &
				    0x8080808080808080;
				t |= (w * 0x0002040810204081 >> 56) << k;
			}
			t = ~t;

			// 64 bytes without a line feed that take the line at c
			// past the pattern's length: its rest is skipped at
			// once, as memchr costs less than words there. The scan
			// goes on at the next line's start.
			if (t == 0 && s + 64 - c > l) {
				z = static_cast<char *>(memchr(s, '\n', e - s));
				if (z == nullptr)
					break;
				s = c = z + 1;
				continue;
			}

			// Bytes may be NUL: a line is measured by its line
			// feed alone, and a matching one is written whole. The
			// first byte is tested before the length: on lines of
			// one or two letters, half of them have the pattern's
			// length, and a test of the length first would leave
			// the processor a coin toss at every line. A match is
			// moved up behind the block's earlier ones, over bytes
			// already scanned. (Flattened with a continue, this loop
			// ran 1.2 instructions more a line.)
			for (; t != 0; t &= t - 1) {
				z = s + std::countr_zero(t);
				if (prvi[static_cast<unsigned char>(*c)] &&
				    z - c == l) {
					for (i = d; i < r &&
					    (vzorec[i] == '*' ||
					    c[i] == vzorec[i]); i++)
						;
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
		// each would cost more than the line. They go before the carry
		// below, which can overwrite where they lie.
		if (o > a && fwrite_unlocked(a, o - a, 1, stdout) != 1) {
			// A reader that has gone ends a filter quietly.
			if (errno != EPIPE)
				perror("fwrite");
			return 3;
		}
		m = static_cast<int>(e - c < l + 1 ? e - c : l + 1);
		memmove(b - m, c, m);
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
