// The hand-over to the command interpreter, and what differs between platforms around it.
#ifndef MATRIX_MAX_CONSOLE_HPP
#define MATRIX_MAX_CONSOLE_HPP

// From here on a write to a pipe whose reader has gone fails instead of ending the process.
// The interpreter that pause_console starts still gets SIGPIPE as the program found it.
void ignore_broken_pipe();

// Runs "PAUSE" through the command interpreter, waits for it and gives back what std::system
// gave back.
int pause_console();

// The interpreter's own status from what std::system gave back: its exit code, 128 plus the
// signal number when a signal ended it, or -1 when no interpreter could be started.
int interpreter_status(int system_result);

#endif
