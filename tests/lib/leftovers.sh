#!/bin/sh
# The clean-up after the tests of a build tree (the fixture lib.leftovers): ends every process
# that a case of the tree started and that still runs, and fails naming them. A case ends what
# it started itself (end_case); only one that ctest killed, at its TIMEOUT, leaves any: the
# Windows programs that Wine started outside its tree of processes, a tmux server and what runs
# in its pane. They carry both the tree (MATRIX_MAX_TESTS, which ctest gives every test) and
# the case's folder (MATRIX_MAX_CASE, begin_case) in their environment. The sockets of the
# tmux servers ended here are removed, as stop_terminal removes them.
#
# usage: leftovers.sh BUILD_DIR
set -u
usage='leftovers.sh BUILD_DIR'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/common.sh"
[ $# -eq 1 ] || usage
case_name=leftovers
tree=$1
begin_case

# The processes of the tree's cases, this case's own aside: theirs name the tree and a case.
env -u MATRIX_MAX_CASE -u MATRIX_MAX_TESTS grep -lsxzF "MATRIX_MAX_TESTS=$tree" /proc/[0-9]*/environ >named || :
while read -r environ; do
	grep -qszE '^MATRIX_MAX_CASE=' "$environ" && ! grep -qsxzF "MATRIX_MAX_CASE=$work" "$environ" &&
		printf '%s\n' "$environ" | sed 's|^/proc/||; s|/environ$||'
done <named >left
[ -s left ] || exit 0
ps -o pid,ppid,pgid,etime,args -p "$(paste -sd, left)" >shown || exit 0
# The tmux servers' sockets, named as terminal() names them.
sockets=$(sed -n 's/.*tmux -L \(matrix_max_test_[^ ]*\) .*/\1/p' shown | sort -u)
end_processes left
for socket in $sockets; do
	rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/$socket"
done
cat shown >&2
fail "the processes above, started by a case of $tree that did not end them (one that ctest killed at its TIMEOUT, say), were still running: ended now"
