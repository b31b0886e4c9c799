#!/usr/bin/env bash
# Makes a release of the commit checked out: every package that a workflow preset makes (the
# `deb` workflow's .deb, each `linux-*` workflow's, each `windows-*` workflow's zip and MSI
# installer, each `portable-*` workflow's tarball), each
# built, tested and packaged afresh in its preset's own build tree under build/, and the source
# as git archives the commit. They go to dist/, with the record of the build
# (matrix_max-VERSION.buildinfo: the commit, the tools' versions, the source date) and
# SHA256SUMS of them all, which --sign signs.
#
# usage: bash tools/release.sh [--jobs N] [--untested] [--sign KEYID] [--authenticode PFX]
#   --jobs N    the cores that the release may use (default: the processors this may use): N
#               workflows run side by side, each compiling and testing N at a time, and each
#               one's output is shown whole once it ends. A workflow that fails is named, and
#               the release stops once those running with it end
#   --untested  the same packages made with the tests left out of the build: configure, build
#               and cpack of each package preset alone, side by side as the workflows run. Not
#               a release to ship, but a second build of one, to compare byte for byte with a
#               release that was tested (CI's reprotest check does)
#   --sign KEYID  dist/SHA256SUMS.asc, a detached ASCII-armoured signature of SHA256SUMS by
#               gpg's secret key KEYID (from $GNUPGHOME, as gpg finds it). Only a commit tagged
#               v<version>, the version of CMakeLists.txt, is signed: anything else is refused
#               before a build starts. Without it, the release says at its end that it is
#               unsigned
#   --authenticode PFX  the Windows programs and installers signed with the code-signing
#               certificate and key of the PKCS#12 file PFX, whose password, if it has one, is
#               $MATRIX_MAX_AUTHENTICODE_PASSWORD: the workflows are given PFX's absolute path
#               in MATRIX_MAX_AUTHENTICODE. Without it, they sign nothing, whatever the caller's
#               environment holds
set -euo pipefail

release_usage() {
	echo "usage: bash tools/release.sh [--jobs N] [--untested] [--sign KEYID] [--authenticode PFX]" >&2
	exit 2
}
release_fail() {
	echo "release: $*" >&2
	exit 1
}

