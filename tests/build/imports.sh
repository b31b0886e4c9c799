#!/bin/sh
# Checks that a binary links exactly the shared libraries named, in any order.
# usage: imports.sh OBJDUMP BINARY LIBRARY...
#
# MATRIX_MAX_READELF, when set, is the binutils readelf for the binary's machine. Then an ELF
# binary may also link its own dynamic loader (its program interpreter), where all it takes
# from the loader is __stack_chk_guard: on several machines (arm64, mips64el, ...) the stack
# protector's guard lives there, not in the C library. Anything else taken from the loader, or
# any other library, fails.
set -u
if [ $# -lt 3 ]; then
	echo 'usage: imports.sh OBJDUMP BINARY LIBRARY...' >&2
	exit 2
fi
objdump=$1
binary=$2
shift 2

# The tools' headings are read in the C locale's words: in the builder's language (LANGUAGE=fr,
# say) objdump's "DLL Name:" is translated, and no import would be found.
LC_ALL=C
export LC_ALL

# loader_for_guard_alone: the name of the binary's loader, where the binary takes nothing from
# it but __stack_chk_guard; nothing otherwise. What a symbol is taken from is read from its
# version: each version that the binary needs is needed of one file.
loader_for_guard_alone() {
	interpreter=$("$MATRIX_MAX_READELF" -l -W "$binary" |
		sed -n 's/.*\[Requesting program interpreter: \(.*\)\]$/\1/p') || return 1
	[ -n "$interpreter" ] || return 0
	loader=${interpreter##*/}
	# The binary's version indices that the loader provides.
	indices=$("$MATRIX_MAX_READELF" -V -W "$binary" | awk -v loader="$loader" '
		$2 == "Version:" && $4 == "File:" { of_loader = ($5 == loader) }
		$2 == "Name:" && of_loader { printf " %s ", $NF }') || return 1
	[ -n "$indices" ] || return 0
	# The undefined symbols of those versions, by name.
	taken=$("$MATRIX_MAX_READELF" --dyn-syms -W "$binary" | awk -v indices="$indices" '
		$7 == "UND" && NF == 9 {
			index_ = $9; gsub(/[()]/, "", index_)
			if (indices ~ (" " index_ " ")) { sub(/@.*/, "", $8); print $8 }
		}') || return 1
	[ "$taken" != __stack_chk_guard ] || printf '%s\n' "$loader"
}

listed=$("$objdump" -p "$binary" | sed -n 's/^[[:space:]]*NEEDED[[:space:]]*//p; s/^[[:space:]]*DLL Name:[[:space:]]*//p' | sort) ||
	exit 1
if [ -n "${MATRIX_MAX_READELF:-}" ]; then
	loader=$(loader_for_guard_alone) || {
		printf 'FAIL: %s cannot read the loader and versions of %s\n' "$MATRIX_MAX_READELF" "$binary" >&2
		exit 1
	}
	[ -z "$loader" ] || set -- "$@" "$loader"
fi
expected=$(printf '%s\n' "$@" | sort)
if [ "$listed" != "$expected" ]; then
	printf 'FAIL: %s links\n%s\nexpected\n%s\n' "$binary" "$listed" "$expected" >&2
	exit 1
fi
