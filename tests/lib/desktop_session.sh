#!/bin/sh
# Runs a program under Wine as a desktop session has it (desktop_session in common.sh), for
# the Windows tests that are a program rather than a script: the unit tests, and the making of
# Wine's prefix. Its status is the program's.
#
# usage: desktop_session.sh COMMAND [ARG...]
set -u
usage='desktop_session.sh COMMAND [ARG...]'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/common.sh"
[ $# -ge 1 ] || usage
case_name=desktop_session
command=$(command_path "$1") || fail "no command $1 on PATH"
shift
begin_case
desktop_session
"$command" "$@"
