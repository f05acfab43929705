// Writes the benchmark inputs to standard output from a fixed seed, so every
// run measures the same bytes.
//
//   gen marks BYTES PERCENT   header line, then rows of 10-80 bytes of "." and
//                             "S", PERCENT % of them "S"
//   gen words BYTES           lowercase words of 1-20 letters, one per line
//   gen line BYTES            one line of lowercase letters
//   gen short LINES           lines of 1-2 lowercase letters
//   gen grid BYTES COUNT      rows of COUNT integers, blank-separated
//   gen rows LINES            rows of one integer
//   gen row COUNT             one row of COUNT integers
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

int main(int argc, char **argv)
{
	if (argc < 3) {
		std::fprintf(stderr, "usage: gen KIND SIZE [ARG]\n");
		return 1;
	}
	std::mt19937_64 rng(20261220);
	std::string kind = argv[1];
	unsigned long long size = std::strtoull(argv[2], nullptr, 10);
	unsigned long long arg = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 0;
	std::string out;
	unsigned long long made = 0;
	auto flush = [&](bool last) {
		if (out.size() >= (1 << 20) || last) {
			std::fwrite(out.data(), 1, out.size(), stdout);
			out.clear();
		}
	};
	auto letter = [&] { return static_cast<char>('a' + rng() % 26); };
	auto number = [&] {
		long long v = static_cast<long long>(rng() % 2000000001ULL) - 1000000000;
		// Mostly short numbers, as in real tables, some of full width.
		if (rng() % 4 != 0)
			v %= 100000;
		return std::to_string(v);
	};

	if (kind == "marks") {
		out += "header\n";
		while (made < size) {
			size_t n = 10 + rng() % 71;
			for (size_t k = 0; k < n; k++)
				out += rng() % 100 < arg ? 'S' : '.';
			out += '\n';
			made += n + 1;
			flush(false);
		}
	} else if (kind == "words") {
		while (made < size) {
			size_t n = 1 + rng() % 20;
			for (size_t k = 0; k < n; k++)
				out += letter();
			out += '\n';
			made += n + 1;
			flush(false);
		}
	} else if (kind == "line") {
		for (; made < size; made++) {
			out += letter();
			flush(false);
		}
		out += '\n';
	} else if (kind == "short") {
		for (; made < size; made++) {
			out += letter();
			if (rng() % 2)
				out += letter();
			out += '\n';
			flush(false);
		}
	} else if (kind == "grid") {
		while (made < size) {
			std::string row;
			for (unsigned long long k = 0; k < arg; k++)
				row += (k ? " " : "") + number();
			row += '\n';
			made += row.size();
			out += row;
			flush(false);
		}
	} else if (kind == "rows") {
		for (; made < size; made++) {
			out += number() + "\n";
			flush(false);
		}
	} else if (kind == "row") {
		for (; made < size; made++) {
			out += (made ? " " : "") + number();
			flush(false);
		}
		out += '\n';
	} else {
		std::fprintf(stderr, "gen: unknown kind %s\n", kind.c_str());
		return 1;
	}
	flush(true);
	return std::fclose(stdout) == 0 ? 0 : 1;
}
