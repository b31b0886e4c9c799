#!/bin/sh
# Checks of a Windows installer that cpack made (cmake/msi.cmake): that it is made again the
# same, byte for byte, from the zip's files, elsewhere and later; that the program and the
# installers are signed where a key is given, and that the signature taken off the program
# gives back the unsigned program of the build; and, under Wine, that msiexec installs it for
# every user, the program then running by its name from a new console through the end-to-end
# cases of tests/e2e/windows.sh, that a later version replaces it, and that an uninstall
# leaves Program Files, the system's PATH and the list of installed programs as they were.
#
# usage: msi.sh CASE MSI ZIP PROGRAM SYSTEM VERSION VENDOR CMAKE WINE WINESERVER EXIT_CODE
#               FAKE_INTERPRETER REPORT SOURCE_DATE_EPOCH
#        (SYSTEM: win32 or win64; PROGRAM: the build tree's unsigned program)
#        msi.sh --list
# WINEPREFIX and the rest of Wine's environment come from the caller, and so do the key and its
# password where the packages are signed (MATRIX_MAX_AUTHENTICODE, cmake/authenticode.cmake).
# msiinfo, osslsigncode and openssl are taken from PATH.
set -u
usage='msi.sh CASE MSI ZIP PROGRAM SYSTEM VERSION VENDOR CMAKE WINE WINESERVER EXIT_CODE FAKE_INTERPRETER REPORT SOURCE_DATE_EPOCH'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
take_case 14 "$@"
msi=$(absolute "$2")
zip=$(absolute "$3")
built_program=$(absolute "$4")
system=$5
version=$6
vendor=$7
cmake=$(command_path "$8") || fail "no command $8 on PATH"
wine=$(command_path "$9") || fail "no command $9 on PATH"
shift 9
wineserver=$(command_path "$1") || fail "no command $1 on PATH"
exit_code=$(absolute "$2")
fake_interpreter=$(absolute "$3")
report=$(absolute "$4")
epoch=$5
need_seconds "$epoch"
case $system in
win32 | win64) ;;
*) usage ;;
esac
top=$(cd "$(dirname "$0")/../.." && pwd) || fail "cannot find the top of the source tree"
[ -f "$msi" ] || fail "no $msi: make it with cpack after the build (cmake --workflow --preset windows-x86)"
need_file "$zip"
need_file "$built_program"
need_program "$cmake"
need_program "$wine"
need_program "$wineserver"
need_file "$exit_code"
need_file "$fake_interpreter"
need_file "$report"
for tool in msiinfo osslsigncode openssl; do
	command -v "$tool" >/dev/null || fail "no $tool on PATH (bash tools/setup.sh windows installs it)"
done
begin_case
desktop_session
SOURCE_DATE_EPOCH=$epoch
export SOURCE_DATE_EPOCH

environment_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# The zip's files, which the installers of the test are made of, in $files.
name=$(basename "$zip" .zip)
mkdir unpacked || fail "cannot make the folder unpacked"
(cd unpacked && "$cmake" -E tar xf "$zip") || fail "cannot unpack $zip"
files=$work/unpacked/$name

# make_msi VERSION OUTPUT: the installer of VERSION, made by the project's script of the zip's
# files, as cpack makes it.
make_msi() {
	"$cmake" "-DFILES=$files" "-DVERSION=$1" "-DSYSTEM=$system" "-DVENDOR=$vendor" "-DOUTPUT=$2" \
		-P "$top/cmake/msi.cmake" >make.log 2>&1 ||
		fail "cmake/msi.cmake cannot make $2: $(cat make.log)"
}

# signed FILE: FILE has an Authenticode signature, which osslsigncode can take out of it.
signed() {
	osslsigncode extract-signature -in "$1" -out "$work/signature.der" >/dev/null 2>&1
	status=$?
	rm -f "$work/signature.der"
	return "$status"
}

# expect_unsigned_program FILE WHAT: FILE, once any signature is taken off it, is the build
# tree's program; WHAT names it.
expect_unsigned_program() {
	rm -f unsigned.exe
	if signed "$1"; then
		osslsigncode remove-signature -in "$1" -out unsigned.exe >remove.log 2>&1 ||
			fail "osslsigncode cannot take the signature off $1: $(cat remove.log)"
	else
		cp "$1" unsigned.exe || fail "cannot copy $1"
	fi
	expect_same "$built_program" unsigned.exe "$2 with its signature taken off: the build's program"
}

