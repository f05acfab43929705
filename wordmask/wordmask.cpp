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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
	u64 f;			// the low l bits set, when l < 63

	// The set-up's scratch.
	size_t stran;		// the page size

	// The state that lives from one block to the next.
	char *buf;		// the carry's room, the block, 64 zeros: held
				// to the exit, which releases it
	char *b;		// the block, on the first page boundary after
				// the l + 1 bytes
	int m = 0;		// the bytes of a line's start, carried from the
				// block before, that lie just in front of b

	// One block's scratch.
	int j;			// failed reads in a row
	ssize_t n;		// the bytes that the read gave
	char *e;		// the block's end
	char *c;		// the start of the line that the next line feed
				// ends
	char *z;		// a line feed
	char *y;		// the line of l bytes that it ends
	char *a, *o;		// the block's matching lines, moved up together
				// to lie from a to o
	char *s;		// the 64 bytes being scanned for line feeds
	u64 t;			// a bit for each of the 64 that is a line feed,
				// the first byte lowest
	u64 w;			// the bits of t with a line feed l + 1 before
	u64 v;			// the bits of t that end a line of l bytes
	int k;			// the place among the 64 of the bytes loaded
	int h;			// the place among the 64 of the first line feed
	int i;			// the place in a line being compared
#if defined(__SSE2__)
	const __m128i nl = _mm_set1_epi8('\n');	// 16 line feeds
	__m128i x;		// 16 of the 64
#else
	const unsigned char *q;	// eight of the 64
	u64 x;			// the eight in one word, the first lowest
#endif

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
	f = l < 63 ? (u64{1} << l) - 1 : 0;
	// The block starts on a page boundary, as the kernel copies into one
	// fastest (a destination a few bytes past one took 1.7 times as long
	// on some processors), with room for the carry just before it. The
	// page comes from the system: 4 KiB, 16 KiB or 64 KiB, by machine.
	stran = static_cast<size_t>(sysconf(_SC_PAGESIZE));
	buf = static_cast<char *>(malloc(l + stran + blok + 64));
	if (buf == nullptr) {
		perror("malloc");
		return 4;
	}
	b = buf + l + 1;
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

		// The line feeds are found 64 bytes at a time, as a mask t
		// with a bit for each line feed, the first byte lowest: on a
		// list of short words one memchr per line would cost more than
		// the rest of the work. The 64 bytes after e are zeros, no line
		// feeds.
		memset(e, 0, 64);
		for (s = c; s < e;) {
#if defined(__SSE2__)
			// Every amd64 has SSE2: four compares of 16 bytes, and
			// movemask takes a bit of each byte, the first lowest.
			for (t = 0, k = 0; k < 64; k += 16) {
				x = _mm_loadu_si128(
				    reinterpret_cast<const __m128i *>(s + k));
				x = _mm_cmpeq_epi8(x, nl);
				t |= u64{static_cast<unsigned>(
				    _mm_movemask_epi8(x))} << k;
			}
#else
			// Elsewhere eight words of eight bytes. In each word,
			// every byte that is no line feed gets its top bit set
			// (no carry crosses from byte to byte), and a multiply
			// gathers those eight bits, the first byte lowest,
			// whatever the machine's byte order; turned over, they
			// are the line feeds.
			q = reinterpret_cast<const unsigned char *>(s);
			for (t = 0, k = 0; k < 64; k += 8, q += 8) {
				x = u64{q[0]} | u64{q[1]} << 8 |
				    u64{q[2]} << 16 | u64{q[3]} << 24 |
				    u64{q[4]} << 32 | u64{q[5]} << 40 |
				    u64{q[6]} << 48 | u64{q[7]} << 56;
				x ^= 0x0a0a0a0a0a0a0a0a;
				x = (((x & 0x7f7f7f7f7f7f7f7f) +
				    0x7f7f7f7f7f7f7f7f) | x) &
				    0x8080808080808080;
				t |= (x * 0x0002040810204081 >> 56) << k;
			}
			t = ~t;
#endif

			// 64 bytes without a line feed: the line at c goes on.
			// When that takes it past the pattern's length, its
			// rest is skipped at once, as memchr costs less than
			// the scan there, and the scan goes on at the next
			// line's start.
			if (t == 0) {
				if (s + 64 - c > l) {
					z = static_cast<char *>(
					    memchr(s, '\n', e - s));
					if (z == nullptr)
						break;
					s = c = z + 1;
					continue;
				}
				s += 64;
				continue;
			}

			// Only the lines of the pattern's length are compared,
			// and the mask tells which they are, without a visit
			// to every line end. The first line feed ends the line
			// at c, which may have begun in an earlier 64 bytes or
			// block. A later one at k ends a line of l bytes that
			// began here when the line feed before it is at k - l
			// - 1: its bit in w, where t meets t shifted by l + 1
			// (for l < 63, as 64 bytes hold no longer line after a
			// line feed), and no line feed lies between, the l bits
			// of t below k. Bytes may be NUL: a line is measured by
			// its line feed alone, and a matching one is written
			// whole.
			h = std::countr_zero(t);
			v = s + h - c == l ? u64{1} << h : 0;
			for (w = l < 63 ? t & t << (l + 1) : 0; w != 0;
			    w &= w - 1)
				if ((t >> (std::countr_zero(w) - l) & f) == 0)
					v |= w & -w;
			// A match is moved up behind the block's earlier ones,
			// over bytes already scanned.
			for (; v != 0; v &= v - 1) {
				z = s + std::countr_zero(v);
				y = z - l;
				for (i = d; i < r && (vzorec[i] == '*' ||
				    y[i] == vzorec[i]); i++)
					;
				if (i == r) {
					memmove(o, y, l + 1);
					o += l + 1;
				}
			}
			c = s + 64 - std::countl_zero(t);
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
