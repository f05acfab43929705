// Memory bounds: halfsum and wordmask read 200 MB within a 16 MiB address
// space, so what they hold does not grow with their input.
#include "harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

const std::string halfsum = HALFSUM;
const std::string wordmask = WORDMASK;

constexpr unsigned long limit = 16ul << 20;
constexpr size_t mib = 1 << 20;
constexpr size_t blocks = 200;

// A header, then 200 blocks of 1 MiB: each holds the line "S", a line of
// 300 000 dots (longer than any read buffer, wordmask's block of 256 KiB
// too) and short lines of dots filling the rest. Written a block at a
// time, never held whole.
std::string input()
{
	static std::string p;
	if (!p.empty())
		return p;
	std::string block = "S\n" + std::string(300000, '.') + "\n";
	while (block.size() + 64 <= mib)
		block += std::string(63, '.') + "\n";
	block += std::string(mib - block.size() - 1, '.') + "\n";
	std::string path = fixture("large", "header\n");
	FILE *f = std::fopen(path.c_str(), "ab");
	for (size_t k = 0; f != nullptr && k < blocks; k++)
		if (std::fwrite(block.data(), 1, block.size(), f) != block.size())
			break;
	if (f == nullptr || std::fclose(f) != 0)
		return "";
	return p = path;
}

class Memory : public testing::Test {
protected:
	void SetUp() override
	{
#ifdef HARNESS_ASAN
		GTEST_SKIP() << "AddressSanitizer reserves terabytes of shadow memory and cannot start within an address space limit";
#endif
		if (under_emulator())
			GTEST_SKIP() << "needs an address space limit, which would bind the emulator, not the program";
		ASSERT_NE(input(), "");
	}
};

TEST_F(Memory, HalfsumWithin16MiB)
{
	std::string traces;
	char line[64];
	for (size_t k = 1; k <= blocks; k++) {
		std::snprintf(line, sizeof line, "sadi, 2, %f\n", k * 0.5);
		traces += line;
	}
	Result r = run(halfsum, {"halfsum"}, path(input()), {.address_space = limit});
	EXPECT_RUN(r, std::to_string(blocks / 2) + "\n", traces, 0);
}

TEST_F(Memory, WordmaskWithin16MiB)
{
	std::string matches;
	for (size_t k = 0; k < blocks; k++)
		matches += "S\n";
	Result r = run(wordmask, {"wordmask", "S"}, path(input()), {.address_space = limit});
	EXPECT_RUN(r, matches, "", 0);
	// A pattern as long as the short lines: every one of them is compared
	// whole, and none matches.
	r = run(wordmask, {"wordmask", std::string(62, '*') + "x"}, path(input()), {.address_space = limit});
	EXPECT_RUN(r, "", "", 0);
}

} // namespace
