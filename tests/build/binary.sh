#!/bin/sh
# Checks of what a built program (or object) holds, read back from its bytes by binutils: the
# machine it is for, what it imports, and the protections that its build promises. Each check
# is a case, run on the file and the facts that the build gives it:
#   elf_machine PROGRAM ARCH: a Linux program is of the machine that the Debian architecture
#     ARCH's row of cmake/architectures.txt names (its ELF class, byte order and machine, and
#     where the row names one, a bit that its ELF flags must have: ARM's floating-point ABI).
#     The architecture comes from the build's set-up, not from the compiler, so that a
#     toolchain with the wrong compiler fails here.
#   elf_hardening PROGRAM fortified|unfortified [dynamic|static-pie|static]: a Linux program's
#     protections (below); unfortified is a build whose calls are not fortified (unoptimised,
#     or by Clang 14, for which this C library has no checked printf family). The linkage is
#     dynamic where not given.
#   probe_hardening OBJECT FORTIFY3 ZEROED: two of the program's flags, read back from the
#     object code of hardening_probe.cpp (below); FORTIFY3 and ZEROED are yes where the build
#     gives the flag, else why it does not; where it gives neither, the case is skipped.
#   imports BINARY LIBRARY...: the binary links exactly the shared libraries named, in any
#     order (below).
#   reads_nothing BINARY: the binary imports no C library function that reads (below).
#   pe_header PROGRAM i386|amd64: a Windows program is built for the machine that its build
#     was set up for (the file header's machine and the optional header's magic), and carries
#     no build time, which would make every build's bytes differ.
#   pe_hardening PROGRAM stripped|debug: a Windows program's protections (below); debug is a
#     Debug build, which keeps its symbols and debug information.
# A case that finds several protections missing names every one of them.
#
# usage: binary.sh CASE FILE [ARG...], with each case's arguments as above
#        binary.sh --list
# MATRIX_MAX_READELF and MATRIX_MAX_OBJDUMP are the binutils for the file's machine (readelf
# and objdump on PATH where unset).
set -u
usage='binary.sh CASE FILE [ARG...] (the arguments of each case are in the script)'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
take_case 2+ "$@"
shift
file=$(absolute "$1")
shift
need_file "$file"
readelf=${MATRIX_MAX_READELF:-readelf}
objdump=${MATRIX_MAX_OBJDUMP:-objdump}
top=$(cd "$(dirname "$0")/../.." && pwd) || fail "cannot find the top of the source tree"
begin_case

