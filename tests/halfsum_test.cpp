// halfsum, run as a user runs it: bytes in, exact bytes out, exit status.
#include "harness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string prog = PROGRAM;

std::string dots(size_t n) { return std::string(n, '.'); }

// The traces of a row of 21 marks after a total of w: the fraction climbs to
// 1 - 2^-21, which six decimals round up into the next integer.
std::string ladder(int w)
{
	const char *decimals[] = {"500000", "750000", "875000", "937500", "968750", "984375", "992188",
				  "996094", "998047", "999023", "999512", "999756", "999878", "999939",
				  "999969", "999985", "999992", "999996", "999998", "999999"};
	std::string s;
	for (int k = 0; k < 20; k++)
		s += "sadi, " + std::to_string(2 << k) + ", " + std::to_string(w) + "." + decimals[k] + "\n";
	return s + "sadi, 2097152, " + std::to_string(w + 1) + ".000000\n";
}

// The exact decimals of 2^1022 and 2^1023, the denominators of positions
// 1021 and 1022.
const std::string two1022 =
	"44942328371557897693232629769725618340449424473557664318357520289433168951375240783177119330601884005280028469967848339414697442203604155623211857659868531094441973356216371319075554900311523529863270738021251442209537670585615720368478277635206809290837627671146574559986811484619929076208839082406056034304";
const std::string two1023 =
	"89884656743115795386465259539451236680898848947115328636715040578866337902750481566354238661203768010560056939935696678829394884407208311246423715319737062188883946712432742638151109800623047059726541476042502884419075341171231440736956555270413618581675255342293149119973622969239858152417678164812112068608";

struct Case {
	const char *name;
	std::string in, out, err;
};

Result weigh(const std::string &in) { return run(prog, {"halfsum"}, bytes(in)); }

class HalfsumSharded : public Sharded {};

