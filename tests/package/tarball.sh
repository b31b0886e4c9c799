#!/bin/sh
# Checks of the portable build's tarball that cpack made: its members, with their modes, owner
# and time, which is SOURCE_DATE_EPOCH (seconds), under one top folder named as the tarball; a
# gzip header with no name or time; the README, with the report, and whose table of machines is
# cmake/architectures.txt's, and the licence; the manual page, dated and rendered as the
# .deb's (manual_page.sh); and the program in it: static as LINKAGE says (static-pie or
# static), with its protections, of the machine that ARCH (its Debian architecture) names, and
# its run, here and on the oldest processor of that architecture (oldest_cpu.sh).
#
# usage: tarball.sh CASE TARBALL VERSION ARCH LINKAGE REPORT EXPECTED_DIR MAN SOURCE_DATE_EPOCH
#        tarball.sh --list
# MATRIX_MAX_RUNNER, when set, is a command that runs the program (an emulator, for another
# machine's: without a C library to lend it, as the program needs none). MATRIX_MAX_READELF and
# MATRIX_MAX_OBJDUMP read its header and protections (readelf and objdump on PATH where unset),
# and MATRIX_MAX_HARDENING is what they are to show (fortified where unset; see
# tests/build/binary.sh). MATRIX_MAX_CPU_PROBE is the probe of the oldest processor
# (oldest_cpu.sh).
set -u
usage='tarball.sh CASE TARBALL VERSION ARCH LINKAGE REPORT EXPECTED_DIR MAN SOURCE_DATE_EPOCH'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
# shellcheck source=tests/package/manual_page.sh
. "$(dirname "$0")/manual_page.sh"
# shellcheck source=tests/package/oldest_cpu.sh
. "$(dirname "$0")/oldest_cpu.sh"
take_case 9 "$@"
tarball=$(absolute "$2")
version=$3
arch=$4
linkage=$5
report=$(absolute "$6")
expected=$(absolute "$7")
man=$(command_path "$8") || fail "no command $8 on PATH"
epoch=$9
need_seconds "$epoch"
top=$(cd "$(dirname "$0")/../.." && pwd) || fail "cannot find the top of the source tree"
[ -f "$tarball" ] || fail "no $tarball: make it with cpack after the build (cmake --workflow --preset portable-$arch)"
need_file "$report"
need_file "$expected/deb-man.txt"
need_program "$man"
begin_case

name=matrix_max-$version-linux-$arch
[ "$(basename "$tarball")" = "$name.tar.gz" ] || fail "$tarball is not named $name.tar.gz"

# unpack_tarball: the tarball's files under unpacked, and its program in $program.
unpack_tarball() {
	mkdir unpacked || fail "cannot make the folder unpacked"
	tar -xzf "$tarball" -C unpacked || fail "tar cannot unpack $tarball"
	program=$work/unpacked/$name/matrix_max
}

case_members() {
	# In sorted order, each with its mode, root's owner and the source's time, whatever the
	# builder's umask, user and clock.
	when=$(TZ=UTC0 date -d "@$epoch" '+%Y-%m-%d %H:%M:%S') || fail "date cannot read @$epoch"
	TZ=UTC0 tar -tvz --full-time --numeric-owner -f "$tarball" >listing || fail "tar cannot list $tarball"
	awk '{ print $1, $2, $4, $5, $6 }' listing >members
	for member in /:drwxr-xr-x /LICENSE.txt:-rw-r--r-- /README.txt:-rw-r--r-- \
		/matrix_max:-rwxr-xr-x /matrix_max.1:-rw-r--r--; do
		echo "${member#*:} 0/0 $when $name${member%%:*}"
	done >expected
	expect_same expected members "the expected members, in sorted order"
}

case_gzip_header() {
	# gzip -n: no name of the file and no time in the header (bytes 3 to 7: flags and time).
	[ "$(od -An -tu1 -j3 -N5 "$tarball" | tr -s ' ')" = " 0 0 0 0 0" ] ||
		fail "the gzip header has a name or a time: $(od -An -tx1 -N10 "$tarball")"
}

