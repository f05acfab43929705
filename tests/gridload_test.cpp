// gridload, run as a user runs it: a file in, exact bytes on standard error
// and standard output, exit status.
#include "harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>

namespace {

const std::string prog = PROGRAM;

// The table is never released (the exit releases it), so the sanitizer
// build's leak check would report it on every run; a preloaded library needs
// the sanitizer runtime's link-order check off. A release build ignores this.
Result load(const std::string &path, Options opt = {})
{
	opt.env.insert(opt.env.begin(), "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0");
	return run(prog, {"gridload", path}, bytes(""), opt);
}

std::string repeat(const std::string &s, size_t n)
{
	std::string t;
	t.reserve(s.size() * n);
	while (n-- > 0)
		t += s;
	return t;
}

// "berem vrstico\n" once per row.
std::string progress(size_t rows) { return repeat("berem vrstico\n", rows); }

Options preload(const std::string &so) { return {.env = {"LD_PRELOAD=" + so}}; }

struct Case {
	const char *name;
	std::string in, err;
};

class GridloadSharded : public Sharded {};

TEST_P(GridloadSharded, LoadsRows)
{
	const std::string big60 = std::string(60, '9');
	const std::string pass60 = "2147483647" + std::string(50, '0');	// 60 digits
	const Case cases[] = {
		{"two rows", "1 2 3\n-4 5\n", progress(2) + "1 2 3 \n-4 5 \n"},
		{"one number", "7\n", progress(1) + "7 \n"},
		{"leading plus", "+7\n", progress(1) + "7 \n"},
		{"tab separates", "1\t2\n", progress(1) + "1 2 \n"},
		{"any white space separates", "1 \t\v\f 2\n", progress(1) + "1 2 \n"},
		{"a sign after a number begins the next", "3-4\n3+4\n", progress(2) + "3 -4 \n3 4 \n"},
		{"leading zeros are base 10", "010 -007 +00\n", progress(1) + "10 -7 0 \n"},
		{"minus zero", "-0\n", progress(1) + "0 \n"},
		{"blank lines add no rows", "\n\n1\n\n \n\t\n2\n\n", progress(2) + "1 \n2 \n"},
		{"blank before the line feed joins lines", "1 \n2\n", progress(1) + "1 2 \n"},
		{"carriage return joins lines", "1\r\n2\n", progress(1) + "1 2 \n"},
		{"CRLF file is one row", "1 2\r\n3\r\n4\r\n", progress(1) + "1 2 3 4 \n"},
		{"joined lines end at a bare line feed", "1 \n2\n3\n", progress(2) + "1 2 \n3 \n"},
		{"rows of varying length", "1\n2 3 4 5 6\n7 8\n", progress(3) + "1 \n2 3 4 5 6 \n7 8 \n"},
		{"32-bit ends are exact", "2147483647 -2147483648\n", progress(1) + "2147483647 -2147483648 \n"},
		{"one past the ends clamps", "2147483648 -2147483649\n", progress(1) + "2147483647 -2147483648 \n"},
		{"60 digits clamp", big60 + " -" + big60 + " +" + big60 + "\n", progress(1) + "2147483647 -2147483648 2147483647 \n"},
		// Digits that reach 2147483647 exactly and go on: the value must
		// still grow past it, or the minus would give -2147483647.
		{"digits pass 2147483647 exactly", "21474836470 -21474836470 " + pass60 + " -" + pass60 + "\n",
		 progress(1) + "2147483647 -2147483648 2147483647 -2147483648 \n"},
		{"60 zeros and a digit", std::string(60, '0') + "5\n", progress(1) + "5 \n"},
		{"reading goes on after a clamped number", big60 + "-3\n-" + big60 + "+4\n",
		 progress(2) + "2147483647 -3 \n-2147483648 4 \n"},
		{"last number without a line feed", "1 2\n3", progress(2) + "1 2 \n3 \n"},
		{"only a number, no line feed", "-12", progress(1) + "-12 \n"},
		{"trailing blank", "1 2 ", progress(1) + "1 2 \n"},
		{"trailing blank lines", "1\n\n\n", progress(1) + "1 \n"},
		{"trailing blank before the last line feed", "1\n2 \n", progress(2) + "1 \n2 \n"},
		{"trailing carriage return", "1\r\n", progress(1) + "1 \n"},
		{"only white space", " \n\t\r\n\n", ""},
		{"a line feed alone", "\n", ""},
	};
	for (size_t t = 0; t < std::size(cases); t++) {
		if (!mine(t))
			continue;
		SCOPED_TRACE(cases[t].name);
		Result r = load(fixture("rows", cases[t].in));
		EXPECT_RUN(r, "", cases[t].err, 0);
	}
}

// The first place where no number starts stops the run: its line is named,
// progress lines already written stay, nothing is echoed.
TEST(Gridload, NoNumber)
{
	const Case cases[] = {
		{"a letter", "x\n", "ni števila v vrstici 1\n"},
		{"a letter on line 3", "1\n2\nabc\n", progress(2) + "ni števila v vrstici 3\n"},
		{"the dot of 1.5", "1.5\n", "ni števila v vrstici 1\n"},
		{"the x of 3x", "7\n3x\n", progress(1) + "ni števila v vrstici 2\n"},
		{"a lone minus", "1 - 2\n", "ni števila v vrstici 1\n"},
		{"a lone plus before a line feed", "1\n2 +\n3\n", progress(1) + "ni števila v vrstici 2\n"},
		{"two signs", "--1\n", "ni števila v vrstici 1\n"},
		// Only "+" and "-" may stand right before a digit.
		{"a bracket before a digit", "(5\n", "ni števila v vrstici 1\n"},
		{"a comma between digits", "1,2\n", "ni števila v vrstici 1\n"},
		{"a sign at the end of the contents", "1\n-", progress(1) + "ni števila v vrstici 2\n"},
		{"after blank lines", "1\n\n\n\n  #\n", progress(1) + "ni števila v vrstici 5\n"},
		{"in a joined row", "1 \n2 \n3 y\n", "ni števila v vrstici 3\n"},
		{"after CRLF lines", "1\r\n2\r\n?\r\n", "ni števila v vrstici 3\n"},
		{"a NUL byte", std::string("1\n\0\n", 4), progress(1) + "ni števila v vrstici 2\n"},
		{"a UTF-8 minus", "\xe2\x88\x92" "1\n", "ni števila v vrstici 1\n"},
		// Only line feeds count, the file's first byte included: not a
		// tab, which lies below a line feed by size, nor a carriage
		// return without a line feed after it, nor the offending byte
		// itself, a NUL byte (above) or the first byte of "č", negative
		// where char is signed.
		{"a tab is no line", "1\t2\nx", progress(1) + "ni števila v vrstici 2\n"},
		{"a carriage return is no line", "1\r2\nx", progress(1) + "ni števila v vrstici 2\n"},
		{"a UTF-8 letter is no line", "1 2\nč5\n", progress(1) + "ni števila v vrstici 2\n"},
		{"a line feed as the first byte", "\n1\nx", progress(1) + "ni števila v vrstici 3\n"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Result r = load(fixture("bad", c.in));
		EXPECT_RUN(r, "", c.err, 5);
	}
}

// Files of exactly one and two pages, with an inaccessible page right after
// the mapping: the contents end in digits, in white space, in CR LF, or in a
// sign, and nothing past the end may be read.
TEST_P(GridloadSharded, PageSizedFiles)
{
	const std::string guard = GUARDPAGE_SHIM;
	struct Tail {
		const char *in;
		std::string err;	// what the last row adds to the echo
		int status;
	};
	const Tail tails[] = {
		{"42", "42 \n", 0},
		{"-42", "-42 \n", 0},
		{"42\n", "42 \n", 0},
		{"42 ", "42 \n", 0},
		{"42\n\n\n", "42 \n", 0},
		{"42\r\n", "42 \n", 0},
		{"42\t \n \r\n", "42 \n", 0},
		{"-", "", 5},
		{"+", "", 5},
		{"4x", "", 5},
	};
	size_t n = 0;	// the case's number, for its shard
	for (size_t size : {4096u, 8192u}) {
		for (const Tail &t : tails) {
			if (!mine(n++))
				continue;
			SCOPED_TRACE(std::to_string(size) + " bytes ending in " + visible(t.in));
			// Rows of "1" fill the rest, after a blank when an odd
			// number of bytes is left.
			std::string tail = t.in;
			size_t fill = size - tail.size();
			std::string in = std::string(fill % 2, ' ') + repeat("1\n", fill / 2) + tail;
			ASSERT_EQ(in.size(), size);
			Result r = load(fixture("page", in), preload(guard));
			size_t rows = fill / 2;
			if (t.status == 0)
				EXPECT_RUN(r, "", progress(rows + 1) + repeat("1 \n", rows) + t.err, 0);
			else
				EXPECT_RUN(r, "", progress(rows) + "ni števila v vrstici " + std::to_string(rows + 1) + "\n", 5);
		}
		if (!mine(n++))
			continue;
		SCOPED_TRACE(std::to_string(size) + " bytes of white space");
		Result r = load(fixture("page", repeat(" \n", size / 2)), preload(guard));
		EXPECT_RUN(r, "", "", 0);
		r = load(fixture("page", std::string(size, '7')), preload(guard));
		EXPECT_RUN(r, "", progress(1) + "2147483647 \n", 0);
	}
}

INSTANTIATE_TEST_SUITE_P(Gridload, GridloadSharded, testing::Range(0, kShards));

// Rows of random values with varied separators, signs and leading zeros; the
// echo gives back each value. Seed and size are fixed.
TEST(Gridload, RandomRows)
{
	std::mt19937 gen(4);
	std::uniform_int_distribution<int> value(INT_MIN, INT_MAX), small(-1000, 1000), count(1, 20), pick(0, 9);
	const char *seps[] = {" ", "\t", "  ", " \t ", "\v", "\f", "\r"};
	std::string in, echo;
	const size_t rows = 3000;
	for (size_t k = 0; k < rows; k++) {
		if (pick(gen) == 0)
			in += "\n \n";	// blank lines between rows
		int n = count(gen);
		for (int i = 0; i < n; i++) {
			int v = pick(gen) < 5 ? value(gen) : small(gen);
			std::string digits = std::to_string(v < 0 ? -static_cast<long long>(v) : v);
			if (i > 0 && v < 0 && pick(gen) == 0)
				;	// a minus needs no separator
			else if (i > 0)
				in += seps[pick(gen) % 7];
			in += v < 0 ? "-" : pick(gen) == 0 ? "+" : "";
			in += std::string(pick(gen) == 0 ? pick(gen) : 0, '0') + digits;
			echo += std::to_string(v) + " ";
		}
		in += "\n";
		echo += "\n";
	}
	Result r = load(fixture("random", in));
	EXPECT_RUN(r, "", progress(rows) + echo, 0);
}

TEST(Gridload, Usage)
{
	Result r = run(prog, {"gridload"}, bytes(""));
	EXPECT_RUN(r, "", "uporaba: gridload polje.txt\n", 1);
	r = run(prog, {"./gl", "a", "b"}, bytes(""));
	EXPECT_RUN(r, "", "uporaba: ./gl polje.txt\n", 1);
	r = run(prog, {""}, bytes(""));
	EXPECT_RUN(r, "", "uporaba:  polje.txt\n", 1);
	r = run(prog, {}, bytes(""), {.argc0 = true});
	EXPECT_RUN(r, "", "uporaba: tamvik polje.txt\n", 1);
}

TEST(Gridload, FileFailures)
{
	Result r = load(scratch() + "/does-not-exist");
	EXPECT_RUN(r, "", perror_text("open", ENOENT), 2);
	r = load(fixture("empty", ""));
	EXPECT_RUN(r, "", perror_text("mmap", EINVAL), 4);
	r = load(scratch());
	EXPECT_RUN(r, "", perror_text("mmap", ENODEV), 4);
	r = load("/dev/null");
	EXPECT_RUN(r, "", perror_text("mmap", EINVAL), 4);
}

// One row of 8 Mi numbers: the 16 MiB file maps within a 32 MiB address
// space, but its 32 MiB row cannot be had there. The row never ends, so no
// progress line comes before the message.
TEST(Gridload, TableOutOfMemory)
{
#ifdef HARNESS_ASAN
	// AddressSanitizer reserves terabytes of shadow memory, so no address
	// space limit lets it start; its own allocation cap works only in whole
	// MiB, and its realloc copies every time, so one-entry growth to a MiB
	// takes minutes there.
	GTEST_SKIP() << "needs an address space limit, which AddressSanitizer cannot run under";
#endif
	if (under_emulator())
		GTEST_SKIP() << "needs an address space limit, which would bind the emulator, not the program";
	std::string path = fixture("row", repeat("1 ", 8u << 20) + "\n");
	Result r = load(path, {.address_space = 32ul << 20});
	EXPECT_RUN(r, "", perror_text("realloc", ENOMEM), 6);
	// With every symbol bound at start, perror's first call grows the
	// stack instead of the dynamic linker's earlier ones: the message must
	// still come, not a SIGSEGV (it did in about half such runs while the
	// mapping was still held at the failure).
	for (int k = 0; k < 8; k++) {
		r = load(path, {.env = {"LD_BIND_NOW=1"}, .address_space = 32ul << 20});
		EXPECT_RUN(r, "", perror_text("realloc", ENOMEM), 6);
	}
	// The same file loads without the limit.
	r = load(path);
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err.size(), 14 + (2u << 23) + 1);
}

// Many rows of one number: the table of rows grows by an entry per row while
// each row takes a small block of its own, and which of them finds the room
// used up depends on the limit: over a range of limits both do. Every run
// ends at the failure, its progress lines before the message.
TEST(Gridload, RowsOutOfMemory)
{
#ifdef HARNESS_ASAN
	GTEST_SKIP() << "needs an address space limit, which AddressSanitizer cannot run under";
#endif
	if (under_emulator())
		GTEST_SKIP() << "needs an address space limit, which would bind the emulator, not the program";
	const size_t rows = 1u << 20;
	const std::string path = fixture("short-rows", repeat("1\n", rows));
	const std::string message = perror_text("realloc", ENOMEM);
	for (unsigned long kib = 16 << 10; kib < 32 << 10; kib += 512) {
		SCOPED_TRACE(std::to_string(kib) + " KiB of address space");
		Result r = load(path, {.address_space = kib << 10});
		// Compared in parts: a diff of megabytes would not fit in memory.
		size_t done = (r.err.size() - std::min(r.err.size(), message.size())) / progress(1).size();
		EXPECT_GT(done, 0u);
		EXPECT_LT(done, rows);
		EXPECT_TRUE(r.err.compare(0, done * progress(1).size(), progress(done)) == 0) << "progress lines";
		EXPECT_EQ(visible(r.err.substr(done * progress(1).size())), visible(message));
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.status, 6);
	}
}