# facts COUNT ARG...: the case was given COUNT arguments after its file, or the usage is shown.
facts() {
	[ "$1" -eq $(($# - 1)) ] || usage
}

case_elf_machine() {
	facts 1 "$@"
	arch=$1
	row=$(sh "$top/tools/architecture.sh" "$arch" class order machine flag) ||
		fail "the table cannot say the machine of $arch"
	read -r class order machine flag <<-EOF_ROW
		$row
	EOF_ROW
	header=$("$readelf" -h "$file") || fail "$readelf -h cannot read $file"
	# The header's words as the table writes them: 64 LSB AArch64 0x0.
	words=$(printf '%s\n' "$header" | awk -F': *' '
		$1 ~ /^ *Class$/ { sub(/^ELF/, "", $2); class = $2 }
		$1 ~ /^ *Data$/ { order = $2 ~ /little endian/ ? "LSB" : $2 ~ /big endian/ ? "MSB" : "?" }
		$1 ~ /^ *Machine$/ { machine = $2; gsub(/ /, "_", machine) }
		$1 ~ /^ *Flags$/ { flags = $2; sub(/,.*/, "", flags) }
		END { print class, order, machine, flags }
	')
	read -r found_class found_order found_machine found_flags <<-EOF_WORDS
		$words
	EOF_WORDS
	[ "$found_class $found_order $found_machine" = "$class $order $machine" ] ||
		fail "$file is $found_class-bit $found_order $found_machine, expected $class-bit $order $machine ($arch)"
	if [ "$flag" != - ]; then
		[ $((found_flags & flag)) -ne 0 ] ||
			fail "$file has the ELF flags $found_flags, without $flag ($arch)"
	fi
}

# A Linux program's protections: position-independent; its relocations read-only once
# resolved (RELRO), all of them resolved at start (BIND_NOW); a stack that cannot be executed;
# the strong stack protector; and, where the build fortifies, the C library's checked calls.
# The program may be stripped, as in the .deb: all of this is in its headers and dynamic
# symbols.
#
# A static program (the portable build's, linkage static-pie or static) must have no
# interpreter and need no library. It has no dynamic symbols, and keeps its symbol table
# instead: its checked calls are the C library's __*_chk functions linked into it, and its
# stack protector the call to __stack_chk_fail in pause_console, which guards the struct
# sigaction whose address it takes, as the disassembly shows it. The C library's own functions
# call __stack_chk_fail too, so its mere presence says nothing. On MIPS that call goes through
# the GOT, and the disassembly names no target: there the stack protector is not read.
# static-pie is position-independent and binds at start; plain static, which has no dynamic
# section, neither.
case_elf_hardening() {
	[ $# -eq 1 ] || facts 2 "$@"
	fortify=$1
	linkage=${2:-dynamic}
	case $fortify:$linkage in
	fortified:* | unfortified:*) ;;
	*) usage ;;
	esac
	case $linkage in
	dynamic | static-pie | static) ;;
	*) usage ;;
	esac
	if ! { header=$("$readelf" -hW "$file") && segments=$("$readelf" -lW "$file") &&
		dynamic=$("$readelf" -dW "$file") && symbols=$("$readelf" -W --dyn-syms "$file") &&
		table=$("$readelf" -sW "$file"); }; then
		fail "$readelf cannot read $file"
	fi

	if [ "$linkage" != static ]; then
		if ! { printf '%s\n' "$header" | grep -Eq '^ *Type: +DYN ' &&
			printf '%s\n' "$dynamic" | grep -Eq '\(FLAGS_1\).* PIE( |$)'; }; then
			fail_later "$file is not a position-independent executable"
		fi
		printf '%s\n' "$dynamic" | grep -Eq '\(FLAGS\) .*BIND_NOW|\(FLAGS_1\).* NOW( |$)' ||
			fail_later "$file does not bind its symbols at start (BIND_NOW)"
	fi
	printf '%s\n' "$segments" | grep -Eq '^ *GNU_RELRO ' ||
		fail_later "$file has no RELRO segment"
	if [ "$linkage" != dynamic ]; then
		! printf '%s\n' "$segments" | grep -Eq '^ *INTERP ' ||
			fail_later "$file has an interpreter (a dynamic loader), and is not static"
		! printf '%s\n' "$dynamic" | grep -q '(NEEDED)' ||
			fail_later "$file needs shared libraries: $(printf '%s\n' "$dynamic" | grep '(NEEDED)' | tr -s ' ')"
	fi

	# Without a GNU_STACK header, the stack is executable.
	stack=$(printf '%s\n' "$segments" | awk '$1 == "GNU_STACK" { f = ""; for (i = 7; i < NF; i++) f = f $i; print f }')
	case $stack in
	RW) ;;
	'') fail_later "$file has no GNU_STACK header, and so an executable stack" ;;
	*) fail_later "$file has a stack that is $stack, not RW" ;;
	esac

	if [ "$linkage" = dynamic ]; then
		# What the program takes from shared libraries, without the versions: the name after the
		# section index UND (on ppc64 a note on the local entry point comes between the two).
		imports=$(printf '%s\n' "$symbols" | awk '{ for (i = 1; i < NF; i++) if ($i == "UND") { sub(/@.*/, "", $(i + 1)); print $(i + 1) } }')

		# No function of the program has a character array or calls alloca, the only functions
		# that -fstack-protector guards; so under it the program would call no __stack_chk_fail
		# at all. -fstack-protector-strong guards functions with a local whose address is taken
		# as well, such as the struct sigaction that console.cpp hands to sigaction().
		printf '%s\n' "$imports" | grep -qx __stack_chk_fail ||
			fail_later "$file has no strong stack protector: it does not call __stack_chk_fail"
		checked=$(printf '%s\n' "$imports" | grep -x '__.*_chk' | grep -vx __stack_chk_fail)
	else
		# The functions linked into it, by name: the last word of each FUNC row (on ppc64 a note
		# on the local entry point comes before it).
		functions=$(printf '%s\n' "$table" | awk '/ FUNC / { print $NF }')
		[ -n "$functions" ] || fail_later "$file has no symbol table (stripped) to read its protections from"
		# pause_console's instructions, demangled, up to the blank line that ends a function.
		code=$("$objdump" -dC "$file" |
			awk '/^[0-9a-f]+ <pause_console\(/ { on = 1 } on && /^$/ { exit } on { print }')
		if [ -z "$code" ]; then
			fail_later "$file has no function pause_console to read its stack protector from"
		elif ! printf '%s\n' "$header" | grep -Eq '^ *Machine: +MIPS'; then
			printf '%s\n' "$code" | grep -q '<__stack_chk_fail' ||
				fail_later "$file has no strong stack protector: pause_console does not call __stack_chk_fail"
		fi
		checked=$(printf '%s\n' "$functions" | grep -x '__.*_chk' | grep -vx '__stack_chk_fail')
	fi

	if [ "$fortify" = fortified ]; then
		[ -n "$checked" ] || fail_later "$file makes no fortified call (no __*_chk of the C library)"
	fi
	expect_no_later_failures
}

