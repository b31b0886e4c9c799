#!/usr/bin/env bash
# Makes a release of the commit checked out: every package that a workflow preset makes (the
# `deb` workflow's .deb, each `linux-*` workflow's, each `windows-*` workflow's zip, each
# `portable-*` workflow's tarball), each
# built, tested and packaged afresh in its preset's own build tree under build/, and the source
# as git archives the commit. They go to dist/, with SHA256SUMS of them all.
#
# usage: bash tools/release.sh [--jobs N] [--untested]
#   --jobs N    compile N at a time (default: the processors this may use); the tests run one
#               at a time, as the presets run them, since the Wine cases wait on real time and
#               fail their deadlines when a dozen share the machine
#   --untested  the same packages made with the tests left out of the build: configure, build
#               and cpack of each package preset alone. Not a release to ship, but a second
#               build of one, to compare byte for byte with a release that was tested (CI's
#               reprotest check does)
set -euo pipefail

release_usage() {
	echo "usage: bash tools/release.sh [--jobs N] [--untested]" >&2
	exit 2
}
release_fail() {
	echo "release: $*" >&2
	exit 1
}

jobs=$(nproc)
tested=true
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
	*) release_usage ;;
	esac
done
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
unset CTEST_PARALLEL_LEVEL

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
if $tested; then
	mapfile -t makers < <(for glob in deb 'windows-*' 'linux-*' 'portable-*'; do
		bash tools/presets.sh workflow "$glob"
	done)
	((${#makers[@]})) || release_fail "tools/presets.sh lists no workflow that makes a package"
	echo "release: the workflows ${makers[*]}, compiling $jobs at a time"
else
	mapfile -t makers < <(bash tools/presets.sh package)
	((${#makers[@]})) || release_fail "tools/presets.sh lists no package preset"
	echo "release: untested, the package presets ${makers[*]}, compiling $jobs at a time"
fi

version=
for maker in "${makers[@]}"; do
	log=$work/$maker.log
	if $tested; then
		echo "release: the $maker workflow"
		cmake --workflow --preset "$maker" --fresh 2>&1 | tee "$log"
		# Its build tree is the one its configure step names (the presets' build/NAME).
		tree=build/$(sed -n 's/^Executing workflow step 1 of [0-9]*: configure preset "\(.*\)"$/\1/p' "$log")
	else
		echo "release: the $maker presets, untested"
		{
			cmake --preset "$maker" --fresh -DBUILD_TESTING=OFF &&
				cmake --build --preset "$maker" &&
				cpack --preset "$maker"
		} 2>&1 | tee "$log"
		tree=build/$maker
	fi
	[ -f "$tree/CMakeCache.txt" ] || release_fail "$maker configured no build tree at $tree"
	tree_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$tree/CMakeCache.txt")
	[ -n "$tree_version" ] || release_fail "$tree/CMakeCache.txt gives no project version"
	[ -z "$version" ] || [ "$version" = "$tree_version" ] ||
		release_fail "$maker built version $tree_version, the others $version"
	version=$tree_version

	mapfile -t made < <(find "$tree" -maxdepth 1 -type f \
		\( -name "matrix-max_${version}_*.deb" -o -name "matrix_max-$version-*.zip" \
		-o -name "matrix_max-$version-linux-*.tar.gz" \))
	((${#made[@]} == 1)) || release_fail "$maker left ${#made[@]} packages in $tree, not one: ${made[*]}"
	name=$(basename "${made[0]}")
	[ ! -e "dist/$name" ] || release_fail "$maker made $name, which another one made too"
	cp "${made[0]}" dist/
done

# The source as the commit has it, under one top folder: git archive gives every entry the
# commit's time and owner root, in the tree's order; gzip -n leaves out the name and time.
archive=matrix_max-$version
git -c tar.umask=0022 archive --format=tar --prefix="$archive/" HEAD | gzip -9n >"dist/$archive.tar.gz"

mapfile -t files < <(cd dist && find . -maxdepth 1 -type f -printf '%P\n' | LC_ALL=C sort)
(cd dist && sha256sum -- "${files[@]}") >dist/SHA256SUMS
done=true
echo "release: dist/ holds"
(cd dist && ls -l)
