#!/bin/sh
# Checks that the table of the architectures, cmake/architectures.txt, is read by the names of
# its columns: in a copy of the readers beside a table with a column added at its front, or
# after the column order, each reader gives what it gives beside the table as it is, byte for
# byte, and fails as it fails. A reader that reads the table itself, not through the readers
# of its language, reads the widened table too. The readers: the presets that tools/architectures.sh writes, tools/setup.sh's cross lane, the
# shell's reader (tools/architecture.sh) and the verdicts of binary.sh's elf_machine, which go through
# it, and CMake's (cmake/architectures.cmake), with the toolchain file of every cross build.
#
# usage: architecture_columns.sh CASE SOURCE_DIR
set -u
usage='architecture_columns.sh CASE SOURCE_DIR'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
take_case 2 "$@"
top=$(absolute "$2")
need_file "$top/cmake/architectures.txt"
need_file "$top/tools/architecture.sh"
begin_case

# widen AFTER: the table, on standard output, with a column "added" after the column AFTER,
# or at the front where AFTER is -, whose value is x in every row.
widen() {
	awk -v after="$1" '
		# spread VALUES COUNT VALUE: the COUNT values, with VALUE where the column goes.
		function spread(values, count, value, line, i) {
			line = at ? "" : value
			for (i = 1; i <= count; i++) {
				line = line (line == "" ? "" : " ") values[i]
				if (i == at)
					line = line " " value
			}
			return line
		}
		/^#/ {
			if (held != "")
				print held
			held = $0
			next
		}
		!NF { next }
		!header {
			header = 1
			sub(/^#[ \t]*/, "", held)
			count = split(held, names, /[ \t]+/)
			for (i = 1; i <= count; i++)
				if (names[i] == after)
					at = i
			if (after != "-" && !at) {
				print "no column " after " in the header row " held > "/dev/stderr"
				exit 1
			}
			print "# " spread(names, count, "added")
			held = ""
		}
		{
			count = split($0, values, /[ \t]+/)
			print spread(values, count, "x")
		}
	' "$top/cmake/architectures.txt"
}

# The three copies of the readers: beside the table as it is, and beside it widened at the
# front and in the middle.
for tree in as_is front middle; do
	mkdir -p "$tree/tests/build" || fail "cannot make $tree"
	cp -R "$top/tools" "$top/cmake" "$tree" || fail "cannot copy the readers to $tree"
	cp -R "$top/tests/lib" "$tree/tests" || fail "cannot copy the harness, tests/lib"
	cp "$top/tests/build/binary.sh" "$tree/tests/build" || fail "cannot copy binary.sh"
done
cp "$top/cmake/architectures.txt" as_is.txt
widen - >front/cmake/architectures.txt || fail "cannot add a column at the front of the table"
widen order >middle/cmake/architectures.txt || fail "cannot add a column after the column order"
for tree in front middle; do
	cmp -s as_is.txt "$tree/cmake/architectures.txt" && fail "the $tree table is the table as it is"
done

# launch COMMAND...: what run runs, here a reader's command as it is.
launch() {
	"$@"
}

# same WHAT COMMAND...: COMMAND, run in each copy of the readers, whose folder is then in
# tree, says beside the widened tables what it says beside the table as it is: the same output,
# errors and status. Beside the table as it is, it must pass and say something.
same() {
	what=$1
	shift
	for table in as_is front middle; do
		tree=$work/$table
		run "$@"
		{
			echo "status $status"
			cat out
			echo "errors:"
			cat err
		} >"$table.said"
		if [ "$table" = as_is ]; then
			[ "$status" -eq 0 ] || fail "$what fails on the table as it is: $(cat err)"
			[ -s out ] || fail "$what says nothing on the table as it is"
		else
			expect_same as_is.said "$table.said" "what $what says on the table as it is"
		fi
	done
}

# Each reader, run in the copy in tree.
presets_written() {
	sh "$tree/tools/architectures.sh" presets.json && cat presets.json
}
cross_lane() {
	bash "$tree/tools/setup.sh" --print cross
}
shell_reader() {
	sh "$tree/tools/architecture.sh" "$@"
}
cmake_reader() {
	"${CMAKE_COMMAND:-cmake}" -DSOURCE_DIR="$tree" -DCOLUMNS="$columns" \
		-P "$top/tests/build/architecture_columns.cmake"
}

case_presets() {
	same "tools/architectures.sh" presets_written
}

case_setup() {
	printf '%s\n' ID=debian VERSION_ID=12 VERSION_CODENAME=bookworm >os-release
	MATRIX_MAX_OS_RELEASE=$work/os-release
	export MATRIX_MAX_OS_RELEASE
	same "tools/setup.sh --print cross" cross_lane
}

# The names of the columns of the table as it is, from its header row, split by spaces.
columns=$(awk '/^#/ { held = $0; next } NF { sub(/^#[ \t]*/, "", held); print held; exit }' as_is.txt)
[ -n "$columns" ] || fail "no header row in the table"

# Every column of every row, by name, and the rows of each kind.
case_shell() {
	# shellcheck disable=SC2086 # the names, one a word
	set -- $columns
	for rows in --all --native --cross arm64; do
		same "tools/architecture.sh $rows" shell_reader "$rows" "$@"
	done
}

# elf_machine's verdict on this shell's own program, for each architecture: one passes, the
# others fail, saying what they expected; the folder that a failed case keeps, which each run
# names anew, left out.
verdicts() {
	program=$(command -v sh)
	for arch in $(sh "$top/tools/architecture.sh" --all debian); do
		status=0
		MATRIX_MAX_READELF=$readelf sh "$tree/tests/build/binary.sh" elf_machine "$program" "$arch" \
			>verdict 2>&1 || status=$?
		sed 's/; kept .*//' verdict
		echo "$arch: $status"
	done
}

case_elf_machine() {
	readelf=$(command -v readelf) || skip "no readelf"
	same "binary.sh's elf_machine" verdicts
}

case_cmake() {
	command -v "${CMAKE_COMMAND:-cmake}" >/dev/null || skip "no cmake"
	same "cmake/architectures.cmake" cmake_reader
}

"case_$case_name"