# The object code of hardening_probe.cpp, built with the program's flags: its calls are
# fortified at level 3 (_FORTIFY_SOURCE=3: the probe's copy is a __memcpy_chk, which level 2
# leaves a memcpy), and its uninitialised local is cleared (-ftrivial-auto-var-init=zero: a
# call of memset, or on s390x an XC of a block with itself).
case_probe_hardening() {
	facts 2 "$@"
	fortify3=$1
	zeroed=$2
	if [ "$fortify3" != yes ] && [ "$zeroed" != yes ]; then
		skip "$fortify3; $zeroed"
	fi
	if ! { symbols=$("$readelf" -sW "$file") && code=$("$objdump" -d "$file"); }; then
		fail "$readelf or $objdump cannot read $file"
	fi
	imports=$(printf '%s\n' "$symbols" | awk '$7 == "UND" { print $8 }')
	if [ "$fortify3" = yes ]; then
		printf '%s\n' "$imports" | grep -qx __memcpy_chk ||
			fail_later "$file copies unchecked where only _FORTIFY_SOURCE=3 checks (no __memcpy_chk)"
	else
		printf 'not checked: %s\n' "$fortify3"
	fi
	if [ "$zeroed" = yes ]; then
		printf '%s\n' "$imports" | grep -qx memset ||
			printf '%s\n' "$code" | grep -Eq '[[:space:]]xc[[:space:]]+([0-9]+)\([0-9]+,(%r[0-9]+)\),\1\(\2\)' ||
			fail_later "$file leaves its uninitialised local as the stack held it (no -ftrivial-auto-var-init=zero)"
	else
		printf 'not checked: %s\n' "$zeroed"
	fi
	expect_no_later_failures
}

