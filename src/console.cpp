#include "console.hpp"

#include <csignal>
#include <cstdlib>

#ifndef _WIN32
#include <sys/wait.h>
#endif

int pause_console()
{
    // The command is a constant and running it is the point; the program has one thread.
    return std::system("PAUSE"); // NOLINT(cert-env33-c,concurrency-mt-unsafe)
}

#ifdef _WIN32

// Windows gives back the interpreter's exit code itself, or -1.
int interpreter_status(int system_result)
{
    return system_result;
}

// Windows has no SIGPIPE: a write to a broken pipe fails and that is all.
void ignore_broken_pipe() {}

#else

// POSIX gives back a wait status, whose low bits would otherwise be the exit status.
int interpreter_status(int system_result)
{
    if (system_result != -1) {
        if (WIFEXITED(system_result)) {
            return WEXITSTATUS(system_result);
        }
        if (WIFSIGNALED(system_result)) {
            return 128 + WTERMSIG(system_result);
        }
    }
    return -1;
}

void ignore_broken_pipe()
{
    (void)std::signal(SIGPIPE, SIG_IGN);
}

#endif
