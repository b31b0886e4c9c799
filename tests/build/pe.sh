# shellcheck shell=sh
# shellcheck disable=SC2154 # $program is set by the script that sources this file
# What the checks of a Windows program share: reading its PE header. Sourced by them once
# $program names the program.

# little_endian_number OFFSET SIZE: the unsigned number of SIZE bytes at OFFSET in the program,
# in the PE's byte order, little-endian, whatever this machine's is.
little_endian_number() {
	od -An --endian=little -j "$1" -N "$2" -t "u$2" "$program" | tr -d ' '
}

# find_pe: in $pe, where the program's PE signature is. Where the program is no PE, the check
# fails and says so.
find_pe() {
	if [ ! -f "$program" ] || [ "$(head -c 2 "$program")" != MZ ]; then
		printf 'FAIL: %s is not an MZ executable\n' "$program" >&2
		exit 1
	fi
	pe=$(little_endian_number 60 4) # e_lfanew: where the PE signature is
	[ "$(od -An -c -j "$pe" -N 4 "$program" | tr -d ' ')" = 'PE\0\0' ] || {
		printf 'FAIL: %s has no PE signature at %s\n' "$program" "$pe" >&2
		exit 1
	}
}
