#!/bin/sh
# Checks of a Windows zip that cpack made: its exact files in one folder named as the zip, the
# checksum beside it, README.txt and LICENSE.txt as their sources with CR LF line ends (the
# README with the report in it), the PE header and the protections of the program as packed,
# and that program under Wine; and, as zipinfo reads them, its members stored in sorted order,
# with no extra fields (no owner, no other times), each with the source's time,
# SOURCE_DATE_EPOCH (seconds), as UTC.
#
# usage: zip.sh CASE ZIP MACHINE WINE EXIT_CODE FAKE_INTERPRETER REPORT ZIPINFO SOURCE_DATE_EPOCH
#        (MACHINE: i386 or amd64)
#        zip.sh --list
# WINEPREFIX and the rest of Wine's environment come from the caller. MATRIX_MAX_OBJDUMP is the
# objdump that reads the program's protections (objdump on PATH where unset), and
# MATRIX_MAX_HARDENING what they are to show (stripped where unset; see
# tests/build/binary.sh).
set -u
usage='zip.sh CASE ZIP MACHINE WINE EXIT_CODE FAKE_INTERPRETER REPORT ZIPINFO SOURCE_DATE_EPOCH'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
take_case 9 "$@"
zip=$(absolute "$2")
machine=$3
wine=$(command_path "$4") || fail "no command $4 on PATH"
exit_code=$(absolute "$5")
fake_interpreter=$(absolute "$6")
report=$(absolute "$7")
zipinfo=$(command_path "$8") || fail "no command $8 on PATH"
epoch=$9
need_seconds "$epoch"
top=$(cd "$(dirname "$0")/../.." && pwd) || fail "cannot find the top of the source tree"
[ -f "$zip" ] || fail "no $zip: make it with cpack after the build (cmake --workflow --preset windows-x86)"
need_program "$wine"
need_file "$exit_code"
need_file "$fake_interpreter"
need_file "$report"
need_program "$zipinfo"
begin_case
desktop_session

name=$(basename "$zip" .zip)

# unpack: the zip's files under unpacked, and its program in $program.
unpack() {
	mkdir unpacked || fail "cannot make the folder unpacked"
	(cd unpacked && cmake -E tar xf "$zip") || fail "cannot unpack $zip"
	program=$work/unpacked/$name/matrix_max.exe
}

# expect_crlf_copy FILE SOURCE: FILE is SOURCE's text with CR LF for every line end.
expect_crlf_copy() {
	sed 's/$/\r/' "$2" >"$1.expected"
	expect_same "$1.expected" "$1" "$2 with CR LF line ends"
}

case_files() {
	unpack
	(cd unpacked && find . | LC_ALL=C sort) >files
	printf '%s\n' . "./$name" "./$name/LICENSE.txt" "./$name/README.txt" \
		"./$name/matrix_max.exe" >expected
	expect_same expected files "the expected files"
}

case_members() {
	# In sorted order, whatever order the file system listed the staged files in; and with no
	# extra fields, which would hold the builder's uid and gid and the files' other times.
	"$zipinfo" -1 "$zip" >members || fail "zipinfo cannot list $zip"
	LC_ALL=C sort members >sorted
	expect_same sorted members "its members in sorted order"
	"$zipinfo" -v "$zip" >details || fail "zipinfo cannot read $zip"
	grep 'length of extra field:' details >extra
	[ "$(grep -c '' extra)" -eq "$(grep -c '' members)" ] ||
		fail "not one extra field length for each member: $(cat extra)"
	! grep -Ev ':[[:space:]]+0 bytes$' extra >with_extra ||
		fail "members with extra fields: $(cat with_extra)"
}

case_times() {
	# A zip's time is DOS's, local time in even seconds, which zip rounds up: cpack writes it
	# in UTC, whatever zone its caller is in.
	when=$(LC_ALL=C TZ=UTC0 date -d "@$(((epoch + 1) / 2 * 2))" '+%Y %b %-d %H:%M:%S') ||
		fail "date cannot read @$epoch"
	"$zipinfo" -v "$zip" >details || fail "zipinfo cannot read $zip"
	sed -n 's/^ *file last modified on (DOS date\/time): *//p' details >member_times
	"$zipinfo" -1 "$zip" >members || fail "zipinfo cannot list $zip"
	[ "$(grep -c "" member_times)" -eq "$(grep -c '' members)" ] || fail "not one time for each member: $(cat member_times)"
	! grep -vxF "$when" member_times >other_times || fail "members not of the time $when: $(cat other_times)"
}

case_checksum() {
	# The checksum file names the zip as it stands beside it.
	[ -f "$zip.sha256" ] || fail "no $zip.sha256"
	(cd "$(dirname "$zip")" && sha256sum --check --strict --quiet "$zip.sha256") >check 2>&1 ||
		fail "$zip does not match its checksum file: $(cat check)"
}

case_text_files() {
	# README.txt's source filled in as cmake/packaging.cmake fills it: with the report, and the
	# report's lines and its bytes where each of them ends in CR LF.
	unpack
	lines=$(wc -l <"$report")
	bytes=$(($(wc -c <"$report") + lines))
	sed -e "/^@MATRIX_MAX_WINDOWS_REPORT@\$/{r $report" -e 'd;}' \
		-e "s/@MATRIX_MAX_REPORT_LINES@/$lines/; s/@MATRIX_MAX_REPORT_CRLF_BYTES@/$bytes/" \
		"$top/packaging/windows/README.txt.in" >README.txt.in.filled ||
		fail "cannot read packaging/windows/README.txt.in"
	expect_crlf_copy "unpacked/$name/README.txt" README.txt.in.filled
	expect_crlf_copy "unpacked/$name/LICENSE.txt" "$top/LICENSE"
}

case_pe_header() {
	# The program as packed: CPack's strip would have stamped it with the time it ran.
	unpack
	sh "$top/tests/build/binary.sh" pe_header "$program" "$machine" || fail "the packed program's PE header"
}

case_hardening() {
	# The program as packed has the protections that the build gave it.
	unpack
	sh "$top/tests/build/binary.sh" pe_hardening "$program" \
		"${MATRIX_MAX_HARDENING:-stripped}" || fail "the packed program lacks the protections above"
}

case_program() {
	# The packed program under Wine, run by the build's end-to-end cases that run it once: a
	# key for PAUSE and the interpreter's 0, and no interpreter at all and -1, the report there
	# whole each time.
	unpack
	expect_e2e "$name.zip's matrix_max.exe" windows.sh 'key no_interpreter' "$wine" "$program" \
		"$report" "$fake_interpreter" "$exit_code"
}

"case_$case_name"
