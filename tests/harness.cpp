#include "harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

extern char **environ;

const std::string argv_shim = ARGV_SHIM;

bool under_valgrind()
{
	const char *v = std::getenv("HARNESS_VALGRIND");
	return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

// The emulator's command, its program's path first; empty in a build that
// tests its own programs.
const std::vector<std::string> emulator = HARNESS_EMULATOR;

bool under_emulator() { return !emulator.empty(); }

namespace {

// Under the emulator with valgrind asked for, each test is marked skipped
// as it starts, so its body does not run.
class NoValgrindUnderEmulator : public testing::EmptyTestEventListener {
	void OnTestStart(const testing::TestInfo &) override
	{
		if (under_emulator() && under_valgrind())
			GTEST_SKIP() << "valgrind cannot run the programs of another architecture under the emulator";
	}
};
const bool listening = (testing::UnitTest::GetInstance()->listeners().Append(new NoValgrindUnderEmulator), true);

// A hung program fails its test instead of blocking the suite.
constexpr int kTimeoutMs = 120000;

[[noreturn]] void fail(const std::string &what)
{
	throw std::runtime_error(what + ": " + std::strerror(errno));
}

void nonblocking(int fd)
{
	if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == -1)
		fail("fcntl");
}

// A directory made in TMPDIR (or in the directory named), removed with all
// it holds when the test binary exits.
struct Scratch {
	std::string dir;
	explicit Scratch(const char *in = nullptr)
	{
		const char *t = in != nullptr ? in : std::getenv("TMPDIR");
		std::string tmpl = std::string(t && *t ? t : "/tmp") + "/harness.XXXXXX";
		if (mkdtemp(tmpl.data()) == nullptr)
			fail("mkdtemp");
		dir = tmpl;
	}
	~Scratch()
	{
		std::error_code e;
		std::filesystem::remove_all(dir, e);
		if (e)
			std::fprintf(stderr, "could not remove %s: %s\n", dir.c_str(), e.message().c_str());
	}
};

// The path by which the library lib can be preloaded. The dynamic linker
// splits LD_PRELOAD at blanks as well as at colons, so a library whose path
// holds a blank (a checkout under such a path) is preloaded through a link
// to it, in a directory of /tmp made for the links and removed at exit.
std::string preloadable(const std::string &lib)
{
	if (lib.find(' ') == std::string::npos)
		return lib;
	static Scratch links("/tmp");
	std::string link = links.dir + "/" + lib.substr(lib.rfind('/') + 1);
	if (symlink(lib.c_str(), link.c_str()) == -1 && errno != EEXIST)
		fail("symlink " + link);
	return link;
}

// Turns a run of exe into one of valgrind's memcheck on exe. Leaks are no
// errors: the programs keep what they hold until they exit. The argv[0] the
// test asked for is put back by a preloaded library, added to any other.
// Debian's valgrind is a shell script that starts valgrind.bin, and its
// shell drops an environment string whose name is no shell variable's and
// reorders the rest: where there is a valgrind.bin it is started itself,
// so that the program gets the environment in the order asked for. What
// the script adds (LD_LIBRARY_PATH=/usr/lib/debug, GLIBCXX_FORCE_NEW)
// serves old debug packages and leak reports, which these runs do not use.
void valgrind(std::string &exe, std::vector<std::string> &argv, std::vector<std::string> &env)
{
	std::string vg = on_path("valgrind.bin");
	if (vg.empty())
		vg = on_path("valgrind");
	if (vg.empty())
		vg = "/usr/bin/valgrind";
	std::vector<std::string> a = {"valgrind", "--error-exitcode=99", "--leak-check=no", "-q", exe};
	if (!argv.empty()) {
		a.insert(a.end(), argv.begin() + 1, argv.end());
		env.push_back("HARNESS_ARGV0=" + argv[0]);
	}
	std::string preload;
	for (auto e = env.begin(); e != env.end();) {
		if (e->rfind("LD_PRELOAD=", 0) == 0) {
			preload += e->substr(11) + ":";
			e = env.erase(e);
		} else {
			++e;
		}
	}
	env.push_back("LD_PRELOAD=" + preload + preloadable(argv_shim));
	exe = vg;
	argv = a;
}

// Whether exe is a program of another architecture: the class, byte order
// and machine in its ELF header differ from the runner's own. A script, or
// a file that cannot be read, is no such program.
bool foreign(const std::string &exe)
{
	auto header = [](const std::string &p) {
		char h[20];
		std::ifstream f(p, std::ios::binary);
		return f.read(h, sizeof h) && std::memcmp(h, "\x7f" "ELF", 4) == 0 ? std::string(h, sizeof h) : "";
	};
	static const std::string own = header("/proc/self/exe");
	const std::string h = header(exe);
	return !h.empty() && (h[4] != own[4] || h[5] != own[5] || h.compare(18, 2, own, 18, 2) != 0);
}

// Turns a run of exe into one of the emulator on exe. The argv[0] asked for
// is given with -0; an empty vector is made by the preloaded library (argv.c),
// which finds HARNESS_ARGC0 in the environment that the emulator hands on.
// The libraries to preload go to the program with -E: they are of its
// architecture, not of the emulator's. qemu-user puts each entry it learns
// first in the program's environment, those of its own environment and then
// those of -E: the first entry asked for that is no LD_PRELOAD is given
// with -E last, so that it is the program's first string after its
// arguments, as it is without the emulator. -E splits its value at commas,
// so an entry holding one is not given there.
void emulate(std::string &exe, std::vector<std::string> &argv, std::vector<std::string> &env)
{
	std::vector<std::string> a = emulator;
	for (auto e = env.begin(); e != env.end();) {
		if (e->rfind("LD_PRELOAD=", 0) == 0) {
			a.insert(a.end(), {"-E", *e});
			e = env.erase(e);
		} else {
			++e;
		}
	}
	if (!env.empty() && env.front().find('=') != std::string::npos && env.front().find(',') == std::string::npos)
		a.insert(a.end(), {"-E", env.front()});
	if (!argv.empty())
		a.insert(a.end(), {"-0", argv[0]});
	a.push_back(exe);
	if (!argv.empty())
		a.insert(a.end(), argv.begin() + 1, argv.end());
	exe = emulator[0];
	argv = a;
}

} // namespace

