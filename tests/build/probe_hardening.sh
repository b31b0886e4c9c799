#!/bin/sh
# Reads back from the object code of hardening_probe.cpp, built with the program's flags, that
# its calls are fortified at level 3 (_FORTIFY_SOURCE=3: the probe's copy is a __memcpy_chk,
# which level 2 leaves a memcpy) and that its uninitialised local is cleared
# (-ftrivial-auto-var-init=zero: a call of memset, or on s390x an XC of a block with itself).
# Every protection it lacks is named.
#
# usage: probe_hardening.sh READELF OBJDUMP OBJECT FORTIFY3 ZEROED
#   FORTIFY3, ZEROED: yes where the build gives the flag, else why it does not; where it gives
#   neither, the test is skipped (status 77) and says why.
set -u
if [ $# -ne 5 ]; then
	printf 'usage: probe_hardening.sh READELF OBJDUMP OBJECT FORTIFY3 ZEROED\n' >&2
	exit 2
fi
readelf=$1
objdump=$2
object=$3
fortify3=$4
zeroed=$5
LC_ALL=C
export LC_ALL

if [ "$fortify3" != yes ] && [ "$zeroed" != yes ]; then
	printf 'skipped: %s; %s\n' "$fortify3" "$zeroed"
	exit 77
fi
[ -f "$object" ] || {
	printf 'FAIL: no object %s\n' "$object" >&2
	exit 1
}
if ! { symbols=$("$readelf" -sW "$object") && code=$("$objdump" -d "$object"); }; then
	printf 'FAIL: %s or %s cannot read %s\n' "$readelf" "$objdump" "$object" >&2
	exit 1
fi
imports=$(printf '%s\n' "$symbols" | awk '$7 == "UND" { print $8 }')

failed=no
if [ "$fortify3" = yes ]; then
	printf '%s\n' "$imports" | grep -qx __memcpy_chk ||
		{ printf 'FAIL: %s copies unchecked where only _FORTIFY_SOURCE=3 checks (no __memcpy_chk)\n' "$object" >&2 && failed=yes; }
else
	printf 'not checked: %s\n' "$fortify3"
fi
if [ "$zeroed" = yes ]; then
	printf '%s\n' "$imports" | grep -qx memset ||
		printf '%s\n' "$code" | grep -Eq '[[:space:]]xc[[:space:]]+([0-9]+)\([0-9]+,(%r[0-9]+)\),\1\(\2\)' ||
		{ printf 'FAIL: %s leaves its uninitialised local as the stack held it (no -ftrivial-auto-var-init=zero)\n' "$object" >&2 && failed=yes; }
else
	printf 'not checked: %s\n' "$zeroed"
fi
[ "$failed" = no ]
