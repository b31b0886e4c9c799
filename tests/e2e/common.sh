# shellcheck shell=sh
# Shared by the end-to-end scripts, which set case_name and report (the expected report) and
# define launch [ARG...], the way to start the program, before they source this file.

# shellcheck disable=SC2034,SC2154 # shared variables: set above, read by the scripts

absolute() {
	case $1 in
	/*) printf '%s\n' "$1" ;;
	*) printf '%s/%s\n' "$PWD" "$1" ;;
	esac
}

report=$(absolute "$report")
work=$(mktemp -d) || exit 1
# Whatever ends the case, its terminal and its files go with it.
trap 'stop_terminal; rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM
cd "$work" || exit 1

fail() {
	printf 'FAIL (%s): %s\n' "$case_name" "$*" >&2
	exit 1
}

# run [ARG...]: the program's stdout in out, stderr in err, exit status in status.
run() {
	launch "$@" >out 2>err
	status=$?
}

expect_status() {
	[ "$status" -eq "$1" ] || fail "exit status $status, expected $1"
}

# expect_report FILE: FILE holds the expected report, byte for byte.
expect_report() {
	cmp "$report" "$1" >&2 || fail "$1 is not the expected report"
}

expect_quiet_stderr() {
	[ ! -s err ] || fail "unexpected output on stderr: $(cat err)"
}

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
# terminal the tests themselves run in, or none.
terminal() {
	env -u TMUX -u TERM tmux -L "matrix_max_test_$$" -f /dev/null "$@"
}

# start_in_terminal COMMAND [ARG...]: COMMAND in the terminal. Its status goes to a file when
# it ends, and the pane stays open, as it was, until the case ends.
start_in_terminal() {
	terminal_started=yes
	# shellcheck disable=SC2016 # expanded by the shell in the pane
	terminal new-session -d -x 80 -y 24 \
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
# REPORT, and the row after them begins with NEXT.
expect_report_on_screen() {
	screen >shown
	rows=$(wc -l <"$1")
	head -n "$rows" shown | cmp -s - "$1" || fail "the report is not at the top of the screen:
$(cat shown)"
	sed -n "$((rows + 1))p" shown | grep -q "^$2" ||
		fail "'$2' does not follow the report on the screen:
$(cat shown)"
}
