# shellcheck shell=bash disable=SC2154 # check.sh, sourced first, gives check, source and scratch
# Debian roots: running in one, made fresh by debootstrap or kept made by mmdebstrap on this
# machine. Sourced after check.sh.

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

# bookworm_mirror: the mirror that this machine's apt takes Debian 12's main archive from,
# one-line sources or deb822 ones; it serves the other releases too. False, and says so, where
# the sources name none.
bookworm_mirror() {
	local mirror
	mirror=$(bookworm_mirrors bookworm | head -n 1)
	if [ -z "$mirror" ]; then
		echo "this machine's apt sources name no mirror for Debian 12 (bookworm)" >&2
		return 1
	fi
	echo "$mirror"
}

# bookworm_mirrors [SUITE]: every mirror that bookworm_mirror chooses from, in the order of the
# sources; or those that the sources name for Debian 12's SUITE (bookworm-security, say).
bookworm_mirrors() {
	local file suite=${1:-bookworm}
	for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
		[ -f "$file" ] || continue
		awk -v suite="$suite" '$1 == "deb" {
			sub(/ \[[^]]*\]/, "")
			if ($3 == suite) { print $2; exit }
		}' "$file"
	done
	for file in /etc/apt/sources.list.d/*.sources; do
		[ -f "$file" ] || continue
		awk -v suite="$suite" 'BEGIN { RS = ""; FS = "\n" }
		{
			types = uris = suites = ""; enabled = 1
			for (i = 1; i <= NF; i++) {
				if ($i ~ /^Types:/) types = $i
				else if ($i ~ /^URIs:/) uris = $i
				else if ($i ~ /^Suites:/) suites = $i
				else if ($i ~ /^Enabled: *no/) enabled = 0
			}
			if (enabled && types ~ /[ \t]deb([ \t]|$)/ && (" " suites " ") ~ ("[ \t]" suite "[ \t]")) {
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
	mirror=$(bookworm_mirror) || fail "see the line above"
	debootstrap --variant=minbase --include="$2" "$suite" "$1" "$mirror" >"$1.debootstrap.log" 2>&1 ||
		fail "debootstrap failed: $(tail -n 5 "$1.debootstrap.log")"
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
	mirror=$(bookworm_mirror) || fail "see the line above"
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

# suite_architectures SUITE: the architectures that the mirror's Debian SUITE has, one a line.
suite_architectures() {
	local mirror
	mirror=$(bookworm_mirror) || fail "see the line above"
	/usr/lib/apt/apt-helper -o APT::Sandbox::User=root download-file \
		"$mirror/dists/$1/Release" "$scratch/$1.Release" >/dev/null ||
		fail "cannot fetch $mirror/dists/$1/Release"
	sed -n 's/^Architectures: //p' "$scratch/$1.Release" | tr ' ' '\n'
}

# debian_roots: the roots that the .debs are tried in, SUITE-ARCH, one a line, sorted: for
# each architecture that the release has a .deb of (this machine's and each linux-ARCH
# workflow's), Debian 12's, and Debian 13's for those that 12 lacks and for amd64 and arm64 as
# well, the machines that most users have; and Debian 11's amd64, whose C library is too old.
debian_roots() {
	local bookworm_has trixie_has arch
	bookworm_has=" $(suite_architectures bookworm | tr '\n' ' ') "
	trixie_has=" $(suite_architectures trixie | tr '\n' ' ') "
	for arch in $(dpkg --print-architecture) $(workflow_architectures linux); do
		if [[ $bookworm_has == *" $arch "* ]]; then
			echo "bookworm-$arch"
		elif [[ $trixie_has != *" $arch "* ]]; then
			fail "neither Debian 12 nor Debian 13 has the architecture $arch"
		fi
		if [[ $trixie_has == *" $arch "* &&
			($bookworm_has != *" $arch "* || $arch == amd64 || $arch == arm64) ]]; then
			echo "trixie-$arch"
		fi
	done
	echo bullseye-amd64
}

# make_roots: every root of debian_roots in the cache, those that are not fresh there made
# all at once, with the binfmt_misc handlers that the other machines' roots need registered
# meanwhile (binfmt.sh, which the caller sources). Each root's log is
# $scratch/NAME.make_root.log. Their names, one a line, sorted, are then $shared/roots.made,
# for the checks of the run to read (rooted_names).
make_roots() {
	local names name missing=() arch handlers=() start=$SECONDS
	mapfile -t names < <(debian_roots | LC_ALL=C sort)
	((${#names[@]})) || fail "no roots to make"
	for name in "${names[@]}"; do
		if root_is_fresh "$name"; then
			echo "$check: $name from the cache, made $(date -r "$roots_cache/$name.tar" '+%F %R')"
		else
			missing+=("$name")
		fi
	done
	if ((${#missing[@]})); then
		binfmt_begin
		for arch in $(printf '%s\n' "${missing[@]#*-}" | LC_ALL=C sort -u); do
			binfmt_register_architecture "$arch"
			handlers+=("$(binfmt_architecture_handler "$arch")")
		done
		binfmt_require_registered "${handlers[@]}"
		echo "$check: making ${missing[*]} from $(bookworm_mirror)"
		in_parallel "${#missing[@]}" make_root "${missing[@]}"
		binfmt_restored
	fi
	echo "$check: made ${#missing[@]} of the ${#names[@]} roots in $((SECONDS - start)) s"
	printf '%s\n' "${names[@]}" >"$shared/roots.made"
}

# rooted: the check reads the roots of the cache: made already in this run, by the CI project's
# test make-roots, as the fixture of the checks that call rooted alone on an unindented line,
# or, for a check run by itself, made now.
rooted() {
	[ ! -e "$shared/roots.made" ] || return 0
	[ -z "${MATRIX_MAX_CI_SHARED:-}" ] ||
		fail "this run made no roots: its test make-roots makes them for the checks that call rooted alone on an unindented line (.ci/CMakeLists.txt)"
	make_roots
}

# rooted_names: the names of the roots that rooted made or found, one a line, sorted.
rooted_names() {
	cat "$shared/roots.made"
}
