// The manual pages as man shows them: at widths 60, 80 and 120, in the C
// locale (groff's ascii device) and in C.UTF-8, no line ends in a word cut
// by a hyphen, and every message or command that a page quotes stands whole
// on one line, so that a user who searches the page for the message they
// got finds it. What a page quotes is read from its source: every line of a
// display, and every font macro with a blank in its bold text, such as
// .BR "open: Permission denied" . or .BI "ni \[u0161]tevila v vrstici " line.
// And at width 80 each page shows in C.UTF-8 every c, s and z with caron
// that it writes as an escape, and in the POSIX locale, where man uses the
// ascii device, the same letters and digits with those three as c, s and
// z: nothing lost in either.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string mandir = MAN_DIR;

// The arguments of a macro line, past its name, with roff's quoting: a
// blank separates them, except inside double quotes, where "" is a quote.
std::vector<std::string> arguments(const std::string &l)
{
	std::vector<std::string> v;
	size_t k = l.find(' ');
	while (k != std::string::npos && k < l.size()) {
		while (k < l.size() && l[k] == ' ')
			k++;
		if (k == l.size())
			break;
		std::string a;
		if (l[k] == '"') {
			for (k++; k < l.size(); k++) {
				if (l[k] == '"' && k + 1 < l.size() && l[k + 1] == '"')
					a += l[k++];
				else if (l[k] == '"')
					break;
				else
					a += l[k];
			}
			k++;
		} else {
			for (; k < l.size() && l[k] != ' '; k++) {
				a += l[k];
				if (l[k] == '\\' && k + 1 < l.size())
					a += l[++k];	// an escaped blank stays in
			}
		}
		v.push_back(a);
	}
	return v;
}

struct Quote {
	int line;		// where it stands in the page's source
	std::string text;	// as the UTF-8 locale shows it
};

// What a page quotes: the text of every font macro whose bold part holds a
// blank (.B prints its arguments apart, the alternating ones together),
// and every line of a display (.EX or .nf), where a line is never filled.
std::vector<Quote> quotes(const std::string &source)
{
	static const struct {
		const char *name;
		int bold;	// which arguments are bold: 0 none, 1 all, 2 even, 3 odd
		bool apart;	// the arguments printed with a blank between them
	} fonts[] = {{".B", 1, true},   {".I", 0, true},   {".BI", 2, false}, {".BR", 2, false},
		     {".IB", 3, false}, {".RB", 3, false}, {".IR", 0, false}, {".RI", 0, false}};
	std::vector<Quote> v;
	bool display = false;
	std::vector<std::string> ls = lines(source);
	for (size_t k = 0; k < ls.size(); k++) {
		const std::string &l = ls[k];
		int line = static_cast<int>(k + 1);
		std::string name = l.substr(0, l.find(' '));
		if (name == ".EX" || name == ".nf")
			display = true;
		else if (name == ".EE" || name == ".fi")
			display = false;
		bool quoted = false;
		std::string text;
		for (const auto &f : fonts) {
			if (name != f.name)
				continue;
			std::vector<std::string> a = arguments(l);
			for (size_t i = 0; i < a.size(); i++) {
				std::string t = unroff(a[i], line);
				bool bold = f.bold == 1 || (f.bold == 2 && i % 2 == 0) || (f.bold == 3 && i % 2 == 1);
				quoted = quoted || (bold && t.find(' ') != std::string::npos);
				text += f.apart && i > 0 ? " " + t : t;
			}
		}
		if (display && !l.empty() && l[0] != '.' && l[0] != '\'') {
			text = unroff(l, line);
			quoted = true;
		}
		// A display's blank line, or one of blanks alone, quotes nothing;
		// man drops the blanks that end a line.
		while (!text.empty() && text.back() == ' ')
			text.pop_back();
		while (!text.empty() && text.front() == ' ')
			text.erase(0, 1);
		if (quoted && !text.empty())
			v.push_back({line, text});
	}
	return v;
}