TEST_P(HalfsumSharded, WeighsMarksByPosition)
{
	const Case cases[] = {
		{"worked example", "2\nS.S\nSS\n", "2\n",
		 "sadi, 2, 0.500000\nsadi, 8, 0.625000\nsadi, 2, 1.125000\nsadi, 4, 1.375000\n"},
		{"empty input", "", "0\n", ""},
		{"only a header full of marks", "SSSS\n", "0\n", ""},
		{"header without line feed", "SSSS", "0\n", ""},
		{"integral total is not raised", "h\nS\nS\n", "1\n", "sadi, 2, 0.500000\nsadi, 2, 1.000000\n"},
		{"total carries across rows", "h\nS\nS\nS\n", "2\n",
		 "sadi, 2, 0.500000\nsadi, 2, 1.000000\nsadi, 2, 1.500000\n"},
		{"second position", "h\n.S\n", "1\n", "sadi, 4, 0.250000\n"},
		{"lowercase s is no mark", "h\ns\n", "0\n", ""},
		{"row without marks", "h\n..x..\n\n", "0\n", ""},
		{"CRLF line end", "h\r\nS\r\n", "1\n", "sadi, 2, 0.500000\n"},
		{"carriage return ends the row", "h\nS\rS\n", "1\n", "sadi, 2, 0.500000\n"},
		{"carriage return alone does not end the line", "h\rS\nS\n", "1\n", "sadi, 2, 0.500000\n"},
		{"NUL ends the row", std::string("h\nS\0S\n", 6), "1\n", "sadi, 2, 0.500000\n"},
		{"header of 1024 marks", std::string(1024, 'S') + "\n", "1\n", "sadi, 2, 0.500000\n"},
		{"1023-byte read splits a row", "h\n" + dots(1023) + "S\n", "1\n", "sadi, 2, 0.500000\n"},
		{"1022 bytes and a line feed fit one read", "h\n" + dots(1021) + "S\n", "1\n",
		 "sadi, " + two1022 + ", 0.000000\n"},
		{"position 29 is the last int denominator", "h\n" + dots(29) + "S\n", "1\n",
		 "sadi, 1073741824, 0.000000\n"},
		{"position 30", "h\n" + dots(30) + "S\n", "1\n", "sadi, 2147483648, 0.000000\n"},
		{"position 31", "h\n" + dots(31) + "S\n", "1\n", "sadi, 4294967296, 0.000000\n"},
		{"position 1022", "h\n" + dots(1022) + "S\n", "1\n", "sadi, " + two1023 + ", 0.000000\n"},
		// From position 21 on, a total is under half a millionth, and
		// its six decimals are found by a shorter way.
		{"position 63", "h\n" + dots(63) + "S\n", "1\n", "sadi, 18446744073709551616, 0.000000\n"},
		{"position 75", "h\n" + dots(75) + "S\n", "1\n", "sadi, 75557863725914323419136, 0.000000\n"},
		{"position 128", "h\n" + dots(128) + "S\n", "1\n",
		 "sadi, 680564733841876926926749214863536422912, 0.000000\n"},
		// 1/128 is a tie at six decimals, rounded to even. Any bit above
		// it rounds it up, down to the lowest that the total holds:
		// 2^-52 after an integer part of 1, 2^-59 with none (52 bits
		// below 1/128).
		{"a tie rounds to even", "h\n" + dots(6) + "S\n", "1\n", "sadi, 128, 0.007812\n"},
		{"the 53rd bit of the fraction breaks a tie", "h\n" + dots(6) + "S" + dots(45) + "S\n", "1\n",
		 "sadi, 128, 0.007812\nsadi, 9007199254740992, 0.007813\n"},
		{"the last bit without an integer part breaks a tie", "h\n" + dots(6) + "S" + dots(51) + "S\n", "1\n",
		 "sadi, 128, 0.007812\nsadi, 576460752303423488, 0.007813\n"},
		{"the last bit after an integer part breaks a tie", "h\nS\nS\n" + dots(6) + "S" + dots(44) + "S\n", "2\n",
		 "sadi, 2, 0.500000\nsadi, 2, 1.000000\nsadi, 128, 1.007812\nsadi, 4503599627370496, 1.007813\n"},
		{"six decimals round up to 1", "h\n" + std::string(21, 'S') + "\n", "1\n", ladder(0)},
		{"six decimals round up to 2", "h\nS\nS\n" + std::string(21, 'S') + "\n", "2\n",
		 "sadi, 2, 0.500000\nsadi, 2, 1.000000\n" + ladder(1)},
		{"unterminated last row is weighed", "h\nS", "1\n", "sadi, 2, 0.500000\n"},
		{"unterminated remainder after a full read", "h\n" + dots(1023) + ".S", "1\n",
		 "sadi, 4, 0.250000\n"},
	};
	for (size_t t = 0; t < std::size(cases); t++) {
		if (!mine(t))
			continue;
		SCOPED_TRACE(cases[t].name);
		Result r = weigh(cases[t].in);
		EXPECT_RUN(r, cases[t].out, cases[t].err, 0);
	}
}

INSTANTIATE_TEST_SUITE_P(Halfsum, HalfsumSharded, testing::Range(0, kShards));

// Every position of a full read carries a mark: 1023 trace lines, and a total
// that ends at 1 once the halves no longer change a double.
TEST(Halfsum, FullReadOfMarks)
{
	Result r = weigh("h\n" + std::string(1023, 'S') + "\n");
	EXPECT_EQ(r.out, "1\n");
	EXPECT_EQ(r.status, 0);
	size_t lines = 0, last = 0;
	for (size_t k = 0; k < r.err.size(); k++)
		if (r.err[k] == '\n') {
			lines++;
			last = k;
		}
	EXPECT_EQ(lines, 1023u);
	EXPECT_EQ(r.err.substr(0, 36), "sadi, 2, 0.500000\nsadi, 4, 0.750000\n");
	EXPECT_EQ(r.err.substr(r.err.rfind('\n', last - 1) + 1), "sadi, " + two1023 + ", 1.000000\n");
}

