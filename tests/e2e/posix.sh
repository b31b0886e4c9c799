#!/bin/sh
# End-to-end cases for POSIX systems: run the program and check, byte for byte, what it writes
# and the status it ends with. The cases are the one place that says what the program does:
# the build's own program is checked here, and the checks of each package and of each system
# that it is tried on run these cases on their program, through their runner.
#
# usage: posix.sh CASE PROGRAM EXPECTED_REPORT
#        posix.sh --list
# MATRIX_MAX_RUNNER, when set, is a command line that runs the program, the program's path
# and arguments after it: valgrind, the emulator of another machine's program, or a command
# that runs it in a root of its own.
set -u
usage='posix.sh CASE PROGRAM EXPECTED_REPORT'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
take_case 3 "$@"
program=$(absolute "$2")
report=$(absolute "$3")
need_program "$program"
need_file "$report"
if [ -n "${MATRIX_MAX_RUNNER:-}" ]; then
	command -v "${MATRIX_MAX_RUNNER%% *}" >/dev/null ||
		fail "no runner ${MATRIX_MAX_RUNNER%% *} (MATRIX_MAX_RUNNER) on PATH"
fi
begin_case

# launch [ARG...]: the program, started with SIGPIPE at its default, or as $pipe_signal says
# (default or ignore), and with stdout buffered as the C library chooses, or as $buffering says
# (stdbuf's -oL or -o0). The program, runner and all, is the process that the shell here starts,
# whose id it finds in MATRIX_MAX_PID; no table that the case reads on descriptor 3 reaches it.
launch() {
	# shellcheck disable=SC2016,SC2086 # the runner is a command line, split into words on purpose
	sh -c 'MATRIX_MAX_PID=$$; export MATRIX_MAX_PID; exec "$@"' launch \
		env --"${pipe_signal:-default}"-signal=PIPE ${buffering:+"${MATRIX_MAX_STDBUF:-stdbuf}" $buffering} \
		${MATRIX_MAX_RUNNER:-} "$program" "$@" 3<&-
}

# The system shell's complaint about PAUSE, as an extended regular expression: in dash's words,
# in bash's, or in busybox's, the portable program's shell where there is no other.
shell_complaint='sh: (1: PAUSE: not found|line 1: PAUSE: command not found|PAUSE: not found)'

# expect_shell_complaint FILE: FILE is the system shell's complaint about PAUSE, one line, and
# nothing else. A program that cannot be run is read by the shell as a script, and its
# complaints about the lines it finds there name other commands.
expect_shell_complaint() {
	if ! grep -Eqx "$shell_complaint" "$1" ||
		[ "$(wc -l <"$1")" -ne 1 ]; then
		fail "$1 is not the shell's one complaint about PAUSE: $(cat "$1")"
	fi
}

# substitute_pause BODY: a PAUSE command first on PATH, running the shell code BODY.
substitute_pause() {
	mkdir -p bin
	printf '#!/bin/sh\n%s\n' "$1" >bin/PAUSE
	chmod +x bin/PAUSE
	PATH=$work/bin:$PATH
	export PATH
}

# A pipe whose only reader has gone, open for writing on descriptor 4.
dead_pipe() {
	mkfifo pipe
	# shellcheck disable=SC2094 # the pipe is opened twice on purpose
	exec 3<>pipe 4>pipe 3<&-
}

case_report() {
	# The system shell has no PAUSE: it says so on stderr and exits 127.
	run
	expect_status 127
	expect_report out
	expect_shell_complaint err
}

case_arguments_ignored() {
	# Each entry is split into arguments; the last is none at all, and one empty one follows.
	for args in '--help' '-x' '1 2 3' 'PAUSE' ''; do
		row="arguments '$args'"
		# shellcheck disable=SC2086
		run $args
		expect_status 127
		expect_report out
	done
	row="one empty argument"
	run ''
	expect_status 127
	expect_report out
}

# interpreter_status_row EXPECTED BODY: with a PAUSE that runs the shell code BODY, the program
# exits EXPECTED, and writes the report and nothing else.
interpreter_status_row() {
	row="PAUSE: $2"
	substitute_pause "$kill_interpreter
$2"
	run
	expect_status "$1"
	expect_report out
	expect_quiet_stderr
}

case_interpreter_status() {
	# How the interpreter ends decides the exit status, and the program adds nothing to stdout
	# or stderr. A PAUSE that exits ends the interpreter with its own exit code; in the last
	# rows PAUSE kills the interpreter, the program's own child, with a signal. That child is
	# PAUSE's parent where the shell forks to run PAUSE (as dash does), and PAUSE itself where
	# the shell runs it in its own place (as bash does); where it is neither, PAUSE exits 99,
	# which fails the row. The table is read on descriptor 3, out of the program's reach.
	# shellcheck disable=SC2016 # the stand-in's own code
	kill_interpreter='kill_interpreter() {
	if [ "$PPID" = "$MATRIX_MAX_PID" ]; then
		kill -"$1" $$
	elif [ "$(sed "s/.*) . //; s/ .*//" "/proc/$PPID/stat")" = "$MATRIX_MAX_PID" ]; then
		kill -"$1" "$PPID"
	fi
	exit 99
}'
	each_row interpreter_status_row 3<<-'CASES'
		0 exit 0
		1 exit 1
		42 exit 42
		255 exit 255
		143 kill_interpreter TERM
		137 kill_interpreter KILL
		129 kill_interpreter HUP
	CASES
}