// The C locale's rendering of UTF-8 text: the pages show c, s and z with
// caron as plain letters there, and groff's ascii device writes the
// hyphen and the quotation marks in ASCII.
std::string ascii(std::string s)
{
	static const struct {
		const char *from, *to;
	} folds[] = {{"\u010d", "c"}, {"\u0161", "s"}, {"\u017e", "z"},    {"\u2010", "-"},
		     {"\u201c", "\""}, {"\u201d", "\""}, {"\u2018", "'"}, {"\u2019", "'"}};
	for (const auto &f : folds)
		for (size_t k; (k = s.find(f.from)) != std::string::npos;)
			s.replace(k, std::strlen(f.from), f.to);
	return s;
}

struct Case {
	std::string page;
	int width;
	std::string locale;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.page << " at MANWIDTH=" << c.width << ", LC_ALL=" << c.locale; }

// The page as man shows it at MANWIDTH=width with LC_ALL=locale, or with no
// locale variable where locale is empty; without man-db or groff, nothing
// runs and skip says why.
Result man(const std::string &page, int width, const std::string &locale, std::string &skip)
{
	if (on_path("groff").empty())
		skip = "groff is not installed (Debian's groff-base)";
	else if (on_path("man").empty() || run(on_path("man"), {"man", "--version"}, bytes("")).status != 0)
		skip = "man-db's man is not installed (Debian's man-db)";
	if (!skip.empty())
		return {};
	// Nothing of the test's environment reaches man but PATH, so no
	// MANOPT, pager or locale of the caller changes the rendering.
	const char *p = std::getenv("PATH");
	std::vector<std::string> argv = {"env", "-i", "PATH=" + std::string(p != nullptr ? p : "/usr/bin:/bin"),
					 "MANWIDTH=" + std::to_string(width)};
	if (!locale.empty())
		argv.push_back("LC_ALL=" + locale);
	argv.insert(argv.end(), {"man", "-l", "-P", "cat", mandir + "/" + page});
	return run("/usr/bin/env", argv, bytes(""));
}

class Pages : public testing::TestWithParam<Case> {
protected:
	// The page as man shows it, its lines; a test without man-db or groff
	// skips.
	std::vector<std::string> render()
	{
		const Case &c = GetParam();
		Result r = man(c.page, c.width, c.locale, skip);
		if (!skip.empty())
			return {};
		EXPECT_EQ(r.status, 0) << c.page << ": man -l failed";
		EXPECT_EQ(visible(r.err), "") << c.page << ": man -l wrote to standard error";
		return lines(r.out);
	}
	std::string skip;	// why the page cannot be rendered here
};

// A line that ends in a letter or digit and a hyphen, ASCII or U+2010: a
// word cut by hyphenation, or a compound such as non-blocking broken at
// its hyphen. A non-ASCII byte before it is part of a letter (UTF-8).
bool hyphenated(const std::string &l)
{
	std::string r = l;
	while (!r.empty() && r.back() == ' ')
		r.pop_back();
	size_t n;
	if (r.size() >= 2 && r.back() == '-')
		n = r.size() - 1;
	else if (r.size() >= 4 && r.compare(r.size() - 3, 3, "\u2010") == 0)
		n = r.size() - 3;
	else
		return false;
	unsigned char c = static_cast<unsigned char>(r[n - 1]);
	return std::isalnum(c) || c >= 0x80;
}

TEST_P(Pages, NoLineEndsInAHyphenatedWord)
{
	std::vector<std::string> ls = render();
	if (!skip.empty())
		GTEST_SKIP() << skip;
	std::string bad;
	for (size_t k = 0; k < ls.size(); k++)
		if (hyphenated(ls[k]))
			bad += "  line " + std::to_string(k + 1) + ": " + ls[k] + "\n";
	if (!bad.empty())
		ADD_FAILURE() << GetParam().page << " at MANWIDTH=" << GetParam().width << ", LC_ALL="
			      << GetParam().locale << ": lines that end in a hyphenated word:\n"
			      << bad;
}