# loader_for_guard_alone: the name of the ELF binary's loader, where the binary takes nothing
# from it but __stack_chk_guard; nothing otherwise. What a symbol is taken from is read from
# its version: each version that the binary needs is needed of one file.
loader_for_guard_alone() {
	interpreter=$("$readelf" -l -W "$file" |
		sed -n 's/.*\[Requesting program interpreter: \(.*\)\]$/\1/p') || return 1
	[ -n "$interpreter" ] || return 0
	loader=${interpreter##*/}
	# The binary's version indices that the loader provides.
	indices=$("$readelf" -V -W "$file" | awk -v loader="$loader" '
		$2 == "Version:" && $4 == "File:" { of_loader = ($5 == loader) }
		$2 == "Name:" && of_loader { printf " %s ", $NF }') || return 1
	[ -n "$indices" ] || return 0
	# The undefined symbols of those versions, by name.
	taken=$("$readelf" --dyn-syms -W "$file" | awk -v indices="$indices" '
		$7 == "UND" && NF == 9 {
			index_ = $9; gsub(/[()]/, "", index_)
			if (indices ~ (" " index_ " ")) { sub(/@.*/, "", $8); print $8 }
		}') || return 1
	[ "$taken" != __stack_chk_guard ] || printf '%s\n' "$loader"
}

case_imports() {
	# An ELF binary may also link its own dynamic loader (its program interpreter), where all
	# it takes from the loader is __stack_chk_guard: on several machines (arm64, mips64el, ...)
	# the stack protector's guard lives there, not in the C library. Anything else taken from
	# the loader, or any other library, fails.
	[ $# -ge 1 ] || usage
	listed=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*NEEDED[[:space:]]*//p; s/^[[:space:]]*DLL Name:[[:space:]]*//p' | sort) ||
		fail "$objdump cannot read $file"
	if [ "$(head -c 4 "$file" | od -An -tx1 | tr -d ' ')" = 7f454c46 ]; then
		loader=$(loader_for_guard_alone) || fail "$readelf cannot read the loader and versions of $file"
		[ -z "$loader" ] || set -- "$@" "$loader"
	fi
	expected=$(printf '%s\n' "$@" | sort)
	[ "$listed" = "$expected" ] || fail "$file links
$listed
expected
$expected"
}

case_reads_nothing() {
	# A list of what is denied, not of what is allowed: a compiler may turn one output call
	# into another, and _FORTIFY_SOURCE turns calls into their checked __*_chk forms. Denied:
	# what reads the environment, a file or standard input.
	facts 0 "$@"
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
	imported=$("$objdump" -T "$file" | awk '$0 ~ /\*UND\*/ { sub(/@.*/, "", $NF); print $NF }') ||
		fail "$objdump cannot read $file"
	[ -n "$imported" ] || fail "$file imports no symbol at all: is it a dynamic binary?"
	# shellcheck disable=SC2086 # one name a word
	found=$(printf '%s\n' "$imported" | grep -Fx "$(printf '%s\n' $denied)")
	[ -z "$found" ] || fail "$file imports functions that read input:
$found"
}

# little_endian_number OFFSET SIZE: the unsigned number of SIZE bytes at OFFSET in the file,
# in the PE's byte order, little-endian, whatever this machine's is.
little_endian_number() {
	od -An --endian=little -j "$1" -N "$2" -t "u$2" "$file" | tr -d ' '
}

# find_pe: in $pe, where the program's PE signature is. Where the file is no PE, the case
# fails and says so.
find_pe() {
	[ "$(head -c 2 "$file")" = MZ ] || fail "$file is not an MZ executable"
	pe=$(little_endian_number 60 4) # e_lfanew: where the PE signature is
	[ "$(od -An -c -j "$pe" -N 4 "$file" | tr -d ' ')" = 'PE\0\0' ] ||
		fail "$file has no PE signature at $pe"
}

case_pe_header() {
	facts 1 "$@"
	machine=$1
	case $machine in
	i386) expected='14c 10b' ;;  # IMAGE_FILE_MACHINE_I386, PE32
	amd64) expected='8664 20b' ;; # IMAGE_FILE_MACHINE_AMD64, PE32+
	*) usage ;;
	esac
	find_pe
	found=$(printf '%x %x' "$(little_endian_number $((pe + 4)) 2)" "$(little_endian_number $((pe + 24)) 2)")
	[ "$found" = "$expected" ] ||
		fail "$file has machine and magic $found, expected $expected ($machine)"
	stamp=$(little_endian_number $((pe + 8)) 4)
	[ "$stamp" -eq 0 ] || fail "$file has the time stamp $stamp, expected 0"
}

# need_bit VALUE NAME: the DllCharacteristics bit VALUE is set.
need_bit() {
	[ $((characteristics & $1)) -ne 0 ] ||
		fail_later "$file lacks $2 in its DllCharacteristics ($(printf '0x%04x' "$characteristics"))"
}

# A Windows program's protections, those that a console program from Microsoft's tools has by
# default: the DllCharacteristics bits for ASLR (DYNAMIC_BASE, and HIGH_ENTROPY_VA on x64),
# DEP (NX_COMPAT), TERMINAL_SERVER_AWARE and, on x86, NO_SEH; a stack protector; and, for a
# build that ships, no symbols and no debug sections.
case_pe_hardening() {
	facts 1 "$@"
	build=$1
	case $build in
	stripped | debug) ;;
	*) usage ;;
	esac
	find_pe
	# The optional header follows the 4-byte signature and the 20-byte file header.
	optional=$((pe + 24))
	magic=$(little_endian_number "$optional" 2)
	characteristics=$(little_endian_number $((optional + 70)) 2)
	if ! { headers=$("$objdump" -h "$file") && private=$("$objdump" -p "$file"); }; then
		fail "$objdump cannot read $file"
	fi
	need_bit 0x0040 DYNAMIC_BASE
	need_bit 0x0100 NX_COMPAT
	need_bit 0x8000 TERMINAL_SERVER_AWARE
	case $magic in
	267) need_bit 0x0400 NO_SEH ;;          # PE32: x86
	523) need_bit 0x0020 HIGH_ENTROPY_VA ;; # PE32+: x64
	*) fail_later "$file has the optional header magic $magic, neither PE32 nor PE32+" ;;
	esac

	# The stack protector of GCC's libssp, linked statically: its report of a smashed stack,
	# and the seeding of its guard with CryptGenRandom from ADVAPI32.dll. Neither MinGW-w64's
	# run-time nor the C++ library is built with a stack protector, so libssp is linked only
	# for the program's own guarded functions; and no function of the program has a character
	# array or calls alloca, the only ones that -fstack-protector guards, so only
	# -fstack-protector-strong links it.
	tr -c '[:print:]' '\n' <"$file" | grep -Fqx '*** stack smashing detected ***: ' ||
		fail_later "$file has no stack protector's report of a smashed stack"
	printf '%s\n' "$private" | awk '/DLL Name:/ { dll = $3 } dll == "ADVAPI32.dll" && $NF == "CryptGenRandom" { found = 1 } END { exit !found }' ||
		fail_later "$file does not seed a stack guard (no CryptGenRandom from ADVAPI32.dll)"

	if [ "$build" = stripped ]; then
		# The file header's PointerToSymbolTable and NumberOfSymbols.
		if [ "$(little_endian_number $((pe + 12)) 4)" -ne 0 ] ||
			[ "$(little_endian_number $((pe + 16)) 4)" -ne 0 ]; then
			fail_later "$file has a symbol table: it is not stripped"
		fi
		debug=$(printf '%s\n' "$headers" | awk '$2 ~ /^\.debug/ { print $2 }' | tr '\n' ' ')
		[ -z "$debug" ] || fail_later "$file has debug sections: $debug"
	fi
	expect_no_later_failures
}

"case_$case_name" "$@"
