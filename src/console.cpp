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
inherited_signals ignore_broken_pipe()
{
    return {};
}

int pause_console(const inherited_signals & /*inherited*/)
{
    return run_pause();
}

// Windows gives back the interpreter's exit code itself, or -1.
int interpreter_status(int system_result)
{
    return system_result;
}

#else

inherited_signals ignore_broken_pipe()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    (void)sigemptyset(&ignore.sa_mask);
    inherited_signals inherited = {};
    (void)sigaction(SIGPIPE, &ignore, &inherited.sigpipe);
    return inherited;
}

// The program writes nothing while the interpreter runs.
int pause_console(const inherited_signals &inherited)
{
    struct sigaction ours = {};
    (void)sigaction(SIGPIPE, &inherited.sigpipe, &ours);
    const int result = run_pause();
    (void)sigaction(SIGPIPE, &ours, nullptr);
    return result;
}

namespace {

// A command that a signal ended has, as shells put it, this plus the signal's number as status.
constexpr int SIGNALED = 128;

} // namespace

// POSIX gives back a wait status, whose low bits would otherwise be the exit status.
int interpreter_status(int system_result)
{
    if (system_result != -1) {
        if (WIFEXITED(system_result)) {
            return WEXITSTATUS(system_result);
        }
        if (WIFSIGNALED(system_result)) {
            return SIGNALED + WTERMSIG(system_result);
        }
    }
    return -1;
}

#endif