// Where a quote was broken: the line that ends in the longest start of it
// (a word's start, its hyphen left off), and the next; or, when no line
// ends so, every line that holds its first word.
std::string where(const std::vector<std::string> &ls, const std::string &q)
{
	size_t best = 0, at = 0;
	for (size_t k = 0; k < ls.size(); k++) {
		std::string r = ls[k];
		while (!r.empty() && (r.back() == ' ' || r.back() == '-'))
			r.pop_back();
		if (r.size() >= 3 && r.compare(r.size() - 3, 3, "\u2010") == 0)
			r.erase(r.size() - 3);
		for (size_t n = std::min(r.size(), q.size() - 1); n > best; n--)
			if (r.compare(r.size() - n, n, q, 0, n) == 0 && (n == r.size() || r[r.size() - n - 1] == ' ')) {
				best = n;
				at = k;
				break;
			}
	}
	std::string s;
	if (best > 0) {
		for (size_t k = at; k < ls.size() && k <= at + 1; k++)
			s += "  line " + std::to_string(k + 1) + ": " + ls[k] + "\n";
		return s;
	}
	std::string word = q.substr(0, q.find(' '));
	for (size_t k = 0; k < ls.size(); k++)
		if (ls[k].find(word) != std::string::npos)
			s += "  line " + std::to_string(k + 1) + ": " + ls[k] + "\n";
	return s.empty() ? "  (no line holds \"" + word + "\")\n" : s;
}

// Each quote stands whole on a line as many times as the source quotes it,
// with its blanks as they are: justification that widens a blank inside a
// message makes it as hard to find as a break does.
TEST_P(Pages, QuotedMessagesAndCommandsStayWhole)
{
	const Case &c = GetParam();
	std::vector<std::string> ls = render();
	if (!skip.empty())
		GTEST_SKIP() << skip;
	std::vector<Quote> qs = quotes(contents(mandir + "/" + c.page));
	ASSERT_FALSE(qs.empty()) << c.page << ": no message or command found in the source";
	std::string bad;
	for (const Quote &q : qs) {
		std::string text = c.locale == "C" ? ascii(q.text) : q.text;
		int quoted = 0, shown = 0;
		bool first = true;
		for (const Quote &o : qs) {
			quoted += o.text == q.text;
			first = first && (o.text != q.text || &o >= &q);
		}
		if (!first)
			continue;
		for (const std::string &l : ls)
			for (size_t k = l.find(text); k != std::string::npos; k = l.find(text, k + text.size()))
				shown++;
		if (shown < quoted)
			bad += "source line " + std::to_string(q.line) + ": \"" + text + "\" stands whole on " +
			       std::to_string(shown) + " lines; the source quotes it " + std::to_string(quoted) +
			       " time(s):\n" + where(ls, text);
	}
	if (!bad.empty())
		ADD_FAILURE() << c.page << " at MANWIDTH=" << c.width << ", LC_ALL=" << c.locale
			      << ": quotes not whole on one line:\n"
			      << bad;
}

std::vector<Case> cases()
{
	std::vector<Case> v;
	for (const char *page : {"halfsum.1", "wordmask.1", "gridload.1"})
		for (int width : {60, 80, 120})
			for (const char *locale : {"C", "C.UTF-8"})
				v.push_back({page, width, locale});
	return v;
}

std::string case_name(const testing::TestParamInfo<Case> &i)
{
	std::string n = i.param.page + "_" + std::to_string(i.param.width) + "_" + i.param.locale;
	for (char &ch : n)
		if (!std::isalnum(static_cast<unsigned char>(ch)))
			ch = '_';
	return n;
}

INSTANTIATE_TEST_SUITE_P(Pages, Pages, testing::ValuesIn(cases()), case_name);

// The letters and digits (ASCII) of a rendering, each with the number of
// the line it stands on.
struct Alnum {
	std::string text;
	std::vector<size_t> line;
};

Alnum alnum(const std::string &out)
{
	Alnum a;
	size_t line = 1;
	for (char ch : out)
		if (ch == '\n')
			line++;
		else if ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
			a.text += ch;
			a.line.push_back(line);
		}
	return a;
}

