// halfsum: skips the first line of standard input, weighs every "S" of the
// later lines by its position (1/2 for a line's first byte, 1/4 for its
// second, ...), traces each weighed mark on standard error and writes the
// smallest integer not below the total to standard output.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int
main()
{
	char buf[1024];		// one line read: up to 1023 bytes and a NUL
	char t[400] = "sadi, ";	// one trace line, built in place
	char *c;		// the next mark in buf
	char *u;		// end of the trace line in t
	double z = 0;		// running total over all rows
	double m;		// 2^(i+1): exact for every position a row can have
	int i;			// position within the current row
	uint64_t b;		// the bits of a double; then n * 15625 / 2^26
	uint64_t w;		// integer part of z
	double f;		// fraction of z
	uint64_t n;		// f is n / 2^s
	int s;
	uint64_t g;		// the low 26 bits of n, times 15625
	uint64_t q;		// f in millionths, rounded
	int r;			// 3 once a trace was not written

	// One write per trace line would dominate the run. The buffer is held
	// until exit, as the stream is: the exit flushes it after main returns.
	setvbuf(stderr, static_cast<char *>(malloc(1 << 16)), _IOFBF, 1 << 16);

	// The first line is skipped whatever it holds (its first 1023 bytes,
	// when it is longer). Every later read is a row of its own: the rest
	// of a line longer than 1023 bytes, and an unterminated last line.
	if (fgets_unlocked(buf, sizeof buf, stdin) != nullptr) {
		while (fgets_unlocked(buf, sizeof buf, stdin) != nullptr) {
			// A line feed, a carriage return or a NUL ends the row; the
			// NUL after the bytes read always does. One library scan
			// jumps to the next mark or to the row's end.
			for (c = buf; *(c += strcspn(c, "S\r\n")) == 'S'; c++) {
				i = static_cast<int>(c - buf);
				// 2^(i+1) built from its exponent; i + 1 <= 1023 here.
				b = static_cast<uint64_t>(1023 + i + 1) << 52;
				memcpy(&m, &b, sizeof m);
				z += 1 / m;

				// The same bytes as "sadi, %.0f, %f\n" with m and z.
				if (i < 63)
					u = std::to_chars(t + 6, t + sizeof t, 2ULL << i).ptr;
				else
					u = std::to_chars(t + 6, t + sizeof t, m, std::chars_format::fixed, 0).ptr;
				*u++ = ',';
				*u++ = ' ';

				// z with six decimals, rounded half to even like printf.
				// z never exceeds 2^52 (an addition of at most 1/2 cannot
				// raise it further), so its integer part w is exact and
				// its fraction is n / 2^s with n < 2^53 and s >= 53. In
				// millionths that is n * 15625 / 2^(s - 6), up to 2^67
				// over 2^(s - 6): too wide for 64 bits, so n is split at
				// bit 26. With n = h * 2^26 + l, b = h * 15625 + the carry
				// of l * 15625 past bit 26, and g keeps the 26 bits below,
				// so that n * 15625 = b * 2^26 + g, b < 2^42, and the
				// division by 2^(s - 6) is one by 2^(s - 32) of b, with g
				// deciding only whether the rest is above an exact half.
				// Below 2^-74, f is under half a millionth: q is 0.
				w = static_cast<uint64_t>(z);
				f = z - static_cast<double>(w);
				memcpy(&b, &f, sizeof b);
				n = (b & ((1ULL << 52) - 1)) | (b >> 52 != 0 ? 1ULL << 52 : 0);
				s = b >> 52 != 0 ? 1075 - static_cast<int>(b >> 52) : 1074;
				q = 0;
				if (n != 0 && s < 74) {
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
				u = std::to_chars(u, t + sizeof t, w).ptr;
				*u++ = '.';
				for (int k = 6; k-- > 0; q /= 10)
					u[k] = static_cast<char>('0' + q % 10);
				u += 6;
				*u++ = '\n';
				fwrite_unlocked(t, 1, static_cast<size_t>(u - t), stderr);
			}
		}
	}
	// A failed read leaves nothing trustworthy in buf: stop, total unwritten.
	if (ferror(stdin)) {
		perror("fgets");
		return 2;
	}

	// All traces reach standard error before the total reaches standard
	// output. A trace that was not written, in this flush or before, left
	// the stream's error mark: that fails the run, yet the total is still
	// written. No message can be seen on the stream that failed.
	fflush(stderr);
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