// Sparse files of about 4 GiB, the bytes given and then NUL bytes, which
// take no room on disk. Where the programs' size_t has 32 bits, a file of
// 2^32 + 2 bytes does not fit a mapping's length: it is refused before it
// is mapped, where cut to 32 bits it would map the first 2 bytes and load
// one row. One of 2^32 - 1 bytes, SIZE_MAX there, fits, and its mapping
// fails with the system's own error, as no 32-bit address space holds it.
// Where size_t has 64 bits, each file maps whole, and the first NUL byte is
// no number.
TEST(Gridload, SparseFiles)
{
	struct Outcome {
		std::string err;
		int status;
	};
	const struct {
		long long size;
		std::string start;
		Outcome narrow, wide;	// where size_t has 32 bits, and where 64
	} cases[] = {
		{(1ll << 32) + 2, "7\n", {perror_text("mmap", EOVERFLOW), 4},
		 {"berem vrstico\nni števila v vrstici 2\n", 5}},
		{(1ll << 32) - 1, "", {perror_text("mmap", ENOMEM), 4}, {"ni števila v vrstici 1\n", 5}},
	};
	const std::string path = scratch() + "/sparse";
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.size) + " bytes");
		int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		ASSERT_NE(fd, -1);
		bool made = write(fd, c.start.data(), c.start.size()) == static_cast<ssize_t>(c.start.size()) &&
			    ftruncate(fd, c.size) == 0;
		close(fd);
		if (!made) {
			std::remove(path.c_str());
			GTEST_SKIP() << "the file system of " << scratch() << " holds no sparse file of 4 GiB";
		}
		Result r = load(path);
		std::remove(path.c_str());
		const Outcome &o = PROGRAM_SIZE_BITS < 64 ? c.narrow : c.wide;
		EXPECT_RUN(r, "", o.err, o.status);
	}
}

