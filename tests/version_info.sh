#!/bin/sh
# Checks what a Windows program says about itself, read back under Wine by version_info: its
# version resource against the expected text, and its manifest against the manifest's source,
# byte for byte, and for what it must say: run as the user who started it, and made for
# Windows 7, 8, 8.1 and 10 or 11.
#
# usage: version_info.sh WINE VERSION_INFO PROGRAM EXPECTED_VERSION EXPECTED_MANIFEST
# WINEPREFIX and the rest of Wine's environment come from the caller.
set -u
wine=$1
version_info=$2
program=$3
expected_version=$4
expected_manifest=$5

fail() {
	printf 'FAIL: %s: %s\n' "$program" "$*" >&2
	exit 1
}

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM

# Wine's drive Z: is the Linux root.
windows_path() {
	printf 'Z:%s\n' "$1" | sed 's|/|\\|g'
}

"$wine" "$version_info" "$(windows_path "$work/version")" "$(windows_path "$work/manifest")" \
	"$(windows_path "$program")" || fail "version_info could not read it"
diff -u "$expected_version" "$work/version" >&2 || fail "its version resource is not the expected one"
cmp "$expected_manifest" "$work/manifest" >&2 || fail "its manifest is not $expected_manifest"

grep -q '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>' "$work/manifest" ||
	fail "its manifest does not ask to run as invoker"
for id in 35138b9a-5d96-4fbd-8e2d-a2440225f93a 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 \
	1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
	grep -q "<supportedOS Id=\"{$id}\"/>" "$work/manifest" ||
		fail "its manifest does not name the supported Windows $id"
done
