// halfsum, run as a user runs it: bytes in, exact bytes out, exit status.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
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

// Thousands of trace lines: the first that differs, not a diff of all, which
// would take gigabytes.
void expect_traces(const std::string &got, const std::string &want)
{
	std::vector<std::string> w = lines(want), g = lines(got);
	size_t k = 0;
	while (k < w.size() && k < g.size() && w[k] == g[k])
		k++;
	EXPECT_EQ(k < g.size() ? g[k] : "(no more lines)", k < w.size() ? w[k] : "(no more lines)")
		<< "trace line " << k + 1;
	EXPECT_EQ(got.size(), want.size());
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
		expect_traces(r.err, err);
	}
}

// A total within about 2^-32 of a half-millionth takes an exact way to its
// six decimals, as f * 10^6 in a double cannot tell which side of the half
// it lies on. A fraction f = m / 2^s lies d / 2^(s - 6) millionths above
// the half k + 1/2 when 15625 m = (2k + 1) 2^(s - 7) + d. For each place
// 2^-s of the total's lowest bit (with an integer part of 0, each binade of
// the fraction from [2^-21, 2^-20) to [1/2, 1); then integer parts below
// 2^14, whose lowest bits are coarser) the totals aimed at are: the
// multiples of 2^-s on either side of random halves and of the extreme
// ones (k = 999999 rounds up into the integer), and some further off, past
// what the exact way takes; and, for a table of small d, a k that gives it
// (two, of opposite parity) with the multiples next to it: d = 0 is a tie,
// rounded to even, and where |d| < 15625 only the bits of g, below the
// product's split at bit 26, tell the total from a tie. Rows of one mark,
// from the lowest weight up, take the total from one aim to the next, so
// that every sum on the way is exact; after some aims a mark at a position
// of 100 to 1022 adds nothing, and the total is traced again with a long
// denominator. Every trace is checked against printf's.
TEST(Halfsum, RoundsNearHalfMillionthsLikePrintf)
{
	std::mt19937_64 rng(41);
	std::string in = "h\n", err;
	char line[512];
	double z = 0;
	auto mark = [&](int i) {
		in += dots(static_cast<size_t>(i)) + "S\n";
		z += std::ldexp(1, -(i + 1));
		std::snprintf(line, sizeof line, "sadi, %.0f, %f\n", std::ldexp(1, i + 1), z);
		err += line;
	};
	// The integer part of x; b[i] is the bit 2^-(i+1) of its fraction.
	auto bits = [](double x, std::vector<int> &b) {
		auto w = static_cast<uint64_t>(x);
		double f = x - static_cast<double>(w);
		for (int i = 0; f > 0; i++)
			if (f >= std::ldexp(1, -(i + 1))) {
				b[static_cast<size_t>(i)] = 1;
				f -= std::ldexp(1, -(i + 1));
			}
		return w;
	};
	auto reach = [&](double t) {
		std::vector<int> a(1100), b(1100), d(1100);
		uint64_t units = bits(t, a) - bits(z, b);
		int borrow = 0;
		for (size_t i = d.size(); i-- > 0;) {
			int v = a[i] - b[i] - borrow;
			borrow = v < 0;
			d[i] = v & 1;
		}
		for (int i = static_cast<int>(d.size()); i-- > 0;)
			if (d[static_cast<size_t>(i)] != 0)
				mark(i);
		for (uint64_t u = 0; u < 2 * (units - static_cast<uint64_t>(borrow)); u++)
			mark(0);
		ASSERT_EQ(z, t) << "the rows do not reach the total aimed at";
	};
	// m / 2^s just below the half k + 1/2 millionths, and r = (2k + 1)
	// 2^(s - 7) - 15625 m.
	auto below = [](uint64_t k, int s, int64_t &r) {
		uint64_t q = (2 * k + 1) / 15625, rest = (2 * k + 1) % 15625;
		for (int p = 0; p < s - 7; p++) {
			q = 2 * q + (2 * rest >= 15625);
			rest = 2 * rest % 15625;
		}
		r = static_cast<int64_t>(rest);
		return q;
	};

	// The places of the lowest bit: 2^-s, for an integer part w.
	std::vector<std::pair<uint64_t, int>> places;
	for (int s = 53; s <= 73; s++)
		places.push_back({0, s});
	for (uint64_t w : {1, 2, 3, 5, 64, 1000, 4095, 8191, 16383})
		places.push_back({w, 53 - std::bit_width(w)});
	std::vector<double> aims;
	for (const auto &place : places) {
		uint64_t w = place.first;
		int s = place.second;
		// m / 2^s lies in the binade of 2^-(s - 52) when w is 0;
		// else it is below 1.
		uint64_t lo = w == 0 ? 1ULL << 52 : 1, hi = w == 0 ? 1ULL << 53 : 1ULL << s;
		auto klo = static_cast<uint64_t>(w == 0 ? std::ldexp(1e6, 52 - s) : 0);
		auto khi = static_cast<uint64_t>(w == 0 ? std::min(999999.0, std::ldexp(1e6, 53 - s)) : 999999);
		double reach_d = std::ldexp(1, s - 35);	// |d| past the exact way's
		auto aim = [&](uint64_t m, int64_t d) {
			if (m >= lo && m < hi && std::fabs(static_cast<double>(d)) <= reach_d)
				aims.push_back(static_cast<double>(w) + std::ldexp(static_cast<double>(m), -s));
		};
		std::vector<uint64_t> ks = {klo, khi};
		for (int n = 0; n < 3; n++)
			ks.push_back(klo + rng() % (khi - klo + 1));
		for (uint64_t k : ks) {
			int64_t r;
			uint64_t q = below(k, s, r);
			aim(q, -r);
			aim(q + 1, 15625 - r);
			for (int e = 0; e < 40; e += 3) {
				aim(q - (1ULL << e), -r - 15625 * (1LL << e));
				aim(q + 1 + (1ULL << e), 15625 - r + 15625 * (1LL << e));
			}
		}
		// 2k + 1 = -d / 2^(s - 7) mod 15625, made odd, plus a
		// multiple of 31250.
		uint64_t inv = 1;
		for (int p = 0; p < s - 7; p++)
			inv = inv * 7813 % 15625;
		for (int64_t d : {0, 1, -1, 2, -2, 3, -3, 5, -7, 16, -16, 100, -128, 1000, -1024, 7812, -7812}) {
			uint64_t a = static_cast<uint64_t>((15625 - d % 15625) % 15625) * inv % 15625;
			if (a % 2 == 0)
				a += 15625;
			if (2 * khi + 1 < a)
				continue;
			uint64_t vlo = 2 * klo + 1 > a ? (2 * klo + 1 - a + 31249) / 31250 : 0;
			uint64_t vhi = (2 * khi + 1 - a) / 31250;
			if (vlo > vhi)
				continue;
			uint64_t v = vlo + rng() % (vhi - vlo + 1);
			for (uint64_t u : {v, v + 1 <= vhi ? v + 1 : v - 1}) {
				if (u < vlo || u > vhi)
					continue;
				int64_t r;
				uint64_t m = below((a + 31250 * u - 1) / 2, s, r) + (d > 0);
				ASSERT_EQ(((r + d) % 15625 + 15625) % 15625, 0) << "d " << d;
				aim(m, d);
				aim(m - 1, d - 15625);
				aim(m + 1, d + 15625);
			}
		}
	}
	std::sort(aims.begin(), aims.end());
	aims.erase(std::unique(aims.begin(), aims.end()), aims.end());
	for (double t : aims) {
		reach(t);
		if (HasFatalFailure())
			return;
		if (rng() % 4 == 0)
			mark(static_cast<int>(100 + rng() % 923));
	}

	std::snprintf(line, sizeof line, "%.0f\n", std::ceil(z));
	Result r = run(prog, {"halfsum"}, file(in));
	EXPECT_EQ(r.out, line);
	EXPECT_EQ(r.status, 0);
	expect_traces(r.err, err);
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
