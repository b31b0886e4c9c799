#!/bin/sh
# Checks of the .deb that cpack made: its control fields, its exact files, its manual page as
# man renders it, what lintian says of it, its changelog, and the program in it: of the
# machine that ARCH (the package's Debian architecture) names, and its run, here and on the
# oldest processor of that architecture; the headers of its ar members, and the time that it
# carries, which is SOURCE_DATE_EPOCH (seconds).
#
# usage: deb.sh CASE DEB VERSION ARCH EXPECTED_DIR REPORT DPKG_DEB MAN LINTIAN PARSECHANGELOG
#               SOURCE_DATE_EPOCH
#        deb.sh --list
# MATRIX_MAX_RUNNER, when set, is a command that runs the program (an emulator, for another
# machine's). MATRIX_MAX_READELF is the readelf that reads its header and protections (readelf
# on PATH where unset), and MATRIX_MAX_HARDENING what they are to show (fortified where unset;
# see tests/build/binary.sh). MATRIX_MAX_CPU_PROBE is the probe of the oldest processor
# (oldest_cpu.sh). The facts of each architecture are read from cmake/architectures.txt.
set -u
usage='deb.sh CASE DEB VERSION ARCH EXPECTED_DIR REPORT DPKG_DEB MAN LINTIAN PARSECHANGELOG SOURCE_DATE_EPOCH'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
# shellcheck source=tests/package/manual_page.sh
. "$(dirname "$0")/manual_page.sh"
# shellcheck source=tests/package/oldest_cpu.sh
. "$(dirname "$0")/oldest_cpu.sh"
take_case 11 "$@"
deb=$(absolute "$2")
version=$3
arch=$4
expected=$(absolute "$5")
report=$(absolute "$6")
dpkg_deb=$(command_path "$7") || fail "no command $7 on PATH"
man=$(command_path "$8") || fail "no command $8 on PATH"
lintian=$(command_path "$9") || fail "no command $9 on PATH"
parsechangelog=$(command_path "${10}") || fail "no command ${10} on PATH"
top=$(cd "$(dirname "$0")/../.." && pwd) || fail "cannot find the top of the source tree"
epoch=${11}
need_seconds "$epoch"
[ -f "$deb" ] || fail "no $deb: make it with cpack after the build (cmake --workflow --preset deb)"
need_file "$report"
for tool in "$dpkg_deb" "$man" "$lintian" "$parsechangelog"; do
	need_program "$tool"
done
begin_case

# field NAME: the value of the control field NAME; false where dpkg-deb cannot read it.
field() {
	"$dpkg_deb" --field "$deb" "$1"
}

# extract: the package's files under root.
extract() {
	"$dpkg_deb" --extract "$deb" root || fail "dpkg-deb cannot extract $deb"
}

# field_row NAME VALUE: the control field NAME has the value VALUE.
field_row() {
	row="field $1"
	found=$(field "$1") || fail "dpkg-deb cannot read the field"
	[ "$found" = "$2" ] || fail "'$found', expected '$2'"
}

case_fields() {
	each_row field_row 3<<-EOF
		Package matrix-max
		Version $version
		Architecture $arch
		Section utils
	EOF
	row=
	maintainer=$(field Maintainer) || fail "dpkg-deb cannot read the field Maintainer"
	printf '%s\n' "$maintainer" | grep -Eqx '[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\.[^<>@ ]+>' ||
		fail "Maintainer '$maintainer' is not of the form Name <address>"
	# The C library alone, of the package's own architecture: no other, as libc6:arm64 says.
	depends=$(field Depends) || fail "dpkg-deb cannot read the field Depends"
	printf '%s\n' "$depends" | grep -Eqx 'libc6( \(>= [0-9][0-9.]*\))?' ||
		fail "Depends '$depends' is not libc6 alone"
	field Description >description || fail "dpkg-deb cannot read the field Description"
	synopsis=$(head -n 1 description)
	if [ -z "$synopsis" ] || [ "${#synopsis}" -ge 80 ]; then
		fail "the synopsis '$synopsis' is empty or not under 80 characters"
	fi
	# The extended description says what the program does and why it ends with 127 on Linux.
	for word in PAUSE /bin/sh 127; do
		tail -n +2 description | grep -qF -- "$word" ||
			fail "the extended description does not mention $word: $(tail -n +2 description)"
	done
}