case_tar_format() {
	# GNU tar's own format (--format=gnu), whose magic, "ustar  ", every header has: not POSIX's,
	# whose pax headers record each file's access and change times, which differ at each build.
	magic=$(gzip -dc "$tarball" | od -An -tx1 -j257 -N8 | tr -d ' ') || fail "cannot read $tarball"
	[ "$magic" = 7573746172202000 ] || fail "the first header's magic is $magic, not GNU tar's (7573746172202000)"
}

case_text_files() {
	unpack_tarball
	expect_same "unpacked/$name/LICENSE.txt" "$top/LICENSE" "LICENSE"
	readme=unpacked/$name/README.txt
	for word in "matrix_max $version" PAUSE 127 /bin/sh .deb; do
		grep -qF -- "$word" "$readme" || fail "README.txt does not mention $word"
	done
	# The report, each line indented by two spaces, between its heading (with its underline and
	# a blank line) and the blank line before the sentence after it.
	sed 's/^./  &/' "$report" >sample.expected
	sed -n '/^What it writes$/,/^That is the whole/p' "$readme" | sed '1,3d' | head -n -2 >sample
	expect_same sample.expected sample "the report, indented by two spaces, as README.txt's What it writes"
	# Which tarball is for which machine: one line for each row of the table, uname -m's name
	# and the tarball's, in the table's order.
	sh "$top/tools/architecture.sh" --all processor debian >rows ||
		fail "cmake/architectures.txt cannot be read"
	while read -r processor arch; do
		echo "$processor matrix_max-$version-linux-$arch.tar.gz"
	done <rows >machines.expected
	awk '/^  [^ ]+ +matrix_max-.*\.tar\.gz$/ { print $1, $2 }' "$readme" >machines
	expect_same machines.expected machines "the table of machines that cmake/architectures.txt gives"
	# What the build gives up: the C library frozen into it, and, linked static, no address
	# randomisation of its image.
	tr -s ' \n' '  ' <"$readme" >prose
	grep -q 'security fix of the C library reaches it only with a new release' prose ||
		fail "README.txt does not say that the C library's fixes need a new release"
	if [ "$linkage" = static ]; then
		grep -q 'image no address randomisation' prose ||
			fail "README.txt does not say that the program's image gets no address randomisation"
	fi
}

case_manual() {
	# The page as the build made it, rendered without a warning, with its sections, and word
	# for word as the .deb's page renders, dated as the page is.
	unpack_tarball
	page=unpacked/$name/matrix_max.1
	expect_rendering "$page" "$expected/deb-man.txt" "$man"
	for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS'; do
		grep -qx "$section" rendered || fail "the rendered page has no section $section"
	done
	! grep -q @ "$page" || fail "the page has a placeholder left: $(grep @ "$page")"
}

case_page_date() {
	# The page is the source's, dated as the .deb's is: the day of the source's time, in UTC.
	unpack_tarball
	expect_dated_page "unpacked/$name/matrix_max.1"
}

case_hardening() {
	# The program as packed: static, as the architecture's row promises, with the protections
	# that the build gave it.
	unpack_tarball
	sh "$top/tests/build/binary.sh" elf_hardening "$program" \
		"${MATRIX_MAX_HARDENING:-fortified}" "$linkage" || fail "the packed program lacks the protections above"
}

case_machine() {
	unpack_tarball
	sh "$top/tests/build/binary.sh" elf_machine "$program" "$arch" ||
		fail "the packed program is not of the machine above"
}

case_program() {
	# The program as packed, run by the build's end-to-end cases that need no terminal and run
	# it once or a few times: its report and the shell's 127, and the same status where stdout
	# is closed, full or a pipe with no reader.
	unpack_tarball
	expect_e2e "$name.tar.gz's matrix_max" posix.sh 'report broken_stdout' "$program" "$report"
}

case_oldest_cpu() {
	# The packed program on the oldest processor of its architecture (oldest_cpu.sh), with no
	# C library lent to it.
	oldest_runner "$arch" static
	unpack_tarball
	expect_oldest_run "$name.tar.gz's matrix_max" "$program"
}

"case_$case_name"
