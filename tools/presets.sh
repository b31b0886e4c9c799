#!/usr/bin/env bash
# Prints the names of this project's presets of one kind, one a line, in the order that
# cmake --list-presets gives them: hidden presets are not listed, and a preset's displayName,
# or any other field, makes no difference. The one reader of the preset list: every script that
# needs the list takes it from here.
#
# usage: bash tools/presets.sh KIND [GLOB]
#   KIND  configure, build, test, package or workflow
#   GLOB  only the names that match this shell pattern (linux-*, say)
set -euo pipefail
if (($# < 1 || $# > 2)); then
	echo 'usage: bash tools/presets.sh KIND [GLOB]' >&2
	exit 2
fi
kind=$1 glob=${2:-*}
case $kind in
configure | build | test | package | workflow) ;;
*)
	echo "presets: no kind '$kind'; the kinds are configure, build, test, package and workflow" >&2
	exit 2
	;;
esac
cd "$(dirname "$0")/.."
# Each preset is a line '  "NAME"', followed by ' - DISPLAY NAME' where it has one.
listing=$(cmake --list-presets="$kind")
names=$(sed -n 's/^  "\([^"]*\)"\( .*\)\{0,1\}$/\1/p' <<<"$listing")
while read -r name; do
	# shellcheck disable=SC2053 # the pattern is the caller's, matched as a pattern on purpose
	[[ -z $name || $name != $glob ]] || echo "$name"
done <<<"$names"
