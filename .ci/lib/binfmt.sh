# shellcheck shell=bash disable=SC2154 # check.sh, sourced first, gives check, source and scratch
# binfmt_misc's handlers for other machines' programs, registered under the machine's lock and
# put back as they were found. Sourced after check.sh.

# qemu-user-static's handlers in binfmt_misc, for the checks that run another machine's
# programs in a root of its own: registered where the machine lacks them, and removed again.
# binfmt_misc is the machine's, shared by every process on it: a check that registers handlers
# holds the machine-wide lock $binfmt_lock (flock) from before it looks at what it finds until
# it has put that back, so that a second run waits for it instead of seeing, or removing, the
# first one's handlers. The tests of the cross workflows run their programs under qemu-user
# themselves, and pass with every handler of qemu-user-static registered, as Debian's package
# registers them at boot.
#
# A check calls binfmt_begin first, then binfmt_register for each program,
# binfmt_require_registered once all are, and binfmt_restored when it is done with them.
binfmt=/proc/sys/fs/binfmt_misc
binfmt_lock=/run/lock/matrix_max-binfmt.lock
# The handlers that the check registered, whether it mounted the file system, so that
# binfmt_restore undoes exactly that, and the descriptor of the lock while it holds it.
registered_here=()
mounted_here=false
binfmt_lock_fd=

# binfmt_begin: the lock taken, waiting for it where another holds it; what binfmt_misc holds,
# as binfmt_state and binfmt_handlers give it, kept in $binfmt_found and
# $scratch/handlers.found; and binfmt_restore, then the lock's release, when the check ends.
binfmt_begin() {
	mkdir -p "${binfmt_lock%/*}"
	exec {binfmt_lock_fd}>>"$binfmt_lock"
	if ! flock --nonblock "$binfmt_lock_fd"; then
		echo "$check: waiting for $binfmt_lock, held by another run that has handlers registered"
		flock "$binfmt_lock_fd"
	fi
	echo "$check: holding $binfmt_lock"
	at_exit binfmt_unlock
	binfmt_found=$(binfmt_state)
	binfmt_handlers >"$scratch/handlers.found"
	at_exit binfmt_restore
}

# binfmt_unlock: the lock released, where the check holds it.
binfmt_unlock() {
	[ -n "$binfmt_lock_fd" ] || return 0
	flock --unlock "$binfmt_lock_fd"
	exec {binfmt_lock_fd}>&-
	binfmt_lock_fd=
}

# binfmt_read SCRIPT: sh -e runs SCRIPT with $1 the folder of binfmt_misc, mounted. The handlers
# outlive an unmount, so they are read through a mount of its own, in a mount namespace of its
# own, where binfmt_misc is not mounted.
binfmt_read() {
	# shellcheck disable=SC2016 # expanded by the inner shell
	in_mount_namespace sh -ec 'mountpoint -q "$1" || mount -t binfmt_misc binfmt_misc "$1"
		'"$1" binfmt_read "$binfmt"
}

# binfmt_state: whether binfmt_misc is mounted, and each of its files with what it holds.
binfmt_state() {
	if mountpoint -q "$binfmt"; then
		echo mounted
	else
		echo "not mounted"
	fi
	# shellcheck disable=SC2016 # expanded by the inner shell
	binfmt_read 'for file in "$1"/*; do
		[ "${file##*/}" = register ] || printf "%s:\n%s\n" "${file##*/}" "$(cat "$file")"
	done'
}

# binfmt_handlers: the names of the handlers registered, one a line, sorted.
binfmt_handlers() {
	# shellcheck disable=SC2016 # expanded by the inner shell
	binfmt_read 'ls "$1"' | awk '$0 != "register" && $0 != "status"' | LC_ALL=C sort
}

# binfmt_needs ARCH PROGRAM: the name of the qemu-user handler that PROGRAM, of the Debian
# architecture ARCH, needs in order to run here, or nothing for an x86 one, which runs as it
# is. The program's ELF header must be that of ARCH's row of cmake/architectures.txt
# (tests/build/binary.sh's elf_machine).
binfmt_needs() {
	sh "$source/tests/build/binary.sh" elf_machine "$2" "$1" >&2 ||
		fail "$2 is not a program of $1 (the line above)"
	binfmt_architecture_handler "$1"
}

# binfmt_architecture_handler ARCH: the name of the qemu-user handler that runs the programs of
# the Debian architecture ARCH, as the column qemu of its row of cmake/architectures.txt names
# it, or nothing for an x86 one.
binfmt_architecture_handler() {
	local x86 qemu
	read -r x86 qemu < <(sh "$source/tools/architecture.sh" "$1" x86 qemu)
	[ -n "$qemu" ] || fail "cmake/architectures.txt cannot say how $1 runs"
	[ "$x86" = yes ] || echo "$qemu"
}