bool static_program(const std::string &exe)
{
	static std::map<std::string, bool> known;
	auto k = known.find(exe);
	if (k != known.end())
		return k->second;
	std::ifstream f(exe, std::ios::binary);
	const std::string b{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
	// A field of the header or of a program header, in the file's byte
	// order; 0 past the end.
	auto field = [&b](size_t at, size_t size) {
		unsigned long long v = 0;
		for (size_t i = 0; i < size && at + size <= b.size(); i++)
			v = v << 8 | static_cast<unsigned char>(b[b[5] == 2 ? at + i : at + size - 1 - i]);
		return v;
	};
	bool found = false;
	if (b.size() >= 64 && b.compare(0, 4, "\x7f" "ELF") == 0) {
		const bool wide = b[4] == 2;	// ELFCLASS64
		const unsigned long long phoff = wide ? field(32, 8) : field(28, 4);
		const unsigned long long phentsize = wide ? field(54, 2) : field(42, 2);
		const unsigned long long phnum = wide ? field(56, 2) : field(44, 2);
		bool interp = false;
		for (unsigned long long i = 0; i < phnum; i++)
			interp = interp || field(phoff + i * phentsize, 4) == 3;	// PT_INTERP
		found = !interp;
	}
	known[exe] = found;
	return found;
}

std::string scratch()
{
	static Scratch s;
	return s.dir;
}

std::string fixture(const std::string &name, const std::string &data)
{
	std::string p = scratch() + "/" + name;
	FILE *f = std::fopen(p.c_str(), "wb");
	if (f == nullptr)
		fail("fopen " + p);
	if (std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0)
		fail("write " + p);
	return p;
}

std::string contents(const std::string &path)
{
	std::ifstream f(path, std::ios::binary);
	if (!f)
		fail("open " + path);
	return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::string on_path(const std::string &name)
{
	const char *p = std::getenv("PATH");
	std::string path = p != nullptr ? p : "/usr/bin:/bin";
	for (size_t b = 0;;) {
		size_t e = path.find(':', b);
		std::string dir = path.substr(b, e == std::string::npos ? std::string::npos : e - b);
		std::string f = (dir.empty() ? "." : dir) + "/" + name;
		if (access(f.c_str(), X_OK) == 0)
			return f;
		if (e == std::string::npos)
			return "";
		b = e + 1;
	}
}

std::vector<std::string> lines(const std::string &s)
{
	std::vector<std::string> v;
	std::istringstream in(s);
	for (std::string l; std::getline(in, l);)
		v.push_back(l);
	return v;
}

std::string perror_text(const std::string &call, int e)
{
	return call + ": " + std::strerror(e) + "\n";
}

std::string visible(const std::string &s)
{
	std::string v;
	char hex[8];
	for (unsigned char c : s) {
		switch (c) {
		case '\n': v += "\\n\n"; break;	// keep lines apart in diffs
		case '\r': v += "\\r"; break;
		case '\t': v += "\\t"; break;
		case '\0': v += "\\0"; break;
		case '\\': v += "\\\\"; break;
		default:
			if (c < 0x20 || c == 0x7f) {
				std::snprintf(hex, sizeof hex, "\\x%02x", c);
				v += hex;
			} else {
				v += static_cast<char>(c);
			}
		}
	}
	return v;
}

Result run(const std::string &exe, const std::vector<std::string> &argv,
	   const Stdin &in, const Options &opt)
{
	static int counter;
	int inpipe[2] = {-1, -1}, outpipe[2] = {-1, -1}, errpipe[2] = {-1, -1};
	int infd = -1, outfd = -1;

	// A static program ignores LD_PRELOAD: a run that preloads a library
	// into it cannot be had.
	const bool preloads = opt.argc0 || std::any_of(opt.env.begin(), opt.env.end(), [](const std::string &e) {
		return e.rfind("LD_PRELOAD=", 0) == 0;
	});
	if (preloads && static_program(exe)) {
		[&exe] {
			GTEST_SKIP() << exe.substr(exe.rfind('/') + 1)
				     << " is linked statically: it ignores LD_PRELOAD, which this run needs";
		}();
		return {"", "", -1, true};
	}

	// A reader that has gone must show up as a failed write, not kill us.
	signal(SIGPIPE, SIG_IGN);

	switch (in.kind) {
	case Stdin::Pipe:
	case Stdin::EmptyNonblock:
		if (pipe(inpipe) == -1)
			fail("pipe");
		infd = inpipe[0];
		if (in.kind == Stdin::EmptyNonblock)
			nonblocking(inpipe[0]);
		if (in.kind == Stdin::EmptyNonblock && !in.data.empty() &&
		    write(inpipe[1], in.data.data(), in.data.size()) != static_cast<ssize_t>(in.data.size()))
			fail("write nonblock");
		break;
	case Stdin::File:
		infd = open(fixture("stdin." + std::to_string(counter++), in.data).c_str(), O_RDONLY);
		break;
	case Stdin::Path:
		infd = open(in.data.c_str(), O_RDONLY);
		break;
	case Stdin::Closed:
		break;
	}
	if (in.kind != Stdin::Closed && infd == -1)
		fail("stdin");

	// The descriptor the child gets for a stream, -1 for none; p is the
	// pipe, whose read end the runner keeps only when it captures.
	auto stream = [](const Stdout &o, int p[2]) {
		int fd = -1, master;
		switch (o.kind) {
		case Stdout::Capture:
		case Stdout::Widowed:
			if (pipe(p) == -1)
				fail("pipe");
			fd = p[1];
			if (o.kind == Stdout::Widowed) {
				close(p[0]);
				p[0] = -1;
			}
			break;
		case Stdout::Path:
			if ((fd = open(o.path.c_str(), O_WRONLY)) == -1)
				fail("open " + o.path);
			break;
		case Stdout::HungUp:
			if (openpty(&master, &fd, nullptr, nullptr, nullptr) == -1)
				fail("openpty");
			close(master);
			break;
		case Stdout::Unconnected:
			if ((fd = socket(AF_UNIX, SOCK_STREAM, 0)) == -1)
				fail("socket");
			break;
		case Stdout::ToStderr:
		case Stdout::Closed:
			break;
		}
		return fd;
	};
	int errfd = stream(opt.err, errpipe);
	outfd = opt.out.kind == Stdout::ToStderr ? errfd : stream(opt.out, outpipe);

	// Everything for the child is prepared here: after fork it only execs.
	// The test's own entries replace inherited ones of the same name (a
	// caller's LC_ALL must not beat the test's LC_ALL=C); with argc0 the
	// shim is preloaded, and a sanitizer runtime told not to insist on
	// being loaded first. The programs hold their buffers to the exit,
	// which releases them, so a sanitizer's leak check is off: it would
	// report each of them.
	std::vector<std::string> envs = opt.env;
	std::string asan = "detect_leaks=0";
	if (opt.argc0) {
		envs.push_back("LD_PRELOAD=" + argv_shim);
		envs.push_back("HARNESS_ARGC0=1");
		asan += ":verify_asan_link_order=0";
	}
	bool merged = false;
	for (std::string &e : envs)
		if (e.rfind("ASAN_OPTIONS=", 0) == 0 && !merged) {
			e += ":" + asan;
			merged = true;
		}
	if (!merged)
		envs.push_back("ASAN_OPTIONS=" + asan);
	for (std::string &e : envs)
		if (e.rfind("LD_PRELOAD=", 0) == 0)
			e = "LD_PRELOAD=" + preloadable(e.substr(11));
	for (char **e = environ; *e != nullptr; e++) {
		std::string name(*e, std::strcspn(*e, "="));
		bool set = false;
		for (const std::string &o : envs)
			set = set || o.compare(0, name.size() + 1, name + "=") == 0;
		if (!set)
			envs.emplace_back(*e);
	}
	std::string path = exe;
	std::vector<std::string> args = argv;
	// Four kinds of run go without valgrind: a program started with the
	// empty argument vector under it ends with status 0 before its main
	// runs, valgrind needs far more address space than a limit allows,
	// it does not start with standard error closed, and its allocator
	// takes the place of every malloc, failmalloc.c's too.
	// A program of another architecture goes through the emulator.
	bool failmalloc = std::any_of(envs.begin(), envs.end(),
				      [](const std::string &e) { return e.rfind("FAILMALLOC=", 0) == 0; });
	if (under_emulator() && foreign(exe)) {
		if (opt.address_space != 0)
			throw std::runtime_error("an address space limit would bind the emulator: a test that sets one skips under it");
		emulate(path, args, envs);
	} else if (under_valgrind() && !opt.argc0 && opt.address_space == 0 && opt.err.kind != Stdout::Closed &&
		   !failmalloc && exe.rfind(BUILD_DIR "/", 0) == 0) {
		valgrind(path, args, envs);
	}
	uid_t uid = 0;
	gid_t gid = 0;
	if (!opt.user.empty() && geteuid() == 0) {
		const passwd *pw = getpwnam(opt.user.c_str());
		if (pw == nullptr)
			throw std::runtime_error("no user " + opt.user);
		uid = pw->pw_uid;
		gid = pw->pw_gid;
	}
	std::vector<char *> cargv, cenv;
	for (std::string &a : args)
		cargv.push_back(a.data());
	cargv.push_back(nullptr);
	for (std::string &e : envs)
		cenv.push_back(e.data());
	cenv.push_back(nullptr);

	pid_t pid = fork();
	if (pid == -1)
		fail("fork");
	if (pid == 0) {
		if (infd == -1)
			close(0);
		else if (dup2(infd, 0) == -1)
			_exit(125);
		if (outfd == -1)
			close(1);
		else if (dup2(outfd, 1) == -1)
			_exit(125);
		if (errfd == -1)
			close(2);
		else if (dup2(errfd, 2) == -1)
			_exit(125);
		for (int fd = 3; fd < 1024; fd++)
			close(fd);
		// A shell starts programs with SIGPIPE at its default unless asked.
		signal(SIGPIPE, opt.sigpipe_ignored ? SIG_IGN : SIG_DFL);
		if (opt.address_space != 0) {
			rlimit rl = {opt.address_space, opt.address_space};
			if (setrlimit(RLIMIT_AS, &rl) == -1)
				_exit(125);
		}
		if (opt.stack != 0) {
			rlimit rl = {opt.stack, opt.stack};
			if (setrlimit(RLIMIT_STACK, &rl) == -1)
				_exit(125);
		}
		if (uid != 0 && (setgroups(0, nullptr) == -1 || setgid(gid) == -1 || setuid(uid) == -1))
			_exit(125);
		// argv[0] of the program is what the test named, not its path.
		execve(path.c_str(), cargv.data(), cenv.data());
		_exit(126);
	}

	if (infd != -1 && in.kind != Stdin::Pipe && in.kind != Stdin::EmptyNonblock)
		close(infd);
	if (inpipe[0] != -1)
		close(inpipe[0]);
	if (outfd != -1 && opt.out.kind != Stdout::ToStderr)
		close(outfd);
	if (errfd != -1)
		close(errfd);

	Result r;
	int wfd = -1;
	size_t written = 0;
	if (in.kind == Stdin::Pipe) {
		wfd = inpipe[1];
		nonblocking(wfd);
	}
	// The empty non-blocking pipe keeps its writer open until the end.
	int keep = in.kind == Stdin::EmptyNonblock ? inpipe[1] : -1;
	int rfd[2] = {outpipe[0], errpipe[0]};
	std::string *dst[2] = {&r.out, &r.err};
	char chunk[65536];

	if (wfd != -1 && in.data.empty()) {
		close(wfd);
		wfd = -1;
	}
	// Pieces: the next one goes only into an empty pipe, so the writer
	// waits, polling, while the program has bytes left to read; a program
	// that reads nothing for kTimeoutMs is killed, as one that writes
	// nothing is.
	std::minstd_rand sizes(20261221);
	auto since = std::chrono::steady_clock::now();
	while (rfd[0] != -1 || rfd[1] != -1 || wfd != -1) {
		int unread = 0;
		bool waiting = wfd != -1 && in.most > 0 && ioctl(wfd, FIONREAD, &unread) == 0 && unread > 0;
		if (!waiting)
			since = std::chrono::steady_clock::now();
		pollfd p[3];
		int n = 0;
		for (int k = 0; k < 2; k++)
			if (rfd[k] != -1)
				p[n++] = {rfd[k], POLLIN, 0};
		// While it waits, the writer learns only of a reader that has gone.
		if (wfd != -1)
			p[n++] = {wfd, static_cast<short>(waiting ? 0 : POLLOUT), 0};
		int ready = poll(p, n, waiting ? 0 : kTimeoutMs);
		if (ready == -1 && errno == EINTR)
			continue;
		if (ready == -1 || (ready == 0 && !waiting) ||
		    std::chrono::steady_clock::now() - since > std::chrono::milliseconds(kTimeoutMs)) {
			kill(pid, SIGKILL);
			break;
		}
		if (ready == 0) {
			// A pause, not a spin: under valgrind on two cores a spinning
			// writer would take the program's own core.
			const timespec pause = {0, 50000};
			nanosleep(&pause, nullptr);
		}
		for (int k = 0; k < n; k++) {
			if (p[k].revents == 0)
				continue;
			if (p[k].fd == wfd) {
				size_t size = in.data.size() - written;
				if (in.most > 0)
					size = std::min<size_t>(size, 1 + sizes() % in.most);
				ssize_t w = write(wfd, in.data.data() + written, size);
				if (w > 0)
					written += static_cast<size_t>(w);
				if (w < 0 && errno != EAGAIN) {
					// The program stopped reading: the rest is not wanted.
					written = in.data.size();
				}
				if (written == in.data.size()) {
					close(wfd);
					wfd = -1;
				}
				continue;
			}
			int which = p[k].fd == rfd[0] ? 0 : 1;
			ssize_t got = read(p[k].fd, chunk, sizeof chunk);
			if (got > 0) {
				dst[which]->append(chunk, static_cast<size_t>(got));
			} else if (got == 0 || errno != EAGAIN) {
				close(rfd[which]);
				rfd[which] = -1;
			}
		}
	}
	for (int fd : {rfd[0], rfd[1], wfd})
		if (fd != -1)
			close(fd);

	int st;
	while (waitpid(pid, &st, 0) == -1)
		if (errno != EINTR)
			fail("waitpid");
	if (keep != -1)
		close(keep);
	r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
	return r;
}

// UTF-8 of the code point u (below U+10000, as the pages use).
static std::string utf8(unsigned long u)
{
	std::string t;
	if (u < 0x80) {
		t += static_cast<char>(u);
	} else if (u < 0x800) {
		t += static_cast<char>(0xc0 | u >> 6);
		t += static_cast<char>(0x80 | (u & 0x3f));
	} else {
		t += static_cast<char>(0xe0 | u >> 12);
		t += static_cast<char>(0x80 | (u >> 6 & 0x3f));
		t += static_cast<char>(0x80 | (u & 0x3f));
	}
	return t;
}

// The text that roff source s shows in the UTF-8 locale, for the escapes
// the pages use in what they quote; the unbreakable spaces are blanks.
std::string unroff(const std::string &s, int line)
{
	static const struct {
		const char *escape, *text;
	} named[] = {{"fB", ""}, {"fI", ""}, {"fR", ""}, {"fP", ""}, {"-", "-"}, {"&", ""}, {"%", ""}, {"~", " "},
		     {" ", " "}, {"e", "\\"}, {"(aq", "'"}, {"(dq", "\""}, {"(lq", "\u201c"}, {"(rq", "\u201d"}};
	std::string t;
	for (size_t k = 0; k < s.size(); k++) {
		if (s[k] != '\\') {
			t += s[k];
			continue;
		}
		std::string rest = s.substr(k + 1);
		bool known = false;
		for (const auto &n : named)
			if (!known && rest.rfind(n.escape, 0) == 0) {
				t += n.text;
				k += std::strlen(n.escape);
				known = true;
			}
		if (known)
			continue;
		if (rest.rfind("[u", 0) == 0 && rest.find(']') != std::string::npos) {
			t += utf8(std::strtoul(rest.c_str() + 2, nullptr, 16));
			k += rest.find(']') + 1;
		} else {
			ADD_FAILURE() << "line " << line << ": an escape this test does not know: \\" << rest;
			return t;
		}
	}
	return t;
}
