# shellcheck shell=bash disable=SC2154 # check.sh, sourced first, gives check, source and scratch
# The documents' shell blocks, which CI runs as written. Sourced after check.sh.

# The shell blocks of a Markdown document that CI runs are found by name: each opens with a
# line "```sh NAME" (GitHub shows the first word, sh) and closes with a line "```".

# sh_block_names FILE: the names of FILE's shell blocks, one a line, in the order it has them.
# False, and says why, where a block marked sh has no name, or more than one, or two blocks
# have the same name.
sh_block_names() {
	awk '
		/^```sh( |$)/ {
			if (NF != 2) {
				printf "%s, line %d: a shell block needs one name after sh\n", FILENAME, NR > "/dev/stderr"
				exit 1
			}
			if (seen[$2]++) {
				printf "%s, line %d: a second shell block named %s\n", FILENAME, NR, $2 > "/dev/stderr"
				exit 1
			}
			print $2
		}
	' "$1"
}

# sh_block FILE NAME: the lines of FILE's shell block NAME, as it stands there. False, and says
# so, where FILE has no such block or more than one.
sh_block() {
	awk -v name="$2" '
		inside && /^```$/ { inside = 0; next }
		$0 == "```sh " name { inside = 1; found++; next }
		inside { print }
		END {
			if (found != 1) {
				printf "%s has %d shell blocks named %s\n", FILENAME, found, name > "/dev/stderr"
				exit 1
			}
		}
	' "$1"
}

