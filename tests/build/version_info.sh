#!/bin/sh
# Checks what a Windows program says about itself, read back under Wine by version_info: its
# version resource against the expected text, and its manifest against the manifest's source,
# byte for byte, and for what it must say: run as the user who started it, and made for
# Windows 7, 8, 8.1 and 10 or 11.
#
# usage: version_info.sh WINE VERSION_INFO PROGRAM EXPECTED_VERSION EXPECTED_MANIFEST
# WINEPREFIX and the rest of Wine's environment come from the caller.
set -u
usage='version_info.sh WINE VERSION_INFO PROGRAM EXPECTED_VERSION EXPECTED_MANIFEST'

# shellcheck source=tests/lib/common.sh
. "$(dirname "$0")/../lib/common.sh"
[ $# -eq 5 ] || usage
case_name=version_info
wine=$(command_path "$1") || fail "no command $1 on PATH"
version_info=$(absolute "$2")
program=$(absolute "$3")
expected_version=$(absolute "$4")
expected_manifest=$(absolute "$5")
need_program "$wine"
for file in "$version_info" "$program" "$expected_version" "$expected_manifest"; do
	need_file "$file"
done
begin_case
desktop_session

"$wine" "$version_info" "$(windows_path "$work/version")" "$(windows_path "$work/manifest")" \
	"$(windows_path "$program")" || fail "version_info could not read $program"
expect_same "$expected_version" "$work/version" "the expected version resource"
expect_same "$expected_manifest" "$work/manifest" "the manifest's source"

grep -q '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' "$work/manifest" ||
	fail "the manifest of $program does not ask to run as invoker"
for id in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
	1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
	grep -q "<supportedOS Id=\"{$id}\"/>" "$work/manifest" ||
		fail "the manifest of $program does not name the supported Windows $id"
done
