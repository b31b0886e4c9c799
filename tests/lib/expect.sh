#!/bin/sh
# Checks of the helpers that judge what a program wrote, which the tests and CI's checks share
# (common.sh): expect_same, and expect_e2e, which runs the end-to-end cases on a program. Each is
# tried in a subshell on inputs that should pass it and inputs that should not, and judged by
# its exit status and what it said, never by the harness's fail, which it may itself have
# broken: a wrong verdict is said here by wrong.
#
# usage: expect.sh CASE
#        expect.sh --list
set -u
usage='expect.sh CASE'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/common.sh"
take_case 1 "$@"
report=$(cd "$(dirname "$0")/../e2e/expected" && pwd)/report.txt
begin_case

# wrong MESSAGE: the helper gave a wrong verdict, and this case fails.
wrong() {
	printf 'FAIL (%s%s): %s; kept %s\n' "$case_name" "${row:+, $row}" "$1" "$work" >&2
	failed=yes
	exit 1
}

# judged STATUS TEXT COMMAND...: COMMAND, a helper called in a subshell of its own, ends with
# STATUS, saying TEXT on stderr where TEXT is not empty.
judged() {
	judged_status=$1 judged_text=$2
	shift 2
	# The folders that the cases it runs keep where they fail go with this case's own.
	(
		TMPDIR=$work
		export TMPDIR
		"$@"
	) </dev/null >judged.out 2>judged.err
	judged_got=$?
	[ "$judged_got" -eq "$judged_status" ] ||
		wrong "$* ended with $judged_got, not $judged_status: $(cat judged.err)"
	[ -z "$judged_text" ] || grep -Fq -- "$judged_text" judged.err ||
		wrong "$* did not say '$judged_text': $(cat judged.err)"
}

case_same() {
	cp "$report" same
	sed '1s/./X/' "$report" >changed
	sed 's/$/\r/' "$report" >with_cr
	: >empty
	judged 0 '' expect_same "$report" same
	for file in changed with_cr empty; do
		row=$file
		judged 1 'is not' expect_same "$report" "$file"
	done
	row='the difference shown'
	judged 1 '' expect_same "$report" with_cr
	grep -q '\^M\$$' judged.err || wrong "a CR was not shown as ^M: $(cat judged.err)"
	row='in words'
	judged 1 'changed is not the report' expect_same "$report" changed 'the report'
	row='no such file'
	judged 1 'cannot compare' expect_same "$report" missing
}

case_e2e() {
	# Programs of the case's own that write a report and then ask the shell for PAUSE, as the
	# program does: the cases pass on the report and fail, naming the program's artifact, on
	# any other; and a runner that is named runs the program.
	for kind in report changed with_cr short empty; do
		case $kind in
		report) cp "$report" "$kind" ;;
		changed) sed '1s/./X/' "$report" >"$kind" ;;
		with_cr) sed 's/$/\r/' "$report" >"$kind" ;;
		short) sed '$d' "$report" >"$kind" ;;
		empty) : >"$kind" ;;
		esac
		printf '#!/bin/sh\ncat "%s" 2>/dev/null\nexec sh -c PAUSE\n' "$work/$kind" >"program-$kind"
		chmod +x "program-$kind"
	done
	printf '#!/bin/sh\n: >"%s"\nexec "$@"\n' "$work/runner.ran" >runner
	judged 0 '' expect_e2e planted posix.sh 'report broken_stdout' "$work/program-report" "$report"
	# Every case named runs: this one writes the report, but gives up where it cannot.
	printf '#!/bin/sh\ncat "%s" 2>/dev/null || exit 3\nexec sh -c PAUSE\n' "$report" >program-fragile
	chmod +x program-fragile
	row='the second case'
	judged 1 'planted fails the end-to-end case broken_stdout' \
		expect_e2e planted posix.sh 'report broken_stdout' "$work/program-fragile" "$report"
	for kind in changed with_cr short empty; do
		row=$kind
		judged 1 'planted fails the end-to-end case report' \
			expect_e2e planted posix.sh report "$work/program-$kind" "$report"
	done
	row='a runner'
	MATRIX_MAX_RUNNER="sh $work/runner"
	export MATRIX_MAX_RUNNER
	judged 0 '' expect_e2e planted posix.sh report "$work/program-report" "$report"
	[ -e runner.ran ] || wrong "the runner named in MATRIX_MAX_RUNNER did not run the program"
}

"case_$case_name"
