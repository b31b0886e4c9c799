#!/bin/sh
# Starts Wine for the Windows tests of a build tree (the fixture wine.start): the prefix, made
# where it is new, and a wineserver with Wine's own processes (services.exe, explorer.exe and
# the rest) that stay up for every test, until wine.stop ends them. A server that a program
# started ends soon after the last program has; a test that starts after that starts Wine
# afresh, waits for wineboot, and has Wine's own processes started with its stderr, which
# the test checks while they write there. ctest waits for a test until every process that
# holds its pipe has ended, so the first case after a test whose stderr is that pipe
# (wine.start, unit) was always such a test.
#
# usage: wine_start.sh WINESERVER WINEBOOT FOLDER
# FOLDER, made anew, is the session's: its XDG_RUNTIME_DIR (desktop_session), and wine.log,
# where Wine's own processes write; what wineboot writes there is shown once the prefix is up.
# WINEPREFIX and the rest of Wine's environment come from the caller.
set -u
usage='wine_start.sh WINESERVER WINEBOOT FOLDER'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/common.sh"
[ $# -eq 3 ] || usage
case_name=wine_start
wineserver=$(command_path "$1") || fail "no command $1 on PATH"
wineboot=$(command_path "$2") || fail "no command $2 on PATH"
session=$(absolute "$3")
need_program "$wineserver"
need_program "$wineboot"
[ -n "${WINEPREFIX:-}" ] || fail "no WINEPREFIX: the tests run in a prefix of the build tree's own"

# How long the server waits, once the last program has ended, for the next: far longer than
# ctest takes from one test to the next, and short enough that a run stopped before wine.stop
# leaves nothing running for long.
persistence=60

# A server of the prefix's left by a run that was stopped goes first, so that the one started
# here is the prefix's only server. Where there is none, --kill fails, and that is all.
"$wineserver" --kill 2>/dev/null || true
"$wineserver" --wait || fail "the prefix's wineserver did not end"
rm -rf "$session" || fail "cannot remove $session"
mkdir -p "$session" || fail "cannot make $session"
# The session's folder is the script's own, as a case's is, and kept.
work=$session
desktop_session

# What Wine's own processes write goes to the log, not to ctest, which would otherwise wait for
# them to close its pipe: they stay up until wine.stop.
log=$session/wine.log
: >"$log" || fail "cannot write $log"

# boot_wine: wineboot --init, what it writes kept in the log; where it fails, so does wine.start.
boot_wine() {
	"$wineboot" --init </dev/null >>"$log" 2>&1 && return
	status=$?
	cat "$log"
	fail "wineboot --init ended with status $status"
}

# The prefix, made or brought up to date first as any program's start would do it, with a
# server of its own, which ends with Wine's own processes once wineboot has.
boot_wine
"$wineserver" --wait || fail "the prefix's wineserver did not end"
# Then the server that stays, and Wine's own processes in it, in the prefix as it now is.
"$wineserver" --persistent="$persistence" </dev/null >>"$log" 2>&1 ||
	fail "wineserver did not start: $(cat "$log")"
boot_wine
cat "$log"