TEST(Halfsum, ArgumentsAreIgnored)
{
	Result r = run(prog, {"halfsum", "-x", "y"}, bytes("h\nS\n"));
	EXPECT_RUN(r, "1\n", "sadi, 2, 0.500000\n", 0);
	r = run(prog, {}, bytes("h\nS\n"), {.argc0 = true});
	EXPECT_RUN(r, "1\n", "sadi, 2, 0.500000\n", 0);
}

TEST(Halfsum, RegularFileInput)
{
	Result r = run(prog, {"halfsum"}, file("2\nS.S\nSS\n"));
	EXPECT_RUN(r, "2\n", "sadi, 2, 0.500000\nsadi, 8, 0.625000\nsadi, 2, 1.125000\nsadi, 4, 1.375000\n", 0);
}

// With 2>&1 the traces come before the total.
TEST(Halfsum, TracesPrecedeTotal)
{
	Result r = run(prog, {"halfsum"}, bytes("h\nS\nSS\n"), {.out = merged});
	EXPECT_RUN(r, "", "sadi, 2, 0.500000\nsadi, 2, 1.000000\nsadi, 4, 1.250000\n2\n", 0);
}

TEST(Halfsum, ReadFailures)
{
	Result r = run(prog, {"halfsum"}, path("/"));
	EXPECT_RUN(r, "", perror_text("fgets", EISDIR), 2);
	r = run(prog, {"halfsum"}, closed);
	EXPECT_RUN(r, "", perror_text("fgets", EBADF), 2);
	r = run(prog, {"halfsum"}, nonblock);
	EXPECT_RUN(r, "", perror_text("fgets", EAGAIN), 2);
}

// A total or a trace that was not written fails the run with status 3. The
// total is still written when standard error fails, and a message comes
// only where standard error works. A terminal whose other side has gone
// fails the write of the total at its line feed, inside printf, and the
// close then has nothing left to write. The traces go to standard error
// in blocks of 256 KiB: past the first, its writes fail while the traces
// are made, not only at the end.
TEST(Halfsum, WriteFailures)
{
	const std::string trace = "sadi, 2, 0.500000\n";
	std::string many = "h\n", traces;
	for (int k = 1; k <= 20000; k++) {
		many += "S\n";
		char line[64];
		std::snprintf(line, sizeof line, "sadi, 2, %f\n", k * 0.5);
		traces += line;
	}
	const struct {
		const char *name;
		std::string in;
		Options opt;
		std::string out, err;
		int status;
	} cases[] = {
		{"stdout /dev/full", "h\nS\n", {.out = full}, "", trace + perror_text("fclose", ENOSPC), 3},
		{"stdout closed", "h\nS\n", {.out = shut}, "", trace + perror_text("fclose", EBADF), 3},
		{"stdout a hung-up terminal", "h\nS\n", {.out = hungup}, "", trace + perror_text("printf", EIO), 3},
		{"stderr /dev/full", "h\nS\n", {.err = full}, "1\n", "", 3},
		{"stderr closed", "h\nS\n", {.err = shut}, "1\n", "", 3},
		{"stderr a hung-up terminal", "h\nS\n", {.err = hungup}, "1\n", "", 3},
		{"stderr reader gone, SIGPIPE ignored", "h\nS\n", {.err = widowed, .sigpipe_ignored = true}, "1\n", "", 3},
		{"stderr /dev/full past a block", many, {.err = full}, "10000\n", "", 3},
		{"stderr closed, nothing traced", "h\n.\n", {.err = shut}, "0\n", "", 0},
		{"stderr /dev/full, nothing traced", "h\n", {.err = full}, "0\n", "", 0},
		{"stdout /dev/full, many traces", many, {.out = full}, "", traces + perror_text("fclose", ENOSPC), 3},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Result r = run(prog, {"halfsum"}, bytes(c.in), c.opt);
		EXPECT_RUN(r, c.out, c.err, c.status);
	}
}

