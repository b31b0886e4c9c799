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
trap 'rm -rf "$work"' EXIT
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
