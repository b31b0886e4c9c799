#!/bin/sh
# End-to-end cases for Windows, run under Wine: the program against the real command
# interpreter and against a stand-in, checked byte for byte, and the status it ends with.
#
# usage: windows.sh CASE WINE PROGRAM EXPECTED_REPORT FAKE_INTERPRETER EXIT_CODE
#        windows.sh --list
# WINEPREFIX and the rest of Wine's environment come from the caller.
set -u
usage='windows.sh CASE WINE PROGRAM EXPECTED_REPORT FAKE_INTERPRETER EXIT_CODE'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
take_case 6 "$@"
wine=$(command_path "$2") || fail "no command $2 on PATH"
program=$(absolute "$3")
report=$(absolute "$4")
fake_interpreter=$(absolute "$5")
exit_code=$(absolute "$6")
need_program "$wine"
need_file "$program"
need_file "$report"
need_file "$fake_interpreter"
need_file "$exit_code"
begin_case

# launch [ARG...]: the program, started by exit_code, which leaves its whole 32-bit exit code
# in the file status. The Linux host would see only the low 8 bits.
launch() {
	rm -f status
	"$wine" "$exit_code" status "$(windows_path "$program")" "$@" 3<&-
}

desktop_session

# The text stream ends each line with CR LF; a terminal shows the lines of $report without.
report_crlf=$work/report.crlf
sed 's/$/\r/' "$report" >"$report_crlf"

# run_exe [ARG...]: as run does, with status the program's own exit code, all of it.
run_exe() {
	(launch "$@") >out 2>err || fail "exit_code could not run the program: $(cat err)"
	status=$(cat status) || fail "exit_code left no status"
}

case_key() {
	# PAUSE takes one key from the console input and the interpreter ends with 0.
	printf 'x' >key
	run_exe <key
	expect_status 0
	expect_report_and_prompt "$report_crlf" out
	expect_quiet_stderr
}

# prompt_in FILE: the interpreter's PAUSE prompt is in FILE, which may not be there yet.
prompt_in() {
	grep -qs 'Press any key' "$1"
}

case_waits_at_pause() {
	# Until a key comes, the program waits at PAUSE: it shows the prompt, and 2 seconds later
	# it still runs.
	# The pipe is open both ways here before the program starts, so that its opening for the
	# program does not wait for a writer, nor this one for a reader.
	mkfifo keyboard
	exec 5<>keyboard
	launch <keyboard >out 2>err 5>&- &
	pid=$!
	# shellcheck disable=SC2016 # evaluated by wait_until
	# A case that fails sends no key: the program, and all that it started, end with the case
	# (end_case), and a key that the program took itself would leave PAUSE waiting for another.
	wait_until "$patience" eval 'prompt_in out || ! kill -0 "$pid" 2>/dev/null' ||
		fail "no PAUSE prompt within $patience seconds: $(cat out err)"
	sleep 2
	kill -0 "$pid" 2>/dev/null || fail "the program ended before a key was pressed: $(cat out err)"
	printf 'x' >&5
	# shellcheck disable=SC2016 # evaluated by wait_until
	wait_until "$patience" eval '! kill -0 "$pid" 2>/dev/null' ||
		fail "the program still waits $patience seconds after a key"
	# It has ended: this wait returns at once.
	wait "$pid" || fail "exit_code could not run the program: $(cat err)"
	exec 5>&-
	status=$(cat status) || fail "exit_code left no status"
	expect_status 0
	expect_report_and_prompt "$report_crlf" out
}

case_not_started() {
	# A program that the loader cannot start fails the run, with exit_code's word for it, and
	# no exit status: here the stand-in, with the C runtime it imports renamed to one that
	# no system has, as Wine under load once failed to load kernel32.dll.
	LC_ALL=C sed 's/msvcrt\.dll/msvcrx.dll/' "$fake_interpreter" >broken.exe
	cmp -s "$fake_interpreter" broken.exe && fail "$fake_interpreter imports no msvcrt.dll to rename"
	program=$work/broken.exe
	(launch) >out 2>err && fail "exit_code ran a program that cannot start"
	grep -q 'broken.exe did not start: the loader ended it with STATUS_DLL_NOT_FOUND' err ||
		fail "exit_code did not say that the program did not start: $(cat err)"
	[ ! -e status ] || fail "exit_code left the status $(cat status) of a program that did not start"
}

case_arguments_ignored() {
	for args in '/?' '-x' '1 2 3' 'PAUSE' ''; do
		row="arguments '$args'"
		# shellcheck disable=SC2086 # each entry is split into arguments; the last is none
		run_exe $args
		expect_status 0
		expect_report_and_prompt "$report_crlf" out
	done
	row="one empty argument"
	run_exe ''
	expect_status 0
	expect_report_and_prompt "$report_crlf" out
}

case_interpreter_status() {
	# The interpreter named by COMSPEC is handed "PAUSE" and all of the program's standard
	# input; its exit code, all 32 bits, is the program's. The program writes nothing else.
	# The C runtime puts COMSPEC at the head of the command line unquoted, so the stand-in
	# runs from this case's folder, not from a build tree whose path may hold a space.
	cp "$fake_interpreter" interpreter.exe
	EXIT_CODE_COMSPEC=$(windows_path "$work/interpreter.exe")
	FAKE_INTERPRETER_LOG=log
	export EXIT_CODE_COMSPEC FAKE_INTERPRETER_LOG FAKE_INTERPRETER_STATUS
	printf 'typed ahead\nand more\n' >typed
	{ printf '/c\nPAUSE\n'; cat typed; } >expected_log
	for FAKE_INTERPRETER_STATUS in 0 1 42 255 256 65535 3221225786 4294967294; do
		row="exit code $FAKE_INTERPRETER_STATUS"
		rm -f log
		run_exe <typed
		[ -e log ] || fail "the interpreter did not run, the program exited $status: $(cat err)"
		expect_same expected_log log "PAUSE and all the input, as the interpreter was handed them"
		expect_status "$FAKE_INTERPRETER_STATUS"
		expect_same "$report_crlf" out "the expected report, each line ending in CR LF"
		expect_quiet_stderr
	done
}

case_no_interpreter() {
	# With no COMSPEC and no PATH no interpreter is found: the report is written all the same,
	# and the status is -1, 4294967295 as an unsigned exit code.
	EXIT_CODE_COMSPEC='' EXIT_CODE_PATH=''
	export EXIT_CODE_COMSPEC EXIT_CODE_PATH
	run_exe
	expect_status 4294967295
	expect_same "$report_crlf" out "the expected report, each line ending in CR LF"
	expect_quiet_stderr
}

case_terminal() {
	# In Wine's console on a terminal the report is on the screen before the interpreter's
	# prompt; the program then waits for one key, with no Enter, and exits 0.
	start_in_terminal "$wine" "$program"
	# shellcheck disable=SC2016 # evaluated by wait_until
	wait_until "$patience" eval 'screen | grep -q "Press any key"' ||
		fail "no PAUSE prompt on the screen within $patience seconds: $(screen)"
	expect_report_on_screen "$report" 'Press any key.*'
	sleep 2
	! terminal_command_ended ||
		fail "the program did not wait at PAUSE: it ended with status $(terminal_status): $(screen)"
	terminal send-keys x || fail "tmux cannot type in the terminal"
	# The screen says where the key went: echoed after the prompt, it reached a terminal still
	# in line mode; not shown, Wine's console read it.
	wait_until "$patience" terminal_command_ended ||
		fail "the program still waits $patience seconds after a key: $(screen)"
	status=$(terminal_status)
	expect_status 0
}

"case_$case_name"
