#include "console.hpp"

#include <csignal>
#include <cstdlib>

#ifndef _WIN32
#include <sys/wait.h>
#endif

int pause_console()
{
	return std::system("PAUSE");
}

#ifdef _WIN32

// Windows gives back the interpreter's exit code itself, or -1.
int interpreter_status(int system_result)
{
	return system_result;
}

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
