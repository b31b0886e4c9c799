#!/bin/sh
# Checks that a binary imports no C library function that reads the environment, a file or
# standard input. A list of what is denied, not of what is allowed: a compiler may turn one
# output call into another, and _FORTIFY_SOURCE turns calls into their checked __*_chk forms.
# usage: reads_nothing.sh OBJDUMP BINARY
set -u
if [ $# -ne 2 ]; then
	echo 'usage: reads_nothing.sh OBJDUMP BINARY' >&2
	exit 2
fi
objdump=$1
binary=$2

# The tools' words are read in the C locale's: in the builder's language (LANGUAGE=et, say)
# readelf's and objdump's headings are translated, and nothing would be found under them.
LC_ALL=C
export LC_ALL

denied='
getenv secure_getenv __secure_getenv environ __environ
open open64 openat openat64 creat creat64 __open_2 __open64_2 __openat_2 __openat64_2
fopen fopen64 freopen freopen64 fdopen
read pread pread64 readv preadv __read_chk __pread_chk __pread64_chk
fread fread_unlocked __fread_chk __fread_unlocked_chk
fgets fgets_unlocked __fgets_chk __fgets_unlocked_chk gets __gets_chk
fgetc fgetc_unlocked getc getc_unlocked _IO_getc getchar getchar_unlocked ungetc
getline getdelim __getdelim stdin _IO_2_1_stdin_
scanf fscanf vscanf vfscanf __isoc99_scanf __isoc99_fscanf __isoc99_vscanf __isoc99_vfscanf
__isoc23_scanf __isoc23_fscanf __isoc23_vscanf __isoc23_vfscanf
'

# The last field of each undefined dynamic symbol, its version cut off.
imported=$("$objdump" -T "$binary" | awk '$0 ~ /\*UND\*/ { sub(/@.*/, "", $NF); print $NF }') ||
	exit 1
[ -n "$imported" ] || {
	printf 'FAIL: %s imports no symbol at all: is it a dynamic binary?\n' "$binary" >&2
	exit 1
}
# shellcheck disable=SC2086 # one name a word
found=$(printf '%s\n' "$imported" | grep -Fx "$(printf '%s\n' $denied)")
if [ -n "$found" ]; then
	printf 'FAIL: %s imports functions that read input:\n%s\n' "$binary" "$found" >&2
	exit 1
fi
