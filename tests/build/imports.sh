#!/bin/sh
# Checks that a binary links exactly the shared libraries named, in any order.
# usage: imports.sh OBJDUMP BINARY LIBRARY...
set -u
if [ $# -lt 3 ]; then
	echo 'usage: imports.sh OBJDUMP BINARY LIBRARY...' >&2
	exit 2
fi
objdump=$1
binary=$2
shift 2

listed=$("$objdump" -p "$binary" | sed -n 's/^[[:space:]]*NEEDED[[:space:]]*//p; s/^[[:space:]]*DLL Name:[[:space:]]*//p' | sort) ||
	exit 1
expected=$(printf '%s\n' "$@" | sort)
if [ "$listed" != "$expected" ]; then
	printf 'FAIL: %s links\n%s\nexpected\n%s\n' "$binary" "$listed" "$expected" >&2
	exit 1
fi
