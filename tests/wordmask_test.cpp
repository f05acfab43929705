// wordmask, run as a user runs it: bytes in, exact bytes out, exit status.
#include "harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string prog = PROGRAM;

using namespace std::string_literals;	// "a\0c"s keeps its NUL

struct Case {
	const char *name;
	std::string pattern, in, out;
};

// Each row runs with the list through a pipe, as a regular file, and in
// pieces of 1 to l + 3 bytes (on a long list, up to a hundredth of it), so
// that reads end at every place of a line and lines cross the end of what
// one read gave.
void check(const Case &c)
{
	unsigned most = static_cast<unsigned>(std::max(c.pattern.size() + 3, c.in.size() / 100));
	SCOPED_TRACE(c.name);
	Result r = run(prog, {"wordmask", c.pattern}, bytes(c.in));
	EXPECT_RUN(r, c.out, "", 0);
	r = run(prog, {"wordmask", c.pattern}, file(c.in));
	EXPECT_RUN(r, c.out, "", 0);
	r = run(prog, {"wordmask", c.pattern}, pieces(c.in, most));
	EXPECT_RUN(r, c.out, "", 0);
}

class WordmaskSharded : public Sharded {};

TEST_P(WordmaskSharded, MatchesWholeLines)
{
	const Case cases[] = {
		{"worked example", "a*c", "abc\nac\nabcd\nABC\naxc\n", "abc\naxc\n"},
		{"literal pattern writes the equal lines", "abc", "abc\nab\nabd\nabc\n\nabcabc\nabc\n",
		 "abc\nabc\nabc\n"},
		{"wildcard never matches the line feed", "ab*", "ab\nabx\n", "abx\n"},
		{"lone wildcard", "*", "\n\nx\nxy\n*\n", "x\n*\n"},
		{"empty input", "abc", "", ""},
		{"empty pattern matches empty lines", "", "\n\na\n\r\n\n", "\n\n\n"},
		{"empty pattern, no empty line", "", "a\nbc\n", ""},
		{"empty pattern, empty input", "", "", ""},
		{"pattern with a line feed", "a\nb", "a\nb\na\n", ""},
		{"other bytes are literal", "a.c", "abc\na.c\n", "a.c\n"},
		{"anchors are literal", "^a$", "a\n^a$\n", "^a$\n"},
		{"backslash is no escape", "\\*", "\\x\n\\*\nx*\n", "\\x\n\\*\n"},

		{"last line without line feed", "abc", "abc", ""},
		{"unterminated last line after a match", "abc", "abc\nabc", "abc\n"},
		{"unterminated short last line", "ab", "a", ""},
		{"unterminated long last line", "ab", "abcd", ""},
		{"unterminated line, empty pattern", "", "x", ""},

		// Whole lines only: a line longer than the pattern never matches,
		// whatever its tail holds.
		{"tail of a longer line", "ab", "xyzab\n", ""},
		{"tail of a line three reads long", "ab", "xxxxxxxab\n", ""},
		{"l + 1 bytes before the line feed", "ab", "abc\nab\n", "ab\n"},
		{"l + 1 bytes, empty pattern", "", "a\n\n", "\n"},
		{"long wildcard pattern", std::string(100, '*'),
		 std::string(99, 'x') + "\n" + std::string(100, 'x') + "\n" + std::string(101, 'x') + "\n",
		 std::string(100, 'x') + "\n"},
		// 64 bytes without a line feed are no reason to skip a line
		// while its line feed may still come right after them.
		{"64 bytes, the pattern's length", std::string(64, '*'), std::string(64, 'x') + "\n",
		 std::string(64, 'x') + "\n"},
		{"128 bytes, the pattern's length", std::string(128, '*'),
		 std::string(129, 'x') + "\n" + std::string(128, 'x') + "\n", std::string(128, 'x') + "\n"},
		// A skipped line leaves no byte of its own to the next line.
		{"last byte of a skipped line", "b", std::string(100, 'b') + "\nb\n", "b\n"},

		// A NUL byte is an ordinary byte: the wildcard takes it, and a
		// matching line is written whole.
		{"NUL in a matching line", "a*c", "a\0c\n"s, "a\0c\n"s},
		{"matching lines with NUL stay apart", "**c", "a\0c\nx\0c\n"s, "a\0c\nx\0c\n"s},
		{"NUL before the line feed", "ab*", "ab\0\nab\n"s, "ab\0\n"s},
		{"NUL in a short line", "a**", "a\0\nabc\n"s, "abc\n"},
		{"NUL in a long line", "ab", "\0\0\0\0ab\nab\n"s, "ab\n"},
		{"NUL is not the wildcard", "a*c", "a\0c\nabc\n"s, "a\0c\nabc\n"s},

		{"two-byte letter needs two wildcards", "**as", "čas\nkas\n", "čas\n"},
		{"one wildcard takes one byte", "*as", "čas\nkas\n", "kas\n"},
		{"two-byte letter in the pattern", "čas", "čas\ncas\nčaš\n", "čas\n"},
		{"byte above 0x7f", "a*", "a\xff\n\xff\n", "a\xff\n"},
		{"line starting with 0xff", "*\xff", "\xff\xff\n\x01\xff\n", "\xff\xff\n\x01\xff\n"},
		{"pattern starting with 0xff", "\xff*", "\xff\xff\n\xfe\xff\n", "\xff\xff\n"},

		{"CRLF line is one byte longer", "abc", "abc\r\nabc\n", "abc\n"},
		{"wildcard takes the carriage return", "abc*", "abc\r\nabcd\nabc\n", "abc\r\nabcd\n"},
		{"carriage return in the pattern", "abc\r", "abc\r\nabcd\n", "abc\r\n"},
		{"carriage return inside a line", "a*c", "a\rc\n", "a\rc\n"},
	};
	for (size_t t = 0; t < std::size(cases); t++)
		if (mine(t))
			check(cases[t]);
}

