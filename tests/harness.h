// Black-box runner: starts a built program with a chosen argument vector and
// standard streams, and captures what it writes and how it ends.
#ifndef HARNESS_H
#define HARNESS_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Set in a build with AddressSanitizer, whose shadow memory no address-space
// limit leaves room for.
#if defined(__SANITIZE_ADDRESS__)
#define HARNESS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HARNESS_ASAN 1
#endif
#endif

// How standard input is given to the program.
struct Stdin {
	enum Kind {
		Pipe,		// bytes through a pipe, then end of input
		File,		// bytes in a regular temporary file
		Path,		// an existing path opened read-only (a directory, /dev/null)
		Closed,		// descriptor 0 not open
		EmptyNonblock,	// an empty pipe in non-blocking mode whose writer stays open
	} kind;
	std::string data;	// the bytes (Pipe, File) or the path (Path)
	unsigned most = 0;	// for Pipe, when set: written in pieces of 1 to most bytes
};

inline Stdin bytes(std::string s) { return {Stdin::Pipe, std::move(s)}; }
// The bytes through a pipe in pieces of 1 to most bytes, of sizes drawn from
// a fixed seed, each written only once the program has read the one before:
// every read of the program ends where a piece ends.
inline Stdin pieces(std::string s, unsigned most) { return {Stdin::Pipe, std::move(s), most}; }
inline Stdin file(std::string s) { return {Stdin::File, std::move(s)}; }
inline Stdin path(std::string s) { return {Stdin::Path, std::move(s)}; }
inline const Stdin closed{Stdin::Closed, ""};
inline const Stdin nonblock{Stdin::EmptyNonblock, ""};
// The same non-blocking pipe already holding s (at most a pipe's 64 KiB):
// reads deliver s, then fail as on the empty one.
inline Stdin nonblock_bytes(std::string s) { return {Stdin::EmptyNonblock, std::move(s)}; }

// Where standard output, or standard error, goes.
struct Stdout {
	enum Kind {
		Capture,	// a pipe read by the runner
		Path,		// an existing path opened write-only (/dev/full)
		Closed,		// the descriptor not open
		Widowed,	// a pipe whose reader has already gone
		ToStderr,	// the same as standard error, as with 2>&1 (stdout only)
		HungUp,		// a terminal whose other side has gone: writes fail with EIO
		Unconnected,	// a stream socket never connected: writes fail with ENOTCONN
	} kind;
	std::string path;
};

inline const Stdout capture{Stdout::Capture, ""};
inline const Stdout full{Stdout::Path, "/dev/full"};
inline const Stdout shut{Stdout::Closed, ""};
inline const Stdout widowed{Stdout::Widowed, ""};
inline const Stdout hungup{Stdout::HungUp, ""};
inline const Stdout unconnected{Stdout::Unconnected, ""};
inline const Stdout merged{Stdout::ToStderr, ""};	// 2>&1

struct Options {
	Stdout out = capture;
	Stdout err = capture;			// Result.err stays empty unless Capture
	bool argc0 = false;			// start with an empty argument vector
	std::vector<std::string> env;		// extra NAME=value entries
	unsigned long address_space = 0;	// RLIMIT_AS in bytes, 0 for none
	unsigned long stack = 0;		// RLIMIT_STACK in bytes, 0 for none
	bool sigpipe_ignored = false;		// start with SIGPIPE ignored
	std::string user;			// when run as root, run as this user
};

struct Result {
	std::string out;	// standard output
	std::string err;	// standard error
	int status;		// exit status, or 128 + signal number
	bool skipped = false;	// not run: see static_program()
};

// Runs exe with argv (argv[0] included; ignored when opt.argc0 is set).
// A run that preloads a library (.argc0, or LD_PRELOAD among .env) into a
// program linked statically, which ignores LD_PRELOAD, is not made: the
// test is marked skipped with the reason, its other runs go on, and
// EXPECT_RUN passes over the run's result.
Result run(const std::string &exe, const std::vector<std::string> &argv,
	   const Stdin &in, const Options &opt = {});

// What perror(call) writes for errno e: the C library's own text, so that
// expectations hold with any C library.
std::string perror_text(const std::string &call, int e);

// Makes control bytes visible (\n, \r, \0, \xNN) so failures read clearly.
std::string visible(const std::string &s);

// A temporary directory for fixtures, removed when the test binary exits.
std::string scratch();

// Writes bytes to a new file under scratch() and returns its path.
std::string fixture(const std::string &name, const std::string &data);

// The bytes of a file; a file that cannot be read fails the test.
std::string contents(const std::string &path);

// The lines of s, without their line feeds.
// The path of the program name as PATH finds it, or "" where it finds none.
std::string on_path(const std::string &name);

std::vector<std::string> lines(const std::string &s);

// The text that a line of roff source shows in a UTF-8 locale, for the
// escapes that the manual pages use (an unbreakable space is a blank); an
// escape it does not know fails the test, naming the source line.
std::string unroff(const std::string &s, int line);

// The library that gives a program the argument vector asked for (argv.c).
extern const std::string argv_shim;

// With HARNESS_VALGRIND set (to anything but empty or 0), run() starts the
// programs built in this tree under valgrind's memcheck, whose errors end
// them with status 99 and a report on standard error; the system's tools
// that tests use as oracles run as they are. The argument vector the program
// sees stays the one asked for (see argv.c). Runs with .argc0 or
// .address_space set, or with standard error closed, or with FAILMALLOC in
// their environment, go without valgrind: it cannot start a program with
// an empty vector, nor within a small address space, nor without standard
// error, and its allocator replaces the one that failmalloc.c makes fail.
bool under_valgrind();

// In a build that tests the programs of another architecture (configured
// with TEST_PROGRAMS_DIR and TEST_SHIMS_DIR), run() starts every program
// whose ELF header names another machine than the runner's own through the
// emulator given at configure time (TEST_EMULATOR, qemu-user's command
// line: -0 gives argv[0], -E the entries of LD_PRELOAD, which the
// emulator's own dynamic linker must not see, and the environment's first
// entry, which stays first only so); the system's tools that tests use as
// oracles run as they are.
// A run with .address_space set cannot be had there, as the limit would bind
// the emulator, which reserves the target's address space whole: a test
// that needs one skips when under_emulator(). With valgrind asked for, every
// test skips: valgrind runs no program of another architecture.
bool under_emulator();

// Whether exe is linked statically: an ELF file whose program headers name
// no program interpreter (PT_INTERP), as the static archives' programs are.
bool static_program(const std::string &exe);

// A long test splits its cases over kShards test processes, which ctest
// runs side by side: case t belongs to shard t % kShards. Under valgrind one
// run takes most of a second, so a test of a hundred runs in one process
// would hold up the whole suite.
constexpr int kShards = 8;
class Sharded : public testing::TestWithParam<int> {
protected:
	bool mine(size_t t) const { return static_cast<int>(t % kShards) == GetParam(); }
};

// Compares one run with what was expected, stream by stream, showing both;
// a run that was not made (Result.skipped) is passed over.
#define EXPECT_RUN(r, eout, eerr, estatus)                      \
	do {                                                    \
		if ((r).skipped)                                \
			break;                                  \
		EXPECT_EQ(visible((r).out), visible(eout)) << "stdout"; \
		EXPECT_EQ(visible((r).err), visible(eerr)) << "stderr"; \
		EXPECT_EQ((r).status, (estatus)) << "exit status"; \
	} while (0)

#endif