// The traces and the total are formatted without printf; they must be the
// bytes printf gives. Random rows, each mark traced as printf would trace it:
// low positions only (totals in 1/128ths, ties at six decimals), high
// positions only (tiny totals, denominators far beyond 2^30), and a mix.
// Then totals just above a tie: from an odd number of 128ths, rows of one
// mark at 52, 52, 51, ..., 7 put one bit 2^-53, 2^-52, ..., 2^-8 above it,
// which must round up whether the 128ths are odd or even; the bit passes
// every place of the fraction, on both sides of the 26 bits that the
// formatting splits it at. A mark at 6 then makes the next odd 128th, and a
// mark at 0 after each run raises the integer part, which pushes the
// deepest bits out of the double.
TEST(Halfsum, FormatsLikePrintf)
{
	std::mt19937 rng(7);
	char line[512];
	for (int kind = 0; kind < 4; kind++) {
		std::string in = "header\n", err;
		double z = 0;
		auto mark = [&](std::string &row, int i) {
			row[static_cast<size_t>(i)] = 'S';
			z += std::ldexp(1, -(i + 1));
			std::snprintf(line, sizeof line, "sadi, %.0f, %f\n", std::ldexp(1, i + 1), z);
			err += line;
		};
		for (int row = 0; kind < 3 && row < (kind == 1 ? 200 : 4000); row++) {
			int lo = kind == 1 ? 1010 : 0, hi = kind == 0 ? 7 : kind == 1 ? 1022 : 90;
			int len = lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
			std::string r(static_cast<size_t>(len), '.');
			for (int i = kind == 1 ? 20 : 0; i < len; i++)
				if (rng() % 3 == 0)
					mark(r, i);
			in += r + "\n";
		}
		for (int run = 0; kind == 3 && run < 200; run++) {
			for (int i : {6, 52}) {
				std::string r(static_cast<size_t>(i + 1), '.');
				mark(r, i);
				in += r + "\n";
			}
			for (int i = 52; i >= 7; i--) {
				std::string r(static_cast<size_t>(i + 1), '.');
				mark(r, i);
				in += r + "\n";
			}
			std::string r = ".";
			mark(r, 0);
			in += r + "\n";
		}
		std::snprintf(line, sizeof line, "%.0f\n", std::ceil(z));
		SCOPED_TRACE(kind);
		Result r = run(prog, {"halfsum"}, file(in));
		EXPECT_EQ(r.out, line);
		EXPECT_EQ(r.status, 0);
		// Thousands of lines: the first that differs, not a diff of all,
		// which would take gigabytes.
		std::vector<std::string> want = lines(err), got = lines(r.err);
		size_t k = 0;
		while (k < want.size() && k < got.size() && want[k] == got[k])
			k++;
		EXPECT_EQ(k < got.size() ? got[k] : "(no more lines)", k < want.size() ? want[k] : "(no more lines)")
			<< "trace line " << k + 1;
		EXPECT_EQ(r.err.size(), err.size());
	}
}

// A total past 2^31 - 1 takes more than 2^32 rows (8 GB of input and hours
// of traces), so it runs only when HALFSUM_LARGE is set.
TEST(Halfsum, LargeTotalIsExact)
{
	if (std::getenv("HALFSUM_LARGE") == nullptr)
		GTEST_SKIP() << "set HALFSUM_LARGE=1 to run";
	// A header and 2^32 + 2 rows of one mark: 2^31 + 1.
	Result r = run("/bin/sh", {"sh", "-c", "yes S | head -n 4294967299 | '" + prog + "' 2>/dev/null"}, closed);
	EXPECT_RUN(r, "2147483649\n", "", 0);
}

} // namespace
