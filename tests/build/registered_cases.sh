#!/bin/sh
# Checks that ctest runs every case that a test script defines: each function case_NAME that a
# reading of the script finds, looser than the harness's own (--list), is the test FAMILY.NAME,
# or FAMILY.SCRIPT.NAME, among the tests that CMake registered, where FAMILY is the name of the
# script's folder and SCRIPT its own name without .sh. A narrower --list, or a case added since
# the build was last configured, fails it.
#
# usage: registered_cases.sh SCRIPT [TEST...]
set -u
usage='registered_cases.sh SCRIPT [TEST...]'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
[ $# -ge 1 ] || usage
case_name=registered_cases
script=$(absolute "$1")
shift
need_file "$script"
begin_case

family=$(basename "$(dirname "$script")")
stem=$(basename "$script" .sh)
printf '%s\n' "$@" >registered
# Any name case_NAME with () after it, wherever it stands on its line and whatever spaces it
# has, defines a function: a call ("case_$case_name") has no ().
grep -oE 'case_[[:alnum:]_]+[[:space:]]*\([[:space:]]*\)' "$script" |
	sed -E 's/^case_//; s/[[:space:]]*\(.*//' | LC_ALL=C sort -u >defined
[ -s defined ] || fail "no function case_NAME() in $script"
missing=
while read -r name; do
	grep -qxF -e "$family.$name" -e "$family.$stem.$name" registered ||
		missing="$missing $name"
done <defined
[ -z "$missing" ] || fail "$script defines cases that no test runs:$missing (a case added since the build was configured needs it configured again)"
