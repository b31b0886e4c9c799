#!/bin/sh
# cmake/cpack-deb-modes.cmake, run as cpack runs it, on small ar archives of the case's own:
# with members of odd size, each followed by its padding byte, every member's mode becomes
# 100644 and no other byte changes; where the members do not end where the archive does, it
# stops and says so.
#
# usage: deb_modes.sh CASE CMAKE DEB_MODES_SCRIPT
#        deb_modes.sh --list
set -u
usage='deb_modes.sh CASE CMAKE DEB_MODES_SCRIPT'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
take_case 3 "$@"
cmake=$(command_path "$2") || fail "no command $2 on PATH"
script=$(absolute "$3")
need_program "$cmake"
need_file "$script"
begin_case

# member NAME TEXT: an ar member NAME that holds TEXT, its header written as a .deb's are, with
# the mode 100664, and the padding byte that follows a member of odd size.
member() {
	printf '%-16s%-12s%-6s%-6s%-8s%-10s`\n%s' "$1" 1700000000 0 0 100664 "${#2}" "$2"
	[ $((${#2} % 2)) -eq 0 ] || printf '\n'
}

# archive: archive.deb, written here byte by byte, whatever ar this machine has, with its
# second and third members of odd size. Its text is all lines: each header ends in a newline,
# and so does each member, or its padding.
archive() {
	{
		printf '!<arch>\n'
		member debian-binary '2.0
'
		member control.tar.gz abc
		member data.tar.xz hello
	} >archive.deb || fail "cannot write archive.deb"
	[ "$(grep -c '^.\{40\}100664 ' archive.deb)" -eq 3 ] ||
		fail "archive.deb does not have the three members 100664: $(cat archive.deb)"
}

# set_modes: the script on archive.deb, as cpack runs it once it has made the package.
set_modes() {
	"$cmake" "-DCPACK_PACKAGE_FILES=$work/archive.deb" -P "$script" >out 2>err
	status=$?
}

case_odd_sizes() {
	archive
	sed 's/^\(.\{40\}\)100664/\1100644/' archive.deb >expected.deb
	set_modes
	[ "$status" -eq 0 ] || fail "the script exited $status: $(cat err)"
	expect_same expected.deb archive.deb "the archive with every member's mode 100644"
}

case_truncated() {
	# The last member cut short, as a package whose writing was stopped would be.
	archive
	size=$(wc -c <archive.deb)
	head -c "$((size - 3))" archive.deb >cut.deb || fail "cannot cut archive.deb short"
	mv cut.deb archive.deb || fail "cannot replace archive.deb"
	set_modes
	[ "$status" -ne 0 ] || fail "the script took an archive cut short"
	expect_said err "$work/archive.deb: its members end at byte $size, but it has $((size - 3))"
}

"case_$case_name"
