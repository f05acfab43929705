// Faults of the environment that the programs' own suites leave out: halfsum
// with a reader that has gone, input that runs dry midway, or standard error
// failing for its traces, gridload with its standard streams broken and on
// files that cannot be mapped or read, and all three with a close of their
// output that fails.
#include "harness.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

const std::string halfsum = HALFSUM;
const std::string wordmask = WORDMASK;
const std::string gridload = GRIDLOAD;

// gridload never frees its table (the exit releases it): no leak check.
const std::string noleaks = "ASAN_OPTIONS=detect_leaks=0";

// The total is written last: a reader that has gone kills halfsum with
// SIGPIPE after its traces, or, with the signal ignored, fails the close.
TEST(Faults, HalfsumReaderGone)
{
	Result r = run(halfsum, {"halfsum"}, bytes("h\nS\n"), {.out = widowed});
	EXPECT_RUN(r, "", "sadi, 2, 0.500000\n", 128 + 13);
	r = run(halfsum, {"halfsum"}, bytes("h\nS\n"), {.out = widowed, .sigpipe_ignored = true});
	EXPECT_RUN(r, "", "sadi, 2, 0.500000\n" + perror_text("fclose", EPIPE), 3);
}

// Standard error that fails for the traces and works again after them
// (failwrite.c), as a pipe that was full and has drained, then a total that
// cannot be written, in printf (a terminal) or at the close: the status is
// 3, and nothing more reaches standard error, as a stream that has failed
// gets no message even where a later write to it would go through. The
// first case shows that the stream takes the message when no trace failed.
TEST(Faults, HalfsumTracesThenTotalFail)
{
	if (static_program(halfsum))
		GTEST_SKIP() << "halfsum is linked statically: it ignores LD_PRELOAD, which this test needs";
	std::string many = "h\n";
	for (int k = 0; k < 20000; k++)
		many += "S\n";
	const struct {
		const char *name;
		std::string in;
		Stdout out;
		std::string eout, eerr;
		int status;
	} cases[] = {
		{"stdout /dev/full, nothing traced", "h\n", full, "", perror_text("fclose", ENOSPC), 3},
		{"stdout captured", "h\nS\n", capture, "1\n", "", 3},
		{"stdout /dev/full", "h\nS\n", full, "", "", 3},
		{"stdout closed", "h\nS\n", shut, "", "", 3},
		{"stdout a hung-up terminal", "h\nS\n", hungup, "", "", 3},
		{"stdout /dev/full, traces past a block", many, full, "", "", 3},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Result r = run(halfsum, {"halfsum"}, bytes(c.in),
			       {.out = c.out, .env = {"LD_PRELOAD=" FAILWRITE_SHIM, "FAILWRITE=2",
						      "ASAN_OPTIONS=verify_asan_link_order=0"}});
		EXPECT_RUN(r, c.eout, c.eerr, c.status);
	}
}

// halfsum and wordmask take their large buffers from the heap, once, before
// they read: when that fails (failmalloc.c fails every malloc of 128 KiB or
// more) the call is named and the status is 4, with nothing read or
// written; wordmask's buffer grows with the pattern, up to Linux's longest
// argument. With the limit above their sizes they run as ever.
TEST(Faults, AllocationFails)
{
	const std::string in = "h\nS.S\nSS\nabc\n";
	const struct {
		std::string prog;
		std::vector<std::string> argv;
		std::string out, err;
	} cases[] = {
		{halfsum, {"halfsum"}, "2\n", "sadi, 2, 0.500000\nsadi, 8, 0.625000\nsadi, 2, 1.125000\nsadi, 4, 1.375000\n"},
		{wordmask, {"wordmask", "abc"}, "abc\n", ""},
		{wordmask, {"wordmask", std::string(131071, '*')}, "", ""},
	};
	for (const auto &c : cases)
		for (const char *most : {"131072", "8388608"}) {
			SCOPED_TRACE(c.argv[0] + " with FAILMALLOC=" + most + ", a pattern of " +
				     std::to_string(c.argv.size() > 1 ? c.argv[1].size() : 0) + " bytes");
			Options o = {.env = {"LD_PRELOAD=" FAILMALLOC_SHIM, "FAILMALLOC="s + most,
					     "ASAN_OPTIONS=verify_asan_link_order=0"}};
			Result r = run(c.prog, c.argv, bytes(in), o);
			if (most == "131072"s)
				EXPECT_RUN(r, "", perror_text("malloc", ENOMEM), 4);
			else
				EXPECT_RUN(r, c.out, c.err, 0);
		}
}

