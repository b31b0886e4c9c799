#!/bin/sh
# Reads back from a Linux program the hardening that its build asks for: a position-independent
# executable; its relocations read-only once resolved (RELRO), all of them resolved at start
# (BIND_NOW); a stack that cannot be executed; the strong stack protector; and, where the build
# fortifies, the C library's checked calls. The program may be stripped, as in the .deb: all of
# this is in its headers and dynamic symbols. Every protection it lacks is named.
#
# A static program (the portable build's, LINKAGE static-pie or static) must have no
# interpreter and need no library. It has no dynamic symbols, and keeps its symbol table
# instead: its checked calls are the C library's __*_chk functions linked into it, and its
# stack protector the call to __stack_chk_fail in pause_console, which guards the struct
# sigaction whose address it takes, as the disassembly (MATRIX_MAX_OBJDUMP, objdump on PATH
# where unset) shows it. The C library's own functions call __stack_chk_fail too, so its mere
# presence says nothing. On MIPS that call goes through the GOT, and the disassembly names no
# target: there the stack protector is not read. static-pie is position-independent and binds
# at start; plain static, which has no dynamic section, neither.
#
# usage: elf_hardening.sh READELF PROGRAM fortified|unfortified [dynamic|static-pie|static]
#   unfortified: a build whose calls are not fortified (unoptimised, or by Clang 14, for which
#   this C library has no checked printf family). The linkage is dynamic where not given.
set -u
usage='usage: elf_hardening.sh READELF PROGRAM fortified|unfortified [dynamic|static-pie|static]'
if [ $# -lt 3 ] || [ $# -gt 4 ] || { [ "$3" != fortified ] && [ "$3" != unfortified ]; }; then
	printf '%s\n' "$usage" >&2
	exit 2
fi
linkage=${4:-dynamic}
case $linkage in
dynamic | static-pie | static) ;;
*)
	printf '%s\n' "$usage" >&2
	exit 2
	;;
esac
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
	dynamic=$("$readelf" -dW "$program") && symbols=$("$readelf" -W --dyn-syms "$program") &&
	table=$("$readelf" -sW "$program"); }; then
	printf 'FAIL: %s cannot read %s\n' "$readelf" "$program" >&2
	exit 1
fi

failed=no
lacks() {
	printf 'FAIL: %s %s\n' "$program" "$*" >&2
	failed=yes
}

if [ "$linkage" != static ]; then
	if ! { printf '%s\n' "$header" | grep -Eq '^ *Type: +DYN ' &&
		printf '%s\n' "$dynamic" | grep -Eq '\(FLAGS_1\).* PIE( |$)'; }; then
		lacks 'is not a position-independent executable'
	fi
	printf '%s\n' "$dynamic" | grep -Eq '\(FLAGS\) .*BIND_NOW|\(FLAGS_1\).* NOW( |$)' ||
		lacks 'does not bind its symbols at start (BIND_NOW)'
fi
printf '%s\n' "$segments" | grep -Eq '^ *GNU_RELRO ' ||
	lacks 'has no RELRO segment'
if [ "$linkage" != dynamic ]; then
	! printf '%s\n' "$segments" | grep -Eq '^ *INTERP ' ||
		lacks 'has an interpreter (a dynamic loader), and is not static'
	! printf '%s\n' "$dynamic" | grep -q '(NEEDED)' ||
		lacks "needs shared libraries: $(printf '%s\n' "$dynamic" | grep '(NEEDED)' | tr -s ' ')"
fi

# Without a GNU_STACK header, the stack is executable.
stack=$(printf '%s\n' "$segments" | awk '$1 == "GNU_STACK" { f = ""; for (i = 7; i < NF; i++) f = f $i; print f }')
case $stack in
RW) ;;
'') lacks 'has no GNU_STACK header, and so an executable stack' ;;
*) lacks "has a stack that is $stack, not RW" ;;
esac

if [ "$linkage" = dynamic ]; then
	# What the program takes from shared libraries, without the versions: the name after the
	# section index UND (on ppc64 a note on the local entry point comes between the two).
	imports=$(printf '%s\n' "$symbols" | awk '{ for (i = 1; i < NF; i++) if ($i == "UND") { sub(/@.*/, "", $(i + 1)); print $(i + 1) } }')

	# No function of the program has a character array or calls alloca, the only functions that
	# -fstack-protector guards; so under it the program would call no __stack_chk_fail at all.
	# -fstack-protector-strong guards functions with a local whose address is taken as well, such
	# as the struct sigaction that console.cpp hands to sigaction().
	printf '%s\n' "$imports" | grep -qx __stack_chk_fail ||
		lacks 'has no strong stack protector: it does not call __stack_chk_fail'
	checked=$(printf '%s\n' "$imports" | grep -x '__.*_chk' | grep -vx __stack_chk_fail)
else
	# The functions linked into it, by name: the last word of each FUNC row (on ppc64 a note on
	# the local entry point comes before it).
	functions=$(printf '%s\n' "$table" | awk '/ FUNC / { print $NF }')
	[ -n "$functions" ] || lacks 'has no symbol table (stripped) to read its protections from'
	# pause_console's instructions, demangled, up to the blank line that ends a function.
	code=$("${MATRIX_MAX_OBJDUMP:-objdump}" -dC "$program" |
		awk '/^[0-9a-f]+ <pause_console\(/ { on = 1 } on && /^$/ { exit } on { print }')
	if [ -z "$code" ]; then
		lacks 'has no function pause_console to read its stack protector from'
	elif ! printf '%s\n' "$header" | grep -Eq '^ *Machine: +MIPS'; then
		printf '%s\n' "$code" | grep -q '<__stack_chk_fail' ||
			lacks 'has no strong stack protector: pause_console does not call __stack_chk_fail'
	fi
	checked=$(printf '%s\n' "$functions" | grep -x '__.*_chk' | grep -vx '__stack_chk_fail')
fi

if [ "$fortify" = fortified ]; then
	[ -n "$checked" ] || lacks 'makes no fortified call (no __*_chk of the C library)'
fi

[ "$failed" = no ]