case_depends_versions() {
	# Depends asks for the C library no newer than the program needs: libc6 of the highest
	# GLIBC_ version among the program's version references (readelf -V), and no other.
	extract
	LC_ALL=C "${MATRIX_MAX_READELF:-readelf}" -V root/usr/bin/matrix_max >versions ||
		fail "readelf -V cannot read /usr/bin/matrix_max: $(cat versions)"
	sed -n 's/^.* Name: GLIBC_\([0-9][0-9.]*\) .*$/\1/p' versions | sort -V | tail -n 1 >needed
	needed=$(cat needed)
	[ -n "$needed" ] || fail "/usr/bin/matrix_max refers to no GLIBC_ version: $(cat versions)"
	depends=$(field Depends) || fail "dpkg-deb cannot read the field Depends"
	[ "$depends" = "libc6 (>= $needed)" ] ||
		fail "Depends '$depends', expected 'libc6 (>= $needed)': the newest C library version the program refers to"
}

case_files() {
	# Every entry, with its mode and owner: the modes must not depend on the builder's umask.
	"$dpkg_deb" --contents "$deb" >contents || fail "dpkg-deb cannot list $deb"
	awk '{ print $1, $2, $6 }' contents >files
	expect_same "$expected/deb-files.txt" files "the expected list of files"
}

case_manual() {
	extract
	page=$work/root/usr/share/man/man1/matrix_max.1.gz
	[ -f "$page" ] || fail "no manual page at /usr/share/man/man1/matrix_max.1.gz"
	# The page is the source's, dated with the day of the source's time, in UTC.
	gzip -dc "$page" >page_source || fail "$page is no gzip file"
	expect_dated_page page_source
	# man finds it under the tree's manual path, as it would once the package is installed.
	[ "$("$man" -M "$work/root/usr/share/man" -w matrix_max)" = "$page" ] ||
		fail "man -w matrix_max does not find $page"
	# Its sections, the report and the exit statuses, as man renders them.
	expect_rendering "$page" "$expected/deb-man.txt" "$man"
}

case_copyright() {
	# The licence that the copyright file ships is LICENSE's, line for line, from its copyright
	# line on: the holder is the Copyright field's, and the text is the License paragraph's,
	# where each line is indented by one space and an empty line is " .". lintian reads none
	# of that text.
	extract
	copyright=root/usr/share/doc/matrix-max/copyright
	[ -f "$copyright" ] || fail "no /usr/share/doc/matrix-max/copyright"
	awk '
		BEGIN { start = 1 }
		/^$/ { start = 1; text = 0; next }
		start && /^License:/ { start = 0; text = 1; next }
		text && /^ \.$/ { print ""; next }
		text && /^ / { print substr($0, 2); next }
		{ start = 0; text = 0 }
		/^Copyright: / { print "Copyright (c) " substr($0, 12); print "" }
	' "$copyright" >shipped
	sed -n '/^Copyright (c) /,$p' "$top/LICENSE" >expected
	expect_same expected shipped "LICENSE from its copyright line on"
}

case_lintian() {
	# Every tag, informational ones too: none is expected. Lintian leaves files of its own in
	# its TMPDIR, which here goes with the case's folder.
	status=0
	TMPDIR=$work "$lintian" --display-info "$deb" >tags 2>err || status=$?
	if [ "$status" -ne 0 ] || [ -s tags ]; then
		fail "lintian exited $status and reports: $(cat tags err)"
	fi
}

case_machine() {
	# The packaged program is of the machine that the package's architecture names in
	# cmake/architectures.txt (tests/build/binary.sh).
	extract
	sh "$top/tests/build/binary.sh" elf_machine root/usr/bin/matrix_max "$arch" ||
		fail "the packaged program is not of the machine above"
}

case_hardening() {
	# The program as packaged, stripped, has the protections that the build gave it.
	extract
	sh "$top/tests/build/binary.sh" elf_hardening root/usr/bin/matrix_max \
		"${MATRIX_MAX_HARDENING:-fortified}" || fail "the packaged program lacks the protections above"
}

case_program() {
	# The program as installed, run by the build's end-to-end cases that need no terminal and
	# run it once or a few times: its report and the shell's 127, and the same status where
	# stdout is closed, full or a pipe with no reader.
	extract
	expect_e2e "${deb##*/}'s /usr/bin/matrix_max" posix.sh 'report broken_stdout' \
		"$work/root/usr/bin/matrix_max" "$report"
}

case_oldest_cpu() {
	# The packaged program on the oldest processor of the package's architecture
	# (oldest_cpu.sh), with the target's C library that the package depends on.
	oldest_runner "$arch" dynamic
	extract
	expect_oldest_run "${deb##*/}'s /usr/bin/matrix_max" "$work/root/usr/bin/matrix_max"
}

# header_field COLUMNS: the field of the ar header in the file header at those columns, its
# padding taken off.
header_field() {
	cut -c "$1" header | tr -d ' '
}

