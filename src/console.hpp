// The hand-over to the command interpreter, and what differs between platforms around it.
#ifndef MATRIX_MAX_CONSOLE_HPP
#define MATRIX_MAX_CONSOLE_HPP

#ifndef _WIN32
#include <csignal>
#endif

// The signal handling the program was started with, which the interpreter is to start with too.
// Windows has no SIGPIPE, and nothing to keep.
struct inherited_signals {
#ifndef _WIN32
    struct sigaction sigpipe;
#endif
};

// From here on a write to a pipe whose reader has gone fails instead of ending the process.
// Gives back SIGPIPE as the program found it, for pause_console.
[[nodiscard]] inherited_signals ignore_broken_pipe();

// Runs "PAUSE" through the command interpreter, with SIGPIPE as inherited, waits for it and
// gives back what std::system gave back.
int pause_console(const inherited_signals &inherited);

// The interpreter's own status from what std::system gave back: its exit code, 128 plus the
// signal number when a signal ended it, or -1 when no interpreter could be started.
int interpreter_status(int system_result);

#endif
