#!/bin/sh
# Checks that a case added to a test script is a test at the next build, with no configure by
# hand: a project of two lines of CMake takes its tests from a script of one case with the
# harness's script_cases, as the test families do, is configured with the build's generator,
# gets a second case in its script, and is built.
#
# usage: case_added.sh CMAKE CTEST GENERATOR MAKE_PROGRAM
set -u
usage='case_added.sh CMAKE CTEST GENERATOR MAKE_PROGRAM'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
[ $# -eq 4 ] || usage
case_name=case_added
cmake=$(command_path "$1") || fail "no command $1 on PATH"
ctest=$(command_path "$2") || fail "no command $2 on PATH"
generator=$3
make_program=$(command_path "$4") || fail "no command $4 on PATH"
lib=$(cd "$(dirname "$0")/../lib" && pwd) || fail "cannot find the harness, tests/lib"
for tool in "$cmake" "$ctest" "$make_program"; do
	need_program "$tool"
done
need_file "$lib/cases.cmake"
need_file "$lib/common.sh"
begin_case

mkdir source
cat >source/CMakeLists.txt <<-END
	cmake_minimum_required(VERSION 3.25)
	project(case_added NONE)
	enable_testing()
	include("$lib/cases.cmake")
	script_cases(cases \${CMAKE_CURRENT_SOURCE_DIR}/cases.sh)
	foreach(case IN LISTS cases)
	  add_test(NAME added.\${case} COMMAND sh cases.sh \${case})
	endforeach()
END
cat >source/cases.sh <<-END
	harness_lib="$lib"
	. "$lib/common.sh"
	list_cases
	exit
	case_first() {
	:
	}
END

# tests_listed FILE: the names of the tests that ctest lists in the build, one a line, in FILE.
tests_listed() {
	"$ctest" --test-dir build -N >listing 2>&1 || fail "ctest cannot list the tests: $(cat listing)"
	sed -n 's/^ *Test *#[0-9]*: //p' listing >"$1"
}

"$cmake" -S source -B build -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" >configure.log 2>&1 ||
	fail "the project does not configure: $(cat configure.log)"
tests_listed before
printf 'added.first\n' >expected
expect_same expected before "the one test of the script's one case"

# The script is changed after the build's files were written, as a person would edit it: a
# second later, so that its time is newer than theirs at any resolution.
sleep 1
printf 'case_second() {\n:\n}\n' >>source/cases.sh
"$cmake" --build build >build.log 2>&1 || fail "the build fails: $(cat build.log)"
tests_listed after
printf 'added.first\nadded.second\n' >expected
expect_same expected after "a test for each case, the added one too, with no configure by hand"