TEST(Gridload, FstatFails)
{
	Result r = load(fixture("one", "1\n"), preload(FAILFSTAT_SHIM));
	EXPECT_RUN(r, "", perror_text("fstat", EIO), 3);
}

// Line numbers past 2^31 and past 2^32: "5", a line feed, that many more
// line feeds and a letter, 2 and 4 GiB. Opt-in: each file takes seconds to
// write and to read. Where the programs' size_t has 32 bits, the 4 GiB file
// is refused before it is mapped, and the 2 GiB one may find no room in the
// address space: then its mapping fails with the system's message.
TEST(Gridload, LineNumbersPast32Bits)
{
	if (std::getenv("GRIDLOAD_LARGE") == nullptr)
		GTEST_SKIP() << "set GRIDLOAD_LARGE=1 to run (writes files of 2 and 4 GiB)";
	const unsigned long long size_max = ~0ull >> (64 - PROGRAM_SIZE_BITS);
	const std::string path = scratch() + "/lines";
	const std::string block(1 << 20, '\n');
	for (unsigned long long feeds : {1ull << 31, (1ull << 32) + 1}) {
		SCOPED_TRACE(std::to_string(feeds) + " line feeds after the first line");
		FILE *f = std::fopen(path.c_str(), "wb");
		ASSERT_NE(f, nullptr);
		std::fputs("5\n", f);
		for (unsigned long long n = feeds; n > 0; n -= std::min<unsigned long long>(n, block.size()))
			std::fwrite(block.data(), 1, std::min<unsigned long long>(n, block.size()), f);
		std::fputs("x", f);
		ASSERT_EQ(std::fclose(f), 0);
		Result r = load(path);
		std::remove(path.c_str());
		if (feeds + 3 > size_max)
			EXPECT_RUN(r, "", perror_text("mmap", EOVERFLOW), 4);
		else if (PROGRAM_SIZE_BITS < 64 && r.status == 4)
			EXPECT_RUN(r, "", perror_text("mmap", ENOMEM), 4);
		else
			EXPECT_RUN(r, "", "berem vrstico\nni števila v vrstici " + std::to_string(feeds + 2) + "\n", 5);
	}
}

} // namespace