// The close of a stream can fail after its last write has gone through, as
// NFS reports a write that its server refused (failclose.c): the output may
// be lost, and the run fails, with nothing left to write as with bytes
// pending. wordmask and halfsum name fclose and end with 3; gridload's
// product is standard error, so it ends with 7 and no message. EBADF with
// nothing pending is a descriptor shut from the start, which loses nothing:
// it is set on either side of EIO and ENOSPC.
TEST(Faults, CloseFails)
{
	const std::string grid = fixture("close-grid", "1 2\n-3\n");
	const std::string blank = fixture("close-blank", " \n\n");
	const std::string echo = "berem vrstico\nberem vrstico\n1 2 \n-3 \n";
	const struct {
		const char *name;
		std::string prog;
		std::vector<std::string> argv;
		std::string in;
		int fd, e;
		std::string out, err;
		int status;
	} cases[] = {
		{"no line matched", wordmask, {"wordmask", "abc"}, "x\nabcd\n", 1, EIO, "",
		 perror_text("fclose", EIO), 3},
		{"no line matched", wordmask, {"wordmask", "abc"}, "x\nabcd\n", 1, ENOSPC, "",
		 perror_text("fclose", ENOSPC), 3},
		{"no line matched", wordmask, {"wordmask", "abc"}, "x\nabcd\n", 1, EBADF, "", "", 0},
		{"empty input", wordmask, {"wordmask", ""}, "", 1, EIO, "", perror_text("fclose", EIO), 3},
		{"a line matched", wordmask, {"wordmask", "a*c"}, "x\nabc\n", 1, EIO, "abc\n",
		 perror_text("fclose", EIO), 3},
		{"a line matched", wordmask, {"wordmask", "a*c"}, "x\nabc\n", 1, EBADF, "abc\n",
		 perror_text("fclose", EBADF), 3},
		{"the total", halfsum, {"halfsum"}, "h\nS\n", 1, EIO, "1\n",
		 "sadi, 2, 0.500000\n" + perror_text("fclose", EIO), 3},
		{"nothing echoed", gridload, {"gridload", blank}, "", 2, EIO, "", "", 7},
		{"nothing echoed", gridload, {"gridload", blank}, "", 2, ENOSPC, "", "", 7},
		{"nothing echoed", gridload, {"gridload", blank}, "", 2, EBADF, "", "", 0},
		{"the echo", gridload, {"gridload", grid}, "", 2, ENOSPC, "", echo, 7},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.argv[0] + ", " + c.name + ", " + strerror(c.e));
		Result r = run(c.prog, c.argv, bytes(c.in),
			       {.env = {"LD_PRELOAD=" FAILCLOSE_SHIM, "FAILCLOSE=" + std::to_string(c.fd),
					"FAILCLOSE_ERRNO=" + std::to_string(c.e),
					"ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"}});
		EXPECT_RUN(r, c.out, c.err, c.status);
	}
}

// A stack of 256 KiB (ulimit -s 256) holds what each program keeps there.
TEST(Faults, SmallStack)
{
	const std::string grid = fixture("stack-grid", "1 2\n-3\n");
	const struct {
		std::string prog;
		std::vector<std::string> argv;
		std::string in, out, err;
	} cases[] = {
		{halfsum, {"halfsum"}, "h\nS.S\n", "1\n", "sadi, 2, 0.500000\nsadi, 8, 0.625000\n"},
		{wordmask, {"wordmask", "a*c"}, "abc\nac\n", "abc\n", ""},
		{gridload, {"gridload", grid}, "", "", "berem vrstico\nberem vrstico\n1 2 \n-3 \n"},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.argv[0]);
		Result r = run(c.prog, c.argv, bytes(c.in), {.env = {noleaks}, .stack = 256ul << 10});
		EXPECT_RUN(r, c.out, c.err, 0);
	}
}

// A non-blocking input that runs dry after some rows: the traces of the rows
// read stay, the failure ends the run, and no total is written.
TEST(Faults, HalfsumInputRunsDry)
{
	Result r = run(halfsum, {"halfsum"}, nonblock_bytes("h\nS\n.S\n"));
	EXPECT_RUN(r, "", "sadi, 2, 0.500000\nsadi, 4, 0.750000\n" + perror_text("fgets", EAGAIN), 2);
	r = run(halfsum, {"halfsum"}, nonblock_bytes("h\nS"));
	EXPECT_RUN(r, "", "sadi, 2, 0.500000\n" + perror_text("fgets", EAGAIN), 2);
}

