// Replays the fuzz corpus (fuzz/corpus) through all three programs: halfsum
// and wordmask read each file as standard input, wordmask with each pattern
// the campaign used, gridload maps it. Under the sanitizer build a report
// fails the run; in every build each ends with a status it documents and
// writes what its format allows, and wordmask writes what grep writes.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string halfsum = HALFSUM;
const std::string wordmask = WORDMASK;
const std::string gridload = GRIDLOAD;

std::vector<std::string> corpus()
{
	std::vector<std::string> v;
	for (const auto &e : std::filesystem::recursive_directory_iterator(CORPUS))
		if (e.is_regular_file())
			v.push_back(e.path().string());
	std::sort(v.begin(), v.end());
	return v;
}

// What AddressSanitizer and UndefinedBehaviorSanitizer write when they find
// something.
void no_report(const Result &r)
{
	EXPECT_EQ(r.err.find("ERROR: AddressSanitizer"), std::string::npos) << r.err;
	EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
}

TEST(Replay, CorpusIsThere)
{
	EXPECT_GE(corpus().size(), 10u);
}

// Each replay splits the corpus over the shards.
class ReplaySharded : public Sharded {
protected:
	// The corpus files of this shard.
	std::vector<std::string> files() const
	{
		std::vector<std::string> all = corpus(), v;
		for (size_t t = 0; t < all.size(); t++)
			if (mine(t))
				v.push_back(all[t]);
		return v;
	}
};

// One total on standard output, one trace line per mark on standard error.
TEST_P(ReplaySharded, Halfsum)
{
	for (const std::string &f : files()) {
		SCOPED_TRACE(f);
		Result r = run(halfsum, {"halfsum"}, path(f));
		no_report(r);
		EXPECT_EQ(r.status, 0);
		EXPECT_TRUE(r.out.size() >= 2 && r.out.back() == '\n' &&
			    r.out.find_first_not_of("0123456789") == r.out.size() - 1) << visible(r.out);
		for (const std::string &l : lines(r.err))
			EXPECT_EQ(l.rfind("sadi, ", 0), 0u) << visible(l);
	}
}

// The patterns of the campaign: empty, all "*", mixed, the two bytes of a
// letter as two "*", a two-byte letter ("ž") itself, and "a" with 63 "*".
const std::string patterns[] = {"", "***", "a*c*", "mre**a", "\xc5\xbe*", "a" + std::string(63, '*')};

// wordmask P writes what LC_ALL=C grep -ax R writes, R being P with "*" as
// "." and no other special byte in these patterns, on the contents up to
// their last line feed: an unterminated last line is never written.
TEST_P(ReplaySharded, WordmaskAgreesWithGrep)
{
	const std::vector<std::string> files = corpus();
	for (size_t t = 0; t < std::size(patterns) * files.size(); t++) {
		if (!mine(t))
			continue;
		const std::string p = patterns[t / files.size()];
		const std::string &f = files[t % files.size()];
		std::string re = p;
		std::replace(re.begin(), re.end(), '*', '.');
		SCOPED_TRACE("pattern " + visible(p) + ", " + f);
		Result r = run(wordmask, {"wordmask", p}, path(f));
		no_report(r);
		std::string in = contents(f);
		in.erase(in.rfind('\n') == std::string::npos ? 0 : in.rfind('\n') + 1);
		Result g = run("/bin/grep", {"grep", "-ax", "-e", re}, file(in), {.env = {"LC_ALL=C"}});
		ASSERT_TRUE(g.status == 0 || g.status == 1) << g.err;
		EXPECT_RUN(r, g.out, "", 0);
	}
}

// A progress line per row and the echo of as many rows, or the line where no
// number starts. The table never runs out of memory on these small files.
TEST_P(ReplaySharded, Gridload)
{
	for (const std::string &f : files()) {
		SCOPED_TRACE(f);
		Result r = run(gridload, {"gridload", f}, closed, {.env = {"ASAN_OPTIONS=detect_leaks=0"}});
		no_report(r);
		EXPECT_EQ(r.out, "");
		std::vector<std::string> v = lines(r.err);
		size_t rows = 0;
		while (rows < v.size() && v[rows] == "berem vrstico")
			rows++;
		if (r.status == 0) {
			EXPECT_EQ(v.size(), 2 * rows) << visible(r.err);
		} else {
			EXPECT_EQ(r.status, 5);
			EXPECT_EQ(v.size(), rows + 1) << visible(r.err);
			EXPECT_EQ(v.back().rfind("ni števila v vrstici ", 0), 0u) << visible(r.err);
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Replay, ReplaySharded, testing::Range(0, kShards));

} // namespace
