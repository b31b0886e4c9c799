#!/bin/sh
# Checks a Windows program's PE header: that it is built for the machine its build was set up
# for (the file header's machine and the optional header's magic), and that it carries no
# build time, which would make every build's bytes differ.
#
# usage: pe_header.sh PROGRAM MACHINE    (MACHINE: i386 or amd64)
set -u
if [ $# -ne 2 ]; then
	echo 'usage: pe_header.sh PROGRAM MACHINE    (MACHINE: i386 or amd64)' >&2
	exit 2
fi
program=$1
machine=$2

case $machine in
i386) expected='14c 10b' ;;  # IMAGE_FILE_MACHINE_I386, PE32
amd64) expected='8664 20b' ;; # IMAGE_FILE_MACHINE_AMD64, PE32+
*)
	printf 'pe_header.sh: no such machine %s\n' "$machine" >&2
	exit 2
	;;
esac

# shellcheck source=tests/build/pe.sh
. "$(dirname "$0")/pe.sh"
find_pe
found=$(printf '%x %x' "$(little_endian_number $((pe + 4)) 2)" "$(little_endian_number $((pe + 24)) 2)")
if [ "$found" != "$expected" ]; then
	printf 'FAIL: %s has machine and magic %s, expected %s (%s)\n' "$program" "$found" \
		"$expected" "$machine" >&2
	exit 1
fi
stamp=$(little_endian_number $((pe + 8)) 4)
if [ "$stamp" -ne 0 ]; then
	printf 'FAIL: %s has the time stamp %s, expected 0\n' "$program" "$stamp" >&2
	exit 1
fi
