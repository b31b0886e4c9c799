# shellcheck shell=sh
# The harness of the test scripts: the end-to-end cases, the package checks and the checks of
# the built programs. A script sources this file first, takes its arguments apart against its
# usage line with the helpers below, every path made absolute while the folder is still the
# caller's, then calls begin_case and runs its case. A case is a function case_NAME() at the
# start of a line of the script: the script lists those names with --list, and CMake makes a
# test of each. The tools that CMake found come in the environment (MATRIX_MAX_TMUX, say); by
# hand, the ones on PATH are taken.

# shellcheck disable=SC2034,SC2154 # shared variables: set here or in the scripts, read by both

# The folder of the end-to-end cases (expect_e2e), found while the folder is still the
# caller's; nothing where the harness stands without them, as in a test's copy of it. A script
# in a folder of tests/ finds it beside the folder of this file; one elsewhere names this
# folder in harness_lib before sourcing this file.
e2e_folder=$(cd "${harness_lib:-$(dirname "$0")/../lib}/../e2e" 2>/dev/null && pwd) || e2e_folder=

# The script, its path made absolute while the folder is still the caller's, so that its cases
# are found from the case's own folder too (usage).
case $0 in
/*) harness_script=$0 ;;
*) harness_script=$PWD/$0 ;;
esac

# list_cases: the names of the script's cases, one a line, as the script defines them.
list_cases() {
	sed -n 's/^case_\([a-z0-9_]*\)() {$/\1/p' "$harness_script"
}

# fail MESSAGE...: the case fails, naming its row where it has one, and keeps its folder where
# that holds anything.
fail() {
	printf 'FAIL (%s%s): %s%s\n' "${case_name:-?}" "${row:+, $row}" "$*" "$(kept)" >&2
	failed=yes
	exit 1
}

# kept: "; kept FOLDER", where the case's folder holds anything to look at once it has failed;
# nothing where it is empty, as it then goes with the case.
kept() {
	[ -z "${work:-}" ] || [ -z "$(ls -A "$work" 2>/dev/null)" ] || printf '; kept %s' "$work"
}

# fail_later MESSAGE...: the case is to fail, as fail says, but goes on, so that one run names
# every fault that it finds; expect_no_later_failures then ends it.
fail_later() {
	printf 'FAIL (%s%s): %s\n' "${case_name:-?}" "${row:+, $row}" "$*" >&2
	failed_later=$((${failed_later:-0} + 1))
}

expect_no_later_failures() {
	[ "${failed_later:-0}" -eq 0 ] || fail "$failed_later of its checks failed (above)"
}

# skip REASON...: the case cannot run here, and says why; its status, 77, has ctest report it
# Skipped where the build allows that (tests/lib/tools.cmake), and fail it where not.
skip() {
	printf 'skipped (%s): %s\n' "${case_name:-?}" "$*"
	skipped=yes
	exit 77
}

# usage: the script was called wrongly; its usage line is in $usage. A case that finds its own
# arguments wrong, once it has begun, ends so too, and that line is all it says.
usage() {
	printf 'usage: %s\n' "$usage" >&2
	[ -z "$(list_cases)" ] || printf '       %s --list\n' "${0##*/}" >&2
	failed=yes
	exit 2
}

absolute() {
	case $1 in
	/*) printf '%s\n' "$1" ;;
	*) printf '%s/%s\n' "$PWD" "$1" ;;
	esac
}

# take_case COUNT ARG...: the script's own arguments, ARG..., the first of them the case to
# run, which is then $case_name. There must be COUNT of them, or at least N where COUNT is N+,
# or the usage line is shown; with --list first, the script lists its cases and ends.
take_case() {
	count=$1
	shift
	if [ "${1-}" = --list ]; then
		list_cases
		exit
	fi
	case $count in
	*+) [ $# -ge "${count%+}" ] || usage ;;
	*) [ $# -eq "$count" ] || usage ;;
	esac
	case_name=$1
	list_cases | grep -Fqx -- "$case_name" ||
		fail "no such case; the cases are: $(list_cases | tr '\n' ' ')"
}

# need_file PATH: PATH is a file that can be read.
need_file() {
	[ -f "$1" ] || fail "no file $1"
	[ -r "$1" ] || fail "$1 cannot be read"
}

# need_program PATH: PATH is a file that can be run. Checked here, so that no status check can
# pass on the 126 or 127 of the command that would have started it.
need_program() {
	[ -f "$1" ] || fail "no program $1"
	[ -x "$1" ] || fail "$1 is not executable"
}

# need_seconds VALUE: VALUE is a whole number of seconds, such as a SOURCE_DATE_EPOCH; the
# script was called wrongly where it is not.
need_seconds() {
	case $1 in
	'' | *[!0-9]*) usage ;;
	esac
}

# command_path COMMAND: where COMMAND is, a path made absolute or found on PATH; false where
# it is not on PATH.
command_path() {
	case $1 in
	*/*) absolute "$1" ;;
	*) command -v "$1" ;;
	esac
}

