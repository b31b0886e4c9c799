// The hand-over to the command interpreter, and what differs between platforms around it.
#ifndef MATRIX_MAX_CONSOLE_HPP
#define MATRIX_MAX_CONSOLE_HPP

// Runs "PAUSE" through the command interpreter, waits for it and gives back what std::system
// gave back.
int pause_console();

// The interpreter's own status from what std::system gave back: its exit code, 128 plus the
// signal number when a signal ended it, or -1 when no interpreter could be started.
int interpreter_status(int system_result);

// From here on a write to a pipe whose reader has gone fails instead of ending the process.
void ignore_broken_pipe();

#endif