// A file is read in blocks of 256 KiB. A long line that ends just before,
// at or after a block's end, or a line of the pattern's length that crosses
// it, leaves the lines after it whole; so does a line that runs 64 bytes
// past the pattern's length, where its rest is skipped at once. Each long
// line is n bytes and the pattern, ab: with n = 262138 its line feed is the
// last byte of the first block, and the next line crosses no block's end.
TEST_P(WordmaskSharded, LongLines)
{
	const size_t lengths[] = {3, 60, 61, 62, 63, 64, 65, 66, 67, 68, 125, 126, 127, 128,
				  262134, 262135, 262136, 262137, 262138, 262139, 262140, 262141,
				  524281, 524282, 524283, 524284, 600000};
	for (size_t t = 0; t < std::size(lengths); t++) {
		if (!mine(t))
			continue;
		size_t n = lengths[t];
		std::string name = std::to_string(n) + " bytes before the tail";
		check({name.c_str(), "ab", "ab\n" + std::string(n, 'x') + "ab\nab\n", "ab\nab\n"});
		name = std::to_string(n) + " bytes, then lines";
		check({name.c_str(), "ab", std::string(n, 'x') + "\nab\nab\nxy\n", "ab\nab\n"});
	}
	if (mine(std::size(lengths)))
		check({"unterminated long last line", "ab", "ab\n" + std::string(300000, 'x') + "ab", "ab\n"});
	if (mine(std::size(lengths) + 1))
		check({"unterminated short last line", "ab", "ab\n" + std::string(10, 'x') + "ab", "ab\n"});
	if (mine(std::size(lengths) + 2))
		check({"matching last line, ending where the first block ends", "ab", std::string(262140, 'x') + "\nab\n",
		       "ab\n"});
	// Its start matches the pattern, and its line feed is the second
	// block's first byte: one byte too long.
	if (mine(std::size(lengths) + 3))
		check({"a line one byte too long across the block's end", "ab", std::string(262140, 'y') + "\nabx\nab\n",
		       "ab\n"});
}

