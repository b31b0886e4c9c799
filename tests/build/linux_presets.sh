#!/bin/sh
# Checks that the presets of the cross-built architectures, cmake/presets/linux.json, are the
# ones that tools/architectures.sh writes from cmake/architectures.txt: a row added to the
# table, or changed, without the file written again, fails here.
#
# usage: linux_presets.sh SOURCE_DIR
set -u
usage='linux_presets.sh SOURCE_DIR'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
[ $# -eq 1 ] || usage
case_name=linux_presets
top=$(absolute "$1")
need_file "$top/tools/architectures.sh"
need_file "$top/cmake/presets/linux.json"
begin_case

sh "$top/tools/architectures.sh" "$work/linux.json" 2>err ||
	fail "tools/architectures.sh failed: $(cat err)"
expect_same linux.json "$top/cmake/presets/linux.json" \
	"what tools/architectures.sh writes from cmake/architectures.txt (run it, and commit the file)"
