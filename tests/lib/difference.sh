# shellcheck shell=sh
# show_difference EXPECTED ACTUAL: on stderr, how the file ACTUAL differs from the file
# EXPECTED, as diff -u shows the two through cat -A: each line ends in $, a CR is ^M and a tab
# ^I. The tests' helpers and CI's both source this file, so that a differing file looks the
# same wherever it is found. False where the two cannot be shown.
show_difference() {
	difference_folder=$(mktemp -d) || return
	if cat -A <"$1" >"$difference_folder/expected" &&
		cat -A <"$2" >"$difference_folder/actual"; then
		diff -u --label "$1 (expected)" --label "$2" "$difference_folder/expected" \
			"$difference_folder/actual" >&2
		# diff says 1 where the files differ, as they should here, and 2 where it is in trouble.
		difference_status=$?
	else
		difference_status=2
	fi
	rm -rf "$difference_folder"
	[ "$difference_status" -le 1 ]
}