// The line feeds are found 64 bytes at a time, and a line of the pattern's
// length is told from the line feed before it: in the same 64 bytes, in an
// earlier stretch, or none (the first line). With a pattern of wildcards
// only, every line of its length matches and no other, so any line taken
// for one of another length, or missed, shows. Lines of l - 1, l and l + 1
// bytes follow one of each length from 0 to 130, which puts each of them,
// and the line feed before it, at every place of the 64; lengths around 63
// and 64 meet the shift of the mask by l + 1 at its end.
TEST_P(WordmaskSharded, LinesOfEveryLengthAtEveryPlace)
{
	const size_t lengths[] = {0, 1, 2, 5, 31, 61, 62, 63, 64, 65, 66, 127, 128};
	for (size_t t = 0; t < std::size(lengths); t++) {
		if (!mine(t))
			continue;
		size_t l = lengths[t];
		std::string in, out;
		for (size_t n = 0; n <= 130; n++)
			for (size_t m : {n, l + 1, l, l - 1}) {
				if (m == l - 1 && l == 0)
					continue;
				std::string w(m, static_cast<char>('a' + m % 26));
				in += w + "\n";
				if (m == l)
					out += w + "\n";
			}
		std::string name = "a pattern of " + std::to_string(l) + " wildcards";
		check({name.c_str(), std::string(l, '*'), in, out});
	}
}

// What wordmask p writes, found the plain way: the list split at its line
// feeds, and each line of p's length kept whose bytes equal p's wherever p
// holds no "*". An unterminated last line is no line.
std::string matching(const std::string &p, const std::string &in)
{
	std::string out;
	for (size_t i = 0, j; (j = in.find('\n', i)) != std::string::npos; i = j + 1) {
		bool same = j - i == p.size();
		for (size_t k = 0; same && k < p.size(); k++)
			same = p[k] == '*' || p[k] == in[i + k];
		if (same)
			out.append(in, i, p.size() + 1);
	}
	return out;
}

// A list whose lines are each made of one byte, another than the lines
// next to it have, so that a line taken for one of another length, two
// lines taken for one, or a line missed shows in what a pattern of
// wildcards writes.
struct List {
	std::string s;
	size_t lines = 0;

	char byte() const { return "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"[lines % 62]; }
	// n bytes with line feeds at the places given, then a line feed.
	void add(size_t n, const std::vector<size_t> &feeds = {})
	{
		for (size_t i = 0; i < n; i++) {
			bool feed = std::find(feeds.begin(), feeds.end(), i) != feeds.end();
			s += feed ? '\n' : byte();
			lines += feed;
		}
		s += '\n';
		lines++;
	}
	// A line whose line feed lies at place p of a 64-byte stretch
	// counted from the list's start.
	void to(size_t p) { add((p + 64 - s.size() % 64) % 64); }
};

// The line feeds are found 64 bytes at a time, and a line of the pattern's
// length l within the 64 is told by the line feed l + 1 bytes before its
// own, with none between. The 64 bytes lie at multiples of 64 from the
// block's start while each holds a line feed: here a regular file is one
// block, and for l up to 62 no line is longer than 63 bytes. For each l
// that 64 bytes can hold a line of, and the two after, two line feeds
// l + 1 apart stand at every place, the second in the same 64 bytes or in
// the next, with no line feed between, with one next to either, in the
// middle, at both ends or at every byte; and two l or l + 2 apart. Through
// a pipe in pieces of up to about two lines, the same lines cross the ends
// of reads, carried.
TEST_P(WordmaskSharded, LineFeedsAtEveryPlace)
{
	for (size_t l = 0; l <= 64; l++) {
		if (!mine(l))
			continue;
		std::vector<std::pair<size_t, std::vector<size_t>>> shapes = {{l, {}}, {l + 1, {}}};
		if (l >= 1)
			shapes.insert(shapes.end(), {{l - 1, {}}, {l, {0}}});
		if (l >= 2) {
			shapes.push_back({l, {l - 1}});
			shapes.push_back({l, {}});
			for (size_t i = 0; i < l; i++)
				shapes.back().second.push_back(i);
		}
		if (l >= 3)
			shapes.insert(shapes.end(), {{l, {l / 2}}, {l, {0, l - 1}}});
		List in;
		in.add(l);
		for (const auto &[n, feeds] : shapes)
			for (size_t p = 0; p < 64; p++) {
				in.to(p);
				in.add(n, feeds);
			}
		const std::string pattern(l, '*'), out = matching(pattern, in.s);
		for (const Stdin &s : {file(in.s), pieces(in.s, static_cast<unsigned>(2 * l + 3))}) {
			SCOPED_TRACE("a pattern of " + std::to_string(l) + " wildcards, " +
				     (s.kind == Stdin::File ? "a regular file" : "pieces"));
			Result r = run(prog, {"wordmask", pattern}, s);
			EXPECT_RUN(r, out, "", 0);
		}
	}
}

