// halfsum: skips the first line of standard input, weighs every "S" of the
// later lines by its position (1/2 for a line's first byte, 1/4 for its
// second, ...), traces each weighed mark on standard error and writes the
// smallest integer not below the total to standard output.
#include <cmath>
#include <cstdio>

int
main()
{
	char buf[1024];		// one line read: up to 1023 bytes and a NUL
	char e[1 << 16];	// buffer for the traces on standard error
	double z = 0;		// running total over all rows
	double m;		// 2^(i+1): exact for every position a row can have
	int i;			// position within the current row

	// One write per trace line would dominate the run.
	setvbuf(stderr, e, _IOFBF, sizeof e);

	// The first line is skipped whatever it holds (its first 1023 bytes,
	// when it is longer). Every later read is a row of its own: the rest
	// of a line longer than 1023 bytes, and an unterminated last line.
	if (fgets(buf, sizeof buf, stdin) != nullptr) {
		while (fgets(buf, sizeof buf, stdin) != nullptr) {
			// A line feed, a carriage return or a NUL ends the row; the
			// NUL after the bytes read always does.
			m = 1;
			for (i = 0; buf[i] != '\n' && buf[i] != '\r' && buf[i] != '\0'; i++) {
				m *= 2;
				if (buf[i] == 'S') {
					z += 1 / m;
					fprintf(stderr, "sadi, %.0f, %f\n", m, z);
				}
			}
		}
	}
	// A failed read leaves nothing trustworthy in buf: stop, total unwritten.
	if (ferror(stdin)) {
		perror("fgets");
		fflush(stderr);
		return 2;
	}

	// All traces reach standard error before the total reaches standard
	// output. "%.0f" writes integral values exactly, beyond 2^31 - 1 too.
	fflush(stderr);
	printf("%.0f\n", ceil(z));
	if (fclose(stdout) != 0) {
		perror("fclose");
		fflush(stderr);
		return 3;
	}
	return 0;
}
