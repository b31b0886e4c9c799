#!/bin/sh
# Checks of the harness itself (common.sh): what it promises every case, tried on small cases of
# its own, each run in a subshell as a test script runs its case.
#
# usage: harness.sh CASE
#        harness.sh --list
set -u
usage='harness.sh CASE'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/common.sh"
take_case 1 "$@"
begin_case

# probe FUNCTION: FUNCTION run as a case of its own, in a subshell, that begins as every case
# does, with the standard input that the caller gives here. Its stdout is in probe.out, its
# stderr in probe.err, its status in probe_status; a folder that it keeps is kept in this one.
probe() {
	# shellcheck disable=SC2030 # the probe's own case name, in its subshell alone
	(
		TMPDIR=$work
		export TMPDIR
		case_name=probe
		row=
		begin_case
		"$1"
	) >probe.out 2>probe.err
	probe_status=$?
}

# expect_probe_failure MESSAGE: the probe failed with the message MESSAGE.
expect_probe_failure() {
	[ "$probe_status" -eq 1 ] || fail "the probe ended with status $probe_status, not 1"
	grep -q "^FAIL (probe.*): $1" probe.err ||
		fail "the probe did not fail with '$1': $(cat probe.err)"
}

case_input() {
	# A case reads nothing of its caller's standard input, even where that is an open pipe that
	# holds a line: a read ends at once, with nothing. A case that read the caller's pipe would
	# wait for it to close, as a Windows case then waits at PAUSE until ctest kills it.
	mkfifo pipe
	# shellcheck disable=SC2094 # the pipe is opened twice on purpose
	exec 5<>pipe
	printf 'typed ahead\n' >&5
	probe read_input <pipe
	exec 5>&-
	[ "$probe_status" -eq 0 ] || fail "a read of standard input did not end: $(cat probe.err)"
	[ ! -s probe.out ] || fail "the case read its caller's input: $(cat probe.out)"
}

read_input() {
	timeout "$patience" cat
}

# count_row FIRST REST: the row's two arguments, as a line of the file $ran.
count_row() {
	printf '%s|%s\n' "$1" "$2" >>"$ran"
}

# eat_row FIRST REST: as count_row, and the row a reads the row after it from the table.
eat_row() {
	count_row "$@"
	[ "$1" != a ] || read -r _ <&3
}

false_row() {
	return 1
}

probe_all_rows() {
	each_row count_row 3<<-'ROWS'
		a
		b c
		d e  f
	ROWS
}

probe_table_on_stdin() {
	each_row count_row <<-'ROWS'
		a
	ROWS
}

probe_no_rows() {
	each_row count_row 3</dev/null
}

probe_row_reads_table() {
	each_row eat_row 3<<-'ROWS'
		a
		b
		c
	ROWS
}

probe_row_fails() {
	each_row false_row 3<<-'ROWS'
		a
	ROWS
}

case_tables() {
	# A table case passes only where every row of its table ran: each row with its first word
	# and the rest apart, and no table on descriptor 3, no rows, a row that read the table or a
	# row that failed each fail the case.
	ran=$work/ran
	probe probe_all_rows
	[ "$probe_status" -eq 0 ] || fail "a table of three rows failed: $(cat probe.err)"
	printf 'a|\nb|c\nd|e  f\n' >expected
	expect_same expected "$ran" "each row's first word and the rest"
	for name in table_on_stdin no_rows row_reads_table row_fails; do
		case $name in
		table_on_stdin) message='no table on descriptor 3' ;;
		no_rows) message='the table has no rows' ;;
		row_reads_table) message="2 of the table's 3 rows ran" ;;
		row_fails) message='the row ended with status 1' ;;
		esac
		row="probe $name"
		probe "probe_$name"
		expect_probe_failure "$message"
	done
}

# The probes of fail and usage: what follows either is reached only where it does not end the
# probe, which case_ends looks for.
# shellcheck disable=SC2317
probe_fail() {
	fail "stopped here"
	echo went on
}

probe_usage() {
	usage='probe.sh CASE ARG'
	take_case 2 tables
	echo went on
}

probe_usage_at_least() {
	usage='probe.sh CASE ARG ARG...'
	take_case 3+ tables x
	echo went on
}