jobs=$(nproc)
tested=true
key=
pfx=
while (($#)); do
	case $1 in
	--jobs)
		if (($# < 2)) || [[ ! $2 =~ ^[1-9][0-9]*$ ]]; then
			release_usage
		fi
		jobs=$2
		shift 2
		;;
	--untested)
		tested=false
		shift
		;;
	--sign | --authenticode)
		if (($# < 2)) || [ -z "$2" ]; then
			release_usage
		fi
		if [ "$1" = --sign ]; then
			key=$2
		else
			pfx=$2
		fi
		shift 2
		;;
	*) release_usage ;;
	esac
done
# Each workflow compiles and tests $jobs at a time, beside as many others (below): most of a
# workflow's time is its tests, which wait more than they work.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs
# The workflows sign the Windows files with the file that --authenticode names, and only then;
# its path is made absolute here, where a relative one means what the caller meant.
unset MATRIX_MAX_AUTHENTICODE
if [ -n "$pfx" ]; then
	if [ ! -f "$pfx" ] || [ ! -r "$pfx" ]; then
		release_fail "--authenticode: cannot read the file $pfx"
	fi
	MATRIX_MAX_AUTHENTICODE=$(realpath -e -- "$pfx")
	export MATRIX_MAX_AUTHENTICODE
fi

top=$(cd "$(dirname "$0")/.." && pwd -P)
cd "$top"
# What is released is the commit: a change not committed would be in the packages and not in
# the source archive, or the other way round.
[ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$top" ] ||
	release_fail "$top is not a git work tree of its own: a release is made from a commit"
if [ -n "$(git status --porcelain --untracked-files=all)" ]; then
	git status --short --untracked-files=all >&2
	release_fail "the work tree has changes that are not committed (above): commit or stash them first"
fi

# What is signed is a release of a tagged version, by a key that is there: both are known before
# anything is built. The version is CMakeLists.txt's, read as the project() command has it.
# shellcheck source=tools/version.sh
. "$top/tools/version.sh"
version=$(project_version "$top")
[ -n "$version" ] || release_fail "CMakeLists.txt's project() gives no VERSION"
if [ -n "$key" ]; then
	git tag --points-at HEAD | grep -qxF "v$version" ||
		release_fail "--sign: the commit $(git rev-parse --short HEAD) is not tagged v$version, the version of CMakeLists.txt: only a tagged version is signed"
	gpg --batch --list-secret-keys -- "$key" >/dev/null 2>&1 ||
		release_fail "--sign: gpg has no secret key $key${GNUPGHOME:+ in $GNUPGHOME}"
fi

# dist/ is whole or absent: a release that stops half way leaves none.
work=$(mktemp -d)
done=false
cleanup() {
	$done || rm -rf dist
	rm -rf "$work"
}
trap cleanup EXIT
rm -rf dist
mkdir dist

# What makes each package: tested, every workflow that makes one, by the presets' own names;
# untested, every package preset, whose configure and build presets have its name.
noun=workflow
if $tested; then
	mapfile -t makers < <(for glob in deb 'windows-*' 'linux-*' 'portable-*'; do
		bash tools/presets.sh workflow "$glob"
	done)
	((${#makers[@]})) || release_fail "tools/presets.sh lists no workflow that makes a package"
	echo "release: the workflows ${makers[*]}, compiling $jobs at a time"
else
	noun=presets
	mapfile -t makers < <(bash tools/presets.sh package)
	((${#makers[@]})) || release_fail "tools/presets.sh lists no package preset"
	echo "release: untested, the package presets ${makers[*]}, compiling $jobs at a time"
fi

# make_package MAKER: the package of MAKER made afresh in its build tree: tested, its
# workflow; untested, its configure, build and package presets.
make_package() {
	if $tested; then
		cmake --workflow --preset "$1" --fresh
	else
		cmake --preset "$1" --fresh -DBUILD_TESTING=OFF &&
			cmake --build --preset "$1" &&
			cpack --preset "$1"
	fi
}

# The makers share nothing but the source, each in its own build tree, and run side by side,
# $jobs at a time, in the order listed; what each says goes to its log, shown whole once it
# ends. Once one fails, no other starts, and the release fails when those still running end.
declare -A running=() began=()
failed=()
next=0
while :; do
	while ((next < ${#makers[@]} && ${#running[@]} < jobs && ${#failed[@]} == 0)); do
		maker=${makers[next]}
		next=$((next + 1))
		make_package "$maker" </dev/null >"$work/$maker.log" 2>&1 &
		running[$!]=$maker
		began[$maker]=$SECONDS
	done
	((${#running[@]})) || break
	status=0
	wait -n -p ended "${!running[@]}" || status=$?
	maker=${running[$ended]}
	unset "running[$ended]"
	if ((status == 0)); then
		echo "release: the $maker $noun passed in $((SECONDS - began[$maker])) s; its log:"
	else
		echo "release: the $maker $noun FAILED with status $status after $((SECONDS - began[$maker])) s; its log:"
		failed+=("$maker")
	fi
	cat "$work/$maker.log"
done
((${#failed[@]} == 0)) ||
	release_fail "failed, with their logs above: ${failed[*]}$( ((next == ${#makers[@]})) || echo "; not started: ${makers[*]:next}")"

for maker in "${makers[@]}"; do
	log=$work/$maker.log
	if $tested; then
		# Its build tree is the one its configure step names (the presets' build/NAME).
		tree=build/$(sed -n 's/^Executing workflow step 1 of [0-9]*: configure preset "\(.*\)"$/\1/p' "$log")
	else
		tree=build/$maker
	fi
	[ -f "$tree/CMakeCache.txt" ] || release_fail "$maker configured no build tree at $tree"
	tree_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$tree/CMakeCache.txt")
	[ -n "$tree_version" ] || release_fail "$tree/CMakeCache.txt gives no project version"
	[ "$version" = "$tree_version" ] ||
		release_fail "$maker built version $tree_version, not CMakeLists.txt's $version"

	mapfile -t made < <(find "$tree" -maxdepth 1 -type f \
		\( -name "matrix-max_${version}_*.deb" -o -name "matrix_max-$version-*.zip" \
		-o -name "matrix_max-$version-linux-*.tar.gz" \))
	((${#made[@]} == 1)) || release_fail "$maker left ${#made[@]} packages in $tree, not one: ${made[*]}"
	# A Windows tree has its installer beside its zip, of the zip's name, and no other.
	if [[ ${made[0]} == *.zip ]]; then
		mapfile -t installers < <(find "$tree" -maxdepth 1 -type f -name "matrix_max-$version-win*.msi")
		[ "${installers[*]}" = "${made[0]%.zip}.msi" ] ||
			release_fail "$maker left the installers '${installers[*]}' in $tree, not ${made[0]%.zip}.msi alone"
		made+=("${installers[@]}")
	fi
	for package in "${made[@]}"; do
		name=$(basename "$package")
		[ ! -e "dist/$name" ] || release_fail "$maker made $name, which another one made too"
		cp "$package" dist/
	done
done

# The source as the commit has it, under one top folder: git archive gives every entry the
# commit's time and owner root, in the tree's order; gzip -n leaves out the name and time.
archive=matrix_max-$version
git -c tar.umask=0022 archive --format=tar --prefix="$archive/" HEAD | gzip -9n >"dist/$archive.tar.gz"

# dist_files: the files of dist/ so far, one a line, sorted.
dist_files() {
	(cd dist && find . -maxdepth 1 -type f -printf '%P\n' | LC_ALL=C sort)
}

# buildinfo: the record of the build, in deb-buildinfo(5)'s format as far as its fields apply:
# what was built, the commit, each file of dist/ so far with its checksum and size, the system
# and every package of tools/setup.sh's release lane with the version installed, and the source
# date that the builds took. Nothing in it varies with the build's path, time, host or kernel,
# so a second build of the commit on the same system writes it the same.
buildinfo() {
	local file package source_date host_release
	source_date=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
	host_release=$(
		# shellcheck source=/dev/null # the machine's own
		. /etc/os-release && echo "${PRETTY_NAME-}"
	)
	echo "Format: 1.0"
	echo "Source: matrix-max"
	echo "Binary: matrix-max"
	echo "Architecture: source $(dist_files | sed -n "s/^matrix-max_${version}_\(.*\)\.deb\$/\1/p" | paste -sd ' ')"
	echo "Version: $version"
	echo "Git-Commit: $(git rev-parse HEAD)"
	echo "Checksums-Sha256:"
	while read -r file; do
		echo " $(sha256sum <"dist/$file" | cut -d' ' -f1) $(stat -c %s "dist/$file") $file"
	done < <(dist_files)
	echo "Build-Origin: $(dpkg-vendor --query Vendor)"
	echo "Build-Architecture: $(dpkg --print-architecture)"
	echo "Build-Host-Release: $host_release"
	echo "Installed-Build-Depends:"
	for package in $(bash tools/setup.sh --print release); do
		dpkg-query -W -f='${binary:Package} (= ${Version})\n' "$package" ||
			release_fail "tools/setup.sh's release lane has $package, which is not installed"
	done | LC_ALL=C sort | sed '$!s/$/,/; s/^/ /'
	echo "Environment:"
	echo " SOURCE_DATE_EPOCH=\"$source_date\""
}
# Written aside first, so that it does not list itself.
buildinfo >"$work/buildinfo"
mv "$work/buildinfo" "dist/$archive.buildinfo"

mapfile -t files < <(dist_files)
(cd dist && sha256sum -- "${files[@]}") >dist/SHA256SUMS
if [ -n "$key" ]; then
	gpg --batch --yes --local-user "$key" --armor --detach-sign <dist/SHA256SUMS >dist/SHA256SUMS.asc
fi
done=true
echo "release: dist/ holds"
(cd dist && ls -l)
[ -n "$key" ] || echo "release: unsigned: dist/SHA256SUMS has no signature (--sign KEYID signs it)"
