# shellcheck shell=bash
# Shared by CI's checks and its fresh-machine run: failure reporting, clean-up, clones, the
# documents' blocks. Sourced by bash, from anywhere.
#
# A check is a script .ci/checks/NAME; .ci/run runs it as its own bash process, and its exit
# status alone decides. Sourcing this file turns on -e, -u, pipefail and errtrace for it, and a
# failure, whether through die or through a command that fails (in a function too), prints one
# line:
#   FAILED: NAME: why
# The names here are CI's own: the tests' helpers (fail, expect_*) end a test case, these end a
# check.
set -Eeuo pipefail
check=${check:-$(basename "$0")}
source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
# shellcheck source=tests/lib/difference.sh
. "$source/tests/lib/difference.sh"
# A check starts at the top of the tree, wherever it was called from.
cd "$source"

# die MESSAGE...: the check fails, saying why.
die() {
	printf 'FAILED: %s: %s\n' "$check" "$*" >&2
	exit 1
}
trap 'printf "FAILED: %s: \"%s\" exited %d\n" "$check" "$BASH_COMMAND" "$?" >&2' ERR

# at_exit COMMAND: bash runs COMMAND (a string, as for eval) when the check ends, however it
# ends, after the commands given later. This is the one EXIT trap: a check sets no other.
exit_commands=()
at_exit() {
	exit_commands=("$1" "${exit_commands[@]}")
}
run_exit_commands() {
	local command
	for command in "${exit_commands[@]}"; do
		eval "$command" || printf '%s: the clean-up "%s" failed\n' "$check" "$command" >&2
	done
}
trap run_exit_commands EXIT

# install_lanes LANE...: what tools/setup.sh installs for these lanes, installed where missing.
install_lanes() {
	bash "$source/tools/setup.sh" "$@" >/dev/null || die "tools/setup.sh $* failed"
}

# A scratch folder of the check's own, removed when the check ends.
scratch=$(mktemp -d)
# shellcheck disable=SC2016 # expanded when the check ends
at_exit 'rm -rf "$scratch"'

# What the checks of one run share, made once: .ci/run gives its folder in MATRIX_MAX_CI_SHARED
# and removes it when the run ends; a check run by itself has one of its own.
shared=${MATRIX_MAX_CI_SHARED:-}
if [ -z "$shared" ]; then
	shared=$scratch/shared
	mkdir "$shared"
fi

# released: the release of the commit under test, made once in a run and read by every check
# that needs a package or a build tree: tools/release.sh, which runs every workflow that makes a
# package (build, tests, package, package tests), in a clone whose path holds a space. Sets
# $release_tree to that clone. Two things are left there first for the release to deal with: a
# file in dist/ from an earlier release, and an earlier configure of the default tree with a
# stray compile flag; the release check looks that neither reached the release. What the build
# saw of each variation that reprotest knows is kept in $shared/control.facts, as reprotest's
# first build. A release that failed is not tried again in the same run.
released() {
	release_tree="$shared/with space/matrix_max"
	if [ -e "$shared/release.failed" ]; then
		die "the release failed earlier in this run (its log: $shared/release.log)"
	fi
	[ -e "$shared/release.made" ] && return
	install_lanes package windows cross
	local start=$SECONDS
	echo "$check: making the release in $release_tree (log: $shared/release.log)"
	if ! (
		set -e
		clone_commit "$release_tree"
		cd "$release_tree"
		mkdir dist
		: >dist/matrix-max_0.9.0_amd64.deb
		cmake --preset default -DCMAKE_CXX_FLAGS=-DMATRIX_MAX_STRAY_FLAG
		unset SOURCE_DATE_EPOCH
		sh "$source/.ci/build-facts.sh" >"$shared/control.facts"
		bash tools/release.sh
	) </dev/null >"$shared/release.log" 2>&1; then
		: >"$shared/release.failed"
		tail -n 60 "$shared/release.log" >&2
		die "tools/release.sh failed (the end of its log above)"
	fi
	: >"$shared/release.made"
	echo "$check: made the release in $((SECONDS - start)) s"
}

# require_run STATUS COMMAND...: COMMAND ends with STATUS, with no standard input; what it wrote
# to stdout, less any CR, is left in $scratch/out, and its stderr in $scratch/err, shown when
# the status is not the one expected.
require_run() {
	local expected=$1 status=0
	shift
	"$@" </dev/null >"$scratch/out.raw" 2>"$scratch/err" || status=$?
	tr -d '\r' <"$scratch/out.raw" >"$scratch/out"
	if [ "$status" -ne "$expected" ]; then
		cat "$scratch/err" >&2
		die "$* exited $status, expected $expected"
	fi
}

# require_same EXPECTED ACTUAL: the file ACTUAL holds the bytes of the file EXPECTED; where it
# does not, the difference is shown.
require_same() {
	cmp -s "$1" "$2" && return
	show_difference "$1" "$2" || die "cannot compare $2 with $1"
	die "$2 is not $1 (the difference above)"
}

# require_report FILE: FILE is the report, byte for byte.
require_report() {
	require_same "$source/tests/e2e/expected/report.txt" "$1"
}

# require_files DIR FILE...: DIR holds these files and no others.
require_files() {
	local dir=$1
	shift
	diff <(cd "$dir" && find . -type f | sort) <(printf './%s\n' "$@" | sort) >&2 ||
		die "$dir does not hold exactly $*"
}

# clone_commit DIR: a clone of the commit under test in DIR, detached at it.
clone_commit() {
	git clone -q "$source" "$1"
	git -C "$1" checkout -q --detach "$(git -C "$source" rev-parse HEAD)"
}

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

# in_mount_namespace [UNSHARE_OPTION...] COMMAND...: COMMAND in a mount namespace of its own,
# whose mounts never reach this one. That needs / to be a mount point, which in a chroot it is
# only when the root was bind-mounted onto itself.
in_mount_namespace() {
	mountpoint -q / ||
		die "/ is not a mount point, so no mount namespace can be made private here (in a chroot, bind-mount its root onto itself first)"
	unshare --mount "$@"
}

# project_version: the version that CMakeLists.txt gives the project.
project_version() {
	sed -n '/^project(/,/)/s/^ *VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt"
}

# The mirror that this machine's apt takes Debian 12's main archive from, one-line sources or
# deb822 ones.
debian_mirror() {
	local file
	for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
		[ -f "$file" ] || continue
		awk '$1 == "deb" {
			sub(/ \[[^]]*\]/, "")
			if ($3 == "bookworm") { print $2; exit }
		}' "$file"
	done
	for file in /etc/apt/sources.list.d/*.sources; do
		[ -f "$file" ] || continue
		awk 'BEGIN { RS = ""; FS = "\n" }
		{
			types = uris = suites = ""; enabled = 1
			for (i = 1; i <= NF; i++) {
				if ($i ~ /^Types:/) types = $i
				else if ($i ~ /^URIs:/) uris = $i
				else if ($i ~ /^Suites:/) suites = $i
				else if ($i ~ /^Enabled: *no/) enabled = 0
			}
			if (enabled && types ~ /[ \t]deb([ \t]|$)/ && suites ~ /[ \t]bookworm([ \t]|$)/) {
				split(uris, field, /[ \t]+/)
				print field[2]
				exit
			}
		}' "$file"
	done
}