# ar_headers: each member's header as "NAME TIME OWNER GROUP MODE", its fields as written, in
# the file ar_headers. The archive is walked as dpkg-deb walks it: each header 60 bytes after
# the one before it plus that member's size, padded to an even byte. Each header must end in
# its marker, and the last member where the file does.
ar_headers() {
	[ "$(head -c 8 "$deb")" = '!<arch>' ] || fail "$deb does not start as an ar archive"
	total=$(wc -c <"$deb")
	offset=8
	: >ar_headers
	while [ "$offset" -lt "$total" ]; do
		tail -c +"$((offset + 1))" "$deb" | head -c 60 >header
		marker=$(tail -c 2 header | od -An -tx1 | tr -d ' ')
		if [ "$(wc -c <header)" -ne 60 ] || [ "$marker" != 600a ]; then
			fail "no ar header at byte $offset: $(od -An -c header)"
		fi
		size=$(header_field 49-58)
		printf '%s %s %s %s %s\n' "$(header_field 1-16)" "$(header_field 17-28)" \
			"$(header_field 29-34)" "$(header_field 35-40)" "$(header_field 41-48)" >>ar_headers
		case $size in
		'' | *[!0-9]*) fail "the member at byte $offset has the size '$size'" ;;
		esac
		offset=$((offset + 60 + size + size % 2))
	done
	[ "$offset" -eq "$total" ] ||
		fail "the last member ends at byte $offset, but $deb has $total bytes"
}

case_ar_headers() {
	# dpkg-deb's own order and names, the mode that dpkg-deb writes (whatever the umask was),
	# root's owner and group, and the source's time.
	ar_headers
	for member in debian-binary control.tar.gz data.tar.gz; do
		printf '%s %s 0 0 100644\n' "$member" "$epoch"
	done >ar_headers.expected
	expect_same ar_headers.expected ar_headers "the expected ar headers"
}

case_dates() {
	# Every file and folder of the package has the source's time, and so has the changelog.
	when=$(TZ=UTC0 date -d "@$epoch" '+%Y-%m-%d %H:%M:%S') || fail "date cannot read @$epoch"
	for part in --ctrl-tarfile --fsys-tarfile; do
		"$dpkg_deb" "$part" "$deb" >part.tar || fail "dpkg-deb $part cannot read $deb"
		TZ=UTC0 tar -tv --full-time -f part.tar >listing || fail "tar cannot list $deb's $part"
		awk -v when="$when" '$4 " " $5 != when { print }' listing >other_times
		if [ ! -s listing ] || [ -s other_times ]; then
			fail "$part: not every entry has the time $when: $(cat other_times)"
		fi
	done
	extract
	stamp=$(LC_ALL=C TZ=UTC0 date -d "@$epoch" '+%a, %d %b %Y %H:%M:%S +0000')
	gzip -dc root/usr/share/doc/matrix-max/changelog.gz >changelog || fail "no changelog.gz"
	grep -qxF -- " -- $(field Maintainer)  $stamp" changelog ||
		fail "the changelog's trailer is not dated $stamp: $(grep '^ -- ' changelog)"
}

# earlier_entries FILE: the changelog FILE from its second entry on: each entry opens with a
# line that starts in the first column.
earlier_entries() {
	awk 'NR > 1 && /^[^ ]/ { earlier = 1 } earlier' "$1"
}

case_changelog() {
	# The changelog as dpkg reads it, with no complaint: its top entry is this version, dated
	# with the source's time, and every entry below it is packaging/debian/changelog.in's as
	# written there, so that each earlier release keeps its own version and date.
	extract
	gzip -dc root/usr/share/doc/matrix-max/changelog.gz >changelog || fail "no changelog.gz"
	for field in Version Timestamp; do
		"$parsechangelog" -l changelog -S "$field" >"top_$field" 2>complaints ||
			fail "dpkg-parsechangelog cannot read the changelog: $(cat complaints)"
		[ ! -s complaints ] || fail "dpkg-parsechangelog complains of the changelog: $(cat complaints)"
	done
	[ "$(cat top_Version)" = "$version" ] || fail "the top entry is version $(cat top_Version), not $version"
	[ "$(cat top_Timestamp)" = "$epoch" ] ||
		fail "the top entry is dated $(cat top_Timestamp) (seconds), not the source's $epoch"
	earlier_entries "$top/packaging/debian/changelog.in" >earlier.expected
	earlier_entries changelog >earlier
	expect_same earlier.expected earlier "the earlier entries as packaging/debian/changelog.in has them"
}

"case_$case_name"
