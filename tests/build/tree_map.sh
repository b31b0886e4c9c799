#!/bin/sh
# Checks documents.sh's tree_map on a small tree that is no git checkout, as an unpacked source
# archive is: what a packager adds there (debian/ with its control and rules, a build tree of
# any name at the top) passes, and any other folder with files, the table of the tree leaving
# it out, fails, named.
#
# usage: tree_map.sh SOURCE_DIR
set -u
usage='tree_map.sh SOURCE_DIR'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
[ $# -eq 1 ] || usage
case_name=tree_map
top=$(absolute "$1")
need_file "$top/tests/build/documents.sh"
begin_case

# The tree, with the files that documents.sh needs, and a map of its folders.
mkdir -p tree/man tree/packaging/windows tree/tests/e2e/expected || fail "cannot make the tree"
for file in README.md man/matrix_max.1.in packaging/windows/README.txt.in \
	tests/e2e/expected/report.txt tests/e2e/posix.sh tests/e2e/windows.sh; do
	: >"tree/$file"
done
echo /build/ >tree/.gitignore
{
	echo '## Map of the tree'
	echo
	for folder in man packaging packaging/windows tests tests/e2e tests/e2e/expected; do
		# shellcheck disable=SC2016 # the backquotes are the map's own
		printf '| `%s/` | files |\n' "$folder"
	done
	echo
	echo '## Set-up'
} >tree/CONTRIBUTING.md

# tree_map_row EXPECTED PATHS: with the empty files PATHS added to a copy of the tree, tree_map
# passes where EXPECTED is "-", and otherwise fails, naming the folder EXPECTED as one that the
# map leaves out.
tree_map_row() {
	rm -rf copy || fail "cannot remove the last row's copy"
	cp -R tree copy || fail "cannot copy the tree"
	for path in $2; do
		mkdir -p "copy/${path%/*}" || fail "cannot add the folder of $path"
		: >"copy/$path" || fail "cannot add $path"
	done
	status=0
	# Its folder, kept where it fails, goes with this one.
	TMPDIR=$work sh "$top/tests/build/documents.sh" tree_map "$work/copy" >out 2>&1 || status=$?
	if [ "$1" = - ]; then
		[ "$status" -eq 0 ] || fail "tree_map fails on what a packager adds: $(cat out)"
	else
		[ "$status" -ne 0 ] || fail "tree_map passes with $1 missing from the map"
		grep -qFx -- "-$1\$" out || fail "tree_map fails without naming $1: $(cat out)"
	fi
}

each_row tree_map_row 3<<-'ROWS'
	- debian/control debian/rules debian/source/format obj-x86_64-linux-gnu/CMakeCache.txt obj-x86_64-linux-gnu/tests/CTestTestfile.cmake _build/CMakeCache.txt build/file
	debian/ debian/control debian/source/format
	added/ added/file
	tests/added/ tests/added/file
	tests/obj/ tests/obj/CMakeCache.txt
	obj-x86_64-linux-gnu/ obj-x86_64-linux-gnu/file
ROWS