// A regular file is read in blocks of 256 KiB, each on a page boundary
// after room for the carry (the start of a line that the block before left
// unfinished: its l bytes while it can still match, l + 1 of a longer one)
// and followed by 64 zero bytes. Here each block's end falls at a chosen
// place of a line of l - 1 to l + 2 bytes or of a long one, after a long
// line whose rest is skipped at once, so that the 64 bytes scanned start
// with the line; lines of about the pattern's length follow in the next
// block. Some pattern lengths put the buffer's edges at those of its
// allocation: the carry starting at its first byte, the zeros ending at its
// last byte or one byte before it. Which lengths do depends on where the
// allocator puts the buffer in its page: this process's own malloc tells it
// for builds like this one; glibc's is 16 bytes into one (8 on 32-bit
// machines), AddressSanitizer's 2,048 and valgrind's 64.
TEST_P(WordmaskSharded, BlockEnds)
{
	const size_t blok = 1 << 18;
	const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
	void *probe = malloc(blok + 2 * page + 64);
	ASSERT_NE(probe, nullptr);
	const size_t own = reinterpret_cast<uintptr_t>(probe) % page;
	free(probe);
	std::vector<size_t> lengths = {0, 1, 2, 3, 31, 32, 61, 62, 63, 64, 65, 127, 128};
	for (size_t offset : {own, size_t{8}, size_t{16}, size_t{64}, size_t{2048}}) {
		size_t l = (page - (offset + 1) % page) % page;	// b = buf + l + 1
		for (size_t k : {l, l + 1, l + 2})
			if (std::find(lengths.begin(), lengths.end(), k) == lengths.end())
				lengths.push_back(k);
	}
	for (size_t t = 0; t < lengths.size(); t++) {
		if (!mine(t))
			continue;
		const size_t l = lengths[t];
		List in;
		for (size_t n : {l - 1, l, l + 1, l + 2, 2 * l + 100}) {
			if (n + 1 == 0)
				continue;
			for (size_t x : std::set<size_t>{0, 1, n / 2, l - 1, l, l + 1, n, n + 1}) {
				if (x > n + 1)
					continue;
				// Long lines up to the one before the line whose
				// byte x (from 0) is the next block's first; the
				// last of them is at least l + 4000 bytes long too.
				size_t end = (in.s.size() + x + 1) / blok * blok + blok;
				while (end - x - 1 - in.s.size() > 2 * (l + 4001))
					in.add(l + 4000);
				in.add(end - x - 1 - in.s.size());
				in.add(n);
				for (size_t m : {l, l + 1, l, l == 0 ? 0 : l - 1, l})
					in.add(m);
			}
		}
		in.add(l);
		const std::string pattern(l, '*'), out = matching(pattern, in.s);
		SCOPED_TRACE("a pattern of " + std::to_string(l) + " wildcards, " + std::to_string(in.s.size()) +
			     " bytes");
		Result r = run(prog, {"wordmask", pattern}, file(in.s));
		EXPECT_RUN(r, out, "", 0);
	}
}

// The longest pattern Linux passes, 128 KiB less its NUL, is longer than
// any read from a pipe: the start of a candidate line is carried across
// several reads, and compared there.
TEST(Wordmask, LongestPattern)
{
	auto line = [](size_t n, char last) {	// a, n dashes, last and a line feed
		std::string s(n + 3, '-');
		s.front() = 'a';
		s[n + 1] = last;
		s.back() = '\n';
		return s;
	};
	std::string p(131071, '*');
	p.front() = 'a';
	p.back() = 'z';
	const std::string yes = line(131069, 'z');
	const std::string in = yes + line(131069, 'y') + line(131068, 'z') + line(131070, 'z') + yes + "x\n";
	for (const Stdin &s : {bytes(in), file(in), pieces(in, 9000)}) {
		Result r = run(prog, {"wordmask", p}, s);
		EXPECT_RUN(r, yes + yes, "", 0);
	}
}