case_reproducible() {
	# The same installer again, made of the zip's files by the same script in another folder,
	# whose path has a space, and at another time, of files of another time: its times are the
	# source's, its codes the version's, not the clock's, the files' or a random number's.
	make_msi "$version" "$work/first.msi"
	sleep 2
	touch "$files"/* || fail "cannot give the zip's files the time of now"
	mkdir "$work/second folder" || fail "cannot make a second folder"
	make_msi "$version" "$work/second folder/again.msi"
	expect_same "$msi" "$work/first.msi" "the installer made again of the zip's files"
	expect_same "$msi" "$work/second folder/again.msi" "the installer made again, later and elsewhere"
}

case_summary() {
	# The summary information: the platform of the system, the source's time for its making
	# and saving, and a package code of the version, not the one of another version.
	case $system in
	win32) template='Intel;1033' ;;
	win64) template='x64;1033' ;;
	esac
	when=$(LC_ALL=C TZ=UTC0 date -d "@$epoch" '+%a %b %e %H:%M:%S %Y') || fail "date cannot read @$epoch"
	TZ=UTC0 msiinfo suminfo "$msi" >summary || fail "msiinfo cannot read $msi"
	grep -qxF "Template: $template" summary || fail "not the template $template: $(cat summary)"
	for field in Created 'Last saved'; do
		grep -qxF "$field: $when" summary || fail "$field is not $when: $(cat summary)"
	done
	make_msi 99.1.2 other.msi
	TZ=UTC0 msiinfo suminfo other.msi >other_summary || fail "msiinfo cannot read other.msi"
	grep '^Revision number' summary >code
	grep '^Revision number' other_summary >other_code
	! cmp -s code other_code || fail "version 99.1.2 has the package code of $version: $(cat code)"
}

# export_table TABLE: the installer's table TABLE, as msiinfo writes it out, in the file TABLE,
# its lines ending in LF.
export_table() {
	msiinfo export "$msi" "$1" >"$1.crlf" || fail "msiinfo cannot read the table $1 of $msi"
	tr -d '\r' <"$1.crlf" >"$1"
}

case_tables() {
	# What Windows Installer and the list of installed programs read: the product's name,
	# version and maker, no Modify or Repair, the folder under Program Files, the PATH entry.
	export_table Property
	for row in "ProductName	matrix_max" "ProductVersion	$version" "Manufacturer	$vendor" \
		"ARPNOMODIFY	1" "ARPNOREPAIR	1" "ALLUSERS	1"; do
		grep -qxF "$row" Property || fail "no property '$row': $(cat Property)"
	done
	row=
	case $system in
	win32) folder=ProgramFilesFolder ;;
	win64) folder=ProgramFiles64Folder ;;
	esac
	export_table Directory
	grep -qxF "INSTALLDIR	$folder	matrix_max" Directory || fail "no folder matrix_max in $folder: $(cat Directory)"
	export_table Environment
	grep -qxF 'PATH	*=-PATH	[INSTALLDIR];[~]	Program' Environment ||
		fail "no PATH entry of the folder: $(cat Environment)"
}

case_signature() {
	# The key that the packages are signed with, or, where none is given, one made here, with
	# which the project's script signs a copy of the program and an installer of its own: the
	# signature taken off the program gives back the build's program, byte for byte, and a second
	# signing, later, gives the same bytes.
	if [ -n "${MATRIX_MAX_AUTHENTICODE:-}" ]; then
		given=yes
	else
		given=
		openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out certificate.pem -days 1 \
			-subj '/CN=matrix_max test' >openssl.log 2>&1 ||
			fail "openssl cannot make a certificate: $(cat openssl.log)"
		openssl pkcs12 -export -inkey key.pem -in certificate.pem -out key.pfx -passout pass:test \
			>openssl.log 2>&1 || fail "openssl cannot make a PKCS#12 file: $(cat openssl.log)"
		MATRIX_MAX_AUTHENTICODE=$work/key.pfx MATRIX_MAX_AUTHENTICODE_PASSWORD=test
		export MATRIX_MAX_AUTHENTICODE MATRIX_MAX_AUTHENTICODE_PASSWORD
	fi
	for copy in first.exe second.exe; do
		cp "$built_program" "$copy" || fail "cannot copy $built_program"
		"$cmake" "-DFILE=$work/$copy" -P "$top/cmake/authenticode.cmake" >sign.log 2>&1 ||
			fail "cmake/authenticode.cmake cannot sign $copy: $(cat sign.log)"
		signed "$copy" || fail "$copy is not signed"
		sleep 1
	done
	expect_same first.exe second.exe "the program signed a second time"
	expect_unsigned_program first.exe "the signed program"
	make_msi "$version" signed.msi
	signed signed.msi || fail "the installer made with a key is not signed"
	make_msi "$version" signed_again.msi
	expect_same signed.msi signed_again.msi "the installer made and signed a second time"

	# The packages as cpack made them: signed where the key was given, and else not.
	unzipped=$files/matrix_max.exe
	expect_unsigned_program "$unzipped" "the zip's program"
	for package in "$unzipped" "$msi"; do
		if [ -n "$given" ]; then
			signed "$package" || fail "$package is not signed, with MATRIX_MAX_AUTHENTICODE given"
		else
			! signed "$package" || fail "$package is signed, with no MATRIX_MAX_AUTHENTICODE"
		fi
	done
}

# The registry's views that the list of installed programs is read in: a 64-bit system keeps
# the 32-bit programs' list apart.
prefix_views() {
	if [ -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
		echo /reg:32 /reg:64
	else
		echo /reg:32
	fi
}

# read_path FILE: the system's PATH as the registry holds it, in FILE.
read_path() {
	"$wine" reg query "$environment_key" /v PATH >path.out 2>path.err ||
		fail "reg cannot read the system's PATH: $(cat path.err)"
	sed -n 's/^ *PATH *REG_[A-Z_]*SZ *//p' path.out | tr -d '\r' >"$1"
}