case_broken_stdout() {
	# A report that cannot be written changes nothing else: no death by SIGPIPE, the same status.
	dead_pipe
	for target in 'pipe with no reader' '/dev/full' 'closed'; do
		row="stdout $target"
		case $target in
		pipe*) (launch) >&4 2>err ;;
		/dev/full) (launch) >/dev/full 2>err ;;
		closed) (launch) >&- 2>err ;;
		esac
		status=$?
		expect_status 127
		expect_shell_complaint err
	done
}

case_signal_dispositions() {
	# However stdout is buffered, the program lives to hand PAUSE over, even when each write
	# meets a pipe with no reader; and PAUSE starts with SIGPIPE as the program found it.
	substitute_pause 'touch ran
		env --list-signal-handling true 2>&1 | grep -q "^PIPE.*IGNORE" && exit 10
		exit 20'
	dead_pipe
	for buffering in '' -oL -o0; do
		for entry in default:20 ignore:10; do
			pipe_signal=${entry%:*}
			expected=${entry#*:}
			row="stdout buffered ${buffering:-as usual}, SIGPIPE ${pipe_signal}"
			run
			expect_status "$expected"
			expect_report out

			rm -f ran
			(launch) >&4 2>err
			status=$?
			[ -e ran ] || fail "stdout a pipe with no reader: PAUSE did not run"
			[ "$status" -eq "$expected" ] ||
				fail "stdout a pipe with no reader: status $status, expected $expected"
		done
	done
}

case_output_order() {
	# Nothing is flushed before PAUSE: sent to one file, the interpreter's words come first.
	run_merged() {
		(launch) >merged 2>&1
		status=$?
	}
	run_merged
	expect_status 127
	head -n 1 merged >first
	expect_shell_complaint first
	tail -n +2 merged >rest
	expect_report rest

	substitute_pause 'echo "Press any key"'
	run_merged
	expect_status 0
	{ echo "Press any key"; cat "$report"; } >expected
	expect_same expected merged "PAUSE's line and then the report"
}

case_reads_no_input() {
	# All that comes on standard input is left for the interpreter.
	substitute_pause 'cat >got'
	printf 'typed ahead\nand more\n' >typed
	run <typed
	expect_status 0
	expect_report out
	expect_same typed got "all of the program's standard input"
}

case_terminal() {
	# On a terminal each write is on the screen when it returns: the report stands above the
	# shell's complaint about PAUSE, which comes only after the report.
	# shellcheck disable=SC2086 # the runner is a command line, split into words on purpose
	start_in_terminal env --default-signal=PIPE ${MATRIX_MAX_RUNNER:-} "$program"
	wait_until "$patience" terminal_command_ended ||
		fail "the program still runs after $patience seconds"
	expect_report_on_screen "$report" "$shell_complaint"
	status=$(terminal_status)
	expect_status 127
}

# report_on_screen: the report's last line is on the screen.
report_on_screen() {
	screen | grep -qxF -- "$(tail -n 1 "$report")"
}

case_typed_ahead() {
	# A line typed on the terminal before the program starts is there for PAUSE to read: the
	# program takes nothing from the terminal and throws nothing away. The pane reads nothing
	# while it waits for the file go, which comes once the line is on the screen, in the
	# terminal's input; then it starts the program.
	# shellcheck disable=SC2016 # the stand-in's own code
	substitute_pause 'IFS= read -r line || exit 1
		printf "%s\n" "$line" >typed
		exit 0'
	# shellcheck disable=SC2016,SC2086 # expanded by the pane's shell; the runner is split
	start_in_terminal sh -c 'until [ -e "$0" ]; do sleep 0.1; done; exec "$@"' "$work/go" \
		env --default-signal=PIPE ${MATRIX_MAX_RUNNER:-} "$program"
	terminal send-keys -l 'typed ahead' || fail "tmux cannot type in the terminal"
	terminal send-keys Enter || fail "tmux cannot type in the terminal"
	# shellcheck disable=SC2016 # evaluated by wait_until
	wait_until "$patience" eval 'screen | grep -qx "typed ahead"' ||
		fail "the line typed is not on the screen within $patience seconds: $(screen)"
	touch go
	wait_until "$patience" report_on_screen ||
		fail "no report on the screen within $patience seconds: $(screen)"
	wait_until "$patience" terminal_command_ended ||
		fail "PAUSE has read no line $patience seconds after the report: the line typed ahead is lost"
	status=$(terminal_status)
	expect_status 0
	printf 'typed ahead\n' >expected
	expect_same expected typed "the line typed ahead"
}

"case_$case_name"
