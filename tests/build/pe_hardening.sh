#!/bin/sh
# Reads back from a Windows program the hardening that a console program from Microsoft's tools
# has by default: the DllCharacteristics bits for ASLR (DYNAMIC_BASE, and HIGH_ENTROPY_VA on
# x64), DEP (NX_COMPAT), TERMINAL_SERVER_AWARE and, on x86, NO_SEH; a stack protector; and, for
# a build that ships, no symbols and no debug sections. Every one it lacks is named.
#
# usage: pe_hardening.sh OBJDUMP PROGRAM stripped|debug
#   debug: a Debug build, which keeps its symbols and debug information.
set -u
if [ $# -ne 3 ] || { [ "$3" != stripped ] && [ "$3" != debug ]; }; then
	printf 'usage: pe_hardening.sh OBJDUMP PROGRAM stripped|debug\n' >&2
	exit 2
fi
objdump=$1
program=$2
build=$3

# The tools' words are read in the C locale's: in the builder's language (LANGUAGE=et, say)
# readelf's and objdump's headings are translated, and nothing would be found under them.
LC_ALL=C
export LC_ALL

# shellcheck source=tests/build/pe.sh
. "$(dirname "$0")/pe.sh"
find_pe
# The optional header follows the 4-byte signature and the 20-byte file header.
optional=$((pe + 24))
magic=$(little_endian_number "$optional" 2)
characteristics=$(little_endian_number $((optional + 70)) 2)
if ! { headers=$("$objdump" -h "$program") && private=$("$objdump" -p "$program"); }; then
	printf 'FAIL: %s cannot read %s\n' "$objdump" "$program" >&2
	exit 1
fi

failed=no
lacks() {
	printf 'FAIL: %s %s\n' "$program" "$*" >&2
	failed=yes
}

# need_bit VALUE NAME: the DllCharacteristics bit VALUE is set.
need_bit() {
	[ $((characteristics & $1)) -ne 0 ] ||
		lacks "lacks $2 in its DllCharacteristics ($(printf '0x%04x' "$characteristics"))"
}
need_bit 0x0040 DYNAMIC_BASE
need_bit 0x0100 NX_COMPAT
need_bit 0x8000 TERMINAL_SERVER_AWARE
case $magic in
267) need_bit 0x0400 NO_SEH ;;          # PE32: x86
523) need_bit 0x0020 HIGH_ENTROPY_VA ;; # PE32+: x64
*) lacks "has the optional header magic $magic, neither PE32 nor PE32+" ;;
esac

# The stack protector of GCC's libssp, linked statically: its report of a smashed stack, and the
# seeding of its guard with CryptGenRandom from ADVAPI32.dll. Neither MinGW-w64's run-time nor
# the C++ library is built with a stack protector, so libssp is linked only for the program's
# own guarded functions; and no function of the program has a character array or calls alloca,
# the only ones that -fstack-protector guards, so only -fstack-protector-strong links it.
tr -c '[:print:]' '\n' <"$program" | grep -Fqx '*** stack smashing detected ***: ' ||
	lacks "has no stack protector's report of a smashed stack"
printf '%s\n' "$private" | awk '/DLL Name:/ { dll = $3 } dll == "ADVAPI32.dll" && $NF == "CryptGenRandom" { found = 1 } END { exit !found }' ||
	lacks 'does not seed a stack guard (no CryptGenRandom from ADVAPI32.dll)'

if [ "$build" = stripped ]; then
	# The file header's PointerToSymbolTable and NumberOfSymbols.
	if [ "$(little_endian_number $((pe + 12)) 4)" -ne 0 ] ||
		[ "$(little_endian_number $((pe + 16)) 4)" -ne 0 ]; then
		lacks 'has a symbol table: it is not stripped'
	fi
	debug=$(printf '%s\n' "$headers" | awk '$2 ~ /^\.debug/ { print $2 }' | tr '\n' ' ')
	[ -z "$debug" ] || lacks "has debug sections: $debug"
fi

[ "$failed" = no ]
