#!/bin/sh
# Checks that a Linux program is of the machine that a Debian architecture's row of
# cmake/architectures.txt names: its ELF class, byte order and machine, as readelf -h gives
# them, and, where the row names one, a bit that its ELF flags must have (ARM's floating-point
# ABI). The architecture comes from the build's set-up, not from the compiler, so that a
# toolchain with the wrong compiler fails here.
#
# usage: elf_machine.sh READELF PROGRAM ARCH
set -u
if [ $# -ne 3 ]; then
	echo 'usage: elf_machine.sh READELF PROGRAM ARCH' >&2
	exit 2
fi
readelf=$1 program=$2 arch=$3
architecture=$(cd "$(dirname "$0")/../.." && pwd)/tools/architecture.sh
LC_ALL=C
export LC_ALL
fail() {
	echo "FAIL: $*" >&2
	exit 1
}
[ -f "$architecture" ] || fail "no $architecture"
row=$(sh "$architecture" "$arch" class order machine flag) || fail "the table cannot say the machine of $arch"
read -r class order machine flag <<EOF_ROW
$row
EOF_ROW
header=$("$readelf" -h "$program") || fail "$readelf -h cannot read $program"
# The header's words as the table writes them: 64 LSB AArch64 0x0.
words=$(printf '%s\n' "$header" | awk -F': *' '
	$1 ~ /^ *Class$/ { sub(/^ELF/, "", $2); class = $2 }
	$1 ~ /^ *Data$/ { order = $2 ~ /little endian/ ? "LSB" : $2 ~ /big endian/ ? "MSB" : "?" }
	$1 ~ /^ *Machine$/ { machine = $2; gsub(/ /, "_", machine) }
	$1 ~ /^ *Flags$/ { flags = $2; sub(/,.*/, "", flags) }
	END { print class, order, machine, flags }
')
read -r found_class found_order found_machine found_flags <<EOF_WORDS
$words
EOF_WORDS
[ "$found_class $found_order $found_machine" = "$class $order $machine" ] ||
	fail "$program is $found_class-bit $found_order $found_machine, expected $class-bit $order $machine ($arch)"
if [ "$flag" != - ]; then
	[ $((found_flags & flag)) -ne 0 ] ||
		fail "$program has the ELF flags $found_flags, without $flag ($arch)"
fi