// gridload reads neither standard input nor writes standard output, so no
// state of them changes its run. With descriptors 0 and 1 closed, the file
// is opened as one of them.
TEST(Faults, GridloadIgnoresBrokenStreams)
{
	const std::string grid = fixture("grid", "1 2\n-3\n");
	const std::string echo = "berem vrstico\nberem vrstico\n1 2 \n-3 \n";
	const struct {
		const char *name;
		Stdin in;
	} ins[] = {{"stdin closed", closed}, {"stdin a directory", path("/")}, {"stdin empty non-blocking", nonblock}};
	const struct {
		const char *name;
		Stdout out;
	} outs[] = {
		{"stdout captured", capture},
		{"stdout closed", shut},
		{"stdout /dev/full", full},
		{"stdout reader gone", widowed},
	};
	for (const auto &i : ins)
		for (const auto &o : outs) {
			SCOPED_TRACE(std::string(i.name) + ", " + o.name);
			Result r = run(gridload, {"gridload", grid}, i.in, {.out = o.out, .env = {noleaks}});
			EXPECT_RUN(r, "", echo, 0);
		}
}

// Standard error carries gridload's product, the progress lines and the
// echo: when any of it is lost the run fails with status 7, and there is no
// message, as that stream is the one that failed. Small output is lost at
// the close; an echo past the 64 KiB buffer while it is written, when only
// the stream's error mark keeps the failure. A descriptor closed from the
// start that is never written to is no failure, and a failure with a status
// of its own keeps it.
TEST(Faults, GridloadStderrFails)
{
	const std::string small = fixture("small", "1 2\n-3\n");
	std::string rows;
	for (int k = 0; k < 20000; k++)
		rows += "1 2 3\n";
	const std::string large = fixture("large", rows);
	const std::string blank = fixture("blank", " \n\n");
	const std::string bad = fixture("bad", "1\nx\n");
	const struct {
		const char *name;
		std::string file;
		Stdout err;
		bool sigpipe_ignored;
		int status;
	} cases[] = {
		{"/dev/full", small, full, false, 7},
		{"closed", small, shut, false, 7},
		{"a hung-up terminal", small, hungup, false, 7},
		{"reader gone, SIGPIPE ignored", small, widowed, true, 7},
		{"reader gone", small, widowed, false, 128 + 13},
		{"/dev/full, large echo", large, full, false, 7},
		{"closed, large echo", large, shut, false, 7},
		{"closed, nothing written", blank, shut, false, 0},
		{"/dev/full, nothing written", blank, full, false, 0},
		{"/dev/full, no number", bad, full, false, 5},
		{"/dev/full, no file", scratch() + "/none", full, false, 2},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Result r = run(gridload, {"gridload", c.file}, closed,
			       {.err = c.err, .env = {noleaks}, .sigpipe_ignored = c.sigpipe_ignored});
		EXPECT_RUN(r, "", "", c.status);
	}
}

// A FIFO cannot be mapped, and it reports no size: the mapping of its zero
// bytes fails. Its open does not wait for a writer, with one or without.
TEST(Faults, GridloadFifo)
{
	const std::string fifo = scratch() + "/fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	Result r = run(gridload, {"gridload", fifo}, closed, {.env = {noleaks}});
	EXPECT_RUN(r, "", perror_text("mmap", EINVAL), 4);

	// A writer that has already put a row into it.
	int w = open(fifo.c_str(), O_RDWR);
	ASSERT_NE(w, -1);
	ASSERT_EQ(write(w, "1\n", 2), 2);
	r = run(gridload, {"gridload", fifo}, closed, {.env = {noleaks}});
	EXPECT_RUN(r, "", perror_text("mmap", EINVAL), 4);
	close(w);
}

// A file without read permission fails to open. Root reads any file, so as
// root the program runs as the user nobody, from a copy beside the files:
// the checkout may lie where nobody cannot enter (under /root, or in what
// mktemp -d made). The readable file shows that this user reaches them.
TEST(Faults, GridloadUnreadableFile)
{
	std::string prog = gridload;
	std::string user;
	if (geteuid() == 0) {
		if (getpwnam("nobody") == nullptr)
			GTEST_SKIP() << "running as root, and there is no user nobody to run as";
		user = "nobody";
		prog = scratch() + "/gridload";
		std::filesystem::copy_file(gridload, prog, std::filesystem::copy_options::overwrite_existing);
		ASSERT_EQ(chmod(prog.c_str(), 0755), 0);
	}
	ASSERT_EQ(chmod(scratch().c_str(), 0711), 0);
	const std::string readable = fixture("readable", "5\n");
	const std::string locked = fixture("locked", "5\n");
	ASSERT_EQ(chmod(readable.c_str(), 0644), 0);
	ASSERT_EQ(chmod(locked.c_str(), 0200), 0);

	Result r = run(prog, {"gridload", readable}, closed, {.env = {noleaks}, .user = user});
	if (r.status == 126 && !user.empty())
		GTEST_SKIP() << "the user nobody cannot reach " << scratch() << ": a directory above it is closed to others";
	EXPECT_RUN(r, "", "berem vrstico\n5 \n", 0);
	r = run(prog, {"gridload", locked}, closed, {.env = {noleaks}, .user = user});
	EXPECT_RUN(r, "", perror_text("open", EACCES), 2);
}

} // namespace