// The line is read away, never held: 100 MB pass through well under 32 MiB
// of address space. A sanitizer's shadow memory needs far more, and under
// the emulator the limit would bind the emulator, so there the limit is
// left off.
TEST(Wordmask, HundredMegabyteLine)
{
	Options o;
#ifndef HARNESS_ASAN
	if (!under_emulator())
		o.address_space = 32ul << 20;
#endif
	Result r = run(prog, {"wordmask", "a"}, bytes(std::string(100000000, 'a') + "\na\n"), o);
	EXPECT_RUN(r, "a\n", "", 0);
}

// The pattern is the last argument, so in the process's memory the first
// string of its environment lies right after the pattern's NUL. A compare
// reads the pattern alone: what that string holds changes no output, even
// where it starts with "*", which a trim of the pattern's trailing wildcards
// that read past its end would take for one of them.
TEST(Wordmask, Environment)
{
	const struct {
		std::vector<std::string> env;	// the environment's first strings
		std::string pattern, in, out;
	} cases[] = {
		{{"*=1"}, "ab", "ab\nax\n", "ab\n"},
		{{"*=1"}, "a", "a\nb\n", "a\n"},
		{{"**=**", "*=*"}, "a*b", "acb\nacx\n", "acb\n"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE("pattern " + c.pattern + ", the environment starting with " + c.env.front());
		Result r = run(prog, {"wordmask", c.pattern}, bytes(c.in), {.env = c.env});
		EXPECT_RUN(r, c.out, "", 0);
	}
}

// A directory on standard input makes any read fail loudly: a usage error
// reads nothing.
TEST(Wordmask, Usage)
{
	const struct {
		std::vector<std::string> argv;
		std::string err;
	} cases[] = {
		{{"wordmask"}, "uporaba: wordmask vzorec < slovar.txt\n"},
		{{"./bin/wordmask", "a", "b"}, "uporaba: ./bin/wordmask vzorec < slovar.txt\n"},
		{{"wm", "a", "b", "c"}, "uporaba: wm vzorec < slovar.txt\n"},
		{{""}, "uporaba:  vzorec < slovar.txt\n"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.err);
		Result r = run(prog, c.argv, path("/"));
		EXPECT_RUN(r, "", c.err, 1);
	}
	Result r = run(prog, {}, path("/"), {.argc0 = true});
	EXPECT_RUN(r, "", "uporaba: tamvik vzorec < slovar.txt\n", 1);
}

// Every read fails: after a few retries the failure is reported, naming
// the reading as it always has. Lines written before it stay written; an
// unfinished line is not compared.
TEST(Wordmask, ReadFailures)
{
	const std::string eagain = perror_text("fgets", EAGAIN);
	const struct {
		const char *name;
		std::string pattern;
		Stdin in;
		std::string out, err;
	} cases[] = {
		{"directory", "a", path("/"), "", perror_text("fgets", EISDIR)},
		{"closed", "a", closed, "", perror_text("fgets", EBADF)},
		{"empty non-blocking pipe", "a", nonblock, "", eagain},
		{"after matches", "abc", nonblock_bytes("abc\nx\nabc\n"), "abc\nabc\n", eagain},
		{"unfinished line", "ab*", nonblock_bytes("abc\nab"), "abc\n", eagain},
		{"unfinished long line", "ab", nonblock_bytes("ab\nxxxxxxab"), "ab\n", eagain},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Result r = run(prog, {"wordmask", c.pattern}, c.in);
		EXPECT_RUN(r, c.out, c.err, 2);
	}
}

// The first reads of the list fail (failread.c): up to three failures in a
// row are retried, the fourth is reported. A failure loses nothing: a line
// that a read left unfinished goes on after the retry, whether it can
// still match or is already longer than the pattern.
TEST(Wordmask, ReadRetried)
{
	const struct {
		int failing;
		int after;	// bytes read before the failures, -1 for none
		std::string in, out, err;
		int status;
	} cases[] = {
		{1, -1, "abc\nx\nabc\n", "abc\nabc\n", "", 0},
		{3, -1, "abc\nx\nabc\n", "abc\nabc\n", "", 0},
		{4, -1, "abc\nx\nabc\n", "", perror_text("fgets", EIO), 2},
		{1000, -1, "abc\nx\nabc\n", "", perror_text("fgets", EIO), 2},
		{4, 4, "abc\nx\nabc\n", "abc\n", perror_text("fgets", EIO), 2},
		{1, 2, "abc\nabc\n", "abc\nabc\n", "", 0},
		{3, 1, "abc\nabc\n", "abc\nabc\n", "", 0},
		{1, 6, "abc\nabc\n", "abc\nabc\n", "", 0},
		{1, 2, "xxabc\nabc\n", "abc\n", "", 0},
		{1, 100, std::string(200, 'x') + "abc\nabc\n", "abc\n", "", 0},
		{1, 2, "abc", "", "", 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE("FAILREAD=" + std::to_string(c.failing) + " FAILREAD_AFTER=" + std::to_string(c.after) +
			     " on " + visible(c.in));
		Options o = {.env = {"LD_PRELOAD=" FAILREAD_SHIM, "FAILREAD=" + std::to_string(c.failing),
				     "ASAN_OPTIONS=verify_asan_link_order=0"}};
		if (c.after >= 0)
			o.env.push_back("FAILREAD_AFTER=" + std::to_string(c.after));
		Result r = run(prog, {"wordmask", "abc"}, file(c.in), o);
		EXPECT_RUN(r, c.out, c.err, c.status);
	}
}

// Small output fails when it is flushed at the end, large output while it
// is written, and a terminal that has hung up at the line feed. A closed
// standard output is no failure while no line matches, as nothing is lost;
// standard error is not written on success, so its state does not matter.
TEST(Wordmask, WriteFailures)
{
	std::string many;
	for (int k = 0; k < 100000; k++)
		many += "abc\n";
	const struct {
		const char *name;
		Options opt;
		std::string in, err;
		int status;
	} cases[] = {
		{"full, small", {.out = full}, "abc\n", perror_text("fclose", ENOSPC), 3},
		{"full, large", {.out = full}, many, perror_text("fwrite", ENOSPC), 3},
		{"full, nothing to write", {.out = full}, "x\n", "", 0},
		{"closed, small", {.out = shut}, "abc\n", perror_text("fclose", EBADF), 3},
		{"closed, large", {.out = shut}, many, perror_text("fwrite", EBADF), 3},
		{"closed, nothing to write", {.out = shut}, "x\n", "", 0},
		{"closed, empty input", {.out = shut}, "", "", 0},
		{"hung-up terminal", {.out = hungup}, "x\nabc\n", perror_text("fwrite", EIO), 3},
		{"hung-up terminal, nothing to write", {.out = hungup}, "x\n", "", 0},
		// Only a reader that has gone ends the run quietly.
		{"unconnected socket, small", {.out = unconnected}, "abc\n", perror_text("fclose", ENOTCONN), 3},
		{"unconnected socket, large", {.out = unconnected}, many, perror_text("fwrite", ENOTCONN), 3},
		{"stderr /dev/full", {.out = shut, .err = full}, "x\n", "", 0},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Result r = run(prog, {"wordmask", "abc"}, bytes(c.in), c.opt);
		EXPECT_RUN(r, "", c.err, c.status);
	}
}

// A reader that has gone: killed by SIGPIPE as any filter is, or, with the
// signal ignored, a quiet status 3.
TEST(Wordmask, ReaderGone)
{
	std::string many;
	for (int k = 0; k < 100000; k++)
		many += "abc\n";
	for (bool ignored : {false, true}) {
		SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE at its default");
		for (const std::string &in : {"abc\n"s, many}) {
			Result r = run(prog, {"wordmask", "abc"}, bytes(in), {.out = widowed, .sigpipe_ignored = ignored});
			EXPECT_RUN(r, "", "", ignored ? 3 : 128 + 13);
		}
		Result r = run(prog, {"wordmask", "abc"}, bytes("x\n"), {.out = widowed, .sigpipe_ignored = ignored});
		EXPECT_RUN(r, "", "", 0);
	}
}

// wordmask P prints what LC_ALL=C grep -ax R prints, R being P with "*" as
// "." and every other byte literal, on lists whose last line ends with a
// line feed, read in pieces of random sizes up to a few times the
// pattern's length, or up to some hundred bytes more, so that lines cross
// the ends of reads at any place.
// Most patterns are short; one in four is about as long as one or two of
// the 64-byte stretches that wordmask scans at a time, and its lines about
// as long as it, or 64 bytes longer.
TEST_P(WordmaskSharded, AgreesWithGrep)
{
	const std::string alphabet = "ab*.[]\\^$\r\xc4\x8d\x80 \0"s;
	const std::string literal = alphabet.substr(0, alphabet.size() - 1);	// a pattern cannot hold the NUL
	std::mt19937 rng(20241220);
	auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
	auto byte = [&] { return alphabet[pick(alphabet.size())]; };

	// grep must see bytes, not UTF-8 characters, or the oracle is wrong.
	Result sane = run("/bin/grep", {"grep", "-ax", "-e", "."}, file("\xc4\x8d\n\x80\n"), {.env = {"LC_ALL=C"}});
	ASSERT_EQ(visible(sane.out), visible("\x80\n"));

	const size_t longer[] = {63, 64, 65, 127, 128, 129};
	for (int t = 0; t < 200; t++) {
		std::string p, re, in;
		size_t l = pick(4) == 0 ? longer[pick(std::size(longer))] : pick(6);
		for (size_t k = 0; k < l; k++) {
			// Wildcards and a's come often, so lines match often.
			char c = pick(3) == 0 ? '*' : pick(2) == 0 ? 'a' : literal[pick(literal.size())];
			p += c;
			if (c == '*')
				re += '.';
			else if (std::string(".[]\\*^$").find(c) != std::string::npos)
				re += "\\"s + c;
			else
				re += c;
		}
		for (int k = 0, lines = 1 + static_cast<int>(pick(60)); k < lines; k++) {
			std::string w;
			switch (pick(5)) {
			case 0:		// random, as long as the pattern give or take two
				for (size_t m = pick(l + 3) + (l > 2 ? l - 2 : 0); m > 0; m--)
					w += byte();
				break;
			case 1:		// the pattern with its wildcards filled in
				for (char c : p)
					w += c == '*' ? byte() : c;
				break;
			case 2:		// the same with a byte dropped, added or changed
				for (char c : p)
					w += c == '*' ? byte() : c;
				if (!w.empty() && pick(3) == 0)
					w.erase(pick(w.size()), 1);
				else if (pick(2) == 0)
					w.insert(pick(w.size() + 1), 1, byte());
				else if (!w.empty())
					w[pick(w.size())] = byte();
				break;
			case 3:		// a longer line that ends in a match
				w = std::string(pick(20) == 0 ? 3000 : 1 + pick(100), byte());
				for (char c : p)
					w += c == '*' ? byte() : c;
				break;
			case 4:		// random, as long as the pattern and 64 bytes
					// more, give or take two
				for (size_t m = pick(5) + l + 62; m > 0; m--)
					w += byte();
				break;
			}
			in += w + "\n";
		}
		// Half the runs read in pieces longer than 64 bytes, where a long
		// line's rest can be skipped within one read.
		unsigned most = 1 + static_cast<unsigned>(pick(pick(2) == 0 ? 3 * (l + 2) : 3 * (l + 2) + 500));
		if (!mine(static_cast<size_t>(t)))
			continue;
		SCOPED_TRACE("pattern " + visible(p) + ", pieces of at most " + std::to_string(most) + ", run " +
			     std::to_string(t));
		Result g = run("/bin/grep", {"grep", "-ax", "-e", re}, file(in), {.env = {"LC_ALL=C"}});
		ASSERT_EQ(g.err, "");
		ASSERT_TRUE(g.status == 0 || g.status == 1) << g.status;
		Result r = run(prog, {"wordmask", p}, pieces(in, most));
		EXPECT_RUN(r, g.out, "", 0);
	}
}

INSTANTIATE_TEST_SUITE_P(Wordmask, WordmaskSharded, testing::Range(0, kShards));

} // namespace
