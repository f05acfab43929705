// halfsum: skips the first line of standard input, weighs every "S" of the
// later lines by its position (1/2 for a line's first byte, 1/4 for its
// second, ...), traces each weighed mark on standard error and writes the
// smallest integer not below the total to standard output.
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <memory>

int
main()
{
	char buf[1024];		// one line read: up to 1023 bytes and a NUL
	const size_t no = 1 << 18, nd = 160230 + 32;	// the sizes of o and d
	std::unique_ptr<char[], void (*)(void *)> kos(nullptr, free);
				// o and d, too large for a small stack
	char *o;		// trace lines, written to standard error when full
	char *d;		// the denominators' texts, each with ", " after it
	char *h;		// the end of the texts made so far
	double y[1023];		// y[i] = 2^-(i+1), the weight of position i
	const char *p[1023] = {};	// position i's text in d; null until i is met
	int e[1023];		// the length of position i's text, ", " included
	char v[24] = "0.";	// the integer part of the total last traced, and "."
	int j = 2;		// bytes in v
	uint64_t x = 0;		// the integer that v holds
	char t[200];		// "00", "01", ..., "99": the decimals two at a time
	char *c;		// the next mark in buf
	char *k;		// the end of the row in buf
	char *u;		// the end of what o holds
	double z = 0;		// running total over all rows
	int i;			// position within the current row
	uint64_t w;		// integer part of z
	double f;		// fraction of z
	double a;		// f in millionths; then what it holds past q
	uint64_t q;		// f in millionths, rounded
	uint64_t b;		// the bits of f, then n * 15625 / 2^26; the decimals
	uint64_t n;		// near a half, f is n / 2^s
	int s;
	uint64_t g;		// the low 26 bits of n, times 15625
	int r;			// 3 once a trace was not written
	size_t stran;		// the page size
	char *vhod;		// standard input's buffer

	// o and d take 416 KiB, more than a small stack holds (ulimit -s 256):
	// they come from the heap, once, before anything is read.
	kos.reset(static_cast<char *>(malloc(no + nd)));
	if (kos == nullptr) {
		perror("malloc");
		return 4;
	}
	u = o = kos.get();
	h = d = o + no;

	// With the default buffer, a page, the stream refills itself with a
	// system call every 4 KiB, which costs more than the lines it holds
	// take to read: a larger one makes that one call per 256 KiB. It starts
	// on a page boundary, as the kernel copies into one fastest. It is
	// held until exit, as the stream is. Where it cannot be had, the
	// stream allocates the page of its own.
	stran = static_cast<size_t>(sysconf(_SC_PAGESIZE));
	if ((vhod = static_cast<char *>(malloc(stran + (1 << 18)))) != nullptr)
		vhod += (stran - reinterpret_cast<uintptr_t>(vhod) % stran) % stran;
	setvbuf(stdin, vhod, _IOFBF, 1 << 18);

	// The weights, so that no addition waits for a division. Halving is
	// exact down to 2^-1074, so y[1022] is 2^-1023, a subnormal, exactly.
	for (y[0] = 0.5, i = 1; i < 1023; i++)
		y[i] = y[i - 1] / 2;
	for (i = 0; i < 100; i++) {
		t[2 * i] = static_cast<char>('0' + i / 10);
		t[2 * i + 1] = static_cast<char>('0' + i % 10);
	}

	// The first line is skipped whatever it holds (its first 1023 bytes,
	// when it is longer). Every later read is a row of its own: the rest
	// of a line longer than 1023 bytes, and an unterminated last line.
	if (fgets_unlocked(buf, sizeof buf, stdin) != nullptr) {
		while (fgets_unlocked(buf, sizeof buf, stdin) != nullptr) {
			// A line feed, a carriage return or a NUL ends the row.
			// The first NUL is at most just after the bytes read, and a
			// line feed before it can only be its last byte, which is
			// no mark: the row is the bytes up to the first NUL, or up
			// to a carriage return before it. A mark right after a
			// mark is taken at once; otherwise a library scan jumps to
			// the next mark, or finds none before the row's end.
			k = buf + strlen(buf);
			if ((c = static_cast<char *>(memchr(buf, '\r', static_cast<size_t>(k - buf)))) != nullptr)
				k = c;
			for (c = buf;; c++) {
				if (*c != 'S' && (c = static_cast<char *>(memchr(c, 'S', static_cast<size_t>(k - c)))) == nullptr)
					break;
				i = static_cast<int>(c - buf);
				z += y[i];

				// The trace line, the bytes of "sadi, %.0f, %f\n" with
				// 2^(i+1) and z, is made from parts that are kept, in
				// o, and o goes to standard error a block at a time: a
				// stream call per line would cost more than the line.
				// The longest line has 340 bytes; with what the copies
				// below write past their parts, 400 are kept free.
				if (u > o + no - 400) {
					fwrite_unlocked(o, 1, static_cast<size_t>(u - o), stderr);
					u = o;
				}
				memcpy(u, "sadi, ", 6);
				u += 6;

				// The denominator's text depends on the position alone:
				// it is made when its position is first met, by the
				// conversion that writes what "%.0f" writes, and kept to
				// the end. All 1023 take 160 230 bytes of d. Up to
				// position 99 a text is at most 32 bytes, copied as a
				// block of that size: d has room after its last text,
				// and what lands in o past the text is overwritten by
				// the rest of the line, or lies past its end.
				if (p[i] == nullptr) {
					p[i] = h;
					if (i < 63)
						h = std::to_chars(h, d + nd, 2ULL << i).ptr;
					else
						h = std::to_chars(h, d + nd, std::ldexp(1.0, i + 1),
								  std::chars_format::fixed, 0).ptr;
					*h++ = ',';
					*h++ = ' ';
					e[i] = static_cast<int>(h - p[i]);
				}
				if (e[i] <= 32)
					memcpy(u, p[i], 32);
				else
					memcpy(u, p[i], static_cast<size_t>(e[i]));
				u += e[i];

				// z with six decimals, rounded half to even like printf.
				// z never exceeds 2^52 (an addition of at most 1/2 cannot
				// raise it further), so its integer part w and its
				// fraction f are exact. f * 10^6 + 1/2 as a double is
				// off by less than 2^-32 (a rounding of at most 2^-53
				// times 10^6, and one of 2^-34 in the addition; less
				// where the arithmetic is wider), so its integer part
				// is q unless what is left past it is within 2^-32 of
				// 0 or 1: then f * 10^6 is near a half, or at one, and
				// the exact way below decides, to even at a tie. The
				// rounding itself takes no branch: one that the data
				// decides, mispredicted about every other line, would
				// cost more than the rest of it.
				w = static_cast<uint64_t>(static_cast<int64_t>(z));
				f = z - static_cast<double>(static_cast<int64_t>(w));
				a = f * 1e6 + 0.5;
				q = static_cast<uint64_t>(static_cast<int64_t>(a));
				a -= static_cast<double>(static_cast<int64_t>(q));
				if (a < 0x1p-32 || a > 1 - 0x1p-32) {
					// Near a half, or at one, q is found exactly. f is
					// n / 2^s with n < 2^53, s >= 53, and s < 74 as f is
					// at least 2^-21. In millionths that is n * 15625 /
					// 2^(s - 6), up to 2^67 over 2^(s - 6): too wide for
					// 64 bits, so n is split at bit 26. With n = n1 *
					// 2^26 + n0, b = n1 * 15625 + the carry of n0 *
					// 15625 past bit 26, and g keeps the 26 bits below,
					// so that n * 15625 = b * 2^26 + g, b < 2^42, and
					// the division by 2^(s - 6) is one by 2^(s - 32) of
					// b, with g deciding only whether the rest is above
					// an exact half.
					memcpy(&b, &f, sizeof b);
					n = (b & ((1ULL << 52) - 1)) | 1ULL << 52;
					s = 1075 - static_cast<int>(b >> 52);
					g = (n & ((1ULL << 26) - 1)) * 15625;
					b = (n >> 26) * 15625 + (g >> 26);
					g &= (1ULL << 26) - 1;
					q = b >> (s - 32);
					// The rest below 2^(s - 32), doubled, with g as its
					// lowest bit, against the doubled half, 2^(s - 32).
					b = (b & ((1ULL << (s - 32)) - 1)) << 1 | (g != 0);
					if (b > 1ULL << (s - 32) || (b == 1ULL << (s - 32) && (q & 1) != 0))
						q++;
				}
				if (q == 1000000) {
					w++;
					q = 0;
				}

				// The integer part changes only when the total crosses
				// an integer (or its decimals round up into the next):
				// its text is made again then, and reused in between. v
				// is copied whole, and the line goes on after its ".".
				if (w != x) {
					x = w;
					j = static_cast<int>(std::to_chars(v, v + sizeof v, w).ptr - v);
					v[j++] = '.';
				}
				memcpy(u, v, sizeof v);
				u += j;

				// The six decimals, two at a time: b holds q / 10^4 in
				// 32 bits of fixed point, and each multiplication by 100
				// moves the next two digits above them. 429497 is 2^32 /
				// 10^4 rounded up; its excess, under 0.28 for each unit
				// of q, stays below what would change a digit, for every
				// q up to 10^6 - 1.
				b = q * 429497;
				memcpy(u, t + 2 * (b >> 32), 2);
				b = (b & 0xffffffff) * 100;
				memcpy(u + 2, t + 2 * (b >> 32), 2);
				b = (b & 0xffffffff) * 100;
				memcpy(u + 4, t + 2 * (b >> 32), 2);
				u[6] = '\n';
				u += 7;
			}
		}
	}
	// The traces made reach standard error first, before a read's failure
	// is reported there, and before the total reaches standard output.
	fwrite_unlocked(o, 1, static_cast<size_t>(u - o), stderr);
	// A failed read leaves nothing trustworthy in buf: stop, total
	// unwritten.
	if (ferror(stdin)) {
		perror("fgets");
		return 2;
	}

	// A trace that was not written, in this write or before, left the
	// stream's error mark: that fails the run, yet the total is still
	// written. No message can be seen on the stream that failed.
	r = ferror(stderr) ? 3 : 0;
	// "%.0f" writes integral values exactly, beyond 2^31 - 1 too. A
	// terminal takes the line at its line feed, so printf meets a failure
	// of that write itself.
	if (printf("%.0f\n", ceil(z)) < 0) {
		if (r == 0)
			perror("printf");
		return 3;
	}
	// Any other stream holds the total until the close writes it.
	if (fclose(stdout) != 0) {
		if (r == 0)
			perror("fclose");
		return 3;
	}
	return r;
}