# installed_programs: the list of installed programs, every entry whole, in each view.
installed_programs() {
	for view in $(prefix_views); do
		"$wine" reg query "$uninstall_key" /s "$view" 2>&1 | tr -d '\r'
	done
}

# snapshot FILE: what an install changes and an uninstall must put back: the system's PATH,
# the Program Files folders and what is in them, the installers that Windows Installer keeps
# (in a folder that the first install makes, as a Windows system has it from the start), and
# the list of installed programs.
snapshot() {
	read_path "$1.path"
	{
		cat "$1.path"
		(cd "$WINEPREFIX/drive_c" && find 'Program Files'* -maxdepth 1 | LC_ALL=C sort)
		[ ! -d "$WINEPREFIX/drive_c/windows/Installer" ] || ls -A "$WINEPREFIX/drive_c/windows/Installer"
		installed_programs
	} >"$1"
}

# msiexec ACTION MSI: msiexec with ACTION (/i, /x) on MSI, with no user interface.
msiexec() {
	"$wine" msiexec "$1" "$(windows_path "$2")" /qn >msiexec.out 2>&1 ||
		fail "msiexec $1 $2 failed: $(cat msiexec.out)"
}

# expect_installed VERSION: one copy of the program, in its folder under Program Files; the
# folder once at the head of the system's PATH, before what it held before the install (the
# file before.path); and one entry of the version in the list of installed programs.
expect_installed() {
	# A 32-bit program goes to the 32-bit programs' folder of a 64-bit system.
	program_files='Program Files'
	if [ "$system" = win32 ] && [ -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
		program_files='Program Files (x86)'
	fi
	folder="C:\\$program_files\\matrix_max\\"
	installed=$WINEPREFIX/drive_c/$program_files/matrix_max
	(cd "$WINEPREFIX/drive_c" && find 'Program Files'* -name matrix_max.exe) >copies
	printf '%s\n' "$program_files/matrix_max/matrix_max.exe" >expected_copies
	expect_same expected_copies copies "one copy of the program, in $program_files"
	for file in matrix_max.exe README.txt LICENSE.txt; do
		expect_same "$files/$file" "$installed/$file" "the zip's $file"
	done
	printf '%s;%s\n' "$folder" "$(cat before.path)" >expected_path
	read_path path
	expect_same expected_path path "the system's PATH with the folder at its head"
	installed_programs >programs
	[ "$(grep -c 'DisplayName *REG_SZ *matrix_max$' programs)" -eq 1 ] ||
		fail "not one matrix_max among the installed programs: $(cat programs)"
	grep -q "DisplayVersion *REG_SZ *$1$" programs || fail "no version $1 among the installed programs: $(cat programs)"
	grep -q "Publisher *REG_SZ *$vendor$" programs || fail "no publisher $vendor among the installed programs: $(cat programs)"
}

# expect_runs_by_name: a new console, whose PATH is read from the registry as a new process
# reads it, runs the program by its name: the report, with the PAUSE prompt.
expect_runs_by_name() {
	"$wine" cmd /c matrix_max >out 2>err 3<&- || fail "cmd /c matrix_max failed: $(cat out err)"
	sed 's/$/\r/' "$report" >report.crlf
	expect_report_and_prompt report.crlf out
}

# install_and_remove [CASES]: the installer put on and taken off again, with the program run
# by its name while it is there, and through the cases of tests/e2e/windows.sh where CASES
# says so; all put back as it was, after.
install_and_remove() {
	snapshot before
	msiexec /i "$msi"
	expect_installed "$version"
	expect_runs_by_name
	if [ "${1:-}" = cases ]; then
		for e2e_case in $(sh "$top/tests/e2e/windows.sh" --list); do
			sh "$top/tests/e2e/windows.sh" "$e2e_case" "$wine" "$installed/matrix_max.exe" "$report" \
				"$fake_interpreter" "$exit_code" >e2e.log 2>&1 ||
				fail "the installed program fails the case $e2e_case of tests/e2e/windows.sh: $(cat e2e.log)"
		done
	fi
	msiexec /x "$msi"
	snapshot after
	expect_same before after "all as it was before the install"
}

case_install() {
	install_and_remove cases
}

case_upgrade() {
	# A later version installed over this one replaces it: one copy, one entry in the list,
	# the folder once in PATH; its uninstall puts all back as it was before either.
	major=${version%%.*}
	rest=${version#*.}
	minor=${rest%%.*}
	patch=${rest#*.}
	next=$major.$minor.$((patch + 1))
	make_msi "$next" next.msi
	snapshot before
	msiexec /i "$msi"
	expect_installed "$version"
	msiexec /i "$work/next.msi"
	expect_installed "$next"
	expect_runs_by_name
	msiexec /x "$work/next.msi"
	snapshot after
	expect_same before after "all as it was before either install"
}

# stop_own_wine: the server of the case's own prefix ended, where it has one.
stop_own_wine() {
	[ -z "${own_prefix:-}" ] || WINEPREFIX=$own_prefix "$wineserver" --kill 2>/dev/null
	return 0
}

case_other_system() {
	# The installer on a system of the other width, a prefix of the case's own, whose server
	# ends with the case. The 32-bit one on a 64-bit system puts the program in Program Files
	# (x86), and its entry in the 32-bit programs' list; the 64-bit one is refused by a 32-bit
	# system, and changes nothing there.
	own_prefix=$work/prefix
	trap 'status=$?; stop_own_wine; end_case $status' EXIT
	WINEPREFIX=$own_prefix
	case $system in
	win32) WINEARCH=win64 ;;
	win64) WINEARCH=win32 ;;
	esac
	export WINEPREFIX WINEARCH
	"$wine" wineboot --init >wineboot.log 2>&1 || fail "wineboot cannot make a $WINEARCH prefix: $(cat wineboot.log)"
	if [ "$system" = win32 ]; then
		install_and_remove
		return
	fi
	snapshot before
	! "$wine" msiexec /i "$(windows_path "$msi")" /qn >msiexec.out 2>&1 ||
		fail "a 32-bit system installed the 64-bit installer"
	snapshot after
	expect_same before after "all as it was before the refused install"
}

"case_$case_name"
