#!/bin/sh
# End-to-end cases for Windows, run under Wine: the program against the real command
# interpreter and against a stand-in, checked byte for byte, and the status it ends with.
#
# usage: windows.sh CASE WINE PROGRAM EXPECTED_REPORT FAKE_INTERPRETER
# WINEPREFIX and the rest of Wine's environment come from the caller.
# shellcheck source-path=SCRIPTDIR
set -u

case_name=$1
wine=$2
program=$3
report=$4
fake_interpreter=$5

launch() {
	"$wine" "$program" "$@"
}

# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/common.sh"
program=$(absolute "$program")
fake_interpreter=$(absolute "$fake_interpreter")

# The text stream ends each line with CR LF.
sed 's/$/\r/' "$report" >report.crlf
report=$work/report.crlf

# windows_path PATH: where Wine's drive Z: (the Linux root) has PATH.
windows_path() {
	printf 'Z:%s\n' "$1" | sed 's|/|\\|g'
}

# run_in_cmd SETTINGS: the program started by the interpreter after the Windows environment
# settings SETTINGS ("set NAME=VALUE& ..."), which Wine does not take from Linux; the
# interpreter ends with the program's status. Output as run's.
run_in_cmd() {
	"$wine" cmd /c "$1 $(windows_path "$program")" </dev/null >out 2>err
	status=$?
}

# expect_report_and_prompt: out holds the report's bytes, whole, and the interpreter's PAUSE
# prompt, in whichever order the runtime wrote them.
expect_report_and_prompt() {
	size=$(wc -c <"$report")
	if head -c "$size" out | cmp -s - "$report"; then
		tail -c +"$((size + 1))" out >prompt
	elif tail -c "$size" out | cmp -s - "$report"; then
		head -c -"$size" out >prompt
	else
		fail "the report is not in out, whole"
	fi
	grep -q 'Press any key' prompt || fail "no PAUSE prompt in out"
}

case $case_name in
key)
	# PAUSE takes one key from the console input and the interpreter ends with 0.
	printf 'x' >key
	run <key
	expect_status 0
	expect_report_and_prompt
	;;

waits_at_pause)
	# Until a key comes, the program waits at PAUSE.
	mkfifo keyboard
	launch <keyboard >out 2>err &
	pid=$!
	exec 3>keyboard
	sleep 2
	kill -0 "$pid" 2>/dev/null || fail "the program ended before a key was pressed"
	printf 'x' >&3
	tries=0
	while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 100 ]; do
		sleep 0.1
		tries=$((tries + 1))
	done
	if kill -0 "$pid" 2>/dev/null; then
		kill "$pid"
		fail "the program still waits 10 seconds after a key"
	fi
	wait "$pid"
	status=$?
	exec 3>&-
	expect_status 0
	expect_report_and_prompt
	;;

arguments_ignored)
	for args in '/?' '-x' '1 2 3' 'PAUSE' ''; do
		# shellcheck disable=SC2086 # each entry is split into arguments; the last is none
		run $args </dev/null
		expect_status 0
		expect_report_and_prompt
	done
	;;

interpreter_status)
	# The interpreter named by COMSPEC runs "PAUSE"; its exit code is the program's, unchanged.
	for code in 0 1 42 255; do
		FAKE_INTERPRETER_STATUS=$code
		export FAKE_INTERPRETER_STATUS
		run_in_cmd "set COMSPEC=$(windows_path "$fake_interpreter")&"
		expect_status "$code"
		expect_report out
		[ "$(tail -n 1 err | tr -d '\r')" = PAUSE ] ||
			fail "the interpreter was not handed PAUSE: $(cat err)"
	done
	;;

no_interpreter)
	# With no COMSPEC and an empty PATH no interpreter is found: the report is written all the
	# same, and the status is -1, which Linux sees as 255.
	run_in_cmd "set COMSPEC=& set PATH=&"
	expect_status 255
	expect_report out
	;;

*)
	fail "no such case"
	;;
esac
