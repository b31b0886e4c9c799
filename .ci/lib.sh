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
# first build; like that build, it runs without address space randomisation. A release that
# failed is not tried again in the same run.
released() {
	release_tree="$shared/with space/matrix_max"
	if [ -e "$shared/release.failed" ]; then
		die "the release failed earlier in this run (its log: $shared/release.log)"
	fi
	[ -e "$shared/release.made" ] && return
	install_lanes release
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
		# With the address space laid out the same each time, as reprotest's own first build
		# has it: its varied build randomises it.
		setarch "$(uname -m)" -R sh "$source/.ci/build-facts.sh" >"$shared/control.facts"
		setarch "$(uname -m)" -R bash tools/release.sh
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

# in_root ROOT USER SCRIPT [ARCHIVES]: bash -euo pipefail runs SCRIPT in USER's clone
# (~/matrix_max), as USER, inside ROOT, with a login's bare environment, /proc, /dev and /sys
# mounted, and namespaces of its own for mounts and processes. ARCHIVES, where given, is a
# folder of this machine's that is mounted on the root's /var/cache/apt/archives, so that the
# packages apt downloads there are kept for a later root.
in_root() {
	# shellcheck disable=SC2016 # expanded by the inner shell
	in_mount_namespace --pid --fork --kill-child bash -euo pipefail -c '
		root=$1 user=$2 script=$3 archives=${4-}
		mount -t proc proc "$root/proc"
		mount --rbind /dev "$root/dev"
		mount -t sysfs sysfs "$root/sys"
		if [ -n "$archives" ]; then
			mount --bind "$archives" "$root/var/cache/apt/archives"
		fi
		home=$(chroot "$root" getent passwd "$user" | cut -d: -f6)
		ids=$(chroot "$root" id -u "$user"):$(chroot "$root" id -g "$user")
		exec chroot --userspec="$ids" "$root" env -i HOME="$home" USER="$user" \
			LOGNAME="$user" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
			bash -c "cd \"\$HOME/matrix_max\" && bash -euo pipefail -c \"\$1\"" bash "$script"
	' in_root "$@" || return # the caller looks at the status
}

# in_chroot ROOT COMMAND...: COMMAND as root inside ROOT, in its /tmp, with a bare
# environment, /proc and /dev, in mount and pid namespaces of its own: when it ends, so do its
# processes and its mounts.
in_chroot() {
	# shellcheck disable=SC2016 # expanded by the inner shells
	in_mount_namespace --pid --fork --kill-child sh -ec '
		root=$1
		shift
		mount -t proc proc "$root/proc"
		mount --rbind /dev "$root/dev"
		exec chroot "$root" /usr/bin/env -i HOME=/root \
			PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
			sh -c "cd /tmp && exec \"\$@\"" sh "$@"
	' in_chroot "$@"
}

# project_version: the version that CMakeLists.txt gives the project.
project_version() {
	sed -n '/^project(/,/)/s/^ *VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt"
}

# bookworm_mirror: the mirror that this machine's apt takes Debian 12's main archive from,
# one-line sources or deb822 ones; it serves the other releases too. False, and says so, where
# the sources name none.
bookworm_mirror() {
	local mirror
	mirror=$(bookworm_mirrors | head -n 1)
	if [ -z "$mirror" ]; then
		echo "this machine's apt sources name no mirror for Debian 12 (bookworm)" >&2
		return 1
	fi
	echo "$mirror"
}

# bookworm_mirrors: every mirror that bookworm_mirror chooses from, in the order of the sources.
bookworm_mirrors() {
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

# minbase_root DIR PACKAGE,... [SUITE]: a debootstrap minbase root of Debian's SUITE (bookworm,
# Debian 12, where not given) in DIR, with these packages and what they need, from this
# machine's mirror of Debian 12, which serves the other releases too.
minbase_root() {
	local mirror suite=${3:-bookworm}
	mirror=$(bookworm_mirror) || die "see the line above"
	debootstrap --variant=minbase --include="$2" "$suite" "$1" "$mirror" >"$1.debootstrap.log" 2>&1 ||
		die "debootstrap failed: $(tail -n 5 "$1.debootstrap.log")"
}

# qemu-user-static's handlers in binfmt_misc, for the checks that run another machine's
# programs in a root of its own: registered where the machine lacks them, and removed again.
# While they are registered, a program built for the wrong machine runs, emulated, instead of
# failing, so a check registers them for no longer than it needs them, and the cross workflows'
# tests, which count on that failure, do not run meanwhile. A check that registers them calls
# binfmt_restore when it ends (at_exit) and compares binfmt_state with what it found.
#
# The handlers that the check registered, and whether it mounted the file system, so that
# binfmt_restore undoes exactly that.
binfmt=/proc/sys/fs/binfmt_misc
registered_here=()
mounted_here=false

# binfmt_state: whether binfmt_misc is mounted, and each of its files with what it holds. The
# handlers outlive an unmount, so they are read through a mount of its own, in a mount
# namespace of its own, where binfmt_misc is not mounted.
binfmt_state() {
	if mountpoint -q "$binfmt"; then
		echo mounted
	else
		echo "not mounted"
	fi
	# shellcheck disable=SC2016 # expanded by the inner shell
	in_mount_namespace sh -ec '
		mountpoint -q "$1" || mount -t binfmt_misc binfmt_misc "$1"
		for file in "$1"/*; do
			[ "${file##*/}" = register ] || printf "%s:\n%s\n" "${file##*/}" "$(cat "$file")"
		done
	' binfmt_state "$binfmt"
}

# handler_takes CONF HEADER: the binfmt_misc handler that qemu's file CONF registers takes a
# program whose first bytes are HEADER, in hexadecimal, one a word.
handler_takes() {
	local type offset magic mask i
	local -a header masks magics
	IFS=: read -r _ _ type offset magic mask _ <"$1"
	[ "$type" = M ] || return 1
	read -r -a header <<<"$2"
	read -r -a magics < <(printf '%b' "$magic" | od -An -v -tx1 | tr '\n' ' ')
	read -r -a masks < <(printf '%b' "$mask" | od -An -v -tx1 | tr '\n' ' ')
	for i in "${!magics[@]}"; do
		(((0x${header[offset + i]:-0} ^ 0x${magics[i]}) & 0x${masks[i]:-ff})) && return 1
	done
	return 0
}

# binfmt_register ARCH PROGRAM: where the machine cannot run the Debian architecture ARCH's
# programs, the handlers of qemu-user-static that take PROGRAM (ARCH's), where the machine has
# none of that name; binfmt_misc mounted first where it is not. The handlers' F flag opens qemu
# when they are registered, so that a chroot without qemu runs the programs too.
binfmt_register() {
	local arch=$1 program=$2 conf header name
	if ! arch-test "$arch" >/dev/null 2>&1; then
		header=$(head -c 64 "$program" | od -An -v -tx1 | tr '\n' ' ')
		if ! mountpoint -q "$binfmt"; then
			mount -t binfmt_misc binfmt_misc "$binfmt"
			mounted_here=true
		fi
		for conf in /usr/lib/binfmt.d/qemu-*.conf; do
			handler_takes "$conf" "$header" || continue
			name=$(cut -d: -f2 "$conf")
			[ -e "$binfmt/$name" ] && continue
			cat "$conf" >"$binfmt/register"
			registered_here+=("$name")
			echo "$check: registered $name"
		done
	fi
	arch-test "$arch" >/dev/null || die "this machine cannot run $arch programs, even with qemu's handlers"
}

# binfmt_restore: the handlers that the check registered unregistered, and binfmt_misc
# unmounted where the check mounted it.
binfmt_restore() {
	local name
	for name in "${registered_here[@]}"; do
		echo -1 >"$binfmt/$name"
	done
	registered_here=()
	if $mounted_here; then
		umount "$binfmt"
		mounted_here=false
	fi
}

# binfmt_restored FOUND: binfmt_restore, and binfmt_misc then as FOUND has it, what
# binfmt_state said before the check registered anything; the check fails where it is not.
binfmt_restored() {
	binfmt_restore
	[ "$(binfmt_state)" = "$1" ] ||
		die "binfmt_misc is not as the check found it:" "$(diff <(echo "$1") <(binfmt_state) || :)"
	echo "$check: binfmt_misc is as it was"
}

# Roots of Debian systems, SUITE-ARCH (bookworm-arm64, say), made by mmdebstrap from this
# machine's mirror and kept on the machine as tarballs, $roots_cache/SUITE-ARCH.tar (its time
# the date it was made), each with SUITE-ARCH.recipe beside it: the mirror and options it was
# made with. A root is taken from there where it is at most a week old and was made with the
# same recipe, and made anew otherwise, so that a new machine makes them all; the checks that
# need the same root share it.
roots_cache=/var/cache/matrix_max/roots

# root_recipe SUITE ARCH: what mmdebstrap makes the root SUITE-ARCH with, one argument a line, the
# target left out.
root_recipe() {
	local mirror
	mirror=$(bookworm_mirror) || die "see the line above"
	printf '%s\n' --variant=minbase "--architectures=$2" --include=man-db \
		--skip=cleanup/apt/lists "$1" "$mirror"
}

# root_is_fresh NAME: the cache holds the root NAME, made at most a week ago with its recipe.
root_is_fresh() {
	local tar=$roots_cache/$1.tar
	[ -f "$tar" ] && [ -z "$(find "$tar" -mtime +6)" ] &&
		cmp -s "$roots_cache/$1.recipe" <(root_recipe "${1%%-*}" "${1#*-}")
}

# make_root NAME: the root NAME made into the cache, its recipe beside it.
make_root() {
	local name=$1 arguments
	mkdir -p "$roots_cache"
	mapfile -t arguments < <(root_recipe "${name%%-*}" "${name#*-}")
	TMPDIR=$scratch in_mount_namespace mmdebstrap "${arguments[@]:0:${#arguments[@]}-1}" \
		"$roots_cache/$name.new.tar" "${arguments[-1]}"
	mv "$roots_cache/$name.new.tar" "$roots_cache/$name.tar"
	root_recipe "${name%%-*}" "${name#*-}" >"$roots_cache/$name.recipe"
}
