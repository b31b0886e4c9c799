#!/bin/sh
# End-to-end cases for POSIX systems: run the built program and check, byte for byte, what it
# writes and the status it ends with.
#
# usage: posix.sh CASE PROGRAM EXPECTED_REPORT
# MATRIX_MAX_RUNNER, when set, is a command that runs the program (valgrind, say).
set -u

case_name=$1
program=$2
report=$3

# launch [ARG...]: the program, started with SIGPIPE at its default, or as $pipe_signal says
# (default or ignore), and with stdout buffered as the C library chooses, or as $buffering says
# (stdbuf's -oL or -o0).
launch() {
	# shellcheck disable=SC2086 # the runner is a command line, split into words on purpose
	env --"${pipe_signal:-default}"-signal=PIPE ${buffering:+stdbuf $buffering} \
		${MATRIX_MAX_RUNNER:-} "$program" "$@"
}

# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"
program=$(absolute "$program")

expect_shell_complaint() {
	grep -q 'PAUSE.*not found' "$1" || fail "no complaint from the shell about PAUSE in $1"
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

case $case_name in
report)
	# The system shell has no PAUSE: it says so on stderr and exits 127.
	run
	expect_status 127
	expect_report out
	expect_shell_complaint err
	;;

arguments_ignored)
	# Each entry is split into arguments; the last is none at all, and one empty one follows.
	for args in '--help' '-x' '1 2 3' 'PAUSE' ''; do
		# shellcheck disable=SC2086
		run $args
		expect_status 127
		expect_report out
	done
	run ''
	expect_status 127
	expect_report out
	;;

interpreter_status)
	# How the interpreter ends decides the exit status, and the program adds nothing to stdout
	# or stderr. A PAUSE that exits ends the interpreter with its own exit code; in the last
	# rows PAUSE kills the interpreter, the program's own child, with a signal (and exits 99,
	# which fails the row, where its parent is not that shell).
	while read -r expected body; do
		substitute_pause "$body"
		run
		expect_status "$expected"
		expect_report out
		expect_quiet_stderr
	done <<-'CASES'
		0 exit 0
		1 exit 1
		42 exit 42
		255 exit 255
		143 [ "$(cat /proc/$PPID/comm)" = sh ] && kill -TERM $PPID; exit 99
		137 [ "$(cat /proc/$PPID/comm)" = sh ] && kill -KILL $PPID; exit 99
		129 [ "$(cat /proc/$PPID/comm)" = sh ] && kill -HUP $PPID; exit 99
	CASES
	;;

broken_stdout)
	# A report that cannot be written changes nothing else: no death by SIGPIPE, the same status.
	dead_pipe
	for target in 'pipe with no reader' '/dev/full' 'closed'; do
		case $target in
		pipe*) launch >&4 2>err ;;
		/dev/full) launch >/dev/full 2>err ;;
		closed) launch >&- 2>err ;;
		esac
		status=$?
		[ "$status" -eq 127 ] || fail "stdout $target: exit status $status, expected 127"
		expect_shell_complaint err
	done
	;;

signal_dispositions)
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
			what="stdout buffered ${buffering:-as usual}, SIGPIPE ${pipe_signal}"
			run
			[ "$status" -eq "$expected" ] || fail "$what: status $status, expected $expected"
			expect_report out

			rm -f ran
			launch >&4 2>err
			status=$?
			[ -e ran ] || fail "$what, stdout a pipe with no reader: PAUSE did not run"
			[ "$status" -eq "$expected" ] ||
				fail "$what, stdout a pipe with no reader: status $status, expected $expected"
		done
	done
	;;

output_order)
	# Nothing is flushed before PAUSE: sent to one file, the interpreter's words come first.
	run_merged() {
		launch >merged 2>&1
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
	cmp expected merged >&2 || fail "merged output is not PAUSE's line and then the report"
	;;

reads_no_input)
	# All that comes on standard input is left for the interpreter.
	substitute_pause 'cat >got'
	printf 'typed ahead\nand more\n' >typed
	run <typed
	expect_status 0
	expect_report out
	cmp typed got >&2 || fail "PAUSE did not get all of the program's standard input"
	;;

terminal)
	# On a terminal each write is on the screen when it returns: the report stands above the
	# shell's complaint about PAUSE, which comes only after the report.
	# shellcheck disable=SC2086 # the runner is a command line, split into words on purpose
	start_in_terminal env --default-signal=PIPE ${MATRIX_MAX_RUNNER:-} "$program"
	wait_until 60 terminal_command_ended || fail "the program still runs after 60 seconds"
	expect_report_on_screen "$report" 'sh: 1: PAUSE: not found'
	status=$(terminal_status)
	expect_status 127
	;;

*)
	fail "no such case"
	;;
esac
