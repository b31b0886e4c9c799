#!/bin/sh
# Checks that cpack, run on a build tree that is configured but not built, stops with the
# message that says to build first, and makes no package: the tree is this source configured
# afresh as the build was, with the tests left out, as they make no difference to cpack.
#
# usage: cpack_unbuilt.sh CMAKE CPACK GENERATOR MAKE_PROGRAM CXX_COMPILER [TOOLCHAIN_FILE [DEBIAN_ARCH]]
# DEBIAN_ARCH is the Debian architecture that the cross toolchain file is to build for
# (MATRIX_MAX_DEBIAN_ARCH).
set -u
usage='cpack_unbuilt.sh CMAKE CPACK GENERATOR MAKE_PROGRAM CXX_COMPILER [TOOLCHAIN_FILE [DEBIAN_ARCH]]'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
[ $# -ge 5 ] || usage
[ $# -le 7 ] || usage
case_name=cpack_unbuilt
cmake=$(command_path "$1") || fail "no command $1 on PATH"
cpack=$(command_path "$2") || fail "no command $2 on PATH"
generator=$3
make_program=$(command_path "$4") || fail "no command $4 on PATH"
compiler=$(command_path "$5") || fail "no command $5 on PATH"
toolchain=
[ $# -eq 5 ] || toolchain=$(absolute "$6")
debian_arch=${7:-}
top=$(cd "$(dirname "$0")/../.." && pwd) || fail "cannot find the top of the source tree"
for tool in "$cmake" "$cpack" "$make_program" "$compiler"; do
	need_program "$tool"
done
[ -z "$toolchain" ] || need_file "$toolchain"
begin_case

"$cmake" -S "$top" -B tree -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" \
	-DCMAKE_CXX_COMPILER="$compiler" ${toolchain:+"-DCMAKE_TOOLCHAIN_FILE=$toolchain"} \
	${debian_arch:+"-DMATRIX_MAX_DEBIAN_ARCH=$debian_arch"} \
	-DBUILD_TESTING=OFF >configure.log 2>&1 || fail "the source does not configure: $(cat configure.log)"
status=0
(cd tree && "$cpack" --config CPackConfig.cmake) >cpack.log 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "cpack made a package of a tree that was not built: $(cat cpack.log)"
grep -q 'is not built: build first' cpack.log ||
	fail "cpack failed (status $status), but not with the message to build first: $(cat cpack.log)"
packages=$(find tree -maxdepth 1 \( -name '*.deb' -o -name '*.zip' \))
[ -z "$packages" ] || fail "cpack left packages: $packages"