// Where two renderings' letters part: the letters about the k-th of each,
// and the lines of the rendering from the one before it to its own.
std::string around(const char *locale, const Alnum &a, const std::vector<std::string> &ls, size_t k)
{
	size_t from = k >= 20 ? k - 20 : 0;
	std::string s = "  " + std::string(locale) + ": \"" + a.text.substr(from, k - from) + "[" +
			a.text.substr(std::min(k, a.text.size()), 20) + "\"" +
			(k >= a.text.size() ? " (its letters end there)" : "") + "\n";
	size_t first = k > 0 ? a.line[k - 1] : 1, last = k < a.text.size() ? a.line[k] : first;
	for (size_t n = first; n <= last; n++)
		s += "    line " + std::to_string(n) + ": " + ls[n - 1] + "\n";
	return s;
}

class Letters : public testing::TestWithParam<std::string> {};

// At width 80, every c, s and z with caron that the page writes as an
// escape (apart from the ".if !c" lines, which name all three for the ascii
// device whether the page uses them or not, and comments) shows in the
// C.UTF-8 locale as often as it is written; and in the POSIX locale (no
// locale variable, as on a fresh login), where man uses the ascii device,
// the page shows the same letters and digits, those three as c, s and z,
// and no warning.
TEST_P(Letters, CaronsShowInUtf8AndNoLetterIsLostInAscii)
{
	const std::string &page = GetParam();
	std::string skip;
	Result utf8 = man(page, 80, "C.UTF-8", skip);
	Result posix = man(page, 80, "", skip);
	if (!skip.empty())
		GTEST_SKIP() << skip;
	ASSERT_EQ(utf8.status, 0) << page << ": man -l in C.UTF-8 failed";
	ASSERT_EQ(posix.status, 0) << page << ": man -l in the POSIX locale failed";
	EXPECT_EQ(visible(posix.err), "") << page << ": man -l in the POSIX locale wrote to standard error";

	static const struct {
		const char *escape, *letter, *plain;
	} carons[] = {{"\\[u010D]", "\u010d", "c"}, {"\\[u0161]", "\u0161", "s"}, {"\\[u017E]", "\u017e", "z"}};
	std::string source = contents(mandir + "/" + page);
	for (const auto &c : carons) {
		std::string escape = c.escape;
		std::transform(escape.begin(), escape.end(), escape.begin(), ::toupper);
		int written = 0, shown = 0;
		for (std::string l : lines(source)) {
			if (l.rfind(".if !c", 0) == 0)
				continue;
			l = l.substr(0, l.find("\\\""));
			std::transform(l.begin(), l.end(), l.begin(), ::toupper);
			for (size_t k = l.find(escape); k != std::string::npos; k = l.find(escape, k + 1))
				written++;
		}
		for (size_t k = utf8.out.find(c.letter); k != std::string::npos; k = utf8.out.find(c.letter, k + 1))
			shown++;
		EXPECT_GE(shown, written) << page << ": the source writes " << c.escape << " (" << c.letter << ") "
					  << written << " time(s); man -l in C.UTF-8 shows " << c.letter << " "
					  << shown << " time(s)";
	}

	std::string folded = utf8.out;
	for (const auto &c : carons)
		for (size_t k; (k = folded.find(c.letter)) != std::string::npos;)
			folded.replace(k, std::strlen(c.letter), c.plain);
	Alnum want = alnum(folded), got = alnum(posix.out);
	if (want.text != got.text) {
		size_t k = std::mismatch(want.text.begin(), want.text.end(), got.text.begin(), got.text.end()).first -
			   want.text.begin();
		ADD_FAILURE() << page << ": the letters and digits of man -l in the POSIX locale part from those in "
			      << "C.UTF-8 (c, s and z with caron as c, s and z) at letter " << k + 1 << " of "
			      << want.text.size() << " in C.UTF-8, " << got.text.size() << " in POSIX ([ marks it):\n"
			      << around("C.UTF-8", want, lines(utf8.out), k) << around("POSIX", got, lines(posix.out), k);
	}
}

INSTANTIATE_TEST_SUITE_P(Pages, Letters, testing::Values("halfsum.1", "wordmask.1", "gridload.1"),
			 [](const testing::TestParamInfo<std::string> &i) {
				 std::string n = i.param;
				 for (char &ch : n)
					 if (!std::isalnum(static_cast<unsigned char>(ch)))
						 ch = '_';
				 return n;
			 });

} // namespace
