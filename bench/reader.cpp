// The cost of wordmask's line reader alone, for the benchmark: the reads
// wordmask makes (its stdin buffer, fgets_unlocked into the pattern's length
// plus two, the rest of a longer line skipped the same way), with nothing
// compared and nothing written. Timed beside wordmask, it shows how much of
// wordmask's time is reading.
//
//   reader PATTERN < input
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char **argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: reader PATTERN < input\n");
		return 1;
	}
	setvbuf(stdin, static_cast<char *>(std::malloc(1 << 18)), _IOFBF, 1 << 18);
	int l = static_cast<int>(std::strlen(argv[1]));
	std::vector<char> buf(l + 2);
	char rest[1 << 16];
	bool longer = false;	// the line being read is longer than the pattern
	for (;;) {
		char *d = longer ? rest : buf.data();
		int n = longer ? static_cast<int>(sizeof rest) : l + 2;
		if (fgets_unlocked(d, n, stdin) == nullptr || feof_unlocked(stdin))
			break;
		if (longer) {
			longer = std::memchr(rest, '\n', sizeof rest - 1) == nullptr;
			continue;
		}
		// The line feed, if the piece has one, ends the line.
		int i = 0;
		while (i <= l && buf[i] != '\n')
			i++;
		if (i <= l)
			continue;
		// Up to 64 more bytes one by one, then blocks of the rest.
		int j = 0, k;
		while (j < 64 && (k = getc_unlocked(stdin)) != '\n' && k != EOF)
			j++;
		longer = j == 64;
	}
	return ferror_unlocked(stdin) ? 2 : 0;
}
