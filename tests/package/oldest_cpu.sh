# shellcheck shell=sh
# The packed program's run on the oldest processor that Debian supports for its architecture,
# which the package checks share (deb.sh, tarball.sh): under qemu-user's -cpu, as the column
# cpu of cmake/architectures.txt names it, so that a stray -march, or a compiler's default newer
# than Debian's, fails there rather than with a user's "Illegal instruction". A cross build's
# runner (MATRIX_MAX_RUNNER), which every one of its tests runs under, must be the row's qemu
# with that -cpu and nothing else; the build machine's own program, which its other tests run
# natively, is run under its qemu here. The probe (cpu_probe.cpp, its path in
# MATRIX_MAX_CPU_PROBE) shows first that the runner's processor is as old as that: an
# instruction of the next step kills it there, and runs on a newer processor.
#
# Sourced by the scripts after tests/lib/common.sh, before they begin their case; the functions
# read the table under top, the top of the source tree, which the script sets.

# The probe's path, made absolute while the folder is still the caller's.
if [ -n "${MATRIX_MAX_CPU_PROBE:-}" ]; then
	cpu_probe=$(absolute "$MATRIX_MAX_CPU_PROBE")
fi

# oldest_runner ARCH LINKAGE: in runner, the command line that runs the programs of the
# architecture ARCH on its oldest processor, in cpu that processor, in emulator the qemu
# program, and in lend what the runner lends the program besides. LINKAGE is dynamic where the
# program needs the target's C library, which a cross build's runner lends it (-L /usr/TRIPLE),
# and static where it needs none.
# shellcheck disable=SC2154 # top is the script's
oldest_runner() {
	need_file "$top/tools/architecture.sh"
	sh "$top/tools/architecture.sh" "$1" triple qemu native cpu >oldest_row ||
		fail "cmake/architectures.txt cannot say the oldest processor of $1"
	read -r triple qemu native cpu <oldest_row
	[ -n "${cpu:-}" ] || fail "cmake/architectures.txt gives no oldest processor for the architecture $1"
	lend=
	if [ "$native" = yes ]; then
		# The build machine's own.
		emulator=$(command -v "$qemu") ||
			skip "$qemu cannot be found (bash tools/setup.sh deb installs qemu-user)"
		runner="$emulator -cpu $cpu"
		return
	fi
	[ "$2" = static ] || lend="-L /usr/$triple"
	expected="-cpu $cpu${lend:+ $lend}"
	[ -n "${MATRIX_MAX_RUNNER:-}" ] ||
		fail "no MATRIX_MAX_RUNNER: a cross build's programs run under $qemu $expected"
	# shellcheck disable=SC2086 # the runner is a command line, split into words on purpose
	set -- $MATRIX_MAX_RUNNER
	given=$1
	shift
	if [ "${given##*/}" != "$qemu" ] || [ "$*" != "$expected" ]; then
		fail "the runner '$MATRIX_MAX_RUNNER' is not $qemu $expected"
	fi
	emulator=$(command_path "$given") || fail "no command $given on PATH"
	need_program "$emulator"
	runner=$MATRIX_MAX_RUNNER
}

# run_oldest PROGRAM: PROGRAM run by the runner, its stdout in out, stderr in err, and exit
# status in status.
run_oldest() {
	status=0
	# shellcheck disable=SC2086 # the runner is a command line, split into words on purpose
	$runner "$1" >out 2>err || status=$?
}

# expect_oldest_cpu: the runner's processor lacks the probe's instruction, which kills the
# probe there with the signal that the probe names; and the newer processor that it names has
# it, as the probe runs to its end there.
expect_oldest_cpu() {
	[ -n "${cpu_probe:-}" ] || fail "no MATRIX_MAX_CPU_PROBE: it names the probe, the build's cpu_probe"
	need_program "$cpu_probe"
	run_oldest "$cpu_probe"
	read -r newer fault <out || fail "the probe names no newer processor: $(cat out err)"
	killed_by=
	[ "$status" -le 128 ] || killed_by=$(kill -l "$status")
	[ "$killed_by" = "$fault" ] ||
		fail "the probe ended with status $status under '${runner:-no emulator}', not killed by SIG$fault as on a processor that lacks the instruction of $newer: that is no oldest processor"
	status=0
	# shellcheck disable=SC2086 # lend is an option and its value, or nothing
	"$emulator" -cpu "$newer" $lend "$cpu_probe" >out 2>err || status=$?
	[ "$status" -eq 0 ] || fail "the probe ended with status $status on $newer, which has its instruction: $(cat err)"
}

# expect_oldest_run WHAT PROGRAM: PROGRAM, WHAT's, on the processor that expect_oldest_cpu
# proved the oldest, passes the end-to-end case report: an instruction that the processor
# lacks kills it there, and fails the case.
# shellcheck disable=SC2154 # report is the script's
expect_oldest_run() {
	expect_oldest_cpu
	MATRIX_MAX_RUNNER=$runner
	export MATRIX_MAX_RUNNER
	expect_e2e "$1, on $cpu," posix.sh report "$2" "$report"
}
