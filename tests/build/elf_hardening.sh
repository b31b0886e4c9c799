#!/bin/sh
# Reads back from a Linux program the hardening that its build asks for: a position-independent
# executable; its relocations read-only once resolved (RELRO), all of them resolved at start
# (BIND_NOW); a stack that cannot be executed; the strong stack protector; and, where the build
# fortifies, the C library's checked calls. The program may be stripped, as in the .deb: all of
# this is in its headers and dynamic symbols. Every protection it lacks is named.
#
# usage: elf_hardening.sh READELF PROGRAM fortified|unfortified
#   unfortified: a build whose calls are not fortified (unoptimised, or by Clang 14, for which
#   this C library has no checked printf family).
set -u
if [ $# -ne 3 ] || { [ "$3" != fortified ] && [ "$3" != unfortified ]; }; then
	printf 'usage: elf_hardening.sh READELF PROGRAM fortified|unfortified\n' >&2
	exit 2
fi
readelf=$1
program=$2
fortify=$3

# The tools' words are read in the C locale's: in the builder's language (LANGUAGE=et, say)
# readelf's and objdump's headings are translated, and nothing would be found under them.
LC_ALL=C
export LC_ALL

[ -f "$program" ] || {
	printf 'FAIL: no program %s\n' "$program" >&2
	exit 1
}
if ! { header=$("$readelf" -hW "$program") && segments=$("$readelf" -lW "$program") &&
	dynamic=$("$readelf" -dW "$program") && symbols=$("$readelf" -W --dyn-syms "$program"); }; then
	printf 'FAIL: %s cannot read %s\n' "$readelf" "$program" >&2
	exit 1
fi

failed=no
lacks() {
	printf 'FAIL: %s %s\n' "$program" "$*" >&2
	failed=yes
}

if ! { printf '%s\n' "$header" | grep -Eq '^ *Type: +DYN ' &&
	printf '%s\n' "$dynamic" | grep -Eq '\(FLAGS_1\).* PIE( |$)'; }; then
	lacks 'is not a position-independent executable'
fi
printf '%s\n' "$segments" | grep -Eq '^ *GNU_RELRO ' ||
	lacks 'has no RELRO segment'
printf '%s\n' "$dynamic" | grep -Eq '\(FLAGS\) .*BIND_NOW|\(FLAGS_1\).* NOW( |$)' ||
	lacks 'does not bind its symbols at start (BIND_NOW)'

# Without a GNU_STACK header, the stack is executable.
stack=$(printf '%s\n' "$segments" | awk '$1 == "GNU_STACK" { f = ""; for (i = 7; i < NF; i++) f = f $i; print f }')
case $stack in
RW) ;;
'') lacks 'has no GNU_STACK header, and so an executable stack' ;;
*) lacks "has a stack that is $stack, not RW" ;;
esac

# What the program takes from shared libraries, without the versions: the name after the
# section index UND (on ppc64 a note on the local entry point comes between the two).
imports=$(printf '%s\n' "$symbols" | awk '{ for (i = 1; i < NF; i++) if ($i == "UND") { sub(/@.*/, "", $(i + 1)); print $(i + 1) } }')

# No function of the program has a character array or calls alloca, the only functions that
# -fstack-protector guards; so under it the program would call no __stack_chk_fail at all.
# -fstack-protector-strong guards functions with a local whose address is taken as well, such
# as the struct sigaction that console.cpp hands to sigaction().
printf '%s\n' "$imports" | grep -qx __stack_chk_fail ||
	lacks 'has no strong stack protector: it does not call __stack_chk_fail'

if [ "$fortify" = fortified ]; then
	printf '%s\n' "$imports" | grep -x '__.*_chk' | grep -vqx __stack_chk_fail ||
		lacks 'makes no fortified call (no __*_chk of the C library)'
fi

[ "$failed" = no ]
