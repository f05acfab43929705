// Where the programs read to: every read(2) of standard input by halfsum and
// wordmask, from a regular file, goes to a page boundary, as strace shows
// it. On some processors the kernel's copy into a buffer a few bytes past a
// page boundary is far slower than into one on it. gridload maps its file
// and reads nothing.
#include "harness.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string halfsum = HALFSUM;
const std::string wordmask = WORDMASK;

class Reads : public testing::Test {
protected:
	std::string strace;

	void SetUp() override
	{
		if (under_emulator())
			GTEST_SKIP() << "strace would trace the emulator's reads, not the program's";
		strace = on_path("strace");
		if (strace.empty())
			GTEST_SKIP() << "strace is not installed (Debian package strace)";
		// ptrace may be forbidden (a container's seccomp profile, Yama's
		// ptrace_scope 3), or the runner itself traced already.
		Result r = run(strace, {"strace", "-o", "/dev/null", "true"}, path("/dev/null"));
		if (r.status != 0)
			GTEST_SKIP() << "strace cannot trace here: " << r.err;
	}

	// The addresses that the reads of descriptor 0 go to when argv runs
	// under strace with input as its standard input, a regular file; the
	// run itself must end with status 0.
	std::vector<unsigned long long> reads(const std::vector<std::string> &argv, const std::string &input)
	{
		static int k;
		const std::string log = scratch() + "/strace." + std::to_string(k++);
		std::vector<std::string> a = {"strace", "-o", log, "-e", "trace=read", "-e", "raw=read"};
		a.insert(a.end(), argv.begin(), argv.end());
		Result r = run(strace, a, file(input), {.out = Stdout{Stdout::Path, "/dev/null"}});
		EXPECT_EQ(r.status, 0) << visible(r.err);
		std::vector<unsigned long long> at;
		for (const std::string &l : lines(contents(log)))
			if (l.rfind("read(0, 0x", 0) == 0)
				at.push_back(std::strtoull(l.c_str() + 10, nullptr, 16));
		return at;
	}
};

// Every read goes to a page boundary, and there is at least one.
void aligned(const std::vector<unsigned long long> &at)
{
	const unsigned long long page = static_cast<unsigned long long>(sysconf(_SC_PAGESIZE));
	std::vector<unsigned long long> off;
	for (unsigned long long a : at)
		if (a % page != 0)
			off.push_back(a);
	ASSERT_FALSE(at.empty()) << "no read of standard input";
	if (!off.empty())
		ADD_FAILURE() << off.size() << " of " << at.size() << " reads start off a page boundary of "
			      << page << " bytes, the first at 0x" << std::hex << off[0] << std::dec << ", "
			      << off[0] % page << " bytes past one";
}

// A header, then rows of marks over several of halfsum's 256 KiB reads.
TEST_F(Reads, HalfsumOnPages)
{
	std::string in = "header\n";
	for (int k = 0; in.size() < (600u << 10); k++)
		in += std::string(static_cast<size_t>(k % 70), '.') + "S.S\n";
	aligned(reads({halfsum}, in));
}

// wordmask keeps the carry of a line's start, up to the pattern's length
// and a byte, just before its block: each length moves where the carry
// starts, and the block must stay on a page boundary, lengths about a page
// and past one too. The input holds lines of every length up to 100 and a
// long one, over several blocks of 256 KiB.
TEST_F(Reads, WordmaskOnPages)
{
	std::string in;
	for (int k = 0; in.size() < (700u << 10); k++)
		in += std::string(static_cast<size_t>(k % 101), static_cast<char>('a' + k % 26)) + "\n";
	in += std::string(300000, 'a') + "\n";
	for (size_t l : {0, 1, 2, 5, 12, 63, 64, 70, 4094, 4095, 4096, 4097, 70000}) {
		SCOPED_TRACE("a pattern of " + std::to_string(l) + " bytes");
		std::string p(l, '*');
		if (l > 0)
			p[0] = 'a';
		aligned(reads({wordmask, p}, in));
	}
}

} // namespace
