#!/bin/sh
# Checks of the .deb that cpack made: its control fields, its exact files, its manual page as
# man renders it, what lintian says of it, and the program in it.
#
# usage: deb.sh CASE DEB VERSION ARCH EXPECTED_DIR REPORT DPKG_DEB MAN LINTIAN
# A tool that the configure step did not find comes as NAME-NOTFOUND, and a case that needs
# it fails.
set -u

# shellcheck source=tests/e2e/common.sh
. "$(dirname "$0")/../e2e/common.sh"
case_name=$1
deb=$2
version=$3
arch=$4
expected=$5
report=$6
dpkg_deb=$7
man=$8
lintian=$9

# need TOOL: TOOL was found.
need() {
	case $1 in
	*-NOTFOUND) fail "${1%-NOTFOUND} was not found: install the package lane (bash tools/setup.sh package)" ;;
	esac
}

need "$dpkg_deb"
[ -f "$deb" ] || fail "no $deb: make it with cpack after the build (cmake --workflow --preset package)"
begin_case

field() {
	"$dpkg_deb" --field "$deb" "$1" || fail "dpkg-deb cannot read the field $1"
}

case $case_name in
fields)
	for row in "Package matrix-max" "Version $version" "Architecture $arch" "Section utils"; do
		name=${row%% *} value=${row#* }
		[ "$(field "$name")" = "$value" ] || fail "$name is '$(field "$name")', expected '$value'"
	done
	maintainer=$(field Maintainer)
	printf '%s\n' "$maintainer" | grep -Eqx '[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\.[^<>@ ]+>' ||
		fail "Maintainer '$maintainer' is not of the form Name <address>"
	depends=$(field Depends)
	printf '%s\n' "$depends" | grep -Eq '(^|, )libc6( |,|$)' || fail "Depends '$depends' does not name libc6"
	field Description >"$work/description"
	synopsis=$(head -n 1 "$work/description")
	if [ -z "$synopsis" ] || [ "${#synopsis}" -ge 80 ]; then
		fail "the synopsis '$synopsis' is empty or not under 80 characters"
	fi
	# The extended description says what the program does and why it ends with 127 on Linux.
	for word in PAUSE /bin/sh 127; do
		tail -n +2 "$work/description" | grep -qF -- "$word" ||
			fail "the extended description does not mention $word: $(tail -n +2 "$work/description")"
	done
	;;

files)
	# Every entry, with its mode and owner: the modes must not depend on the builder's umask.
	"$dpkg_deb" --contents "$deb" | awk '{ print $1, $2, $6 }' >"$work/files" ||
		fail "dpkg-deb cannot list $deb"
	expect_same "$expected/deb-files.txt" "$work/files" "the expected list of files"
	;;

manual)
	need "$man"
	"$dpkg_deb" --extract "$deb" "$work/root" || fail "dpkg-deb cannot extract $deb"
	page=$work/root/usr/share/man/man1/matrix_max.1.gz
	[ -f "$page" ] || fail "no manual page at /usr/share/man/man1/matrix_max.1.gz"
	# man finds it under the tree's manual path, as it would once the package is installed.
	[ "$("$man" -M "$work/root/usr/share/man" -w matrix_max)" = "$page" ] ||
		fail "man -w matrix_max does not find $page"
	LC_ALL=C MANWIDTH=80 "$man" --warnings -l "$page" >"$work/rendered" 2>"$work/warnings" ||
		fail "man cannot render the page: $(cat "$work/warnings")"
	[ ! -s "$work/warnings" ] || fail "man warns of the page: $(cat "$work/warnings")"
	expect_same "$expected/deb-man.txt" "$work/rendered" "the expected rendering"
	;;

lintian)
	need "$lintian"
	# Every tag, informational ones too: none is expected.
	status=0
	"$lintian" --display-info "$deb" >"$work/tags" 2>"$work/err" || status=$?
	if [ "$status" -ne 0 ] || [ -s "$work/tags" ]; then
		fail "lintian exited $status and reports: $(cat "$work/tags" "$work/err")"
	fi
	;;

program)
	# The program as installed: the report on stdout and the shell's 127.
	"$dpkg_deb" --extract "$deb" "$work/root" || fail "dpkg-deb cannot extract $deb"
	status=0
	"$work/root/usr/bin/matrix_max" </dev/null >"$work/out" 2>/dev/null || status=$?
	[ "$status" -eq 127 ] || fail "the packaged program exited $status, expected 127"
	expect_same "$report" "$work/out" "the expected report"
	;;

*)
	fail "no such case"
	;;
esac
