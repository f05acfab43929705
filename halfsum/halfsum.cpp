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

int
main()
{
	// The buffers, held to the exit, which releases them: standard input's
	// is the stream's until then.
	const size_t no = 1 << 18;	// the size of o
	const size_t nd = 160230 + 32;	// the size of d
	const size_t nv = 1 << 18;	// the size of standard input's buffer
	char *o;		// trace lines, written to standard error when
				// full
	char *d;		// the denominators' texts, each with ", " after
				// it
	char *vhod;		// standard input's buffer, on a page boundary

	// The set-up's scratch.
	char *prostor;		// the allocation that vhod lies in
	size_t stran;		// the page size
	int k;			// an entry, while y and t are made

	// Tables made before the pass, or as it meets their entries.
	double y[1023];		// y[i] = 2^-(i+1), the weight of position i
	char t[200];		// "00", "01", ..., "99": the decimals two at a
				// time
	const char *p[1023] = {};	// position i's text in d; null until
					// i is met
	int e[1023];		// the length of position i's text, ", "
				// included
	char *h;		// the end of the texts made so far

	// The state that lives across rows.
	double z = 0;		// running total over all rows
	char *u;		// the end of what o holds
	char v[24] = "0.";	// the integer part of the total last traced,
				// and "."
	int j = 2;		// bytes in v
	uint64_t x = 0;		// the integer that v holds
	int r;			// at the end, 3 once a trace was not written

	// One row's scratch.
	char buf[1024];		// one line read: up to 1023 bytes and a NUL
	size_t l;		// the bytes read, up to the first NUL
	char *konec;		// the end of the row in buf
	char *c;		// the next mark in buf
	int i;			// position within the current row

	// One trace line's scratch: the total with six decimals.
	uint64_t w;		// integer part of z
	double f;		// fraction of z
	double a;		// f in millionths, and a half
	double ostanek;		// what a holds past q
	uint64_t q;		// f in millionths, rounded
	uint64_t zapis;		// near a half or at one: the bits of f,
	uint64_t n;		// from which f is n / 2^s,
	int s;
	uint64_t g;		// the low 26 bits of n, times 15625,
	uint64_t b;		// and n * 15625 / 2^26,
	uint64_t pol;		// half a unit of q in b's units,
	uint64_t ost;		// and what b holds past q
	uint64_t cifre;		// q / 10^4 in 32 bits of fixed point

	// o and d take 422 406 bytes, more than a small stack holds (ulimit -s
	// 256): they come from the heap, once, before anything is read.
	if ((o = static_cast<char *>(malloc(no + nd))) == nullptr) {
		perror("malloc");
		return 4;
	}
	u = o;
	h = d = o + no;

	// With the default buffer, a page, the stream refills itself with a
	// system call every 4 KiB, which costs more than the lines it holds
	// take to read: a larger one makes that one call per 256 KiB. It
	// starts on a page boundary, as the kernel copies into one fastest.
	// Where it cannot be had, the stream allocates the page of its own.
	stran = static_cast<size_t>(sysconf(_SC_PAGESIZE));
	prostor = static_cast<char *>(malloc(stran + nv));
	vhod = prostor;
	if (prostor != nullptr)
		vhod = prostor + (stran - reinterpret_cast<uintptr_t>(prostor) %
		    stran) % stran;
	setvbuf(stdin, vhod, _IOFBF, nv);

	// The weights, so that no addition waits for a division. Halving is
	// exact down to 2^-1074, so y[1022] is 2^-1023, a subnormal, exactly.
	for (y[0] = 0.5, k = 1; k < 1023; k++)
		y[k] = y[k - 1] / 2;
	for (k = 0; k < 100; k++) {
		t[2 * k] = static_cast<char>('0' + k / 10);
		t[2 * k + 1] = static_cast<char>('0' + k % 10);
	}

	// The first line is skipped whatever it holds (its first 1023 bytes,
	// when it is longer). Every later read is a row of its own: the rest
	// of a line longer than 1023 bytes, and an unterminated last line.
	if (fgets_unlocked(buf, sizeof buf, stdin) != nullptr) {
		while (fgets_unlocked(buf, sizeof buf, stdin) != nullptr) {
			// A line feed, a carriage return or a NUL ends the row.
			// The first NUL is at most just after the bytes read,
			// and a line feed before it can only be its last byte,
			// which is no mark: the row is the bytes up to the
			// first NUL, or up to a carriage return before it. A
			// mark right after a mark is taken at once; otherwise
			// a library scan jumps to the next mark, or finds none
			// before the row's end.
			l = strlen(buf);
			konec = static_cast<char *>(memchr(buf, '\r', l));
			if (konec == nullptr)
				konec = buf + l;
			for (c = buf;; c++) {
				if (*c != 'S' && (c = static_cast<char *>(
				    memchr(c, 'S', static_cast<size_t>(
				    konec - c)))) == nullptr)
					break;
				i = static_cast<int>(c - buf);
				z += y[i];

				// The trace line, the bytes of "sadi, %.0f,
				// %f\n" with 2^(i+1) and z, is made from parts
				// that are kept, in o, and o goes to standard
				// error a block at a time: a stream call per
				// line would cost more than the line. The
				// longest line has 340 bytes; with what the
				// copies below write past their parts, 400 are
				// kept free.
				if (u > o + no - 400) {
					fwrite_unlocked(o, 1,
					    static_cast<size_t>(u - o), stderr);
					u = o;
				}
				memcpy(u, "sadi, ", 6);
				u += 6;

				// The denominator's text depends on the
				// position alone: it is made when its position
				// is first met, by the conversion that writes
				// what "%.0f" writes, and kept to the end. All
				// 1023 take 160 230 bytes of d. A text of at
				// most 32 bytes (those of positions up to 98)
				// is copied as a block of that size: d has
				// room after its last text, and what lands in
				// o past the text is overwritten by the rest
				// of the line, or lies past its end.
				if (p[i] == nullptr) {
					p[i] = h;
					if (i < 63)
						h = std::to_chars(h, d + nd,
						    2ULL << i).ptr;
					else
						h = std::to_chars(h, d + nd,
						    std::ldexp(1.0, i + 1),
						    std::chars_format::fixed,
						    0).ptr;
					*h++ = ',';
					*h++ = ' ';
					e[i] = static_cast<int>(h - p[i]);
				}
				if (e[i] <= 32)
					memcpy(u, p[i], 32);
				else
					memcpy(u, p[i],
					    static_cast<size_t>(e[i]));
				u += e[i];

				// z with six decimals, rounded half to even
				// like printf. z never exceeds 2^52 (an
				// addition of at most 1/2 cannot raise it
				// further), so its integer part w and its
				// fraction f are exact. f * 10^6 + 1/2 as a
				// double is off by less than 2^-32 (a rounding
				// of at most 2^-53 times 10^6, and one of
				// 2^-34 in the addition; less where the
				// arithmetic is wider), so its integer part is
				// q unless what is left past it is within
				// 2^-32 of 0 or 1: then f * 10^6 is near a
				// half, or at one, and the exact way below
				// decides, to even at a tie. The rounding
				// itself is no branch: one on the digit past
				// q, mispredicted about every other line,
				// would cost more than the rest of it. The
				// two branches that the data decides, to the
				// exact way and to the carry into w, are
				// rarely taken, and so rarely mispredicted.
				w = static_cast<uint64_t>(
				    static_cast<int64_t>(z));
				f = z - static_cast<double>(
				    static_cast<int64_t>(w));
				a = f * 1e6 + 0.5;
				q = static_cast<uint64_t>(
				    static_cast<int64_t>(a));
				ostanek = a - static_cast<double>(
				    static_cast<int64_t>(q));
				if (ostanek < 0x1p-32 ||
				    ostanek > 1 - 0x1p-32) {
					// Near a half, or at one, q is found
					// exactly. f is n / 2^s with n < 2^53,
					// s >= 53, and s < 74 as f is at least
					// 2^-21. In millionths that is n *
					// 15625 / 2^(s - 6), up to 2^67 over
					// 2^(s - 6): too wide for 64 bits, so
					// n is split at bit 26. With n = n1 *
					// 2^26 + n0, g = n0 * 15625 and b = n1
					// * 15625 + the carry of g past bit
					// 26, so that n * 15625 = b * 2^26 +
					// the low 26 bits of g, b < 2^42, and
					// the division by 2^(s - 6) is one by
					// 2^(s - 32) of b, with g's low bits
					// deciding only whether the rest is
					// above an exact half.
					memcpy(&zapis, &f, sizeof zapis);
					n = (zapis & ((1ULL << 52) - 1)) |
					    1ULL << 52;
					s = 1075 -
					    static_cast<int>(zapis >> 52);
					g = (n & ((1ULL << 26) - 1)) * 15625;
					b = (n >> 26) * 15625 + (g >> 26);
					q = b >> (s - 32);
					// The rest of b below 2^(s - 32)
					// against half of that; at the exact
					// half, g's low bits tip it up, and
					// without them q goes to even.
					pol = 1ULL << (s - 33);
					ost = b & ((1ULL << (s - 32)) - 1);
					if (ost > pol || (ost == pol &&
					    ((g & ((1ULL << 26) - 1)) != 0 ||
					    (q & 1) != 0)))
						q++;
				}
				if (q == 1000000) {
					w++;
					q = 0;
				}

				// The integer part changes only when the total
				// crosses an integer (or its decimals round up
				// into the next): its text is made again then,
				// and reused in between. v is copied whole,
				// and the line goes on after its ".".
				if (w != x) {
					x = w;
					j = static_cast<int>(std::to_chars(v,
					    v + sizeof v, w).ptr - v);
					v[j++] = '.';
				}
				memcpy(u, v, sizeof v);
				u += j;

				// The six decimals, two at a time: cifre holds
				// q / 10^4 in 32 bits of fixed point, and each
				// multiplication by 100 moves the next two
				// digits above them. 429497 is 2^32 / 10^4
				// rounded up; its excess, under 0.28 for each
				// unit of q, stays below what would change a
				// digit, for every q up to 10^6 - 1.
				cifre = q * 429497;
				memcpy(u, t + 2 * (cifre >> 32), 2);
				cifre = (cifre & 0xffffffff) * 100;
				memcpy(u + 2, t + 2 * (cifre >> 32), 2);
				cifre = (cifre & 0xffffffff) * 100;
				memcpy(u + 4, t + 2 * (cifre >> 32), 2);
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