# binfmt_require_registered HANDLER...: each handler named is registered now, and the handlers
# that the check registered, those registered now less those that it found, are exactly those
# of them that it did not find: no other.
binfmt_require_registered() {
	printf '%s\n' "$@" | awk NF | LC_ALL=C sort -u >"$scratch/handlers.needed"
	binfmt_handlers >"$scratch/handlers.now"
	LC_ALL=C comm -23 "$scratch/handlers.needed" "$scratch/handlers.now" >"$scratch/handlers.missing"
	[ ! -s "$scratch/handlers.missing" ] ||
		fail "the programs need handlers that are not registered: $(paste -sd ' ' "$scratch/handlers.missing")"
	LC_ALL=C comm -23 "$scratch/handlers.needed" "$scratch/handlers.found" >"$scratch/handlers.expected"
	LC_ALL=C comm -13 "$scratch/handlers.found" "$scratch/handlers.now" >"$scratch/handlers.added"
	expect_same "$scratch/handlers.expected" "$scratch/handlers.added"
	echo "$check: registered the handlers that the programs need, and no other: $(paste -sd ' ' "$scratch/handlers.added")"
}

# handler_takes CONF HEADER: the binfmt_misc handler that qemu's file CONF registers takes a
# program whose first bytes are HEADER, in hexadecimal, one a word.
handler_takes() {
	local type offset magic mask i
	local -a header masks magics
	IFS=: read -r _ _ type offset magic mask _ <"$1"
	[ "$type" = M ] || return 1
	read -r -a header <<<"$2"
	read -r -a magics < <(printf '%b' "$magic" | od -An -v -tx1 | tr '\n' ' ')
	read -r -a masks < <(printf '%b' "$mask" | od -An -v -tx1 | tr '\n' ' ')
	for i in "${!magics[@]}"; do
		(((0x${header[offset + i]:-0} ^ 0x${magics[i]}) & 0x${masks[i]:-ff})) && return 1
	done
	return 0
}

# binfmt_register ARCH PROGRAM: where the machine cannot run the Debian architecture ARCH's
# programs, the handlers of qemu-user-static that take PROGRAM (ARCH's) (binfmt_add).
binfmt_register() {
	local arch=$1 program=$2 conf header
	if ! arch-test "$arch" >/dev/null 2>&1; then
		header=$(head -c 64 "$program" | od -An -v -tx1 | tr '\n' ' ')
		for conf in /usr/lib/binfmt.d/qemu-*.conf; do
			if handler_takes "$conf" "$header"; then
				binfmt_add "$conf"
			fi
		done
	fi
	arch-test "$arch" >/dev/null || fail "this machine cannot run $arch programs, even with qemu's handlers"
}

# binfmt_register_architecture ARCH: where the machine cannot run the Debian architecture ARCH's
# programs, the handler of qemu-user-static that binfmt_architecture_handler names for it
# (binfmt_add), for a root of ARCH made before any program of the project's is there to read.
binfmt_register_architecture() {
	local handler
	if ! arch-test "$1" >/dev/null 2>&1; then
		handler=$(binfmt_architecture_handler "$1")
		[ -f "/usr/lib/binfmt.d/$handler.conf" ] || fail "qemu-user-static has no handler $handler, for $1"
		binfmt_add "/usr/lib/binfmt.d/$handler.conf"
	fi
	arch-test "$1" >/dev/null || fail "this machine cannot run $1 programs, even with qemu's handlers"
}

# binfmt_add CONF: the handler that qemu's file CONF registers, where the machine has none of
# its name; binfmt_misc mounted first where it is not. The handlers' F flag opens qemu when
# they are registered, so that a chroot without qemu runs the programs too.
binfmt_add() {
	local name
	if ! mountpoint -q "$binfmt"; then
		mount -t binfmt_misc binfmt_misc "$binfmt"
		mounted_here=true
	fi
	name=$(cut -d: -f2 "$1")
	[ ! -e "$binfmt/$name" ] || return 0
	cat "$1" >"$binfmt/register"
	registered_here+=("$name")
	echo "$check: registered $name"
}

# binfmt_restore: the handlers that the check registered unregistered, and binfmt_misc
# unmounted where the check mounted it.
binfmt_restore() {
	local name
	for name in "${registered_here[@]}"; do
		echo -1 >"$binfmt/$name"
	done
	registered_here=()
	if $mounted_here; then
		umount "$binfmt"
		mounted_here=false
	fi
}

# binfmt_restored: binfmt_restore, and binfmt_misc then as binfmt_begin found it, or the check
# fails; then the lock released.
binfmt_restored() {
	binfmt_restore
	[ "$(binfmt_state)" = "$binfmt_found" ] ||
		fail "binfmt_misc is not as the check found it:" "$(diff <(echo "$binfmt_found") <(binfmt_state) || :)"
	echo "$check: binfmt_misc is as it was"
	binfmt_unlock
}

