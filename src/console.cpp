#include "console.hpp"

#include <cstdlib>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#endif

namespace {

int run_pause()
{
    // The command is a constant and running it is the point; the program has one thread.
    return std::system("PAUSE"); // NOLINT(cert-env33-c,concurrency-mt-unsafe)
}

} // namespace

#ifdef _WIN32

// Windows has no SIGPIPE: a write to a broken pipe fails and that is all.
void ignore_broken_pipe() {}

int pause_console()
{
    return run_pause();
}

// Windows gives back the interpreter's exit code itself, or -1.
int interpreter_status(int system_result)
{
    return system_result;
}

#else

namespace {

// SIGPIPE as the program was started with it.
struct sigaction inherited_sigpipe = {};

} // namespace

void ignore_broken_pipe()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    (void)sigemptyset(&ignore.sa_mask);
    (void)sigaction(SIGPIPE, &ignore, &inherited_sigpipe);
}

// The interpreter starts with SIGPIPE as inherited; the program writes nothing while it runs.
int pause_console()
{
    struct sigaction ours = {};
    (void)sigaction(SIGPIPE, &inherited_sigpipe, &ours);
    const int result = run_pause();
    (void)sigaction(SIGPIPE, &ours, nullptr);
    return result;
}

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

#endif
