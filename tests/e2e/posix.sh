#!/bin/sh
# End-to-end cases for POSIX systems: run the built program and check, byte for byte, what it
# writes and the status it ends with.
#
# usage: posix.sh CASE PROGRAM EXPECTED_REPORT
# MATRIX_MAX_RUNNER, when set, is a command that runs the program (valgrind, say).
set -u
# shellcheck disable=SC3045 # dash and bash have ulimit -c
ulimit -c 0 # a PAUSE that dies of SIGSEGV leaves no core behind

case_name=$1
program=$2
report=$3

# launch [ARG...]: the program, started with SIGPIPE at its default, or as $pipe_signal says
# (default or ignore).
launch() {
	# shellcheck disable=SC2086 # the runner is a command line, split into words on purpose
	env --"${pipe_signal:-default}"-signal=PIPE ${MATRIX_MAX_RUNNER:-} "$program" "$@"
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
	# What ends PAUSE decides the exit status, and the program adds nothing to stdout or
	# stderr. Of a death by a signal the shell may say a word on stderr itself.
	while read -r expected stderr body; do
		substitute_pause "$body"
		run
		expect_status "$expected"
		expect_report out
		[ "$stderr" = any ] || expect_quiet_stderr
	done <<-'CASES'
		0 quiet exit 0
		1 quiet exit 1
		42 quiet exit 42
		255 quiet exit 255
		143 any kill -TERM $$
		137 any kill -KILL $$
		139 any kill -SEGV $$
	CASES
	;;

broken_stdout)
	# A report that cannot be written changes nothing else: no death by SIGPIPE, the same status.
	mkfifo pipe
	# shellcheck disable=SC2094 # fd 4: the write end of a pipe whose only reader has gone
	exec 3<>pipe 4>pipe 3<&-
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
	# PAUSE starts with SIGPIPE as the program found it, whatever the program does with it.
	substitute_pause 'env --list-signal-handling true 2>&1 | grep -q "^PIPE.*IGNORE" && exit 10
		exit 20'
	for entry in default:20 ignore:10; do
		pipe_signal=${entry%:*}
		run
		[ "$status" -eq "${entry#*:}" ] ||
			fail "started with SIGPIPE $pipe_signal: PAUSE reported $status, expected ${entry#*:}"
		expect_report out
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

*)
	fail "no such case"
	;;
esac