# begin_case: the case's own folder, which it works in. The case reads nothing that its caller
# types: what a run reads comes from /dev/null unless the case hands it something else. Nor
# does a descriptor 3 of the caller's reach it, where a table is read (each_row).
begin_case() {
	# Whatever ends the case, its terminal goes with it, and its folder where it passed or holds
	# nothing.
	trap 'end_case $?' EXIT
	trap 'fail "stopped by a signal"' HUP INT TERM
	work=$(mktemp -d) || fail "no temporary folder"
	cd "$work" || fail "cannot enter $work"
	# Every program that the case starts carries its folder in its environment, wherever it
	# runs: tmux's server and the Windows programs that Wine starts leave the case's tree of
	# processes, and are found by it when the case ends (end_started), and by lib.leftovers in
	# a build tree whose test ctest killed before it could end them.
	MATRIX_MAX_CASE=$work
	export MATRIX_MAX_CASE
	exec </dev/null 3<&-
	# The tools' words are read in the C locale's: in the builder's language (LANGUAGE=et,
	# say) readelf's and objdump's headings are translated, and nothing would be found under
	# them; sort's order and date's names of the days are the locale's too.
	LC_ALL=C
	export LC_ALL
}

end_case() {
	if [ -z "${work:-}" ]; then
		stop_terminal
		return 0
	fi
	end_started "$1"
	if [ "$1" -ne 0 ] && [ -z "${skipped:-}" ] && [ -z "${failed:-}" ]; then
		printf 'FAIL (%s): the case ended with status %d%s\n' "$case_name" "$1" "$(kept)" >&2
	fi
	if [ "$1" -eq 0 ] || [ -n "${skipped:-}" ] || [ -z "$(kept)" ]; then
		rm -rf "$work"
	fi
}

# started_processes FILE: in FILE, one a line, the ids of the processes that the case started and
# that still run: its shell's descendants, and every process whose environment names the case's
# folder (begin_case). Neither this shell nor the ps that lists the processes is among them. The
# shell is the one that runs the case, which may be a subshell of the script's ($$).
started_processes() {
	self=$(exec sh -c 'echo "$PPID"')
	ps -e -o pid= -o ppid= >"$work/processes.all" 2>/dev/null &
	listing=$!
	wait "$listing"
	env -u MATRIX_MAX_CASE grep -lsxzF "MATRIX_MAX_CASE=$work" /proc/[0-9]*/environ |
		sed 's|^/proc/||; s|/environ$||' >"$work/processes.marked"
	awk -v top="$self" '
		{ parent[$1] = $2 }
		END {
			for (pid in parent) {
				up = parent[pid]
				while (up != top && up in parent && up > 1) up = parent[up]
				if (up == top) print pid
			}
		}
	' "$work/processes.all" >>"$work/processes.marked"
	sort -un "$work/processes.marked" | grep -vx -e "$self" -e "$listing" >"$1"
	rm -f "$work/processes.all" "$work/processes.marked"
}

# alive FILE: some process of those listed in FILE, one id a line, still runs: one that has
# ended but is not yet reaped (a zombie, as an orphan is until init reaps it) does not.
alive() {
	while read -r alive_id; do
		case $(sed 's/.*) \(.\).*/\1/' "/proc/$alive_id/stat" 2>/dev/null) in
		'' | Z) ;;
		*) return 0 ;;
		esac
	done <"$1"
	return 1
}

# end_processes FILE: the processes listed in FILE, one id a line, asked to end, and killed
# where they still run 10 seconds later.
end_processes() {
	ending=$1
	[ -s "$ending" ] || return 0
	# shellcheck disable=SC2046 # one id a word
	kill -TERM $(cat "$ending") 2>/dev/null
	# shellcheck disable=SC2016,SC2046 # evaluated by wait_until; one id a word
	wait_until 10 eval '! alive "$ending"' || kill -KILL $(cat "$ending") 2>/dev/null
}

