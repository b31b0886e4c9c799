# shellcheck shell=bash disable=SC2154 # check.sh, sourced first, gives check, source and scratch
# The run's release, which the checks that read a package or a build tree share: made once, by
# the CI project's fixture (.ci/CMakeLists.txt), or by a check run by itself. Sourced after
# check.sh.

# shellcheck source=tools/version.sh
. "$source/tools/version.sh"

# The release of the commit under test, which the checks that need a package or a build tree
# read: tools/release.sh, which runs every workflow that makes a package (build, tests,
# package, package tests), in a clone whose path holds a space, $release_tree. Its output is
# $shared/release.log. The CI project's test make-release makes it once in a run, as the
# fixture of the checks that call released alone on an unindented line, and only where such a
# check runs.
release_tree="$shared/with space/matrix_max"

# What the release is signed with, made in the run by release_keys, for the checks that read
# the release: a throwaway OpenPGP key, ed25519 without a passphrase, whose user ID is
# $release_key, in the GnuPG home $release_gnupghome; and a self-signed code-signing
# certificate, $release_certificate (PEM), whose key and certificate are the PKCS#12 file
# $release_pfx, with the password $release_pfx_password. Never a key of the project's.
release_signing=$shared/signing
release_gnupghome=$release_signing/gnupg
release_key=release-check@matrix-max.invalid
release_certificate=$release_signing/certificate.pem
release_pfx=$release_signing/authenticode.pfx
release_pfx_password=throwaway

# release_keys: the release's key and certificate made, where this run has none yet; and, when
# the check ends, the agent that gpg starts for $release_gnupghome ended.
release_keys() {
	# shellcheck disable=SC2016 # expanded when the check ends
	at_exit 'gpgconf --homedir "$release_gnupghome" --kill all'
	[ ! -e "$release_signing/made" ] || return 0
	rm -rf "$release_signing"
	mkdir -p "$release_signing"
	mkdir -m 0700 "$release_gnupghome"
	GNUPGHOME=$release_gnupghome gpg --batch --quiet --passphrase '' \
		--quick-gen-key "matrix_max release check <$release_key>" ed25519 sign never
	openssl req -x509 -newkey rsa:3072 -nodes -days 3650 -subj "/CN=matrix_max release check" \
		-addext extendedKeyUsage=codeSigning -keyout "$release_signing/key.pem" \
		-out "$release_certificate" 2>/dev/null
	openssl pkcs12 -export -inkey "$release_signing/key.pem" -in "$release_certificate" \
		-passout "pass:$release_pfx_password" -out "$release_pfx"
	: >"$release_signing/made"
}

# released: the check reads the release: made already in this run, or, for a check run by
# itself, made now. The check fails where the release failed, or where a run made none.
released() {
	[ ! -e "$shared/release.made" ] || return 0
	[ ! -e "$shared/release.failed" ] ||
		fail "the release failed earlier in this run (its log: $shared/release.log)"
	[ -z "${MATRIX_MAX_CI_SHARED:-}" ] ||
		fail "this run made no release: its test make-release makes it for the checks that call released alone on an unindented line (.ci/CMakeLists.txt)"
	make_release
}

# release_afresh: what an earlier run in the same folder left of its release forgotten, for the
# run's own to be made; the keys are kept.
release_afresh() {
	rm -rf "$shared"/release.* "${release_tree%/*}"
}

# make_release: the release made, at most once in a run: asked a second time, it refuses. It is
# a signed one: the clone's commit is tagged v<version> (in the clone alone), and the release
# signs its checksums and Windows files with release_keys' key and certificate. Two
# things are left in the clone first for the release to deal with: a file in dist/ from an
# earlier release, and an earlier configure of the default tree with a stray compile flag; the
# release check looks that neither reached the release. What the build saw of each variation
# that reprotest knows is kept in $shared/control.facts, as reprotest's first build; like that
# build, it runs without address space randomisation. Each step that fails stops it, saying
# which and why.
make_release() {
	[ ! -e "$shared/release.asked" ] ||
		fail "the release was asked for a second time in this run: it is made once, by the test make-release"
	: >"$shared/release.asked"
	# With the archive's current packages, which its .buildinfo names: those a rebuilder can
	# still install.
	install_lanes --current release
	local start=$SECONDS machine
	machine=$(uname -m)
	echo "$check: making the release in $release_tree (log: $shared/release.log)"
	: >"$shared/release.log"
	release_step "the release's key and certificate cannot be made" release_keys
	release_step "the commit cannot be cloned into $release_tree" clone_commit "$release_tree"
	release_step "the clone's commit cannot be tagged" \
		git -C "$release_tree" tag "v$(project_version "$source")"
	release_step "the clone has a dist/ already" mkdir "$release_tree/dist"
	release_step "no file can be left in dist/" touch "$release_tree/dist/matrix-max_0.9.0_amd64.deb"
	release_step "the default preset does not configure" \
		env -C "$release_tree" cmake --preset default -DCMAKE_CXX_FLAGS=-DMATRIX_MAX_STRAY_FLAG
	# With the address space laid out the same each time, as reprotest's own first build has
	# it: its varied build randomises it.
	# shellcheck disable=SC2016 # expanded by the inner shell
	release_step "the build's facts cannot be gathered" env -C "$release_tree" -u SOURCE_DATE_EPOCH \
		setarch "$machine" -R sh -c 'sh "$1" >"$2"' build-facts "$source/.ci/build-facts.sh" "$shared/control.facts"
	release_step "tools/release.sh failed" \
		env -C "$release_tree" -u SOURCE_DATE_EPOCH GNUPGHOME="$release_gnupghome" \
		MATRIX_MAX_AUTHENTICODE_PASSWORD="$release_pfx_password" setarch "$machine" -R \
		bash tools/release.sh --sign "$release_key" --authenticode "$release_pfx"
	: >"$shared/release.made"
	echo "$check: made the release in $((SECONDS - start)) s"
}

# release_step REASON COMMAND...: COMMAND, a step of the release, with no standard input and
# its output in the release's log. Where it fails, the release is marked failed, what the log
# says of the failure is shown, and the check fails with REASON.
release_step() {
	local reason=$1
	shift
	printf '%s: %s\n' "$check" "$*" >>"$shared/release.log"
	"$@" </dev/null >>"$shared/release.log" 2>&1 && return
	: >"$shared/release.failed"
	show_failures "$shared/release.log"
	fail "$reason (the log: $shared/release.log)"
}


