// The documents' examples, run: every command that the README, a document
// of docs/ or a manual page shows with its output runs on the bundled
// examples, and what it
// writes, both streams together as a terminal shows them, must be what the
// document shows, byte for byte. A change of a program's output fails here
// until the documents say the same.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The documents: the README and those of docs/ as they are, and the manual
// pages as the build made them, with the version and the installed
// examples' directory.
const std::string source = SOURCE_DIR;
const std::string bindir = BIN_DIR;
const std::string examples = EXAMPLES_DIR;

struct Example {
	int line;		// where the command stands in its document
	std::string cmd;	// after its "$ " prompt
	std::string out;	// the lines shown after it, each with its line feed
};

// Adds one line of a shown session: a "$ " line is a command, every other
// line belongs to the output of the command before it.
void add(std::vector<Example> &v, int line, const std::string &l)
{
	if (l.rfind("$ ", 0) == 0)
		v.push_back({line, l.substr(2), ""});
	else if (!v.empty())
		v.back().out += l + "\n";
	else
		ADD_FAILURE() << "line " << line << ": output before any command: " << l;
}

// Markdown: the fenced code blocks whose first line is a command.
std::vector<Example> markdown(const std::string &text)
{
	std::vector<Example> v;
	std::vector<std::string> ls = lines(text);
	for (size_t k = 0; k < ls.size(); k++) {
		if (ls[k].rfind("```", 0) != 0)
			continue;
		bool session = k + 1 < ls.size() && ls[k + 1].rfind("$ ", 0) == 0;
		for (k++; k < ls.size() && ls[k].rfind("```", 0) != 0; k++)
			if (session)
				add(v, static_cast<int>(k + 1), ls[k]);
	}
	return v;
}

// A manual page: the lines between .EX and .EE.
std::vector<Example> manpage(const std::string &text)
{
	std::vector<Example> v;
	std::vector<std::string> ls = lines(text);
	for (size_t k = 0; k < ls.size(); k++) {
		if (ls[k] != ".EX")
			continue;
		for (k++; k < ls.size() && ls[k] != ".EE"; k++) {
			if (!ls[k].empty() && (ls[k][0] == '.' || ls[k][0] == '\''))
				ADD_FAILURE() << "line " << k + 1 << ": a request inside an example: " << ls[k];
			add(v, static_cast<int>(k + 1), unroff(ls[k], static_cast<int>(k + 1)));
		}
	}
	return v;
}

struct Document {
	std::string name;
	std::string path;
	std::vector<Example> (*parse)(const std::string &);
};

// The README, every Markdown file of docs/ that shows a command with its
// output (a new one is run once this test is built again, with no change
// here), and the pages.
std::vector<Document> documents()
{
	std::vector<Document> v = {{"README", source + "/README.md", markdown}};
	std::vector<std::string> docs;
	for (const auto &f : std::filesystem::directory_iterator(source + "/docs"))
		if (f.path().extension() == ".md")
			docs.push_back(f.path().filename().string());
	std::sort(docs.begin(), docs.end());
	for (const std::string &f : docs) {
		if (markdown(contents(source + "/docs/" + f)).empty())
			continue;
		std::string name = "docs_" + f;
		std::replace_if(
			name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
			'_');
		v.push_back({name, source + "/docs/" + f, markdown});
	}
	for (const char *page : {"halfsum", "wordmask", "gridload"})
		v.push_back({std::string(page) + "_1", MAN_DIR "/" + std::string(page) + ".1", manpage});
	return v;
}

// A failure names the document by its path.
void PrintTo(const Document &d, std::ostream *os) { *os << d.path; }

class Docs : public testing::TestWithParam<Document> {};

// Each command runs in a shell with the built programs first on PATH, from
// the source tree, as the README's commands do. "cd" to the installed
// examples is done here, to the bundled ones they are installed from.
TEST_P(Docs, ExamplesShowWhatTheProgramsWrite)
{
	const Document &d = GetParam();
	std::vector<Example> v = d.parse(contents(d.path));
	EXPECT_FALSE(v.empty()) << d.path << " shows no command with its output";
	const char *path = std::getenv("PATH");
	std::string dir = source;
	for (const Example &e : v) {
		SCOPED_TRACE(d.path + ":" + std::to_string(e.line) + ": $ " + e.cmd);
		if (e.cmd.rfind("cd ", 0) == 0) {
			EXPECT_EQ(e.cmd, "cd " + examples) << "a directory the examples are not installed in";
			EXPECT_EQ(e.out, "");
			dir = source + "/examples";
			continue;
		}
		// The sanitizer build's leak check would report gridload's
		// table, which only the exit releases.
		Result r = run("/bin/sh", {"sh", "-c", "cd '" + dir + "' || exit 125\n" + e.cmd}, bytes(""),
			       {.out = merged,
				.env = {"PATH=" + bindir + ":" + (path != nullptr ? path : "/usr/bin:/bin"),
					"ASAN_OPTIONS=detect_leaks=0"}});
		EXPECT_EQ(visible(r.err), visible(e.out));
		EXPECT_EQ(r.status, 0);
	}
}

std::string document_name(const testing::TestParamInfo<Document> &i) { return i.param.name; }

INSTANTIATE_TEST_SUITE_P(Docs, Docs, testing::ValuesIn(documents()), document_name);

} // namespace