# ends_row END STATUS MESSAGE: END (fail or usage) ends the probe that calls it, with STATUS and
# MESSAGE on stderr, and nothing after it runs.
ends_row() {
	status=${2%% *}
	message=${2#* }
	probe "probe_$1"
	if [ "$probe_status" -ne "$status" ] || [ -s probe.out ] ||
		! grep -q -- "$message" probe.err; then
		fail "the probe of $1 ended with status $probe_status, not $status, wrote '$(cat probe.out)' after it, and said: $(cat probe.err)"
		# fail itself is on trial here: the case ends failed even where fail went on.
		# shellcheck disable=SC2317
		exit 1
	fi
}

case_ends() {
	# fail ends a case with status 1, and usage a script called wrongly with status 2, so that
	# neither a failed check nor a test registered with too few arguments goes on and passes.
	each_row ends_row 3<<-'ROWS'
		fail 1 ^FAIL (probe): stopped here
		usage 2 ^usage: probe.sh CASE ARG$
		usage_at_least 2 ^usage: probe.sh CASE ARG ARG\.\.\.$
	ROWS
	# A case that has begun and finds its arguments wrong says its usage, and nothing else.
	row='usage alone'
	probe probe_usage
	grep -v -e '^usage: ' -e '^ *[^ ]* --list$' probe.err >said_else || : # nothing, where all is well
	[ ! -s said_else ] || fail "the usage came with more: $(cat said_else)"
}

# shellcheck disable=SC2317 # reached where expect_no_later_failures does not end the probe
probe_later() {
	fail_later "the first fault"
	echo went on
	fail_later "the second fault"
	expect_no_later_failures
	echo went on after all
}

probe_none_later() {
	expect_no_later_failures
	echo went on
}

case_later() {
	# fail_later names a fault and goes on to look for the next; expect_no_later_failures then
	# ends the case failed, where any was named, and lets it go on where none was.
	probe probe_later
	expect_probe_failure '2 of its checks failed'
	printf 'FAIL (probe): the first fault\nFAIL (probe): the second fault\n' >expected
	grep -v 'of its checks failed' probe.err >named
	expect_same expected named "each fault named, in the order found"
	printf 'went on\n' >expected
	expect_same expected probe.out "what the probe wrote up to expect_no_later_failures"
	probe probe_none_later
	[ "$probe_status" -eq 0 ] || fail "a probe with no fault failed: $(cat probe.err)"
	expect_same expected probe.out "what the probe wrote after expect_no_later_failures"
}

probe_said() {
	expect_said "$said_file" "$said"
}

case_said() {
	# expect_said finds a text in a message however it is wrapped, at any one of its blanks,
	# the line after the wrap indented as CMake indents it; and fails where one word differs.
	said='archive.deb: its members end at byte 202, but it has 199'
	said_file=$work/said
	blanks=$(printf '%s' "$said" | tr -cd ' ' | wc -c)
	at=1
	while [ "$at" -le "$blanks" ]; do
		row="wrapped at blank $at"
		{
			printf 'CMake Error at modes.cmake:35 (message):\n  '
			printf '%s\n' "$said" | sed "s/ /\\n  /$at"
		} >"$said_file"
		probe probe_said
		[ "$probe_status" -eq 0 ] || fail "the text was not found: $(cat probe.err)"
		at=$((at + 1))
	done
	row='one word differs'
	printf '  %s\n' "$said" | sed 's/199$/198/' >"$said_file"
	probe probe_said
	expect_probe_failure "$said_file does not say '$said'"
}

probe_fails_empty() {
	fail "nothing to look at"
}

probe_fails_with_file() {
	: >left
	fail "a file to look at"
}

# probe_folders: the folders that probes left in this case's folder, one a line.
probe_folders() {
	find "$work" -mindepth 1 -maxdepth 1 -type d -name 'tmp.*' | LC_ALL=C sort
}

case_kept() {
	# A case that fails keeps its folder, and names it, where it holds anything to look at; an
	# empty one goes, and is not named.
	probe probe_fails_empty
	expect_probe_failure 'nothing to look at$'
	[ -z "$(probe_folders)" ] || fail "the probe that left nothing kept $(probe_folders)"
	probe probe_fails_with_file
	expect_probe_failure "a file to look at; kept $work/tmp\\."
	[ -f "$(probe_folders)/left" ] || fail "the probe's folder, with its file, is not kept: $(cat probe.err)"
}

# probe_leaves: starts a process that leaves the probe's tree (setsid) and a subshell that
# forks without running a program of its own, each writing its id to $ids, and then ends as
# $probe_ending says.
probe_leaves() {
	# shellcheck disable=SC2016 # expanded by the shell that setsid starts
	setsid -f sh -c 'echo "$$" >>"$0"; exec sleep 600' "$ids"
	(
		# shellcheck disable=SC2016 # expanded by the shell it starts
		sh -c 'echo "$PPID"' >>"$ids"
		while :; do sleep 1; done
	) &
	# shellcheck disable=SC2016 # evaluated by wait_until
	wait_until "$patience" eval '[ "$(wc -l <"$ids")" -eq 2 ]' || fail "the processes did not start"
	[ "$probe_ending" = pass ] || fail "stopped here"
}

# ended_row ENDING STATUS: a probe that ends with ENDING leaves nothing running, and says what
# it ended where it failed.
ended_row() {
	ids=$work/ids.$1
	probe_ending=$1
	: >"$ids"
	probe probe_leaves
	[ "$probe_status" -eq "$2" ] || fail "the probe ended with status $probe_status: $(cat probe.err)"
	if alive "$ids"; then
		# shellcheck disable=SC2046 # one id a word
		kill $(cat "$ids")
		fail "a process that the probe started still runs: $(cat "$ids")"
	fi
	if [ "$1" = fail ]; then
		grep -q '^ended (probe): [0-9]* processes that the case started still ran, listed in ' probe.err ||
			fail "the probe did not say what it ended: $(cat probe.err)"
		listed=$(sed -n 's/.*listed in //p' probe.err)
		grep -q 'sleep 600' "$listed" || fail "$listed does not name the process that left the tree"
		grep -q "^ *$(tail -n 1 "$ids") " "$listed" || fail "$listed does not name the subshell"
		rm -rf "$(dirname "$listed")"
	else
		[ ! -s probe.err ] || fail "a probe that passed said: $(cat probe.err)"
	fi
}

case_ended() {
	# Whether it fails or passes, a case ends every process that it started, even one that
	# left its tree, as tmux's server and Wine's programs do; one that failed lists them.
	each_row ended_row 3<<-'ROWS'
		fail 1
		pass 0
	ROWS
}

# leftover_terminal ARG...: tmux, on the server that a killed case would have left where its
# process had this script's number, as the probes' have.
leftover_terminal() {
	env -u TMUX -u TERM "${MATRIX_MAX_TMUX:-tmux}" -L "matrix_max_test_$$" -f /dev/null "$@"
}

# end_leftover: that server ended, and its socket, which tmux leaves, removed.
end_leftover() {
	leftover_socket=$(leftover_terminal display-message -p '#{socket_path}' 2>/dev/null)
	leftover_terminal kill-server 2>/dev/null
	[ -z "$leftover_socket" ] || rm -f "$leftover_socket"
}

probe_terminal() {
	# shellcheck disable=SC2016 # expanded by the shell in the pane
	start_in_terminal sh -c 'echo "the screen of $TERMINAL_MARK"'
	wait_until "$patience" terminal_command_ended || fail "the command in the terminal did not end"
	screen >"$harness_work/screen"
}

case_terminal() {
	# A case's terminal is its own where a server that a killed case left is still up under the
	# number that the case now has: its command runs in the case's environment, and the other
	# server is left as it was.
	case ${MATRIX_MAX_TMUX-} in
	*-NOTFOUND) skip "the case runs in a terminal made by tmux, and tmux cannot be found" ;;
	esac
	trap 'status=$?; end_leftover; end_case $status' EXIT
	# Its pane ends on its own, should even this case be killed.
	TERMINAL_MARK=another leftover_terminal new-session -d -x 80 -y 24 'exec sleep 60' ||
		fail "tmux cannot start a terminal"
	harness_work=$work
	TERMINAL_MARK='its own'
	export TERMINAL_MARK
	probe probe_terminal
	[ "$probe_status" -eq 0 ] || fail "the probe failed: $(cat probe.err)"
	grep -qx 'the screen of its own' screen ||
		fail "the case's command ran in the environment of another case's server: $(cat screen)"
	leftover_terminal has-session 2>/dev/null || fail "the case ended a server that was not its own"
}

# shellcheck disable=SC2031 # this script's case name, which the probes leave as it was
"case_$case_name"