# end_started STATUS: every process that the case started and that still runs is ended, once
# the case is over: a program that waits for a key that never comes, its interpreter, a tmux
# server and what runs in its pane. A case that failed keeps their list, as ps showed them just
# before, in its folder's file still_running, and says so.
end_started() {
	started_processes "$work/processes"
	if [ -s "$work/processes" ] && [ "$1" -ne 0 ] && [ -z "${skipped:-}" ] &&
		ps -o pid,ppid,pgid,etime,args -p "$(paste -sd, "$work/processes")" >"$work/still_running"; then
		printf 'ended (%s): %d processes that the case started still ran, listed in %s\n' \
			"$case_name" "$(($(wc -l <"$work/still_running") - 1))" "$work/still_running" >&2
	else
		rm -f "$work/still_running"
	fi
	stop_terminal
	end_processes "$work/processes"
	rm -f "$work/processes"
}

# each_row FUNCTION: FUNCTION once for each row of the table on descriptor 3, with the row's
# first word and the rest of the row as its two arguments, and with row, which labels its
# failures, the row's text. The table is read on descriptor 3 so that what the rows run reads
# on standard input is the case's own. The case fails where no table is on descriptor 3, where
# the table has no rows, and where fewer rows ran than the table has (a row that read the
# table itself, say): a table case passes only when every one of its rows ran.
each_row() {
	cat <&3 >"$work/table.rows" || fail "no table on descriptor 3"
	table_rows=$(grep -c '' "$work/table.rows")
	[ "$table_rows" -gt 0 ] || fail "the table has no rows"
	table_ran=0
	while read -r table_first table_rest <&3; do
		row="$table_first${table_rest:+ $table_rest}"
		"$1" "$table_first" "$table_rest" || fail "the row ended with status $?"
		table_ran=$((table_ran + 1))
	done 3<"$work/table.rows"
	row=
	[ "$table_ran" -eq "$table_rows" ] || fail "$table_ran of the table's $table_rows rows ran"
}

# run [ARG...]: the program's stdout in out, stderr in err, exit status in status. Runs with
# redirections are started in a subshell, so that a message of a trap that ends the case is
# not sent where the run's output goes.
run() {
	(launch "$@") >out 2>err
	status=$?
}

expect_status() {
	[ "$status" -eq "$1" ] || fail "exit status $status, expected $1"
}

# expect_e2e WHAT SCRIPT CASES ARG...: the end-to-end cases CASES (their names, one a word) of
# tests/e2e/SCRIPT, posix.sh or windows.sh, pass, each given the arguments ARG... after its
# name: the program and its report, and the rest that the script takes. They alone say what
# the program writes and how it ends; a check of a package, or of a system that the program
# is tried on, runs them on its program, through its runner (MATRIX_MAX_RUNNER), and a case
# that fails there names WHAT, the program's artifact.
expect_e2e() {
	e2e_what=$1
	e2e_script=$e2e_folder/$2
	e2e_cases=$3
	shift 3
	need_file "$e2e_script"
	for e2e_case in $e2e_cases; do
		sh "$e2e_script" "$e2e_case" "$@" ||
			fail "$e2e_what fails the end-to-end case $e2e_case of tests/e2e/${e2e_script##*/} (above)"
	done
}

# show_difference EXPECTED ACTUAL: on stderr, how the file ACTUAL differs from the file
# EXPECTED, as diff -u shows the two through cat -A: each line ends in $, a CR is ^M and a tab
# ^I, so that a differing file looks the same wherever it is found. False where the two cannot
# be shown.
show_difference() {
	difference_folder=$(mktemp -d) || return
	if cat -A <"$1" >"$difference_folder/expected" &&
		cat -A <"$2" >"$difference_folder/actual"; then
		diff -u --label "$1 (expected)" --label "$2" "$difference_folder/expected" \
			"$difference_folder/actual" >&2
		# diff says 1 where the files differ, as they should here, and 2 where it is in trouble.
		difference_status=$?
	else
		difference_status=2
	fi
	rm -rf "$difference_folder"
	[ "$difference_status" -le 1 ]
}

# expect_same EXPECTED ACTUAL [WHAT]: the file ACTUAL holds the bytes of the file EXPECTED,
# which WHAT says in words (the file's name, where not given). Where it does not, the
# difference is shown, as show_difference shows it.
expect_same() {
	cmp -s "$1" "$2" && return
	show_difference "$1" "$2" || fail "cannot compare $2 with $1"
	fail "$2 is not ${3:-$1} (the difference above)"
}

# desktop_session: the environment that a desktop session gives its programs, as Wine expects
# it: XDG_RUNTIME_DIR, a folder of the case's own that only its owner may enter, which goes
# with the case's folder. Where it is not set, Wine 10 says so on standard error, and a case
# would take that for the program's own output.
desktop_session() {
	XDG_RUNTIME_DIR=$work/runtime
	mkdir -m 700 "$XDG_RUNTIME_DIR" || fail "cannot make $XDG_RUNTIME_DIR"
	export XDG_RUNTIME_DIR
}

