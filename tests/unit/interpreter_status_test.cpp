/*
 * Feeds interpreter_status a table of std::system results and compares what it returns. The table
 * is picked by platform, as the function is, and no interpreter is started: the POSIX wait
 * statuses are put together by macros.
 */
#include <gtest/gtest.h>

#include <array>

#include "console.hpp"

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#endif

namespace {

struct status_case {
    const char *name;
    // On POSIX this is encoded, not a plain exit code: with glibc, W_EXITCODE(1, 0) is 256, and
    // the expected status is 1.
    int system_result;
    int expected;
};

#ifdef _WIN32

// Windows' std::system gives the interpreter's exit code: it passes through as it is.
constexpr std::array CASES = {
    status_case{"success", 0, 0},           status_case{"exit code 1", 1, 1},
    status_case{"exit code 255", 255, 255}, status_case{"a large exit code", 32512, 32512},
    status_case{"no interpreter", -1, -1},
};

#else

// POSIX std::system gives a wait status.
constexpr std::array CASES = {
    status_case{"exited 0", W_EXITCODE(0, 0), 0},
    status_case{"exited 1", W_EXITCODE(1, 0), 1},
    status_case{"exited 127: command not found", W_EXITCODE(127, 0), 127},
    status_case{"exited 255", W_EXITCODE(255, 0), 255},
    status_case{"ended by SIGTERM", W_EXITCODE(0, SIGTERM), 128 + SIGTERM},
    status_case{"ended by SIGKILL", W_EXITCODE(0, SIGKILL), 128 + SIGKILL},
    status_case{"ended by SIGSEGV with a core dump", W_EXITCODE(0, SIGSEGV) | WCOREFLAG,
                128 + SIGSEGV},
    status_case{"no interpreter", -1, -1},
};

#endif

TEST(InterpreterStatus, TableOfSystemResults)
{
    for (const auto &c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(interpreter_status(c.system_result), c.expected);
    }
}

} // namespace