# windows_path PATH: where Wine's drive Z: (the Linux root) has PATH.
windows_path() {
	printf 'Z:%s\n' "$1" | sed 's|/|\\|g'
}

# expect_report FILE: FILE holds the expected report, byte for byte.
expect_report() {
	expect_same "$report" "$1" "the expected report"
}

# expect_report_and_prompt REPORT OUT: the file OUT holds the bytes of the file REPORT, whole,
# and the interpreter's PAUSE prompt, in whichever order the C runtime wrote them.
expect_report_and_prompt() {
	size=$(wc -c <"$1")
	if head -c "$size" "$2" | cmp -s - "$1"; then
		tail -c +"$((size + 1))" "$2" >prompt
	elif tail -c "$size" "$2" | cmp -s - "$1"; then
		head -c -"$size" "$2" >prompt
	else
		expect_same "$1" "$2" "the report, whole, with the PAUSE prompt before or after it"
	fi
	grep -q 'Press any key' prompt || fail "no PAUSE prompt in $2"
}

# expect_said FILE TEXT: FILE says TEXT, on whatever lines its words fall. CMake wraps a long
# message at a blank and indents the lines after it, and where it wraps depends on the paths
# the message names: each line end and run of blanks is read as one blank.
expect_said() {
	tr -s '\n ' '  ' <"$1" | grep -qF -- "$2" || fail "$1 does not say '$2': $(cat "$1")"
}

expect_quiet_stderr() {
	[ ! -s err ] || fail "unexpected output on stderr: $(cat err)"
}

# How long, in seconds, a case waits for what is sure to come where the program is right: a
# prompt, a screen, the program's end once it has its key. A loaded machine may hold that up
# for long (two busy cores, Wine's first start in a new prefix, an emulator), and only a case
# that fails waits it out.
patience=120

# wait_until SECONDS COMMAND...: true as soon as COMMAND is, false if it is not within SECONDS.
wait_until() {
	deadline=$(($(date +%s) + $1))
	shift
	until "$@"; do
		[ "$(date +%s)" -lt "$deadline" ] || return 1
		sleep 0.1
	done
}

# A terminal of the case's own: an 80x24 pane of a tmux server that no one else uses, whatever
# terminal the tests themselves run in, or none. The server is named for the case's folder as
# well as its process: a server that outlived a case that was killed stays up under that case's
# process number, which a later case gets again once the numbers wrap (a pid_max of 32768 goes
# round within minutes on a busy machine), and a case that joined it would run its command in
# that server's environment, beside the other case's pane, and end both with its own.
terminal() {
	env -u TMUX -u TERM "${MATRIX_MAX_TMUX:-tmux}" -L "matrix_max_test_$$_${work##*/}" -f /dev/null "$@"
}

# start_in_terminal COMMAND [ARG...]: COMMAND in the terminal, in the case's folder. Its status
# goes to a file when it ends, and the pane stays open, as it was, until the case ends.
start_in_terminal() {
	case ${MATRIX_MAX_TMUX-} in
	*-NOTFOUND) skip "the case runs in a terminal made by tmux, and tmux cannot be found" ;;
	esac
	terminal_started=yes
	# shellcheck disable=SC2016 # expanded by the shell in the pane
	terminal new-session -d -x 80 -y 24 -c "$work" \
		sh -c '"$@"; echo $? >"$0.new" && mv "$0.new" "$0" && exec sleep 3600' \
		"$work/terminal.status" "$@" || fail "tmux cannot start a terminal"
}

# Stops the server and every process in its pane, and removes its socket, which tmux leaves.
stop_terminal() {
	if [ -n "${terminal_started:-}" ]; then
		socket=$(terminal display-message -p '#{socket_path}' 2>/dev/null)
		terminal kill-server 2>/dev/null
		[ -z "$socket" ] || rm -f "$socket"
	fi
	return 0
}

terminal_command_ended() {
	[ -e "$work/terminal.status" ]
}

terminal_status() {
	cat "$work/terminal.status"
}

# The screen as a person sees it, one line a row.
screen() {
	terminal capture-pane -p
}

# expect_report_on_screen REPORT NEXT: the screen's first rows are the lines of the file
# REPORT, and the whole row after them matches the extended regular expression NEXT.
expect_report_on_screen() {
	screen >shown
	rows=$(wc -l <"$1")
	head -n "$rows" shown | cmp -s - "$1" || fail "the report is not at the top of the screen:
$(cat shown)"
	sed -n "$((rows + 1))p" shown | grep -Eqx -- "$2" ||
		fail "no row matching '$2' follows the report on the screen:
$(cat shown)"
}
